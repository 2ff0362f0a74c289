// Draws the 1080 by 1350 share card with QPainter on a QImage, layer by layer (background
// gradient, glows, rings, header capsule with logo and word mark, label, title, panel with the
// feature picture, result, detail and statistics, motto and footer).
//
// Threading: any thread with a QGuiApplication (fonts); UI thread in the app.
#pragma once

#include "app/services/share_card_layout.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QPainter;

namespace vaylo::share_card {

struct CardContent {
    std::vector<QColor> colours;
    QString result;
    std::optional<QString> detail;
    std::optional<QString> label;
    QString title;
    QImage featureImage;  // null or empty: none
    std::optional<QStringList> stats;
    QImage logo;  // null: left out
    QString siteAddress;
};

// The footer's tagline (after the site address).
inline const QString kTagline = QStringLiteral("Let fate pick. You live it.");
inline const QString kMotto = QStringLiteral("FATE DECIDED. NOW GO DO THE THING.");

// Where the panel's texts of a card go, as the renderer lays them out and paints them: at the
// card's own positions wherever they do not meet. Where they would, the result moves down clear
// of the picture and the detail and capsules below the result, inside the panel; where the panel
// is too small, the detail fits smaller, then the picture gives up height, then the result fits
// smaller, and capsules with no room left are left out.
struct CardPlacement {
    CardLayout layout;  // the positions painted at (statYs: one per capsule drawn)
    int resultSize = 0;
    int resultLines = 0;
    int detailSize = 0;  // 0 and no detailBox: no detail drawn
    int detailLines = 0;
    // The drawn boxes: the laid-out lines together with the reach of their glyphs, and the
    // capsules with their outlines.
    QRectF resultBox;
    std::optional<QRectF> detailBox;
    std::vector<QRectF> statBoxes;
};

CardPlacement placeCard(const CardContent& content);

// Throws std::runtime_error when the picture cannot be made.
QImage renderCard(const CardContent& content);

// Fitted text: the size it is drawn at (exposed for tests; see fitTextSize).
int fittedTextSize(const QString& text, int weight, const FittedTextSpec& spec);

}  // namespace vaylo::share_card
