// The Material icons code points of the duel's views.
#pragma once

namespace vaylo::duel_icons {

// Code points in the Material icon font, drawn as text through iconText with the icon font;
// arrowBack has the same value as its dice counterpart.
inline constexpr char32_t arrowBack = 0xE5C4;
inline constexpr char32_t bolt = 0xEA0B;
inline constexpr char32_t adsClick = 0xE762;
inline constexpr char32_t fire = 0xEA4B;
inline constexpr char32_t flashOff = 0xE3E6;
inline constexpr char32_t expandMore = 0xE313;
inline constexpr char32_t expandLess = 0xE316;
inline constexpr char32_t shield = 0xE9E0;
inline constexpr char32_t trophy = 0xEA23;
inline constexpr char32_t replay = 0xE042;
inline constexpr char32_t home = 0xE88A;
inline constexpr char32_t hockey = 0xEA2C;
inline constexpr char32_t timer = 0xE425;

}  // namespace vaylo::duel_icons
