// The wheel's face: one square picture of coloured pie slices with a gold border, each slice's
// option text fitted into it and a numbered badge per slice near the hub, plus the two rules that
// shorten option texts into face labels.
//
// Picture geometry (y downward): slice 0 is centred straight up and the following slices run
// counter-clockwise as the picture is seen, which is where the rotor's slices lie once the picture
// is mapped onto the face with v upward.
//
// "Characters" here are user-perceived characters (grapheme clusters): a label is never cut
// inside an emoji, a flag or a combining sequence.
//
// Pure functions; painting needs a QGuiApplication (fonts). Threading: UI thread.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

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

// Number of user-perceived characters.
int graphemeCount(const QString& text);
// The first `count` user-perceived characters.
QString graphemePrefix(const QString& text, int count);

// Drops a leading "Visit a", "Go to the", "Try a", "Check out" ... from texts longer than 14
// characters and capitalises what is left.
QString conciseWheelLabel(const QString& text);
// The label painted on a slice: concise, "/" and runs of white space made single spaces, then
// cut to the wheel's limit at a word boundary (or inside the first word) with "…".
QString wheelFaceLabel(const QString& text, int optionCount);

// The labels painted on a wheel of these option texts: each concise text whole where it fits its
// slice at a legible size (half the wheel's base size or more), else cut as wheelFaceLabel cuts
// it; where two cuts would read the same, each keeps its last word after the ellipsis, the part
// that tells such options apart ("Choice 12" -> "Choi… 12").
QStringList wheelFaceLabels(const QStringList& texts);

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
// Finds the label's size (from the base size down by 8 % steps to a floor of 22 %) and wraps it
// for a wheel of `optionCount` slices on a picture of side `side`.
WheelFaceLabelFit fitWheelFaceLabel(const QString& label, int optionCount, int side);

// 2048 on dense (ratio >= 1.5), large (shorter side >= 700) screens, else 1024.
int wheelFaceTextureSide(double devicePixelRatio, double shorterSideLogical);

// The slice fill: the colour with its saturation raised and its lightness lowered.
QColor wheelFaceSliceFill(const QColor& color);

// Paints the face: labels.size() slices (colours[j % colours.size()], a grey when there are no
// colours), side x side pixels, premultiplied ARGB.
QImage paintWheelFace(const std::vector<QColor>& colors, const QStringList& labels, int side);

}  // namespace vaylo
