/*
 * Watches the X server for top-level windows being mapped, keeps their titles, and can ask the
 * latest one to close the way a window manager does. Every watcher shares one Display connection.
 * The constructor subscribes to the root window and throws away events already queued. poll()
 * drains the queue without blocking and records the latest mapped window, which closeLastMapped()
 * needs, so poll must run first. The destructor unsubscribes and discards leftovers, so a later
 * watcher starts clean.
 */
#include "map_watcher.h"

#include "x_errors.h"

#include <X11/Xlib.h>

struct MapWatcher::State {
    Display* display = nullptr;
    Window root = 0;
    Window lastMapped = 0;
};

// One connection for the whole test program: an X server resets when its last client leaves,
// and a connection attempted during that reset fails.
static Display* sharedDisplay() {
    // The static local runs once, so the X error reporting is in place before the connection
    // opens.
    static Display* display = [] {
        vaylo::test::reportXErrorsAsTestFailures();
        return XOpenDisplay(nullptr);
    }();
    return display;
}

MapWatcher::MapWatcher() : m_state(std::make_unique<State>()) {
    m_state->display = sharedDisplay();
    if (m_state->display == nullptr) {
        return;
    }
    m_state->root = DefaultRootWindow(m_state->display);
    // SubstructureNotifyMask on the root reports MapNotify for its children, the top-level
    // windows.
    XSelectInput(m_state->display, m_state->root, SubstructureNotifyMask);
    XSync(m_state->display, True);  // what happened before this watcher is not its business
}

MapWatcher::~MapWatcher() {
    if (m_state->display != nullptr) {
        XSelectInput(m_state->display, m_state->root, NoEventMask);
        XSync(m_state->display, True);
    }
}

bool MapWatcher::connected() const {
    return m_state->display != nullptr;
}

void MapWatcher::poll() {
    Display* display = m_state->display;
    if (display == nullptr) {
        return;
    }
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        // Override-redirect windows bypass the window manager and are not counted.
        if (event.type != MapNotify || event.xmap.event != m_state->root ||
            event.xmap.override_redirect) {
            continue;
        }
        m_state->lastMapped = event.xmap.window;
        char* name = nullptr;
        {
            // A window can be gone before its title is read.
            const vaylo::test::XErrorsExpected gone(BadWindow);
            XFetchName(display, event.xmap.window, &name);
        }
        // An untitled or vanished window still adds one entry, an empty string.
        mappedTitles.emplace_back(name != nullptr ? name : "");
        if (name != nullptr) {
            XFree(name);
        }
    }
}

bool MapWatcher::closeLastMapped() {
    Display* display = m_state->display;
    // Nothing to close until poll() has seen a map.
    if (display == nullptr || m_state->lastMapped == 0) {
        return false;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = m_state->lastMapped;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask, the event goes to the client that created the window.
    XSendEvent(display, m_state->lastMapped, False, NoEventMask, &event);
    XFlush(display);
    return true;
}
