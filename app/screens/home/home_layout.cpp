/*
 * Turns an area into a grid of two or four card columns, and a card height into one of three size
 * tiers.
 */
#include "app/screens/home/home_layout.h"

#include <algorithm>

namespace vaylo {

HomeGridMetrics computeHomeGrid(double width, double height) {
    HomeGridMetrics m{};
    m.columns = (width >= 820.0 || width > 1.35 * height) ? 4 : 2;
    // Rows round up. With 8 cards, 4 columns give 2 rows and 2 columns give 4.
    m.rows = (kHomeCardCount + m.columns - 1) / m.columns;
    m.gap = height >= 640.0 ? 14.0 : 10.0;
    m.cellWidth = std::max(kHomeMinCellExtent, (width - (m.columns - 1) * m.gap) / m.columns);
    m.cellHeight = std::max(kHomeMinCellExtent, (height - (m.rows - 1) * m.gap) / m.rows);
    m.aspectRatio = m.cellWidth / m.cellHeight;
    return m;
}

HomeCardMetrics homeCardMetrics(double h) {
    if (h >= 150.0)
        return {54, 30, 20, true, 20, 8, 14};
    if (h >= 108.0)
        return {44, 24, 17, true, 18, 5, 10};
    return {34, 18, 14, false, 18, 5, 10};
}

}  // namespace vaylo
