/*
 * Derives every colour of the dark app theme from a colour theme, blends two derived themes field
 * by field, and turns one into a QPalette and a Qt style sheet. fromCosmetic chooses the button
 * label through the contrast rules of label_contrast, and the hover and pressed fills then follow
 * from that label. lerp and operator== both depend on the field list, so a new colour has to be
 * set in fromCosmetic, blended in lerp, and used in palette or styleSheet to have any effect.
 */
#include "app/shell/app_theme.h"

#include "app/shell/label_contrast.h"

#include <cmath>

namespace vaylo {

// Blends the four channels independently, rounding each to the nearest integer; t outside 0..1 is
// pinned to an end, so a blend never overshoots. Example: red 0 toward 255 at t = 0.5 gives 127.5,
// rounded to 128.
QColor lerpColor(const QColor& a, const QColor& b, double t) {
    // The ends are the colours themselves, at their full precision.
    if (t <= 0.0)
        return a;
    if (t >= 1.0)
        return b;
    auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                  mix(a.alpha(), b.alpha()));
}

QColor withOpacity(const QColor& color, double opacity) {
    QColor c = color;
    // Opacity is clamped to 0..1 before it replaces the alpha, so withOpacity(c, 1.5) is opaque;
    // the colour's own alpha is discarded, not multiplied.
    c.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return c;
}

// labelSizeOf(18, Bold) is 13.5 pt, below the 14 pt bold threshold, so button labels count as
// normal text and must reach 4.5:1 on the accent, matching the 18 px bold button font in
// styleSheet.
QColor raisedButtonLabel(const CosmeticTheme& theme) {
    return labelColorOn(QColor::fromRgba(theme.accent), theme, labelSizeOf(18, QFont::Bold));
}

// The label counts as dark when its luminance is below the fill's; the fill then moves 20 %
// (hover) or 32 % (pressed) toward white, otherwise toward black, so the contrast with the label
// only grows.
QColor hoveredFill(const QColor& fill, const QColor& label, bool pressed) {
    // Away from the label: lighter under a dark label, darker under a light one.
    const bool darkLabel = relativeLuminance(label) < relativeLuminance(fill);
    const QColor toward = darkLabel ? QColor(Qt::white) : QColor(Qt::black);
    QColor mixed = lerpColor(fill, toward, pressed ? 0.32 : 0.2);
    // lerpColor also blends alpha toward the opaque white or black, so the fill's own alpha is put
    // back and a translucent fill stays exactly as translucent.
    mixed.setAlpha(fill.alpha());
    return mixed;
}

AppTheme AppTheme::fromCosmetic(const CosmeticTheme& theme) {
    const QColor accent = QColor::fromRgba(theme.accent);
    const QColor secondary = QColor::fromRgba(theme.secondary);
    const QColor surface = QColor::fromRgba(theme.surface);
    AppTheme t;
    t.primary = accent;
    // The on-colours of the scheme are fixed, not contrast-checked; only buttonForeground goes
    // through the label rule.
    t.onPrimary = Qt::black;
    t.secondary = secondary;
    t.onSecondary = Qt::black;
    t.tertiary = QColor::fromRgba(theme.tertiary);
    t.surface = surface;
    t.onSurface = Qt::white;
    t.error = QColor::fromRgba(kErrorColor);
    t.onError = Qt::black;
    // The scheme background is the fixed kSchemeBackground, while pageBackground takes the colour
    // theme's own background; palette() maps them to AlternateBase and Window.
    t.background = QColor::fromRgba(kSchemeBackground);
    t.onBackground = Qt::white;
    t.pageBackground = QColor::fromRgba(theme.background);
    t.cardColor = surface;
    t.cardShadowColor = withOpacity(secondary, 0.30);
    t.buttonBackground = accent;
    t.buttonForeground = raisedButtonLabel(theme);
    // Both derived fills read buttonForeground, so they must come after it.
    t.buttonHoverBackground = hoveredFill(accent, t.buttonForeground);
    t.buttonPressedBackground = hoveredFill(accent, t.buttonForeground, true);
    // Disabled: no accent at all, a faint raised surface and a dimmed white label.
    t.buttonDisabledBackground = lerpColor(surface, QColor(Qt::white), 0.1);
    t.buttonDisabledForeground = withOpacity(Qt::white, 0.45);
    t.flatHoverBackground = withOpacity(accent, 0.16);
    t.flatDisabledForeground = withOpacity(Qt::white, 0.38);
    t.inputFill = surface;
    t.inputFocusBorder = accent;
    // Kept so views that hold only an AppTheme can run the label rule; palette() publishes it as
    // the Shadow role.
    t.darkLabel = darkLabelColor(theme);
    return t;
}

