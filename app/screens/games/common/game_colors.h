// The Material colours the games paint with (ARGB), beside the active theme's own.
#pragma once

#include <QColor>

namespace vaylo::game_colors {

inline constexpr QRgb kTealAccent = 0xFF64FFDA;
inline constexpr QRgb kPinkAccent = 0xFFFF4081;
inline constexpr QRgb kAmber = 0xFFFFC107;
inline constexpr QRgb kAmberAccent = 0xFFFFD740;
inline constexpr QRgb kGreenAccent = 0xFF69F0AE;
inline constexpr QRgb kLightGreenAccent = 0xFFB2FF59;
inline constexpr QRgb kLightBlueAccent = 0xFF40C4FF;
inline constexpr QRgb kCyanAccent = 0xFF18FFFF;
inline constexpr QRgb kPurpleAccent = 0xFFE040FB;
inline constexpr QRgb kBrown = 0xFF795548;

}  // namespace vaylo::game_colors

namespace vaylo::game_icons {

// Material icons code points the games draw.
inline constexpr char32_t kArrowBack = 0xE5C4;
inline constexpr char32_t kArrowForward = 0xE5C8;
inline constexpr char32_t kHelpOutline = 0xE8FD;
inline constexpr char32_t kRefresh = 0xE5D5;
inline constexpr char32_t kLightbulb = 0xE0F0;
inline constexpr char32_t kBackspace = 0xE14A;
inline constexpr char32_t kCheck = 0xE5CA;
inline constexpr char32_t kGridOn = 0xE3EC;
inline constexpr char32_t kTouchApp = 0xE913;
inline constexpr char32_t kAutoAwesome = 0xE65F;
inline constexpr char32_t kStairs = 0xF1A9;
inline constexpr char32_t kExplore = 0xE87A;
inline constexpr char32_t kStyle = 0xE41D;
inline constexpr char32_t kCasino = 0xEB40;
inline constexpr char32_t kSwipeUp = 0xEB2E;
inline constexpr char32_t kFlag = 0xE153;
inline constexpr char32_t kBolt = 0xEA0B;
inline constexpr char32_t kPlayArrow = 0xE037;
inline constexpr char32_t kCircle = 0xEF4A;
inline constexpr char32_t kDoubleArrowUp = 0xEACF;
inline constexpr char32_t kDoubleArrowDown = 0xEAD0;
inline constexpr char32_t kShield = 0xE9E0;
inline constexpr char32_t kHourglassBottom = 0xEA5C;
inline constexpr char32_t kSwapHoriz = 0xE8D4;
inline constexpr char32_t kReplay = 0xE042;
inline constexpr char32_t kHelp = 0xE887;
inline constexpr char32_t kAutorenew = 0xE863;

}  // namespace vaylo::game_icons
