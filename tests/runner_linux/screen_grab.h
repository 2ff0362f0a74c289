// The test's X display: pictures of it, for checks on what the user sees (a modal's dimmed
// barrier, a screen that changed) where the program tells nothing else, and whether a window
// manager runs on it.
#pragma once

#include <QImage>
#include <QRect>

namespace vaylo::test {

// The screen's own area (the root window's), whatever its size; empty without a display.
QRect screenArea();

// Where the window `window` (an X window id) lies on the screen: its own area, without a window
// manager's frame, in root window coordinates; empty when there is no such window.
QRect windowArea(unsigned long window);

// The root window's pixels inside `area` (screen coordinates), clipped to the screen: a window
// that reaches past the screen's edge gives the part that shows. A null image, with the test's
// failure, when nothing of `area` lies on the screen or the display refuses the grab; a null
// image without a display.
QImage grabScreen(const QRect& area);

// The brightest pixel's grey level (0 to 255) in the picture.
int brightestGrey(const QImage& picture);

// The share of pixels (0 to 1) whose colour differs by more than `tolerance` in some channel;
// 0 when a picture is null or the sizes differ.
double changedShare(const QImage& before, const QImage& after, int tolerance = 40);

// Whether the picture of `area` comes to differ from `from` in at least `share` of its pixels
// within `ms` (false at once when the screen cannot be grabbed).
bool changesWithin(const QImage& from, const QRect& area, double share, int ms);

// Whether a window manager has taken over the display's default screen (owns its WM_Sn
// selection, which the X server frees when that client goes).
bool windowManagerRunning();

}  // namespace vaylo::test
