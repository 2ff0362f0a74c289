// The city scout's look and layout rules: the theme colours it paints with, when it goes compact
// or wide, how many place cards fit a row, and the one-line texts of a place and of the tuning.
// Plain values and functions, so tests pin them without a window.
#pragma once

#include "app/screens/adventure/adventure_places.h"
#include "app/screens/adventure/adventure_preferences.h"
#include "app/shell/app_theme.h"

#include <QColor>
#include <QSize>
#include <QString>

namespace vaylo {

// The theme colours the scout paints with.
struct ScoutColors {
    QColor background, accent, secondary, tertiary, surface;
    QColor onAccent;  // labels on accent fills (the shared readable-label rule)
    // Text in the accent, secondary and tertiary: those colours wherever they read on the
    // screen's backdrops (its gradient and its cards), else moved toward white until they do
    // (the shared readable-text rule).
    QColor accentText, secondaryText, tertiaryText;
    static ScoutColors fromTheme(const CosmeticTheme& theme);
};

// Compact below 620 high, or above text scale 1.15 and below 760; wide from 760 wide when not
// compact.
struct ScoutLayoutMode {
    bool compact = false;
    bool wide = false;
};
ScoutLayoutMode scoutLayoutMode(QSize body, double textScale);

// "Bakery  ·  ★ 4.5 (120)  ·  $$  ·  OPEN"; empty when the place has no facts.
QString placeFactsLine(const NearbyAdventurePlace& place);
// "🎲 Surprise me  •  Anyone  •  Mix".
QString tuningSummary(AdventureVibe vibe, AdventureCompany company, int wildness);
// 3 columns of at most 6 cards from 760 wide, else 1 column of at most 4.
struct ScoutGrid {
    int columns;
    int maxCards;
    double cardWidth;
};
ScoutGrid scoutGrid(double width);

// A colour as a style-sheet "rgba(r,g,b,a)".
QString scoutRgba(const QColor& c);
// The fate level's name: "Local", "Mix", "Wild" (upper case for the segments).
QString scoutFateName(int level, bool upper);

}  // namespace vaylo