// Each field goes through lerpColor, so t is clamped per field and t = 0 or 1 returns a or b
// exactly; a field not listed here keeps its default, invalid QColor in the result.
AppTheme AppTheme::lerp(const AppTheme& a, const AppTheme& b, double t) {
    AppTheme r;
    r.primary = lerpColor(a.primary, b.primary, t);
    r.onPrimary = lerpColor(a.onPrimary, b.onPrimary, t);
    r.secondary = lerpColor(a.secondary, b.secondary, t);
    r.onSecondary = lerpColor(a.onSecondary, b.onSecondary, t);
    r.tertiary = lerpColor(a.tertiary, b.tertiary, t);
    r.surface = lerpColor(a.surface, b.surface, t);
    r.onSurface = lerpColor(a.onSurface, b.onSurface, t);
    r.error = lerpColor(a.error, b.error, t);
    r.onError = lerpColor(a.onError, b.onError, t);
    r.background = lerpColor(a.background, b.background, t);
    r.onBackground = lerpColor(a.onBackground, b.onBackground, t);
    r.pageBackground = lerpColor(a.pageBackground, b.pageBackground, t);
    r.cardColor = lerpColor(a.cardColor, b.cardColor, t);
    r.cardShadowColor = lerpColor(a.cardShadowColor, b.cardShadowColor, t);
    r.buttonBackground = lerpColor(a.buttonBackground, b.buttonBackground, t);
    r.buttonForeground = lerpColor(a.buttonForeground, b.buttonForeground, t);
    r.buttonHoverBackground = lerpColor(a.buttonHoverBackground, b.buttonHoverBackground, t);
    r.buttonPressedBackground = lerpColor(a.buttonPressedBackground, b.buttonPressedBackground, t);
    r.buttonDisabledBackground =
        lerpColor(a.buttonDisabledBackground, b.buttonDisabledBackground, t);
    r.buttonDisabledForeground =
        lerpColor(a.buttonDisabledForeground, b.buttonDisabledForeground, t);
    r.flatHoverBackground = lerpColor(a.flatHoverBackground, b.flatHoverBackground, t);
    r.flatDisabledForeground = lerpColor(a.flatDisabledForeground, b.flatDisabledForeground, t);
    r.inputFill = lerpColor(a.inputFill, b.inputFill, t);
    r.inputFocusBorder = lerpColor(a.inputFocusBorder, b.inputFocusBorder, t);
    r.darkLabel = lerpColor(a.darkLabel, b.darkLabel, t);
    return r;
}

QPalette AppTheme::palette() const {
    QPalette p;
    // Every role is first set alike in all three colour groups; the Disabled overrides below must
    // follow the loop, or it would overwrite them.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, pageBackground);
        p.setColor(group, QPalette::WindowText, onBackground);
        p.setColor(group, QPalette::Base, surface);
        p.setColor(group, QPalette::AlternateBase, background);
        p.setColor(group, QPalette::Text, onSurface);
        p.setColor(group, QPalette::Button, primary);
        p.setColor(group, QPalette::ButtonText, buttonForeground);
        p.setColor(group, QPalette::Highlight, primary);
        p.setColor(group, QPalette::HighlightedText, onPrimary);
        p.setColor(group, QPalette::Link, secondary);
        p.setColor(group, QPalette::BrightText, error);
        p.setColor(group, QPalette::ToolTipBase, surface);
        p.setColor(group, QPalette::ToolTipText, onSurface);
        p.setColor(group, QPalette::PlaceholderText, withOpacity(onSurface, 0.6));
        p.setColor(group, QPalette::Shadow, darkLabel);
    }
    // Disabled text in windows and inputs drops to 38 % opacity; disabled buttons take the theme's
    // own disabled fill and label.
    p.setColor(QPalette::Disabled, QPalette::WindowText, withOpacity(onBackground, 0.38));
    p.setColor(QPalette::Disabled, QPalette::Text, withOpacity(onSurface, 0.38));
    p.setColor(QPalette::Disabled, QPalette::Button, buttonDisabledBackground);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, buttonDisabledForeground);
    return p;
}

