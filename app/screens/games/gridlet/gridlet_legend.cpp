/*
 * Draws the legend as pills laid out by layoutPills, which paintEvent and heightForWidth both call
 * with a width. The painted rows and the reserved height therefore come from the same wrapping.
 * Pill texts come from the puzzle's symbols, and highlighting reads the board's selection and
 * completion at paint time. refresh repaints and asks the layout again for the height, so it must
 * follow each board change.
 */
#include "app/screens/games/gridlet/gridlet_legend.h"

#include "app/screens/games/common/game_colors.h"
#include "app/screens/games/gridlet/gridlet_paint.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace vaylo {

using gridlet::qs;

GridletLegend::GridletLegend(const GridletBoard& board, QColor tertiary, QWidget* parent)
    : QWidget(parent), m_board(board), m_tertiary(tertiary) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void GridletLegend::refresh() {
    updateGeometry();
    update();
}

void GridletLegend::resizeEvent(QResizeEvent*) {
    if (height() != heightForWidth(width()))
        updateGeometry();
}

void GridletLegend::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto [pills, height] = layoutPills(width());
    const auto selected = m_board.selected();
    // 0 when nothing is selected or the selected cell is empty, so no pill matches it.
    const int selectedValue = selected ? m_board.entries()[static_cast<std::size_t>(*selected)] : 0;
    // Values start at 1, so 0 leaves every pill unrevealed until the board is completed.
    const int revealed =
        m_board.completed()
            ? m_board.puzzle().solution[static_cast<std::size_t>(m_board.puzzle().hiddenIndex)]
            : 0;
    for (std::size_t i = 0; i < pills.size(); ++i) {
        const int value = static_cast<int>(i) + 1;
        // Amber wins even when the revealed value is also the selected one.
        const QColor color = value == revealed ? QColor(game_colors::kAmber) : m_tertiary;
        const bool active = value == revealed || value == selectedValue;
        p.setPen(QPen(withOpacity(color, active ? 0.85 : 0.25), active ? 1.6 : 1));
        p.setBrush(withOpacity(color, active ? 0.26 : 0.07));
        // A radius of half the height gives round ends.
        p.drawRoundedRect(pills[i].rect, pills[i].rect.height() / 2, pills[i].rect.height() / 2);
        p.setFont(pillFont(active));
        p.setPen(active ? lerpColor(Qt::white, color, 0.35) : QColor(255, 255, 255, 178));
        p.drawText(pills[i].rect, Qt::AlignCenter, pills[i].text);
    }
}

QFont GridletLegend::pillFont(bool active) const {
    QFont f = emojiFont(12, font());
    f.setWeight(active ? QFont::Black : QFont::DemiBold);
    return f;
}

std::pair<std::vector<GridletLegend::Pill>, double> GridletLegend::layoutPills(int width) const {
    std::vector<Pill> pills;
    // Pills are measured in the heaviest (active) font, so a pill never outgrows its rect when it
    // becomes highlighted.
    const QFontMetricsF fm(pillFont(true));
    const double h = 26;
    double x = 0;
    double y = 0;
    std::vector<std::size_t> rowStart{0};
    for (int v = 1; v <= m_board.size(); ++v) {
        const GridletSymbol& s = m_board.puzzle().symbols[static_cast<std::size_t>(v - 1)];
        const QString text = qs(s.emoji) + QStringLiteral("  ") + qs(s.label);
        const double w = fm.horizontalAdvance(text) + 22;
        // x > 0 keeps a row's first pill on that row even when it alone is wider than width, so no
        // empty row appears.
        if (x > 0 && x + w > width) {
            x = 0;
            y += h + 6;
            rowStart.push_back(pills.size());
        }
        pills.push_back({QRectF(x, y, w, h), text});
        x += w + 6;
    }
    // Centre each row.
    rowStart.push_back(pills.size());
    // A closing entry in rowStart lets row r span rowStart[r] up to rowStart[r+1]-1. The
    // empty-range check covers a board with no symbols.
    for (std::size_t r = 0; r + 1 < rowStart.size(); ++r) {
        if (rowStart[r] == rowStart[r + 1])
            continue;
        const double right = pills[rowStart[r + 1] - 1].rect.right();
        // The shift is half the space to the right of the row's last pill. A row wider than width
        // stays at x 0. Example: width 300 and a row ending at 240 shift by 30.
        const double shift = std::max(0.0, (width - right) / 2);
        for (std::size_t i = rowStart[r]; i < rowStart[r + 1]; ++i)
            pills[i].rect.translate(shift, 0);
    }
    // The height is the last row's top plus 26, or 0 with no pills. Two rows give 32 + 26 = 58.
    return {pills, pills.empty() ? 0 : y + h};
}

}  // namespace vaylo
