// The engine's logger. Each thread has its own current instance: building a World installs a
// new one on the building thread. Lines go to the app's debug log.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace vaylo::physics {

class EngineLogger {
public:
    enum class Level { debug, info, warning, error };

    void log(Level level, std::string_view message) const;
    void warning(std::string_view message) const { log(Level::warning, message); }

    // The calling thread's logger, or null before the thread's first World.
    static EngineLogger* current();
    static void install(std::shared_ptr<EngineLogger> logger);
};

}  // namespace vaylo::physics
