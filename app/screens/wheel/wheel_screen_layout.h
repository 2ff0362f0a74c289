// Where the wheel screen's parts sit for a size of its content (below the 56-high top bar): the
// wheel area and the option panel side by side (wide) or stacked (narrow), and inside the wheel
// area the box of the stage, the glow behind it and the pointer readout below it.
//
// Wide, the wheel keeps clear of the readout below it. Narrow, the readout stands over the bottom
// of the wheel's box (below the rotor at rest) and the panel gives up height on short windows so
// that the wheel is at least 60 % of the width; the winner banner takes its extra height from the
// panel (down to its header, else all of it: the panel is then 0 high and hidden), so the wheel
// keeps its size (and its view) when a winner shows.
//
// Plain geometry; no widget. Threading: any.
#pragma once

#include <QRect>
#include <QSize>
#include <optional>

namespace vaylo {

struct WheelScreenLayout {
    static constexpr int kTopBarHeight = 56;

    // Wide: the panel on the right of the wheel; narrow: below it.
    static bool isWide(double width, double height);
    // `bannerHeight`: narrow and a winner banner shows: its height at the content width less 32.
    static WheelScreenLayout forContent(QSize content, std::optional<int> bannerHeight);

    bool wide = false;
    // In the content.
    QRect area;
    QRect panel;
    // In the wheel area.
    QRect stageBox;
    QRect glow;
    QRect readout;
};

}  // namespace vaylo
