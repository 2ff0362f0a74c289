/*
 * Shows a result headline that swaps animatedly when the text changes. setText moves the current
 * text into m_outgoing and runs the controller from 0; paintEvent draws the outgoing text
 * shrinking and fading on an ease-in curve and the incoming text growing on an elastic curve; on
 * completion the outgoing entry is dropped. Each Shown keeps a cached pixmap of white text with a
 * coloured glow and a dark drop shadow. Resize, glow and size changes clear both caches, and
 * paintShown renders them again lazily. The font size is fitted to the width by stepping down from
 * the maximum one pixel at a time.
 */
#include "app/widgets/juicy_result_text.h"

#include "app/services/text_elide.h"
#include "app/widgets/clamped_text.h"
#include "app/widgets/soft_shadow.h"
#include "toolkit/ui/easing.h"
#include "toolkit/ui/reduced_motion.h"
#include "toolkit/ui/snack_bar_host.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace vaylo {
namespace {

const QString kEmptyKey = QStringLiteral("empty-result");
// Text layout works in fixed point; wider than any screen, far below its limit.
constexpr double kMaxLayoutWidth = 1e6;

// Lays `text` out in lines no wider than `width` (breaking inside words when a word alone is too
// wide) and returns how many lines it needs.
int lineCount(const QString& text, const QFont& font, double width) {
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::min(width, kMaxLayoutWidth));
        ++lines;
    }
    layout.endLayout();
    return lines;
}

}  // namespace

JuicyResultText::JuicyResultText(std::optional<QString> text, QColor glowColor, double maxFontSize,
                                 int maxLines, QWidget* parent)
    : QWidget(parent),
      m_glow(std::move(glowColor)),
      m_maxFontSize(maxFontSize),
      m_maxLines(std::max(1, maxLines)),
      m_controller(new AnimationController(this, kSwapDuration, this)) {
    // A result is what the user came for: no snack bar stands over it.
    SnackBarHost::keepClear(this);
    m_current.key = keyFor(text);
    // Absent and empty texts share one key and are stored as an empty string, so switching between
    // them is not a change.
    m_current.text = m_current.key == kEmptyKey ? QString() : *text;
    // Starting at 1 makes the first text appear without animation.
    m_controller->setValue(1.0);
    setAccessibleName(m_current.text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    connect(m_controller, &AnimationController::valueChanged, this, [this] { update(); });
    connect(m_controller, &AnimationController::statusChanged, this,
            [this](AnimationController::Status status) {
                // The outgoing text is needed only during the swap; dropping it on completion also
                // frees its pixmap.
                if (status == AnimationController::Status::completed)
                    m_outgoing.reset();
            });
}

JuicyResultText::~JuicyResultText() {
    m_controller->stop();
}

QString JuicyResultText::keyFor(const std::optional<QString>& text) {
    return text && !text->isEmpty() ? *text : kEmptyKey;
}

void JuicyResultText::setText(std::optional<QString> text) {
    const QString key = keyFor(text);
    if (key == m_current.key)
        return;
    // An interrupted swap ends where it is: the old outgoing text is dropped and the text that
    // was coming in becomes the one going out.
    m_controller->stop();
    // The cache starts null, so the first paint renders it.
    Shown incoming{key, key == kEmptyKey ? QString() : *text, {}};
    // Under reduced motion the new text replaces the old at once, with no outgoing entry.
    if (reducedMotion()) {
        m_outgoing.reset();
        m_current = std::move(incoming);
        m_controller->setValue(1.0);
    } else {
        m_outgoing = std::move(m_current);
        m_current = std::move(incoming);
        m_controller->forward(0.0);
    }
    setAccessibleName(m_current.text);
    // The name change is announced only while an accessibility client is active.
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    // The height needed depends on the text, so the layout is told to ask again.
    updateGeometry();
    update();
}

void JuicyResultText::setGlowColor(const QColor& color) {
    m_glow = color;
    refreshTexts();
}

void JuicyResultText::setMaxFontSize(double size) {
    m_maxFontSize = size;
    updateGeometry();
    refreshTexts();
}

void JuicyResultText::refreshTexts() {
    m_current.cache = QPixmap();
    if (m_outgoing)
        m_outgoing->cache = QPixmap();
    update();
}

double JuicyResultText::incomingScale() const {
    // Scale takes the raw curve value, 0.55 at the start and 1.0 at an output of 1, while opacity
    // clamps the same value to [0, 1] in case the curve leaves that range.
    return 0.55 + 0.45 * elasticOut(m_controller->value());
}

double JuicyResultText::incomingOpacity() const {
    return std::clamp(elasticOut(m_controller->value()), 0.0, 1.0);
}

double JuicyResultText::outgoingScale() const {
    // The outgoing text goes from scale 1.0 down to 0.55 and from opacity 1 down to 0 over the
    // swap.
    return 1.0 - 0.45 * transformCurve(Curve::easeIn, m_controller->value());
}

double JuicyResultText::outgoingOpacity() const {
    return 1.0 - transformCurve(Curve::easeIn, m_controller->value());
}

QFont JuicyResultText::headlineFont(double size, const QFont& base) {
    QFont font = base;
    // The size is rounded to whole pixels and never goes below 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    font.setWeight(QFont::Black);
    return font;
}

double JuicyResultText::fitFontSize(const QString& text, double availableWidth, double maxFontSize,
                                    int maxLines, const QFont& base) {
    // A non-finite, zero or negative width (NaN also fails the > 0 test) returns the maximum size
    // without measuring.
    if (!std::isfinite(availableWidth) || !(availableWidth > 0))
        return maxFontSize;
    // Steps down 1 px from the maximum; sizes at or below kMinFontSize are never tested, and
    // kMinFontSize is returned when no larger size fits.
    for (double size = maxFontSize; size > kMinFontSize; size -= 1) {
        const QFont font = headlineFont(size, base);
        if (maxLines == 1) {
            // A single-line fit leaves 4 px of slack, the same 4 px that sizeHint adds.
            if (QFontMetricsF(font).horizontalAdvance(text) <= availableWidth - 4)
                return size;
        } else if (ClampedText::wordsFit(text, font, availableWidth) &&
                   lineCount(text, font, availableWidth) <= maxLines) {
            // A size at which a word would have to break is no fit.
            return size;
        }
    }
    return kMinFontSize;
}

double JuicyResultText::fittedFontSize() const {
    // With no text there is nothing to fit, so the maximum is reported.
    if (m_current.text.isEmpty())
        return m_maxFontSize;
    return fitFontSize(m_current.text, width(), m_maxFontSize, m_maxLines, font());
}

QStringList JuicyResultText::layoutLines(const QString& text, double size, double width,
                                         double* height) const {
    const QFont font = headlineFont(size, this->font());
    const QFontMetricsF metrics(font);
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignHCenter);
    // With one line allowed nothing wraps, and that single line goes straight to the elide step.
    option.setWrapMode(m_maxLines == 1 ? QTextOption::NoWrap
                                       : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width is clamped so a zero or negative width still lays out lines at least 1 px
        // wide.
        line.setLineWidth(std::clamp(width, 1.0, kMaxLayoutWidth));
        if (lines.size() + 1 == m_maxLines) {
            // The last allowed line takes the rest of the text, cut with an ellipsis.
            lines << elideCharacters(text.mid(line.textStart()), metrics, width);
            break;
        }
        // Middle lines are trimmed so the space at a word break does not shift the centred text.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    if (height)
        *height = lines.size() * metrics.lineSpacing();
    return lines;
}

int JuicyResultText::heightForWidth(int width) const {
    // An empty result takes no height.
    if (m_current.text.isEmpty())
        return 0;
    const double size = fitFontSize(m_current.text, width, m_maxFontSize, m_maxLines, font());
    double height = 0;
    layoutLines(m_current.text, size, width, &height);
    return static_cast<int>(std::ceil(height));
}

QSize JuicyResultText::sizeHint() const {
    if (m_current.text.isEmpty())
        return QSize(0, 0);
    const QFontMetricsF metrics(headlineFont(m_maxFontSize, font()));
    // The unwrapped text at the maximum size plus the 4 px slack, so at this width the single-line
    // check passes at full size.
    const int w = static_cast<int>(std::ceil(metrics.horizontalAdvance(m_current.text))) + 4;
    return QSize(w, heightForWidth(w));
}

QSize JuicyResultText::minimumSizeHint() const {
    return QSize(0, 0);
}

void JuicyResultText::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refreshTexts();
}

