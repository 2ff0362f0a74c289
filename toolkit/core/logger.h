// Named debug loggers with levels. A Logger is a cheap handle on a name; its lines go to the
// debug log (vaylo::debugPrint) as "[name] message" when the message's level is at or above the
// logger's level. A name without a level of its own follows the root level (Info by default).
// Levels are process-wide per name, so every handle on "AppPlatform" shares one setting.
//
// Threading: thread-safe; levels may be changed while other threads log.
#pragma once

#include <string>
#include <string_view>

namespace vaylo {

enum class LogLevel : int {
    All = 0,
    Finest = 300,
    Finer = 400,
    Fine = 500,
    Config = 700,
    Info = 800,
    Warning = 900,
    Severe = 1000,
    Shout = 1200,
    Off = 2000,  // as a threshold: nothing is written
};

class Logger {
public:
    explicit Logger(std::string name) : m_name(std::move(name)) {}

    const std::string& name() const { return m_name; }

    // The effective threshold: this name's own level, else the root level.
    LogLevel level() const;
    void setLevel(LogLevel level) const { setLevelFor(m_name, level); }
    bool isLoggable(LogLevel level) const;

    void log(LogLevel level, std::string_view message) const;
    void finest(std::string_view message) const { log(LogLevel::Finest, message); }
    void fine(std::string_view message) const { log(LogLevel::Fine, message); }
    void config(std::string_view message) const { log(LogLevel::Config, message); }
    void info(std::string_view message) const { log(LogLevel::Info, message); }
    void warning(std::string_view message) const { log(LogLevel::Warning, message); }
    void severe(std::string_view message) const { log(LogLevel::Severe, message); }
    void shout(std::string_view message) const { log(LogLevel::Shout, message); }

    static void setLevelFor(std::string_view name, LogLevel level);
    // Makes the name follow the root level again.
    static void clearLevelFor(std::string_view name);
    static void setRootLevel(LogLevel level);
    static LogLevel rootLevel();

private:
    std::string m_name;
};

}  // namespace vaylo
