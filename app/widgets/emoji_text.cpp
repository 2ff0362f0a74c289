/*
 * Draws plain text whose font lists colour-emoji fallbacks after the inherited family, wrapping it
 * to the widget's width. layoutLines is the single place where wrapping is decided:
 * heightForWidth, sizeHint and paintEvent all call it, so the measured size and the painted lines
 * always agree. Each line is placed at a fixed advance taken from the style's line height or the
 * font's line spacing. Shadows are painted from a black silhouette of the same lines before the
 * coloured text is drawn over them. Setters call updateGeometry before update because the size
 * depends on the text and the style.
 */
#include "app/widgets/emoji_text.h"

#include "app/widgets/soft_shadow.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vaylo {

// A function-local static, built on the first call and then shared by every style; the fonts are
// tried in this order, after the inherited family.
const QStringList& EmojiText::fallbackFonts() {
    static const QStringList fonts = {QStringLiteral("Apple Color Emoji"),
                                      QStringLiteral("Noto Color Emoji"),
                                      QStringLiteral("Segoe UI Emoji")};
    return fonts;
}

QFont EmojiTextStyle::font(const QFont& inherited) const {
    QFont font = inherited;
    // The size is rounded to whole pixels with a floor of 1: 13.5 becomes 14, and 0.4 rounds to 0
    // and is raised to 1.
    if (size)
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(*size))));
    if (weight)
        font.setWeight(*weight);
    if (letterSpacing)
        font.setLetterSpacing(QFont::AbsoluteSpacing, *letterSpacing);
    // The inherited family stays first, and fallbacks already in the list are skipped, so a family
    // that is itself one of the emoji fonts is not listed twice.
    QStringList families{inherited.family()};
    for (const QString& fallback : fontFamilyFallback)
        if (!families.contains(fallback))
            families << fallback;
    font.setFamilies(families);
    return font;
}

EmojiTextStyle EmojiText::style(std::optional<QColor> color, std::optional<QFont::Weight> weight,
                                std::optional<double> size, std::optional<double> height,
                                std::optional<double> letterSpacing,
                                std::vector<TextShadow> shadows) {
    return EmojiTextStyle{std::move(color),   weight,         size, height, letterSpacing,
                          std::move(shadows), fallbackFonts()};
}

EmojiText::EmojiText(QString text, double size, std::optional<QColor> color,
                     std::optional<QFont::Weight> weight, std::optional<double> height,
                     std::optional<double> letterSpacing, std::vector<TextShadow> shadows,
                     QWidget* parent)
    : QWidget(parent),
      m_text(std::move(text)),
      m_style(style(std::move(color), weight, size, height, letterSpacing, std::move(shadows))) {
    // The accessible name is the displayed string, and setText keeps it in step.
    setAccessibleName(m_text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void EmojiText::setText(const QString& text) {
    // Equal text returns early, which skips the relayout and the repaint.
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(m_text);
    updateGeometry();
    update();
}

void EmojiText::setTextStyle(EmojiTextStyle style) {
    m_style = std::move(style);
    updateGeometry();
    update();
}

QColor EmojiText::effectiveColor() const {
    return m_style.colorOr(palette().color(foregroundRole()));
}

double EmojiText::lineAdvance(const QFont& font) const {
    // With a line height set, the advance is that multiple of the pixel size, e.g. 1.5 × 16 px =
    // 24 px.
    if (m_style.height)
        return *m_style.height * font.pixelSize();
    return QFontMetricsF(font).lineSpacing();
}

// Wraps the text at `width`. Each line gets a y that steps by the fixed advance rather than the
// line's own position from QTextLayout, so line height comes only from lineAdvance. The total
// height and the widest natural line are reported through the optional out-pointers.
std::vector<EmojiText::Line> EmojiText::layoutLines(double width, double* height,
                                                    double* naturalWidth) const {
    const QFont font = effectiveFont();
    const double advance = lineAdvance(font);
    QTextLayout layout(m_text, font);
    QTextOption option;
    // Breaks at word boundaries, but a word wider than the width is split mid-word, so no line is
    // wider than `width`.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    std::vector<Line> lines;
    double widest = 0;
    layout.beginLayout();
    double y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        widest = std::max(widest, line.naturalTextWidth());
        lines.push_back({m_text.mid(line.textStart(), line.textLength()), y});
        y += advance;
    }
    layout.endLayout();
    if (height)
        *height = y;
    if (naturalWidth)
        *naturalWidth = widest;
    return lines;
}

int EmojiText::heightForWidth(int width) const {
    double height = 0;
    // The width is raised to at least 1, so a zero or negative width still gives a layout.
    layoutLines(std::max(1, width), &height, nullptr);
    // Rounded up so that a fractional last line is not clipped.
    return static_cast<int>(std::ceil(height));
}

QSize EmojiText::sizeHint() const {
    double height = 0;
    double natural = 0;
    // Wide enough for any single line, small enough for the text engine's fixed-point maths.
    layoutLines(1e6, &height, &natural);
    return QSize(static_cast<int>(std::ceil(natural)), static_cast<int>(std::ceil(height)));
}

QSize EmojiText::minimumSizeHint() const {
    // A 0×0 minimum lets parent layouts shrink the widget freely; heightForWidth then supplies the
    // height.
    return QSize(0, 0);
}

void EmojiText::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A font change alters the metrics and so the size; other changes only need the repaint that
    // the base class handles.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

void EmojiText::paintEvent(QPaintEvent*) {
    if (m_text.isEmpty())
        return;
    const QFont font = effectiveFont();
    const QFontMetricsF metrics(font);
    const double advance = lineAdvance(font);
    // Centre the font's own line box inside a taller (or shorter) line.
    const double lead = (advance - metrics.height()) / 2;
    // Uses the widget's current width, the same input heightForWidth was given, so the painted
    // lines match the reserved height.
    const std::vector<Line> lines = layoutLines(width(), nullptr, nullptr);

    auto drawLines = [&](QPainter& p, const QColor& color) {
        p.setFont(font);
        p.setPen(color);
        for (const Line& line : lines)
            p.drawText(QPointF(0, line.y + lead + metrics.ascent()), line.text);
    };

    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!m_style.shadows.empty()) {
        const double dpr = devicePixelRatioF();
        // The image is sized in device pixels and tagged with the ratio, so drawing in logical
        // coordinates fills it at full resolution.
        QImage silhouette(size() * dpr, QImage::Format_ARGB32_Premultiplied);
        silhouette.setDevicePixelRatio(dpr);
        silhouette.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the image is read below.
            QPainter p(&silhouette);
            p.setRenderHint(QPainter::TextAntialiasing);
            drawLines(p, Qt::black);
        }
        // The same silhouette is reused for every shadow, each with its own colour, blur radius
        // and offset.
        for (const TextShadow& shadow : m_style.shadows)
            paintBlurredSilhouette(painter, silhouette, QPointF(0, 0), shadow.color,
                                   shadow.blurRadius, shadow.offset);
    }
    // The coloured text is drawn last, on top of all the shadows.
    drawLines(painter, effectiveColor());
}

}  // namespace vaylo
