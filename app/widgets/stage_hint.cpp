/*
 * Paints a label's text over a dark rounded pill that hugs it, fading both through one opacity.
 * setOpacity writes the scaled ink into the palette QLabel draws with, and paintEvent scales the
 * pill and its rim by the same value before QLabel draws the text on top.
 */
#include "app/widgets/stage_hint.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <algorithm>

namespace vaylo {
namespace {

// Multiplies the colour's own alpha: kInk's 184 at opacity 0.5 gives 92.
QColor scaledAlpha(QRgb rgba, double opacity) {
    QColor c = QColor::fromRgba(rgba);
    c.setAlphaF(c.alphaF() * std::clamp(opacity, 0.0, 1.0));
    return c;
}

}  // namespace

StageHint::StageHint(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setContentsMargins(kPadX, kPadY, kPadX, kPadY);
    // Puts the ink in the palette from the start.
    setOpacity(1.0);
}

void StageHint::setOpacity(double opacity) {
    m_opacity = std::clamp(opacity, 0.0, 1.0);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, scaledAlpha(kInk, m_opacity));
    palette.setColor(QPalette::Text, scaledAlpha(kInk, m_opacity));
    setPalette(palette);
    update();
}

QRect StageHint::pillRect() const {
    const QString shown = text();
    // Blank or whitespace-only text gets no pill.
    if (shown.trimmed().isEmpty())
        return {};
    const QRect area = contentsRect();
    const int flags = int(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
    QRect box = fontMetrics().boundingRect(area, flags, shown);
    box = QStyle::alignedRect(layoutDirection(), alignment(), box.size().boundedTo(area.size()),
                              area);
    // Grown by the same padding as the contents margins, then clipped to the widget.
    return box.adjusted(-kPadX, -kPadY, kPadX, kPadY) & rect();
}

void StageHint::paintEvent(QPaintEvent* event) {
    if (m_opacity <= 0.0)
        return;
    const QRect pill = pillRect();
    if (!pill.isEmpty()) {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset half a pixel so the 1-pixel rim lies on pixel centres. The cap of 14 gives a true
        // pill up to 28 pixels tall and a rounded box beyond.
        const QRectF shape = QRectF(pill).adjusted(0.5, 0.5, -0.5, -0.5);
        const double radius = std::min(shape.height() / 2, 14.0);
        p.setPen(QPen(scaledAlpha(qRgba(255, 255, 255, 40), m_opacity), 1));
        p.setBrush(scaledAlpha(kPill, m_opacity));
        p.drawRoundedRect(shape, radius, radius);
    }
    QLabel::paintEvent(event);
}

}  // namespace vaylo
