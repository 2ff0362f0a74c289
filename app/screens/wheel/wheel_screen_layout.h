// Where the wheel screen's parts sit for a size of its content (below the 56-high top bar): the
// wheel area and the option panel side by side (wide) or stacked (narrow), and inside the wheel
// area the box of the stage, the glow behind it and the pointer readout below it.
//
// The wheel keeps clear of what shows below it: the readout, or (narrow) the winner banner. The
// banner takes its extra height from the panel, so the wheel keeps its size (and its view) when
// a winner shows; on short windows the narrow panel gives up height down to its header.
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
