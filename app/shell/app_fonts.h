// The fonts the UI relies on beyond the system's text font: the colour emoji font and the
// Material icons font, and the icon glyphs the shell uses. On Linux both come from Debian
// packages (fonts-noto-color-emoji, fonts-material-design-icons-iconfont).
//
// Threading: UI thread only (QFontDatabase).
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>
#include <QStringList>

namespace vaylo {

inline const QString kEmojiFontFamily = QStringLiteral("Noto Color Emoji");
inline const QString kIconFontFamily = QStringLiteral("Material Icons");

// Where the fonts are installed when the system's font configuration does not list them.
inline const QStringList kEmojiFontFiles = {
    QStringLiteral("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"),
};
inline const QStringList kIconFontFiles = {
    QStringLiteral(
        "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"),
};

// Code points of the Material icons glyphs in use.
namespace MaterialIcon {
inline constexpr char32_t monetizationOn = 0xE263;
inline constexpr char32_t editNote = 0xE745;
inline constexpr char32_t pieChart = 0xE6C4;
inline constexpr char32_t map = 0xE55B;
inline constexpr char32_t casino = 0xEB40;
inline constexpr char32_t flashOn = 0xE3E7;
inline constexpr char32_t accountTree = 0xE97A;
inline constexpr char32_t autoAwesomeMosaic = 0xE660;
inline constexpr char32_t infoOutline = 0xE88F;
inline constexpr char32_t share = 0xE80D;
inline constexpr char32_t history = 0xE889;
inline constexpr char32_t palette = 0xE40A;
inline constexpr char32_t moreVert = 0xE5D4;
inline constexpr char32_t manageAccounts = 0xF02E;
inline constexpr char32_t accountCircle = 0xE853;
}  // namespace MaterialIcon

struct UiFontStatus {
    bool emoji = false;
    bool icons = false;
};

// Makes both fonts available (registering the files above when the system lacks them). Safe to
// call more than once.
UiFontStatus loadUiFonts();

QFont iconFont(int pixelSize);
// A font for text with emoji in it: the text font first, then the emoji font.
QFont emojiFont(int pixelSize, const QFont& base = QFont());

QString iconText(char32_t codePoint);
// The glyph drawn into an icon of `pixelSize` in `color`. Made once per glyph, size and colour
// and shared from then on (UI thread only).
QIcon glyphIcon(char32_t codePoint, int pixelSize, const QColor& color);

}  // namespace vaylo
