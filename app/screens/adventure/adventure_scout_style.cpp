/*
 * Turns a cosmetic theme and a screen size into the scout's colours, layout flags and card grid,
 * and builds the one-line texts for a place's facts and for the tuning. The theme's plain colours
 * are read first; then each of the three text colours is checked against the page gradient's two
 * ends and the surface, so it reads on all of them. The facts and tuning lines join their parts
 * with the dot and bullet separators below.
 */
#include "app/screens/adventure/adventure_scout_style.h"

#include "app/shell/label_contrast.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace vaylo {
namespace {

// Two spaces on each side of each separator, so the joined parts stay apart at any font size.
const QString kDot = QStringLiteral("  \u00B7  ");
const QString kBullet = QStringLiteral("  \u2022  ");

}  // namespace

QString scoutRgba(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

QString scoutFateName(int level, bool upper) {
    static const char* upperNames[] = {"LOCAL", "MIX", "WILD"};
    static const char* names[] = {"Local", "Mix", "Wild"};
    // An out-of-range level is clamped rather than read past the arrays: -1 gives "Local" and 7
    // gives "Wild".
    const int i = std::clamp(level, 0, 2);
    return QString::fromLatin1(upper ? upperNames[i] : names[i]);
}

ScoutColors ScoutColors::fromTheme(const CosmeticTheme& theme) {
    // The three empty braces are the text colours, filled in below once the backdrops they must
    // read on are known.
    ScoutColors c{QColor::fromRgba(theme.background),
                  QColor::fromRgba(theme.accent),
                  QColor::fromRgba(theme.secondary),
                  QColor::fromRgba(theme.tertiary),
                  QColor::fromRgba(theme.surface),
                  raisedButtonLabel(theme),
                  {},
                  {},
                  {}};
    // The page's gradient from its top to its foot, and the cards and sheets on it.
    const std::vector<QColor> backdrops{c.background, lerpColor(c.background, c.secondary, 0.22),
                                        c.surface};
    const QColor dark = darkLabelColor(theme);
    c.accentText = readableTextColor(c.accent, backdrops, dark);
    c.secondaryText = readableTextColor(c.secondary, backdrops, dark);
    c.tertiaryText = readableTextColor(c.tertiary, backdrops, dark);
    return c;
}

ScoutLayoutMode scoutLayoutMode(QSize body, double textScale) {
    ScoutLayoutMode mode;
    // Example: a body 700 high is compact at text scale 1.2 but not at 1.0; anything under 620
    // high is compact at any scale.
    mode.compact = body.height() < 620 || (textScale > 1.15 && body.height() < 760);
    // Compact wins over wide: an 800 by 600 body is compact and therefore never wide.
    mode.wide = body.width() >= 760 && !mode.compact;
    return mode;
}

QString placeFactsLine(const NearbyAdventurePlace& place) {
    QStringList facts;
    if (!place.category.isEmpty())
        facts << place.category;
    if (place.rating) {
        QString rating = QStringLiteral("\u2605 ") + QString::number(*place.rating, 'f', 1);
        if (place.reviewCount)
            rating += QStringLiteral(" (%1)").arg(*place.reviewCount);
        facts << rating;
    }
    // A price level of 0 or below adds nothing; one above 4 still shows only four dollar signs.
    if (place.priceLevel && *place.priceLevel >= 1)
        facts << QString(std::min(*place.priceLevel, 4), QLatin1Char('$'));
    // openNow is optional: when unknown nothing is added, and only a known value adds OPEN or
    // CLOSED.
    if (place.openNow)
        facts << (*place.openNow ? QStringLiteral("OPEN") : QStringLiteral("CLOSED"));
    return facts.join(kDot);
}

QString tuningSummary(AdventureVibe vibe, AdventureCompany company, int wildness) {
    const AdventureVibeInfo& v = vibeInfo(vibe);
    return QString::fromUtf8(v.emoji) + QLatin1Char(' ') + QString::fromUtf8(v.label) + kBullet +
           QString::fromUtf8(companyInfo(company).label) + kBullet + scoutFateName(wildness, false);
}

ScoutGrid scoutGrid(double width) {
    const int columns = width >= 760 ? 3 : 1;
    // A 10 px gap between columns comes off the width first: 1000 wide gives 3 columns of (1000 -
    // 20) / 3 = 326.7; 500 wide gives one column 500 wide.
    return {columns, columns == 3 ? 6 : 4, (width - 10.0 * (columns - 1)) / columns};
}

}  // namespace vaylo
