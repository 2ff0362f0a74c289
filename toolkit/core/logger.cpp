/*
 * Keeps the levels of all named loggers in one mutex-guarded, process-wide map plus a root level,
 * so a Logger handle is only a name. level looks the name up and falls back to the root level.
 * isLoggable compares the numeric enum values against that threshold. log formats a passing line
 * and hands it to debugPrint.
 */
#include "toolkit/core/logger.h"

#include "toolkit/core/debug_log.h"

#include <map>
#include <mutex>

namespace vaylo {
namespace {

struct Levels {
    std::mutex mutex;
    LogLevel root = LogLevel::Info;
    // std::less<> lets find take a string_view without building a std::string.
    std::map<std::string, LogLevel, std::less<>> byName;
};

Levels& levels() {
    static Levels instance;
    return instance;
}

}  // namespace

LogLevel Logger::level() const {
    auto& l = levels();
    std::lock_guard lock(l.mutex);
    const auto it = l.byName.find(m_name);
    return it != l.byName.end() ? it->second : l.root;
}

bool Logger::isLoggable(LogLevel messageLevel) const {
    const LogLevel threshold = level();
    // Off never passes, whether it is the threshold or the message level. For example, a threshold
    // of Info (800) admits Warning (900) and rejects Fine (500).
    return threshold != LogLevel::Off && messageLevel != LogLevel::Off &&
           static_cast<int>(messageLevel) >= static_cast<int>(threshold);
}

void Logger::log(LogLevel messageLevel, std::string_view message) const {
    if (!isLoggable(messageLevel))
        return;
    std::string line;
    line.reserve(m_name.size() + message.size() + 3);
    line.append("[").append(m_name).append("] ").append(message);
    debugPrint(line);
}

void Logger::setLevelFor(std::string_view name, LogLevel level) {
    auto& l = levels();
    std::lock_guard lock(l.mutex);
    l.byName.insert_or_assign(std::string(name), level);
}

void Logger::clearLevelFor(std::string_view name) {
    auto& l = levels();
    std::lock_guard lock(l.mutex);
    if (const auto it = l.byName.find(name); it != l.byName.end())
        l.byName.erase(it);
}

void Logger::setRootLevel(LogLevel level) {
    auto& l = levels();
    std::lock_guard lock(l.mutex);
    l.root = level;
}

LogLevel Logger::rootLevel() {
    auto& l = levels();
    std::lock_guard lock(l.mutex);
    return l.root;
}

}  // namespace vaylo
