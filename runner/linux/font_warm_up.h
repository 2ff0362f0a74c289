// The first text the application draws waits for Qt's font database, and filling it has
// fontconfig read its whole configuration (about 7 ms). Filled on a thread of its own while the
// main thread loads and starts the application library, that time overlaps the loading instead
// of adding to it. Qt's font database locks itself, so the first text simply waits for whatever
// is left.
#pragma once

#include <thread>

namespace vaylo::runner {

class FontDatabaseWarmUp {
public:
    // Starts filling the database; the QApplication must exist and outlive this object.
    FontDatabaseWarmUp();
    // Waits for the filling to end.
    ~FontDatabaseWarmUp() = default;

    FontDatabaseWarmUp(const FontDatabaseWarmUp&) = delete;
    FontDatabaseWarmUp& operator=(const FontDatabaseWarmUp&) = delete;

private:
    std::jthread m_thread;
};

}  // namespace vaylo::runner
