/*
 * Sizes and wraps the face labels. wheelFaceLayoutFor picks the constants for an option count, and
 * sliceRoom turns them into a width and height box for a picture side. fitWheelFaceLabel lowers
 * the font from the base size in 0.92 steps until the longest word fits on one line and the
 * wrapped text fits the line count and box height. It then wraps again at that size, keeping only
 * the allowed lines. wheelFaceSmallestLabelSize gives the lower stop when a smallest size is asked
 * for.
 */
#include "app/widgets/wheel3d/wheel3d_face_fit.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace vaylo {
namespace {

// Picks the first of the longest whitespace-separated words, compared by QString size (UTF-16
// units); an empty or all-space label gives an empty string.
QString longestWord(const QString& label) {
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QString best;
    for (const QString& word : label.split(spaces, Qt::SkipEmptyParts))
        if (word.size() > best.size())
            best = word;
    return best;
}

}  // namespace

WheelTextLines wrapWheelText(const QString& text, const QFont& font, double maxWidth,
                             int maxLines) {
    WheelTextLines out;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(maxWidth);
        line.setPosition(QPointF(0, y));
        // Every line is counted, even past maxLines, so callers learn how many lines the whole
        // text needs.
        ++out.count;
        if (maxLines <= 0 || out.count <= maxLines) {
            // trimmed() drops the space that a word-boundary break leaves at the line's end.
            out.lines << text.mid(line.textStart(), line.textLength()).trimmed();
            out.width = std::max(out.width, line.naturalTextWidth());
            out.height = y + line.height();
        }
        y += line.height();
    }
    layout.endLayout();
    return out;
}

WheelFaceLayout wheelFaceLayoutFor(int n) {
    WheelFaceLayout l;
    // Example, n = 10: radial, base 46, two lines, chord factor 0.72, badge 19, distance 0.255,
    // limit 10 characters.
    l.radial = n > 6;
    l.labelBaseSize = n <= 8 ? 56 : n <= 12 ? 46 : n <= 16 ? 37 : 29;
    l.maxLines = n <= 12 ? 2 : 1;
    l.chordFactor = n <= 8 ? 0.84 : 0.72;
    l.badgeRadius = n <= 8 ? 24 : n <= 12 ? 19 : n <= 20 ? 15 : 12;
    l.badgeDistance = n <= 12 ? 0.255 : 0.275;
    l.labelLimit = n <= 6 ? 16 : n <= 8 ? 13 : n <= 12 ? 10 : 8;
    return l;
}

QFont wheelFaceLabelFont(double pixelSize) {
    QFont font;
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    font.setWeight(QFont::Black);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    return font;
}

namespace {

struct SliceRoom {
    double maxWidth = 0;
    double maxHeight = 0;
};

SliceRoom sliceRoom(const WheelFaceLayout& layout, int n, int side) {
    const double R = side / 2.0;
    const double b = 2 * std::numbers::pi / std::max(n, 1);
    // The slice's chord at 0.61 R, the radius where upright labels are anchored, narrowed by
    // chordFactor. Example: side 1024, n = 4 gives R = 512, b = pi/2, chord = 2 * 312.32 * 0.7071
    // * 0.84 ≈ 371, so maxWidth = min(266.2, 371) and maxHeight = 148.5.
    const double chord = 2 * 0.61 * R * std::sin(b / 2) * layout.chordFactor;
    // Radial labels run along the radius, so their width is a radial length and their height is
    // bounded by the chord.
    return {layout.radial ? 0.54 * R : std::min(0.52 * R, chord),
            layout.radial ? 0.8 * chord : 0.29 * R};
}

}  // namespace

double wheelFaceSmallestLabelSize(int n, int side, double minFontSize) {
    const WheelFaceLayout layout = wheelFaceLayoutFor(n);
    const double w0 = layout.labelBaseSize * side / 1024.0;
    const double floor = 0.22 * w0;
    // The negated test also sends NaN to the floor.
    if (!(minFontSize > 0))
        return floor;
    const SliceRoom room = sliceRoom(layout, n, side);
    double smallest = std::min(w0, std::max(floor, minFontSize));
    // Lowers the smallest size in 8 % steps, never below the floor, until one line's height fits
    // the slice.
    while (smallest > floor &&
           QFontMetricsF(wheelFaceLabelFont(smallest)).height() > room.maxHeight)
        smallest = std::max(floor, smallest * 0.92);
    return smallest;
}

WheelFaceLabelFit fitWheelFaceLabel(const QString& label, int n, int side, double minFontSize) {
    const WheelFaceLayout layout = wheelFaceLayoutFor(n);
    const SliceRoom room = sliceRoom(layout, n, side);
    WheelFaceLabelFit fit;
    fit.maxWidth = room.maxWidth;
    fit.maxHeight = room.maxHeight;

    const double w0 = layout.labelBaseSize * side / 1024.0;
    const double floor = 0.22 * w0;
    const bool bounded = minFontSize > 0;
    const double smallest = wheelFaceSmallestLabelSize(n, side, minFontSize);
    const QString word = longestWord(label);
    const auto fitsAt = [&](double w) {
        const QFont font = wheelFaceLabelFont(w);
        // The longest word must fit unbroken; otherwise the wrap would split it between
        // characters.
        if (QFontMetricsF(font).horizontalAdvance(word) > fit.maxWidth)
            return false;
        // maxLines 0 keeps every line, so count and height describe the whole text.
        const WheelTextLines all = wrapWheelText(label, font, fit.maxWidth, 0);
        return all.count <= layout.maxLines && all.height <= fit.maxHeight;
    };
    double w = w0;
    bool kept = false;
    if (!bounded) {
        // Example, n = 4, side 1024: tries 56, 51.5, 47.4 … and stops once a size fits or the next
        // would be at or below 12.32.
        while (w > floor) {
            if (fitsAt(w)) {
                kept = true;
                break;
            }
            w *= 0.92;
        }
        // Without a kept size, w is the first value at or below the floor.
    } else {
        // Sizes are tried only while strictly above smallest; smallest itself gets the one try
        // below.
        while (w > smallest && !kept) {
            kept = fitsAt(w);
            if (!kept)
                w *= 0.92;
        }
        // The last try is the smallest size itself; a label that does not fit there stays there.
        if (!kept) {
            w = smallest;
            kept = fitsAt(w);
        }
    }
    fit.whole = kept;
    fit.fontSize = w;
    // The final wrap keeps at most maxLines lines, so any text of a label that does not fit beyond
    // them is dropped from lines.
    const WheelTextLines wrapped =
        wrapWheelText(label, wheelFaceLabelFont(w), fit.maxWidth, layout.maxLines);
    fit.lines = wrapped.lines;
    fit.width = wrapped.width;
    fit.height = wrapped.height;
    return fit;
}

}  // namespace vaylo
