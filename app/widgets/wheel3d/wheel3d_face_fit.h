// How a face label is sized and wrapped into its slice: the slice's room by option count, the
// label font, and the search for the largest size (from the base size down in 8 % steps) at which
// the whole label fits its slice.
//
// A smallest size can be asked for (the size that still reads once the face is on screen): the
// search then stops there, and a label that does not fit at it is left for its caller to
// shorten; it is never made smaller. Only where the slice cannot hold one line of that size does
// the smallest size come down to what the slice holds.
//
// Pure functions; measuring needs a QGuiApplication (fonts). Threading: UI thread.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace vaylo {

struct WheelFaceLayout {
    bool radial = false;
    double labelBaseSize = 56;  // at a side of 1024 px
    int maxLines = 2;
    double chordFactor = 0.84;
    double badgeRadius = 24;       // at a side of 1024 px
    double badgeDistance = 0.255;  // times the radius
    int labelLimit = 16;           // characters of a face label
};

WheelFaceLayout wheelFaceLayoutFor(int optionCount);

struct WheelFaceLabelFit {
    double fontSize = 0;
    QStringList lines;     // wrapped, at most the layout's maximum
    double maxWidth = 0;   // px
    double maxHeight = 0;  // px
    double width = 0;      // widest kept line, px
    double height = 0;     // of the kept lines, px
    bool whole = false;    // the whole label fits at fontSize, above the smallest size tried
};

struct WheelTextLines {
    QStringList lines;
    double width = 0;   // widest kept line, px
    double height = 0;  // of the kept lines (of all lines when maxLines is 0), px
    int count = 0;      // lines the whole text takes
};
// Wraps at word boundaries, or between characters inside a word wider than the line; keeps at
// most `maxLines` lines (0: all).
WheelTextLines wrapWheelText(const QString& text, const QFont& font, double maxWidth, int maxLines);

// The font of the face labels at `pixelSize`: weight 900, letter spacing 1.
QFont wheelFaceLabelFont(double pixelSize);

// Finds the label's size and wraps it for a wheel of `optionCount` slices on a picture of side
// `side`. Without a smallest size the search goes down to 22 % of the base size; with one
// (`minFontSize` px on the picture) it stops there and a label that does not fit is kept at that
// size, not whole.
WheelFaceLabelFit fitWheelFaceLabel(const QString& label, int optionCount, int side,
                                    double minFontSize = 0);

// The smallest size fitWheelFaceLabel keeps to for `minFontSize`: that size, but never above the
// base size, nor above what the slice holds as one line.
double wheelFaceSmallestLabelSize(int optionCount, int side, double minFontSize);

}  // namespace vaylo
