/*
 * Holds one logger per thread and formats its lines with a level tag before passing them to the
 * app's debug log.
 */
#include "app/physics/utils/engine_logger.h"

#include "toolkit/core/debug_log.h"

namespace vaylo::physics {

namespace {
// The thread owns its current logger through this pointer until install() replaces it.
thread_local std::shared_ptr<EngineLogger> tCurrent;

const char* levelName(EngineLogger::Level level) {
    switch (level) {
        case EngineLogger::Level::debug:
            return "DEBUG";
        case EngineLogger::Level::info:
            return "INFO";
        case EngineLogger::Level::warning:
            return "WARNING";
        case EngineLogger::Level::error:
            return "ERROR";
    }
    return "";
}
}  // namespace

// A warning "hit" becomes the line "[physics] WARNING: hit".
void EngineLogger::log(Level level, std::string_view message) const {
    std::string line = "[physics] ";
    line += levelName(level);
    line += ": ";
    line += message;
    vaylo::debugPrint(line);
}

// The raw pointer stays valid only while this shared pointer, or another copy of it, still owns
// the logger.
EngineLogger* EngineLogger::current() {
    return tCurrent.get();
}

void EngineLogger::install(std::shared_ptr<EngineLogger> logger) {
    tCurrent = std::move(logger);
}

}  // namespace vaylo::physics
