// The app-wide dark theme built from the active colour theme: the colour scheme, the page
// background and the look of app bars, cards, raised buttons and text inputs. The root view
// applies it as the palette and style sheet of everything below it, blending between two of
// them when the colour theme changes.
//
// Palette roles carry the scheme: Window = page background, Base = surface, Highlight = primary,
// Button = primary, Link = secondary, BrightText = error, Shadow = the theme's dark label (for
// views that pick a readable label on a fill of their own).
#pragma once

#include "app/services/cosmetic_theme.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

namespace vaylo {

struct AppTheme {
    // Colour scheme (dark).
    QColor primary, onPrimary, secondary, onSecondary, tertiary, surface, onSurface, error, onError,
        background, onBackground;
    // Page background (the colour theme's, not the scheme's background).
    QColor pageBackground;
    QColor cardColor, cardShadowColor;
    QColor buttonBackground, buttonForeground;
    // Raised buttons under the pointer, held down, and disabled; flat buttons under the pointer
    // and disabled. A hover or press moves the fill away from the label, so the label only gains
    // contrast; a disabled button loses its accent fill and dims its label.
    QColor buttonHoverBackground, buttonPressedBackground, buttonDisabledBackground,
        buttonDisabledForeground, flatHoverBackground, flatDisabledForeground;
    QColor inputFill, inputFocusBorder;
    QColor darkLabel;

    static constexpr int kCardRadius = 24;
    static constexpr int kCardElevation = 8;
    static constexpr int kButtonRadius = 16;
    static constexpr int kButtonElevation = 4;
    static constexpr int kInputRadius = 16;
    static constexpr int kInputFocusBorderWidth = 2;
    static constexpr QRgb kErrorColor = 0xFFCF6679;
    static constexpr QRgb kSchemeBackground = 0xFF121212;

    static AppTheme fromCosmetic(const CosmeticTheme& theme);
    // Every colour blended a fraction t of the way from a to b.
    static AppTheme lerp(const AppTheme& a, const AppTheme& b, double t);

    QPalette palette() const;
    QString styleSheet() const;

    // Title text of app bars: white, 24, weight 800, letter spacing 1.2.
    static QFont appBarTitleFont(const QFont& base = QFont());

    bool operator==(const AppTheme&) const = default;
};

// The label colour of raised buttons for this colour theme (the shared readable-label rule).
QColor raisedButtonLabel(const CosmeticTheme& theme);
// A fill under the pointer (`pressed`: held down): moved away from the label that sits on it.
QColor hoveredFill(const QColor& fill, const QColor& label, bool pressed = false);

// The colour a fraction t of the way from a to b, per channel (alpha included).
QColor lerpColor(const QColor& a, const QColor& b, double t);
// `color` with its alpha replaced by `opacity` (0..1).
QColor withOpacity(const QColor& color, double opacity);

}  // namespace vaylo
