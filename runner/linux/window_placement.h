// Where the first window goes. The runner asks for 1280x720 at (10, 10), scaled by the monitor's
// DPI as the Windows program does; on a small or highly scaled screen that can be larger than
// the screen itself (at scale 2 a 1920x1080 screen is 960x540 logical pixels), leaving the top
// bar off-screen. The window is fitted inside the screen's available area instead, keeping its
// aspect, and keeping the requested origin where the area holds it (moved inside otherwise).
#pragma once

#include <QRect>
#include <QSize>

namespace vaylo::runner {

// The smallest window every screen is laid out for. Narrower than the home hub's 420 breakpoint
// so its narrow bar (the More menu) can be reached; 560 high leaves the tallest fixed columns
// (the dice roller's deck, the game boards) room beside their top bars.
inline constexpr QSize kMinimumWindowSize{400, 560};

// Room kept for the window manager's frame and title bar, which are not known before the window
// is shown.
inline constexpr int kFrameAllowance = 32;

// The window's minimum size on a screen whose available area is `available`: the designed
// minimum, bounded so that the window and its frame still fit the area (at scale 2 a 1920x1080
// screen has fewer than 560 logical pixels of height). An empty area gives the designed minimum.
QSize minimumWindowSize(const QRect& available);

// The first geometry of the client area for `wanted` on a screen whose available area (without
// panels, in the window system's logical pixels) is `available`. An empty area changes nothing.
QRect fitFirstWindow(const QRect& wanted, const QRect& available);

}  // namespace vaylo::runner
