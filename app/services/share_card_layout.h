// The share card's arithmetic, kept apart from the drawing so it can be checked on its own: the
// three card colours, the card type and share texts, where each layer goes and how far fitted
// text shrinks. Sizes are card pixels (1080 by 1350, origin top left).
//
// Threading: pure functions, safe from any thread.
#pragma once

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace vaylo::share_card {

inline constexpr int kWidth = 1080;
inline constexpr int kHeight = 1350;
inline constexpr double kCentreX = 540;

// a moved the fraction t of the way toward b, channel by channel (alpha included).
QColor mix(const QColor& a, const QColor& b, double t);
// The colour with its alpha replaced by `opacity` (0 to 1).
QColor withOpacity(const QColor& colour, double opacity);
QColor argb(quint32 value);

struct CardColors {
    QColor first;
    QColor second;
    QColor third;
};
// First: the list's first or 0xFF7C4DFF; second: the list's second or the first at 72 %;
// third: the list's third or the first mixed 26 % toward white.
CardColors cardColors(const std::vector<QColor>& colours);

// "Coin Flip" -> "coin_flip"; nothing left -> "decision_result".
QString cardTypeFromTitle(const QString& title);
QString shareFileName(const QString& cardType);  // "vaylo-<type>.png"
QString shareSubject(const QString& title);      // "<title> · Vaylo"
// The trimmed fallback text when it is not empty, else "<title>: <result>[ — <detail>]" and a
// blank line and "Made with Vaylo · <site>".
QString shareText(const QString& title, const QString& result, const std::optional<QString>& detail,
                  const QString& fallbackText, const QString& siteAddress);

struct FittedTextSpec {
    int startSize;
    double heightLimit;
    double width;
    int minimumSize;
};

struct CardLayout {
    bool hasLabel = false;
    double labelY = 201;
    double titleY = 220;
    double panelTop = 280;
    QRectF panel;
    // Where the feature picture is drawn; absent without a picture (or with an empty one).
    std::optional<QRectF> featureRect;
    double resultY = 0;
    double detailY = 0;
    FittedTextSpec result{};
    FittedTextSpec detail{};
    std::vector<double> statYs;  // one per statistics text
};

// The greatest height of the feature picture: 410 with statistics, 470 without.
double featureHeightLimit(int statCount);

// featureSize: the picture's size, if any; an empty size counts as no picture.
// featureLimit: the picture's greatest height when less than its own (0: its own).
CardLayout layoutCard(bool hasLabel, std::optional<QSizeF> featureSize, int statCount,
                      double featureLimit = 0);

// Where the panel's texts would meet, they keep these distances instead.
inline constexpr double kTextGap = 12;       // picture, result, detail and capsules apart
inline constexpr double kCapsulePitch = 58;  // capsule centres apart, as the card puts them
inline constexpr double kCapsuleGap = 8;     // least room between two (taller) capsules
inline constexpr double kPanelInset = 16;    // from the panel's edge
// The least height a picture gives up room down to, as a share of its own limit.
inline constexpr double kFeatureShareKept = 1.0 / 3.0;

// One block of the panel's stack of texts (the result, the detail, a capsule): the line the card
// centres it on, how far its drawn box reaches above and below that line, and how far its centre
// stays below the previous block's (unused for the first).
struct StackBlock {
    double line = 0;
    double above = 0;
    double below = 0;
    double minDistance = 0;
};

struct StackPlacement {
    std::vector<double> centres;
    double shortfall = 0;  // the height the blocks lack to fit between top and bottom
};

// Moves blocks only where they would meet: a block keeps its line unless its box would start
// above `top` or its centre come closer to the previous one than its distance (it then moves
// down), or the stack would run past `bottom` (the blocks at its foot then move up as far as they
// must). When they cannot fit at all, `shortfall` tells by how much, and the blocks stay moved
// down: clear of `top` and of each other.
StackPlacement stackBlocks(const std::vector<StackBlock>& blocks, double top, double bottom);

// What a fitted text measures at one font size.
struct TextMeasure {
    double height;         // the laid-out height (at most the line limit's lines)
    bool exceedsMaxLines;  // the text needed more lines than allowed
};

// The size at which fitted text is drawn: from the start size down in steps of 2 while the text
// is higher than the limit or needs more lines than allowed, and the size is still above the
// minimum (so an odd gap can end one below the minimum).
int fitTextSize(const FittedTextSpec& spec, const std::function<TextMeasure(int size)>& measure);

}  // namespace vaylo::share_card
