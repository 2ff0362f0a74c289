/*
 * Implements the pill-shaped share button, or a round icon-only one when compact. It paints a
 * two-colour gradient from the request, a label colour and scrim chosen to read over that
 * gradient, a press highlight, and a spinner cross-fade while a share runs. A click starts a
 * detached share coroutine guarded by a lifetime token. Every request it holds is stripped of its
 * feature image and capture callback, so its shares never carry either.
 */
#include "app/widgets/share_result_button.h"

#include "app/services/cosmetic_service.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/shell/label_contrast.h"
#include "app/widgets/soft_shadow.h"
#include "toolkit/base/fire_and_forget.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vaylo {
namespace {

constexpr double kSidePadding = 20;
constexpr double kIconGap = 10;
constexpr int kIconSize = 20;
constexpr int kCompactIconSize = 21;

// setAlphaF replaces the colour's alpha instead of scaling it.
QColor withAlpha(QColor c, double opacity) {
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

}  // namespace

ShareResultButton::ShareResultButton(ShareRequest request, QString buttonText, bool compact,
                                     QWidget* parent, ShareCardService& service)
    : QAbstractButton(parent),
      m_request(std::move(request)),
      m_buttonText(std::move(buttonText)),
      m_compact(compact),
      m_service(service),
      m_fade(new AnimatedValue(this, 0.0, std::chrono::milliseconds(160), Curve::linear,
                               [this] { update(); })),
      m_highlight(new AnimatedValue(this, 0.0, std::chrono::milliseconds(200), Curve::linear,
                                    [this] { update(); })),
      m_spinner(new BusySpinner(this)) {
    // Cleared here just as in setRequest, so both ways a request arrives behave alike.
    m_request.featureImage = QImage();
    m_request.capture = nullptr;
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateTexts();
    connect(this, &QAbstractButton::clicked, this, &ShareResultButton::share);
    connect(this, &QAbstractButton::pressed, this, [this] { m_highlight->animateTo(1.0); });
    connect(this, &QAbstractButton::released, this, [this] { m_highlight->animateTo(0.0); });
}

ShareResultButton::~ShareResultButton() {
    m_lifetime.end();
}

void ShareResultButton::setRequest(ShareRequest request) {
    m_request = std::move(request);
    m_request.featureImage = QImage();
    m_request.capture = nullptr;
    update();
}

void ShareResultButton::updateTexts() {
    const QString text = m_busy ? kPreparingShareCardText : m_buttonText;
    setToolTip(text);
    setAccessibleName(text);
}

// With no colours, the active theme's accent is used. With one colour, both gradient ends are that
// colour. With more, the first and last are used and any in between are ignored.
QColor ShareResultButton::firstColor() const {
    if (m_request.colors.empty())
        return CosmeticService::instance().activeTheme().accent;
    return m_request.colors.front();
}

QColor ShareResultButton::secondColor() const {
    return m_request.colors.size() >= 2 ? m_request.colors.back() : firstColor();
}

QFont ShareResultButton::labelFont(const QFont& base) {
    QFont font = base;
    font.setWeight(QFont::Black);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    return font;
}

// Compact is a kHeight square. Otherwise the width is icon, gap, label advance and padding on both
// sides, rounded up: a 60.3 px label gives 20 + 10 + 60.3 + 40 = 130.3, so 131.
QSize ShareResultButton::sizeHint() const {
    if (m_compact)
        return QSize(kHeight, kHeight);
    const QFontMetricsF metrics(labelFont(font()));
    const double content = kIconSize + kIconGap + metrics.horizontalAdvance(m_buttonText);
    return QSize(static_cast<int>(std::ceil(content + 2 * kSidePadding)), kHeight);
}

void ShareResultButton::share() {
    // Only a share already running blocks a new click.
    if (m_busy)
        return;
    setBusy(true);
    fireAndForget(run(this, m_lifetime.token(), m_service, m_request), "ShareResultButton");
}

QCoro::Task<> ShareResultButton::run(ShareResultButton* self, LifetimeGuard::Token alive,
                                     ShareCardService& service, ShareRequest request) {
    co_await runShare(self, service, std::move(request));
    if (alive)
        self->setBusy(false);
}

void ShareResultButton::setBusy(bool busy) {
    m_busy = busy;
    updateTexts();
    m_fade->animateTo(busy ? 1.0 : 0.0);
    if (busy)
        m_spinner->start();
    else
        m_spinner->stop();
    update();
}

namespace {

// The label sits in the middle of the pill: the fill there, as it shows over the page.
std::vector<QColor> fillsUnderLabel(const QColor& first, const QColor& second, const QColor& page) {
    // Uses the same alphas as the gradient painted below, composited over the page colour. It then
    // samples at 30, 50 and 70 % along it, where the centred label lies.
    const QColor start = composite(withAlpha(first, 0.86), page);
    const QColor end = composite(withAlpha(second, 0.62), page);
    return {lerpColor(start, end, 0.3), lerpColor(start, end, 0.5), lerpColor(start, end, 0.7)};
}

}  // namespace

// labelColor and labelScrim run the same contrast computation and each keep one field. Both must
// stay in step with the fill drawn in paintEvent.
QColor ShareResultButton::labelColor() const {
    return readableLabel(
               fillsUnderLabel(firstColor(), secondColor(), palette().color(QPalette::Window)),
               palette().color(QPalette::Shadow), LabelSize::normal)
        .label;
}

double ShareResultButton::labelScrim() const {
    return readableLabel(
               fillsUnderLabel(firstColor(), secondColor(), palette().color(QPalette::Window)),
               palette().color(QPalette::Shadow), LabelSize::normal)
        .scrim;
}

void ShareResultButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A compact button's square becomes a circle; the pill caps its corner radius at 18.
    const double radius = m_compact ? box.height() / 2 : std::min(18.0, box.height() / 2);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);

    const QColor first = firstColor();
    // The shadow, tinted with the first colour, goes down before the fill.
    paintBoxShadow(p, shape, withAlpha(first, 0.28), 18, -5);
    QLinearGradient fill(box.topLeft(), box.topRight());
    fill.setColorAt(0, withAlpha(first, 0.86));
    fill.setColorAt(1, withAlpha(secondColor(), 0.62));
    p.fillPath(shape, fill);
    const QColor label = labelColor();
    // A non-zero scrim lays black at that alpha over the whole pill before the label is drawn.
    if (const double scrim = labelScrim(); scrim > 0)
        p.fillPath(shape, withAlpha(Qt::black, scrim));
    const bool whiteLabel = label == QColor(Qt::white);
    // Under the pointer, and while held, the fill moves away from the label.
    const double lift = std::max(m_highlight->value(), isEnabled() && underMouse() ? 0.6 : 0.0);
    // The lift darkens the fill under a white label and lightens it under any other. It reaches
    // alpha 60 when fully held; hover alone gives 0.6, i.e. alpha 36.
    if (lift > 0)
        p.fillPath(shape, whiteLabel ? QColor(0, 0, 0, static_cast<int>(60 * lift))
                                     : QColor(255, 255, 255, static_cast<int>(60 * lift)));
    // The outline brightens with the lift: alpha 71 at rest (0.28 × 255), and 173 when fully held
    // ((0.28 + 0.4) × 255).
    p.setPen(
        QPen(QColor(255, 255, 255, static_cast<int>(std::lround((0.28 + 0.4 * lift) * 255))), 1));
    p.drawPath(shape);

    const double spinnerOpacity = m_fade->value();
    if (spinnerOpacity < 1.0) {
        p.setOpacity(1.0 - spinnerOpacity);
        p.setPen(label);
        if (m_compact) {
            p.setFont(iconFont(kCompactIconSize));
            p.drawText(rect(), Qt::AlignCenter, iconText(MaterialIcon::share));
        } else {
            const QFont font = labelFont(this->font());
            const QFontMetricsF metrics(font);
            // The label is elided to the width left after padding, icon and gap, never below zero.
            // The icon and label row is then centred as a whole.
            const double room = std::max(0.0, width() - 2 * kSidePadding - kIconSize - kIconGap);
            const QString shown = metrics.elidedText(m_buttonText, Qt::ElideRight, room);
            const double row = kIconSize + kIconGap + metrics.horizontalAdvance(shown);
            // For example, a 200 px button with a 130 px row starts the icon at x = 35.
            double x = width() / 2.0 - row / 2;
            p.setFont(iconFont(kIconSize));
            p.drawText(QRectF(x, 0, kIconSize, height()), Qt::AlignCenter,
                       iconText(MaterialIcon::share));
            x += kIconSize + kIconGap;
            p.setFont(font);
            p.drawText(QRectF(x, 0, row, height()),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        }
    }
    if (spinnerOpacity > 0.0) {
        p.setOpacity(spinnerOpacity);
        QRectF spinner(0, 0, 19, 19);
        spinner.moveCenter(QRectF(rect()).center());
        // The spinner takes the label colour at 92 % alpha, so it contrasts with the fill as the
        // label does.
        m_spinner->paint(p, spinner, withAlpha(label, 0.92), 2.2);
    }
}

}  // namespace vaylo
