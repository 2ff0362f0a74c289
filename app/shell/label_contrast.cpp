/*
 * Implements the WCAG 2 luminance and contrast arithmetic and three ways to keep a label readable:
 * pick white or the dark label (labelColorOn), move a text colour toward white or the dark label
 * (readableTextColor), or darken the fills with a black scrim until a picked label reaches the
 * minimum (readableLabel). Each measures the worst case over all given colours, so a label is
 * judged by the fill or backdrop it reads least well on.
 */
#include "app/shell/label_contrast.h"

#include <QFont>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vaylo {
namespace {

// Linearises one sRGB 0..255 channel: small values scale linearly, the rest follow the 2.4 power
// curve.
double channel(int value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

double worstContrast(const std::vector<QColor>& fills, const QColor& label) {
    // Starts at infinity, so an empty list reports infinite contrast and any label passes;
    // labelColorOn then returns white.
    double worst = std::numeric_limits<double>::infinity();
    for (const QColor& fill : fills)
        worst = std::min(worst, contrastRatio(fill, label));
    return worst;
}

double relativeLuminance(const QColor& color) {
    // toRgb converts other colour specs first; alpha is never read.
    const QColor c = color.toRgb();
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double minimumContrast(LabelSize size) {
    return size == LabelSize::large ? 3.0 : 4.5;
}

LabelSize labelSizeOf(double pixelSize, int weight) {
    // 1 pt = 4/3 px at the 96 dpi reference of logical pixels.
    const double points = pixelSize * 0.75;
    const bool bold = weight >= QFont::Bold;
    // Example: 24 px is 18 pt, large; 18 px bold is 13.5 pt, normal; 19 px bold is 14.25 pt,
    // large.
    return (points >= 18.0 || (bold && points >= 14.0)) ? LabelSize::large : LabelSize::normal;
}

QColor composite(const QColor& color, const QColor& backdrop) {
    const QColor c = color.toRgb();
    const QColor b = backdrop.toRgb();
    const double a = c.alphaF();
    auto mix = [a](int top, int under) { return int(std::lround(under + (top - under) * a)); };
    return QColor(mix(c.red(), b.red()), mix(c.green(), b.green()), mix(c.blue(), b.blue()));
}

QColor darkLabelColor(const CosmeticTheme& theme) {
    QColor dark = QColor::fromRgba(theme.deepBackground);
    dark.setAlpha(255);
    return dark;
}

QColor labelColorOn(const QColor& fill, const CosmeticTheme& theme, LabelSize size) {
    return labelColorOn({fill}, theme, size);
}

QColor labelColorOn(std::initializer_list<QColor> fills, const CosmeticTheme& theme,
                    LabelSize size) {
    return labelColorOn(fills, darkLabelColor(theme), size);
}

QColor labelColorOn(std::initializer_list<QColor> fills, const QColor& darkLabel, LabelSize size) {
    return labelColorOn(std::vector<QColor>(fills), darkLabel, size);
}

QColor labelColorOn(const std::vector<QColor>& fills, const QColor& darkLabel, LabelSize size) {
    const QColor white(Qt::white);
    const double needed = minimumContrast(size);
    const double onWhite = worstContrast(fills, white);
    if (onWhite >= needed)
        return white;
    const QColor& dark = darkLabel;
    const double onDark = worstContrast(fills, dark);
    // When neither reaches the minimum, the dark label wins only if it beats white; a tie keeps
    // white.
    return (onDark >= needed || onDark > onWhite) ? dark : white;
}

QColor readableTextColor(const QColor& color, const std::vector<QColor>& backdrops,
                         const QColor& darkLabel, LabelSize size) {
    if (backdrops.empty())
        return color;
    const double needed = minimumContrast(size);
    // A possibly translucent text is judged by compositing it over each backdrop first.
    auto worst = [&backdrops](const QColor& text) {
        double lowest = std::numeric_limits<double>::infinity();
        for (const QColor& backdrop : backdrops)
            lowest = std::min(lowest, contrastRatio(composite(text, backdrop), backdrop));
        return lowest;
    };
    if (worst(color) >= needed)
        return color;
    // Over the darkest backdrop a text reads lighter; over light ones, darker.
    double darkest = 1;
    double lightest = 0;
    for (const QColor& backdrop : backdrops) {
        darkest = std::min(darkest, relativeLuminance(backdrop));
        lightest = std::max(lightest, relativeLuminance(backdrop));
    }
    // Compares the best ratio white can reach on the darkest backdrop (white has luminance 1) with
    // the best the dark label can reach on the lightest, and moves toward whichever ceiling is
    // higher.
    const bool lighten =
        1.05 / (darkest + 0.05) >= (lightest + 0.05) / (relativeLuminance(darkLabel) + 0.05);
    const QColor toward = lighten ? QColor(Qt::white) : darkLabel;
    // Start from what the eye sees over the backdrop the text reads worst on.
    QColor start = composite(color, backdrops.front());
    double startWorst = std::numeric_limits<double>::infinity();
    for (const QColor& backdrop : backdrops) {
        const QColor shown = composite(color, backdrop);
        const double ratio = contrastRatio(shown, backdrop);
        if (ratio < startWorst) {
            startWorst = ratio;
            start = shown;
        }
    }
    // Twenty opaque mixes in 5 % steps; step 20 already has the target's RGB, so the fallback is
    // reached only when even the target fails on some backdrop.
    for (int step = 1; step <= 20; ++step) {
        const double t = step / 20.0;
        auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
        const QColor mixed(mix(start.red(), toward.red()), mix(start.green(), toward.green()),
                           mix(start.blue(), toward.blue()));
        if (worst(mixed) >= needed)
            return mixed;
    }
    return toward;
}

ReadableLabel readableLabel(const std::vector<QColor>& fills, const QColor& darkLabel,
                            LabelSize size) {
    constexpr double kStep = 0.04;
    constexpr double kMaxScrim = 0.8;
    // The scrim rises 0, 0.04, 0.08 and so on; min pins it to 0.8 by step 21 at the latest, and
    // the exit test accepts that cap, so the loop always returns, with the best label under the
    // strongest scrim even if it still falls short.
    for (int step = 0;; ++step) {
        const double scrim = std::min(kMaxScrim, step * kStep);
        QColor shade(Qt::black);
        shade.setAlphaF(float(scrim));
        std::vector<QColor> under;
        for (const QColor& fill : fills)
            under.push_back(composite(shade, fill));
        const QColor label = labelColorOn(under, darkLabel, size);
        if (worstContrast(under, label) >= minimumContrast(size) || scrim >= kMaxScrim)
            return {label, scrim};
    }
}

}  // namespace vaylo