QString AppTheme::styleSheet() const {
    auto css = [](const QColor& c) {
        return QStringLiteral("rgba(%1, %2, %3, %4)")
            .arg(c.red())
            .arg(c.green())
            .arg(c.blue())
            .arg(c.alpha());
    };
    // QString::arg with several arguments fills the lowest-numbered placeholders still in the
    // string, so the three calls below fill %1 to %9, then %10 to %14, then %15 to %20, in
    // argument order. A new placeholder needs the next free number and its argument at the
    // matching position; %5, %6 and %7 appear twice and are filled at every occurrence.
    return QStringLiteral(
               "QPushButton { background-color: %1; color: %2; border: none; border-radius: %3px;"
               " padding: 10px 24px; font-size: 18px; font-weight: 700; }\n"
               "QPushButton:hover { background-color: %15; }\n"
               "QPushButton:pressed { background-color: %16; }\n"
               "QPushButton:disabled { background-color: %17; color: %18; }\n"
               "QPushButton:flat { background-color: transparent; color: %4; font-size: 14px;"
               " font-weight: 600; padding: 8px 12px; }\n"
               "QPushButton:flat:hover, QPushButton:flat:pressed { background-color: %19; }\n"
               "QPushButton:flat:disabled { background-color: transparent; color: %20; }\n"
               "QLineEdit, QTextEdit, QPlainTextEdit { background-color: %5; color: %6;"
               " border: %7px solid transparent; border-radius: %8px; padding: 12px; }\n"
               "QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus { border: %7px solid %9; }\n"
               "*[vayloCard=\"true\"] { background-color: %10; border-radius: %11px; }\n"
               "QLabel[vayloAppBarTitle=\"true\"] { color: white; font-size: 24px; font-weight: "
               "800; }\n"
               "QToolTip { background-color: %5; color: %6; border: none; }\n"
               "QMenu { background-color: %5; color: %6; }\n"
               "QMenu::item:selected { background-color: %12; }\n"
               // The navigator's ring, shaped like the control, is the one mark of keyboard
               // focus: the style's square focus rectangle is not drawn.
               "QAbstractButton:focus { outline: none; }\n"
               "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }\n"
               "QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }\n"
               "QScrollBar::handle { background: %13; border-radius: 3px; }\n"
               "QScrollBar::handle:vertical { min-height: 32px; }\n"
               "QScrollBar::handle:horizontal { min-width: 32px; }\n"
               "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %14; }\n"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n"
               "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
        .arg(css(buttonBackground), css(buttonForeground), QString::number(kButtonRadius),
             css(primary), css(inputFill), css(onSurface), QString::number(kInputFocusBorderWidth),
             QString::number(kInputRadius), css(inputFocusBorder))
        .arg(css(cardColor), QString::number(kCardRadius), css(withOpacity(primary, 0.16)),
             css(withOpacity(primary, 0.45)), css(withOpacity(primary, 0.75)))
        .arg(css(buttonHoverBackground), css(buttonPressedBackground),
             css(buttonDisabledBackground), css(buttonDisabledForeground), css(flatHoverBackground),
             css(flatDisabledForeground));
}

// Only size, weight and letter spacing are set; the white colour comes from the vayloAppBarTitle
// rule in styleSheet, and 1.2 is absolute extra spacing in pixels between characters.
QFont AppTheme::appBarTitleFont(const QFont& base) {
    QFont f = base;
    f.setPixelSize(24);
    f.setWeight(QFont::ExtraBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    return f;
}

}  // namespace vaylo
