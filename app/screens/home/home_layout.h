// The home hub's layout rules, free of widgets: the card grid for an area and a card's size tier
// for its height.
#pragma once

namespace vaylo {

struct HomeGridMetrics {
    int columns;
    int rows;
    double gap;
    double cellWidth;
    double cellHeight;
    double aspectRatio;  // cellWidth / cellHeight
};

inline constexpr int kHomeCardCount = 8;
// A cell never gets smaller than this in either direction, even when the area is smaller than
// its gaps; the grid then overflows its area instead of collapsing.
inline constexpr double kHomeMinCellExtent = 24.0;

HomeGridMetrics computeHomeGrid(double width, double height);

struct HomeCardMetrics {
    int badgeDiameter;
    int emojiSize;
    int titleSize;
    bool showSubtitle;
    int infoIconSize;
    int shadowOffsetY;
    int shadowBlur;
};

HomeCardMetrics homeCardMetrics(double cardHeight);

// The bar shows the More menu below this width, the separate buttons from it on.
inline constexpr int kHomeWideBarWidth = 420;

}  // namespace vaylo
