// Watches the X server for top-level windows being mapped (kept apart: Xlib's macros clash
// with GoogleTest's names).
#pragma once

#include <memory>
#include <string>
#include <vector>

class MapWatcher {
public:
    MapWatcher();
    ~MapWatcher();
    bool connected() const;
    // Reads what arrived; the title of each mapped top-level window is added to mappedTitles.
    void poll();
    // Asks the most recently mapped window to close, as a window manager's close button does.
    bool closeLastMapped();
    std::vector<std::string> mappedTitles;

private:
    struct State;
    std::unique_ptr<State> m_state;
};
