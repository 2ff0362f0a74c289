/*
 * A capsule badge that shows a roll result and animates each change: the new text grows in from
 * 0.88 scale with an overshooting ease and fades in, while the previous text shrinks and fades
 * out, both centred in the widget. Two AnimationControllers drive this: enter runs 0→1, and exit
 * runs from 1 back toward 0. The leaving text is kept until exit reaches dismissed, and until then
 * the size hint covers both capsules. The badge ignores mouse and focus, and while accessibility
 * is active it announces each new text.
 */
#include "app/widgets/roll_result_toast.h"

#include "app/widgets/soft_shadow.h"
#include "toolkit/ui/easing.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vaylo {
namespace {

// The key for absent or empty text, so clearing twice in a row counts as no change.
const QString kEmptyRollKey = QStringLiteral("empty-roll-result");
constexpr double kPadX = 14;
constexpr double kPadY = 8;
constexpr double kFromScale = 0.88;

}  // namespace

// Starts fully entered (enter at 1), so a toast created with text shows at once.
RollResultToast::RollResultToast(std::optional<QString> text, QColor accentColor, QWidget* parent)
    : QWidget(parent),
      m_accent(std::move(accentColor)),
      m_enter(new AnimationController(this, kEnterDuration, this)),
      m_exit(new AnimationController(this, kExitDuration, this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // A present but empty string is treated as no text.
    m_text = text && !text->isEmpty() ? *text : QString();
    m_key = m_text.isEmpty() ? kEmptyRollKey : m_text;
    m_enter->setValue(1.0);
    setAccessibleName(m_text);
    connect(m_enter, &AnimationController::valueChanged, this, [this] { update(); });
    connect(m_exit, &AnimationController::valueChanged, this, [this] { update(); });
    // Only once exit reaches dismissed is the leaving text dropped; updateGeometry then lets the
    // layout take back the width it held.
    connect(m_exit, &AnimationController::statusChanged, this,
            [this](AnimationController::Status status) {
                if (status == AnimationController::Status::dismissed) {
                    m_leaving.clear();
                    updateGeometry();
                }
            });
}

// Stops both runs first so neither keeps ticking while the widget is torn down.
RollResultToast::~RollResultToast() {
    m_enter->stop();
    m_exit->stop();
}

QFont RollResultToast::textFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(15);
    font.setWeight(QFont::Black);
    return font;
}

void RollResultToast::setText(std::optional<QString> text) {
    const QString shown = text && !text->isEmpty() ? *text : QString();
    const QString key = shown.isEmpty() ? kEmptyRollKey : shown;
    // Keys rather than text are compared, so no text and empty text are one state.
    if (key == m_key)
        return;
    m_key = key;
    // The capsule on screen leaves; a capsule already leaving is dropped.
    m_exit->stop();
    m_leaving = m_text;
    if (!m_leaving.isEmpty())
        m_exit->reverse(1.0);
    m_text = shown;
    // Enter restarts from 0 for new text; with no text it only stops, and paintCapsule skips empty
    // text.
    m_enter->stop();
    if (!m_text.isEmpty())
        m_enter->forward(0.0);
    setAccessibleName(m_text);
    if (!m_text.isEmpty() && QAccessible::isActive()) {
        // A live region: announce the new text.
        QAccessibleEvent named(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
    // The size hint now covers both the new and the leaving capsule.
    updateGeometry();
    update();
}

void RollResultToast::setAccentColor(const QColor& color) {
    m_accent = color;
    update();
}

// Maps enter 0..1 to a scale of 0.88..1 through easeOutBack, which overshoots 1 before settling.
double RollResultToast::enteringScale() const {
    return kFromScale + (1 - kFromScale) * transformCurve(Curve::easeOutBack, m_enter->value());
}

double RollResultToast::enteringOpacity() const {
    return m_enter->value();
}

// Text width and font height plus padding: text 60 px wide and 20 px tall gives an 88 × 36
// capsule.
QSizeF RollResultToast::capsuleSize(const QString& text) const {
    const QFontMetricsF metrics(textFont(font()));
    return QSizeF(metrics.horizontalAdvance(text) + 2 * kPadX, metrics.height() + 2 * kPadY);
}

QSize RollResultToast::sizeHint() const {
    QSizeF size;
    if (!m_text.isEmpty())
        size = capsuleSize(m_text);
    if (!m_leaving.isEmpty())
        size = size.expandedTo(capsuleSize(m_leaving));
    if (size.isEmpty())
        return QSize(0, 0);  // no text occupies no space
    // Rounded up so the capsule fits, plus the shadow margin on every side.
    return QSize(static_cast<int>(std::ceil(size.width())) + 2 * kShadowMargin,
                 static_cast<int>(std::ceil(size.height())) + 2 * kShadowMargin);
}

// The minimum equals the hint, so a layout never clips the capsule or its shadow.
QSize RollResultToast::minimumSizeHint() const {
    return sizeHint();
}

// Draws one capsule centred in the widget, scaled about its own centre so that it grows in place.
void RollResultToast::paintCapsule(QPainter& p, const QString& text, double scale, double opacity) {
    if (text.isEmpty() || opacity <= 0)
        return;
    const QSizeF size = capsuleSize(text);
    QRectF capsule(QPointF(0, 0), size);
    capsule.moveCenter(QRectF(rect()).center());
    p.save();
    p.setOpacity(std::clamp(opacity, 0.0, 1.0));
    const QPointF centre = capsule.center();
    p.translate(centre);
    p.scale(scale, scale);
    p.translate(-centre);

    const double radius = capsule.height() / 2;  // fully rounded ends
    QPainterPath shape;
    shape.addRoundedRect(capsule, radius, radius);
    QColor glow = m_accent;
    glow.setAlphaF(0.26f);
    // Accent glow behind, then a mostly opaque black fill, an accent rim and white text.
    paintBoxShadow(p, shape, glow, 16, 1);
    p.fillPath(shape, QColor(0, 0, 0, static_cast<int>(std::lround(0.82 * 255))));
    QColor rim = m_accent;
    rim.setAlphaF(0.72f);
    p.setPen(QPen(rim, 1));
    p.drawPath(shape);
    p.setFont(textFont(font()));
    p.setPen(Qt::white);
    p.drawText(capsule.adjusted(kPadX, kPadY, -kPadX, -kPadY), Qt::AlignCenter | Qt::TextSingleLine,
               text);
    p.restore();
}

void RollResultToast::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The leaving capsule is painted first so the entering one covers it. It is drawn only while
    // exit animates, and its scale follows the same easeOutBack curve on the falling value,
    // shrinking from 1 toward 0.88 as it fades.
    if (!m_leaving.isEmpty() && m_exit->isAnimating()) {
        const double v = m_exit->value();  // 1 -> 0 on the way out
        paintCapsule(p, m_leaving,
                     kFromScale + (1 - kFromScale) * transformCurve(Curve::easeOutBack, v), v);
    }
    paintCapsule(p, m_text, enteringScale(), enteringOpacity());
}

}  // namespace vaylo
