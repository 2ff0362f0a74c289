/*
 * Reads the test's X display for visual checks. Each function opens its own Xlib connection,
 * installing the error handler first, and the handle's deleter closes it on return. grabScreen
 * clips the area to the root window and copies its pixels into an RGB32 QImage. changedShare and
 * brightestGrey measure such pictures, and changesWithin repeats grabScreen and changedShare until
 * enough pixels differ or time runs out.
 */
#include "screen_grab.h"

#include "look_pause.h"
#include "x_errors.h"

#include <QDeadlineTimer>

// GoogleTest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace vaylo::test {

namespace {

// Scales one channel to 0..255 by shifting the mask down to bit 0 and dividing by its top value.
// With mask 0xF800, shift is 11 and top is 31, so a field of 16 gives 16 * 255 / 31 = 131. A zero
// mask returns 0, which keeps the shift loop from running forever.
int channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1UL) == 0)
        ++shift;
    const unsigned long value = (pixel & mask) >> shift;
    const unsigned long top = mask >> shift;
    return static_cast<int>(value * 255 / top);
}

using DisplayHandle = std::unique_ptr<Display, int (*)(Display*)>;

// The handler goes in before the connection opens, so errors on it become test failures. A failed
// XOpenDisplay gives an empty handle, and every caller tests for that.
DisplayHandle openDisplay() {
    reportXErrorsAsTestFailures();
    return DisplayHandle(XOpenDisplay(nullptr), &XCloseDisplay);
}

QRect rootArea(Display* display) {
    const int screen = DefaultScreen(display);
    return QRect(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen));
}

}  // namespace

QRect screenArea() {
    const DisplayHandle display = openDisplay();
    return display ? rootArea(display.get()) : QRect();
}

QRect windowArea(unsigned long window) {
    const DisplayHandle display = openDisplay();
    if (!display)
        return {};
    XWindowAttributes attributes{};
    int x = 0;
    int y = 0;
    Window child = 0;
    // A window gone meanwhile is no area, not an error of the test.
    const XErrorsExpected gone(BadWindow);
    // Either request failing, including with the tolerated BadWindow, gives an empty rect; the
    // window's origin 0,0 is translated into root coordinates.
    if (XGetWindowAttributes(display.get(), window, &attributes) == 0 ||
        !XTranslateCoordinates(display.get(), window, DefaultRootWindow(display.get()), 0, 0, &x,
                               &y, &child))
        return {};
    return QRect(x, y, attributes.width, attributes.height);
}

QImage grabScreen(const QRect& area) {
    const DisplayHandle display = openDisplay();
    if (!display)
        return {};
    const QRect screen = rootArea(display.get());
    // Area (1800, 100, 400, 300) on a 1920 by 1080 screen grabs (1800, 100, 120, 300).
    const QRect shown = area & screen;
    if (shown.isEmpty()) {
        ADD_FAILURE() << "nothing of the area at (" << area.x() << ", " << area.y() << ") of "
                      << area.width() << " by " << area.height() << " lies on the "
                      << screen.width() << " by " << screen.height() << " screen";
        return {};
    }
    // A refused grab (an X error, reported as this test's failure) gives no image.
    XImage* image = XGetImage(display.get(), DefaultRootWindow(display.get()), shown.x(), shown.y(),
                              static_cast<unsigned>(shown.width()),
                              static_cast<unsigned>(shown.height()), AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    QImage picture(shown.size(), QImage::Format_RGB32);
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            // XGetPixel reads a pixel whatever the image's depth and byte order; the image's masks
            // then split it into channels.
            const unsigned long pixel = XGetPixel(image, x, y);
            picture.setPixel(
                x, y,
                qRgb(channel(pixel, image->red_mask), channel(pixel, image->green_mask),
                     channel(pixel, image->blue_mask)));
        }
    }
    XDestroyImage(image);
    return picture;
}

// An empty picture gives 0. qGray weighs the channels rather than averaging them.
int brightestGrey(const QImage& picture) {
    int brightest = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            brightest = std::max(brightest, qGray(picture.pixel(x, y)));
    return brightest;
}

bool windowManagerRunning() {
    const DisplayHandle display = openDisplay();
    if (!display)
        return false;
    const std::string selection = "WM_S" + std::to_string(DefaultScreen(display.get()));
    // False lets the atom be created if no client has interned it yet. The owner is None when
    // nobody holds the selection.
    const Atom atom = XInternAtom(display.get(), selection.c_str(), False);
    return XGetSelectionOwner(display.get(), atom) != None;
}

// Counts pixels with any channel off by more than tolerance: 2500 such pixels in a 100 by 100
// picture give 0.25. Equal sizes with a non-null before make the divisor non-zero.
double changedShare(const QImage& before, const QImage& after, int tolerance) {
    if (before.size() != after.size() || before.isNull())
        return 0.0;
    long changed = 0;
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            const QRgb a = before.pixel(x, y);
            const QRgb b = after.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) > tolerance ||
                std::abs(qGreen(a) - qGreen(b)) > tolerance ||
                std::abs(qBlue(a) - qBlue(b)) > tolerance)
                ++changed;
        }
    }
    return static_cast<double>(changed) / (static_cast<double>(before.width()) * before.height());
}

// Grabs at least once even when ms is 0, and checks the deadline only after comparing, so the last
// grab before expiry still counts.
bool changesWithin(const QImage& from, const QRect& area, double share, int ms) {
    const QDeadlineTimer deadline(ms);
    for (;;) {
        const QImage now = grabScreen(area);
        if (now.isNull())
            return false;
        if (changedShare(from, now) >= share)
            return true;
        if (deadline.hasExpired())
            return false;
        pauseBetweenLooks(20);
    }
}

}  // namespace vaylo::test
