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
inline constexpr char32_t add = 0xE145;
inline constexpr char32_t addCircle = 0xE147;
inline constexpr char32_t animation = 0xE71C;
inline constexpr char32_t arrowBack = 0xE5C4;
inline constexpr char32_t arrowForward = 0xE5C8;
inline constexpr char32_t autoAwesome = 0xE65F;
inline constexpr char32_t bolt = 0xEA0B;
inline constexpr char32_t bookmark = 0xE866;
inline constexpr char32_t celebration = 0xEA65;
inline constexpr char32_t check = 0xE5CA;
inline constexpr char32_t close = 0xE5CD;
inline constexpr char32_t cloudOff = 0xE2C1;
inline constexpr char32_t confirmationNumber = 0xE638;
inline constexpr char32_t contentPaste = 0xE14F;
inline constexpr char32_t deleteBin = 0xE872;
inline constexpr char32_t deleteSweep = 0xE16C;
inline constexpr char32_t dragIndicator = 0xE945;
inline constexpr char32_t edit = 0xE3C9;
inline constexpr char32_t editLocation = 0xE568;
inline constexpr char32_t emojiEvents = 0xEA23;
inline constexpr char32_t expandLess = 0xE5CE;
inline constexpr char32_t expandMore = 0xE5CF;
inline constexpr char32_t explore = 0xE87A;
inline constexpr char32_t favorite = 0xE87D;
inline constexpr char32_t favoriteBorder = 0xE87E;
inline constexpr char32_t hourglassEmpty = 0xE88B;
inline constexpr char32_t locationCity = 0xE7F1;
inline constexpr char32_t logout = 0xE9BA;
inline constexpr char32_t menuBook = 0xEA19;
inline constexpr char32_t noteAlt = 0xF1FC;
inline constexpr char32_t person = 0xE7FD;
inline constexpr char32_t place = 0xE55F;
inline constexpr char32_t radar = 0xF04E;
inline constexpr char32_t refresh = 0xE5D5;
inline constexpr char32_t replay = 0xE042;
inline constexpr char32_t restaurant = 0xE56C;
inline constexpr char32_t restaurantMenu = 0xE561;
inline constexpr char32_t rocketLaunch = 0xEB9B;
inline constexpr char32_t shuffle = 0xE043;
inline constexpr char32_t sort = 0xE053;
inline constexpr char32_t star = 0xE838;
inline constexpr char32_t starBorder = 0xE83A;
inline constexpr char32_t touchApp = 0xE913;
inline constexpr char32_t tune = 0xE429;
inline constexpr char32_t verifiedUser = 0xE8E8;
}  // namespace MaterialIcon

struct UiFontStatus {
    bool emoji = false;
    bool icons = false;
};

// Makes both fonts available (registering the files above when the system lacks them). Safe to
// call more than once.
UiFontStatus loadUiFonts();

QFont iconFont(int pixelSize);
// The text font at this pixel size and weight (QFont::Weight's scale), with extra letter spacing
// in pixels when given.
QFont weightedFont(int pixelSize, int weight, double letterSpacing = 0);
// A font for text with emoji in it: the text font first, then the emoji font.
QFont emojiFont(int pixelSize, const QFont& base = QFont());

QString iconText(char32_t codePoint);
// The glyph drawn into an icon of `pixelSize` in `color`. Made once per glyph, size and colour
// and shared from then on (UI thread only).
QIcon glyphIcon(char32_t codePoint, int pixelSize, const QColor& color);

}  // namespace vaylo
