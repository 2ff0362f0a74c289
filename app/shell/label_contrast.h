// Which colour a label takes on a coloured fill, so that it stays readable in every theme.
//
// White is kept wherever it reaches the WCAG 2 minimum contrast against the fill (4.5:1, or 3:1
// for large text: 18 pt, or 14 pt bold); otherwise the label takes the theme's dark label colour
// (its darkest background). Bright accents such as lime, cyan or gold carry dark labels; deep
// fills keep white ones. Every caller that paints text or a glyph on a theme fill goes through
// here, so the rule lives in one place.
//
// Threading: plain functions, any thread.
#pragma once

#include "app/services/cosmetic_theme.h"

#include <QColor>

#include <initializer_list>
#include <vector>

namespace vaylo {

enum class LabelSize {
    normal,  // body and button text: needs 4.5:1
    large,   // 18 pt (24 px) and up, or bold from 14 pt (18.67 px): needs 3:1
};

// WCAG 2 relative luminance of the opaque colour (alpha ignored), 0 for black to 1 for white.
double relativeLuminance(const QColor& color);
// WCAG 2 contrast ratio of two opaque colours, from 1 to 21, in either order.
double contrastRatio(const QColor& a, const QColor& b);
// The minimum ratio a label of this size needs.
double minimumContrast(LabelSize size);
// The size class of text of this pixel size and weight (QFont::Weight scale).
LabelSize labelSizeOf(double pixelSize, int weight);
// `color` laid over an opaque `backdrop` with its own alpha: what the eye sees.
QColor composite(const QColor& color, const QColor& backdrop);

// The dark label of a theme: its darkest background, opaque.
QColor darkLabelColor(const CosmeticTheme& theme);

// The label colour for text of `size` on the opaque `fill`: white where it reaches the minimum,
// else the theme's dark label (else whichever of the two reads better, should neither reach it).
QColor labelColorOn(const QColor& fill, const CosmeticTheme& theme,
                    LabelSize size = LabelSize::normal);
// The same for a label that crosses several fill colours (a gradient under the text): every one
// of them is checked and the worst decides.
QColor labelColorOn(std::initializer_list<QColor> fills, const CosmeticTheme& theme,
                    LabelSize size = LabelSize::normal);
// The same with the dark label given directly (a view that holds colours, not the theme).
QColor labelColorOn(std::initializer_list<QColor> fills, const QColor& darkLabel, LabelSize size);
QColor labelColorOn(const std::vector<QColor>& fills, const QColor& darkLabel, LabelSize size);
// Where neither white nor the dark label reaches the minimum on every fill (a gradient whose
// ends want different labels), the lightest black scrim (opacity in steps of 0.04, at most 0.8)
// over the fills under which a label does: `scrim` 0 means none is needed.
struct ReadableLabel {
    QColor label;
    double scrim = 0;
};
ReadableLabel readableLabel(const std::vector<QColor>& fills, const QColor& darkLabel,
                            LabelSize size);

// A text in a colour of its own (a theme's accent, secondary or tertiary on a page or card) that
// reads on every one of `backdrops`: the colour itself where it reaches the minimum for `size`,
// else the first mix of it toward white (over dark backdrops) or toward `darkLabel` (over light
// ones), in steps of 5 %, that does. A translucent colour is judged as it shows over each
// backdrop; the answer is opaque whenever it had to move.
QColor readableTextColor(const QColor& color, const std::vector<QColor>& backdrops,
                         const QColor& darkLabel, LabelSize size = LabelSize::normal);

// The lowest contrast of `label` against any of `fills`.
double worstContrast(const std::vector<QColor>& fills, const QColor& label);

}  // namespace vaylo