void JuicyResultText::renderInto(Shown& shown) const {
    const double dpr = devicePixelRatioF();
    // The text is drawn into an image first, and the two blurred silhouettes then take it as their
    // shape.
    QImage text(size() * dpr, QImage::Format_ARGB32_Premultiplied);
    text.setDevicePixelRatio(dpr);
    text.fill(Qt::transparent);
    const double fontSize =
        fitFontSize(shown.text, width(), m_maxFontSize, m_maxLines, this->font());
    double height = 0;
    const QStringList lines = layoutLines(shown.text, fontSize, width(), &height);
    const QFont font = headlineFont(fontSize, this->font());
    const double lineHeight = QFontMetricsF(font).lineSpacing();
    {
        QPainter p(&text);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font);
        p.setPen(Qt::white);
        // The block of lines is centred vertically within the widget.
        double y = (this->height() - height) / 2;
        for (const QString& line : lines) {
            p.drawText(QRectF(0, y, width(), lineHeight), Qt::AlignCenter | Qt::TextSingleLine,
                       line);
            y += lineHeight;
        }
    }
    QPixmap pixmap(size() * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        QColor glow = m_glow;
        glow.setAlphaF(0.95f);
        // Painted back to front: a wide glow, then a black shadow 2 px lower, then the text
        // itself.
        paintBlurredSilhouette(p, text, QPointF(0, 0), glow, 18);
        paintBlurredSilhouette(p, text, QPointF(0, 0), Qt::black, 4, QPointF(0, 2));
        p.drawImage(QPointF(0, 0), text);
    }
    shown.cache = pixmap;
}

void JuicyResultText::paintShown(QPainter& p, Shown& shown, double scale, double opacity) {
    // Empty or fully transparent texts are skipped before any rendering.
    if (shown.text.isEmpty() || opacity <= 0)
        return;
    if (shown.cache.isNull())
        renderInto(shown);
    p.save();
    p.setOpacity(std::clamp(opacity, 0.0, 1.0));
    const QPointF centre = QRectF(rect()).center();
    p.translate(centre);
    p.scale(scale, scale);
    p.translate(-centre);
    p.drawPixmap(0, 0, shown.cache);
    p.restore();
}

void JuicyResultText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The outgoing text is drawn under the incoming one; once the controller stops, only the
    // current text is drawn, at full scale and opacity.
    if (m_outgoing && m_controller->isAnimating())
        paintShown(p, *m_outgoing, outgoingScale(), outgoingOpacity());
    if (m_controller->isAnimating())
        paintShown(p, m_current, incomingScale(), incomingOpacity());
    else
        paintShown(p, m_current, 1.0, 1.0);
}

}  // namespace vaylo
