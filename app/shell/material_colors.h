// The Material Design palette shades the tool screens paint with (blue 900, pink accent, ...),
// named as the design names them. Opaque ARGB values.
#pragma once

#include <QColor>
#include <QRgb>

namespace vaylo::material {

// Shades of one hue are grouped and named by their palette weight; every value here has alpha
// 0xFF, so QColor::fromRgba gives an opaque colour.
inline constexpr QRgb blue100 = 0xFFBBDEFB;
inline constexpr QRgb blue200 = 0xFF90CAF9;
inline constexpr QRgb blue300 = 0xFF64B5F6;
inline constexpr QRgb blue500 = 0xFF2196F3;
inline constexpr QRgb blue600 = 0xFF1E88E5;
inline constexpr QRgb blue700 = 0xFF1976D2;
inline constexpr QRgb blue800 = 0xFF1565C0;
inline constexpr QRgb blue900 = 0xFF0D47A1;

inline constexpr QRgb red100 = 0xFFFFCDD2;
inline constexpr QRgb red200 = 0xFFEF9A9A;
inline constexpr QRgb red300 = 0xFFE57373;
inline constexpr QRgb red500 = 0xFFF44336;
inline constexpr QRgb red600 = 0xFFE53935;
inline constexpr QRgb red700 = 0xFFD32F2F;
inline constexpr QRgb red800 = 0xFFC62828;
inline constexpr QRgb red900 = 0xFFB71C1C;
inline constexpr QRgb redAccent = 0xFFFF5252;

// Accent shades carry no weight number and sit beside the numbered ones of their hue.
inline constexpr QRgb pink700 = 0xFFC2185B;
inline constexpr QRgb pinkAccent = 0xFFFF4081;
inline constexpr QRgb lightBlueAccent = 0xFF40C4FF;
inline constexpr QRgb cyanAccent = 0xFF18FFFF;
inline constexpr QRgb orangeAccent = 0xFFFFAB40;

inline constexpr QRgb amber = 0xFFFFC107;
inline constexpr QRgb amber100 = 0xFFFFECB3;
inline constexpr QRgb amber300 = 0xFFFFD54F;
inline constexpr QRgb amberAccent = 0xFFFFD740;

inline constexpr QRgb deepOrange500 = 0xFFFF5722;
inline constexpr QRgb deepOrange600 = 0xFFF4511E;
inline constexpr QRgb deepOrange900 = 0xFFBF360C;
inline constexpr QRgb deepOrangeAccent = 0xFFFF6E40;

inline constexpr QRgb purpleAccent = 0xFFE040FB;
inline constexpr QRgb deepPurple500 = 0xFF673AB7;
inline constexpr QRgb tealAccent = 0xFF64FFDA;

// Builds a QColor from one of these constants; opacity replaces the stored alpha rather than
// scaling it, and is passed on unclamped, unlike withOpacity in app_theme. Example: color(blue900,
// 0.5) is blue 900 at half alpha.
inline QColor color(QRgb argb, double opacity = 1.0) {
    QColor c = QColor::fromRgba(argb);
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

}  // namespace vaylo::material
