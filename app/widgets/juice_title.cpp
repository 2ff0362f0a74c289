/*
 * Paints a one-line upper-case title centred in the widget. fittedFont shrinks the font toward 70
 * % when needed, eliding cuts whatever still does not fit, and a vertical gradient pen colours the
 * glyphs. sizeHint reports the full-size width, while minimumSizeHint allows zero width and leaves
 * the fitting to paintEvent.
 */
#include "app/widgets/juice_title.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vaylo {

JuiceTitle::JuiceTitle(QString text, QColor accentColor, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_accent(std::move(accentColor)) {
    setAccessibleName(m_text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void JuiceTitle::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(m_text);
    updateGeometry();
    update();
}

void JuiceTitle::setAccentColor(const QColor& color) {
    m_accent = color;
    update();
}

QFont JuiceTitle::titleFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(19);
    font.setWeight(QFont::Black);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 3.2);
    return font;
}

QSize JuiceTitle::sizeHint() const {
    const QFontMetricsF metrics(titleFont(font()));
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(displayText()))),
                 static_cast<int>(std::ceil(metrics.height())));
}

QSize JuiceTitle::minimumSizeHint() const {
    return QSize(0, sizeHint().height());
}

// Example: text 200 px wide in 160 px gives scale 0.8, pixel size floor(19 × 0.8) = 15 and spacing
// 2.56. In 100 px the scale stops at 0.7, giving size 13, and elidedText cuts the rest.
QFont JuiceTitle::fittedFont(const QFont& base, const QString& text, double width) {
    QFont font = titleFont(base);
    const double natural = QFontMetricsF(font).horizontalAdvance(text);
    // The natural <= 0 case covers empty text and keeps the division below from using zero.
    if (natural <= width || natural <= 0)
        return font;
    // A title set smaller (down to 70 %) before it is cut; the letter spacing follows the size.
    const double scale = std::max(kMinFitScale, width / natural);
    font.setPixelSize(std::max(1, static_cast<int>(std::floor(font.pixelSize() * scale))));
    font.setLetterSpacing(QFont::AbsoluteSpacing, 3.2 * scale);
    return font;
}

void JuiceTitle::paintEvent(QPaintEvent*) {
    const QFont font = fittedFont(this->font(), displayText(), width());
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(displayText(), Qt::ElideRight, width());
    // The gradient spans the bounding box of the drawn text rather than the whole widget, so the
    // fade runs from the glyph tops to their bottoms.
    const QRectF textBox = metrics.boundingRect(rect(), Qt::AlignCenter, shown);

    // The gradient multiplies white glyphs, so the glyphs simply take the gradient's colour.
    QColor bottom = m_accent;
    bottom.setAlphaF(0.85f);
    QLinearGradient gradient(textBox.topLeft(), textBox.bottomLeft());
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, bottom);

    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    // Text is drawn with the pen, so giving the pen a gradient brush colours the glyphs.
    p.setPen(QPen(QBrush(gradient), 1));
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, shown);
}

}  // namespace vaylo
