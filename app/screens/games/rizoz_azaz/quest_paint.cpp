/*
 * Painting helpers shared by the quest's cards and dice panel: translucent white, rounded boxes,
 * elided or shrink-to-fit single-line text, the focus ring and pill chips. layoutPills both
 * measures and paints centred, wrapping rows of pills; with a null painter it only measures, which
 * is how cards size themselves before painting.
 */
#include "app/screens/games/rizoz_azaz/quest_paint.h"

#include "app/screens/games/common/game_colors.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"

#include <QPainterPath>
#include <QWidget>

#include <algorithm>

namespace vaylo::quest {

QColor dim(double opacity) {
    return withOpacity(kWhite, opacity);
}

void roundedBox(QPainter& p, const QRectF& r, double radius, const QColor& fill,
                const QColor& border, double borderWidth) {
    QPainterPath path;
    // Inset by half the border width so the stroke stays inside the given rect.
    path.addRoundedRect(
        r.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2), radius,
        radius);
    p.fillPath(path, fill);
    // A zero width or fully transparent border draws no stroke, only the fill.
    if (borderWidth > 0 && border.alpha() > 0) {
        p.setPen(QPen(border, borderWidth));
        p.drawPath(path);
    }
}

void elidedText(QPainter& p, const QRectF& r, const QString& text, const QFont& font,
                const QColor& color, Qt::Alignment align) {
    p.setFont(font);
    p.setPen(color);
    // Elided at the right to the rect's width; the text never wraps.
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, r.width());
    p.drawText(r, int(align) | Qt::TextSingleLine, shown);
}

void fittedText(QPainter& p, const QRectF& r, const QString& text, int maxPx, int weight,
                const QColor& color) {
    int px = maxPx;
    QFont f = weightedFont(px, weight);
    // Shrinks one pixel at a time until the text fits both ways, stopping at 6 px even if it still
    // overflows.
    while (px > 6) {
        const QFontMetricsF m(f);
        if (m.horizontalAdvance(text) <= r.width() && m.height() <= r.height())
            break;
        f = weightedFont(--px, weight);
    }
    p.setFont(f);
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text);
}

void focusRing(QPainter& p, const QWidget* w, double radius) {
    if (!w->hasFocus())
        return;
    p.setPen(QPen(withOpacity(kWhite, 0.85), 2));
    p.setBrush(Qt::NoBrush);
    // Inset 1 px so the 2 px pen stays inside the widget.
    p.drawRoundedRect(QRectF(w->rect()).adjusted(1, 1, -1, -1), radius, radius);
}

void paintPill(QPainter& p, const QRectF& rect, const QString& text, bool highlighted,
               const QFont& font) {
    const QColor c = highlighted ? QColor::fromRgba(kCyanAccent) : dim(0.72);
    roundedBox(p, rect, rect.height() / 2, withOpacity(c, highlighted ? 0.16 : 0.06),
               withOpacity(c, highlighted ? 0.7 : 0.22));
    p.setFont(font);
    p.setPen(c);
    p.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
}

double layoutPills(QPainter* p, QPointF origin, double width, const std::vector<Pill>& pills,
                   const QFont& font, double gap) {
    const QFontMetricsF m(font);
    // The first pass groups pills into rows with each pill's width; the second centres and paints
    // each row.
    std::vector<std::vector<std::pair<const Pill*, double>>> rows(1);
    double rowWidth = 0;
    for (const Pill& pill : pills) {
        // Each pill is its text width plus 20 px, clamped to the full width.
        const double w = std::min(width, m.horizontalAdvance(pill.text) + 20);
        // A row breaks only once it holds a pill, so one oversized pill still gets a row to
        // itself.
        if (!rows.back().empty() && rowWidth + gap + w > width) {
            rows.emplace_back();
            rowWidth = 0;
        }
        rowWidth += (rows.back().empty() ? 0 : gap) + w;
        rows.back().emplace_back(&pill, w);
    }
    double y = origin.y();
    for (const auto& row : rows) {
        double total = 0;
        for (const auto& [pill, w] : row)
            total += w;
        total += gap * std::max<double>(0, double(row.size()) - 1);
        double x = origin.x() + (width - total) / 2;
        if (p)
            for (const auto& [pill, w] : row) {
                paintPill(*p, QRectF(x, y, w, kPillHeight), pill->text, pill->highlighted, font);
                x += w + gap;
            }
        y += kPillHeight + gap;
    }
    // Height of all rows without the last gap: two rows give 2 × kPillHeight + gap. An empty list
    // still counts one empty row and returns kPillHeight.
    return y - origin.y() - gap;
}

}  // namespace vaylo::quest
