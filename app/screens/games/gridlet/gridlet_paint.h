// What the Gridlet page and its widgets share when they draw: the puzzle's texts (UTF-8
// std::strings) as QStrings, and the amber of the revealed choice.
//
// Threading: UI thread only.
#pragma once

#include <QColor>
#include <QString>

#include <string>

namespace vaylo::gridlet {

inline constexpr QRgb kLightAmber = 0xFFFFE082;

inline QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace vaylo::gridlet
