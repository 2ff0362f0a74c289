// The app's debug log: single lines of text, written to standard error by default. Tests install
// a sink to capture lines (for example to check that no secret is ever logged).
//
// Thread-safe: planner workers may log while the UI thread does.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vaylo {

using DebugLogSink = std::function<void(std::string_view line)>;

// Writes one line to the debug log.
void debugPrint(std::string_view line);

// The text of a caught exception for a log line: its what(), or "unknown error" for anything that
// is not a std::exception.
std::string describe(std::exception_ptr error);

// Replaces the sink; an empty function restores the default (standard error). Returns the old one.
DebugLogSink setDebugLogSink(DebugLogSink sink);

// Captures every debug line while alive (restores the previous sink on destruction).
class ScopedDebugLogCapture {
public:
    ScopedDebugLogCapture();
    ~ScopedDebugLogCapture();
    ScopedDebugLogCapture(const ScopedDebugLogCapture&) = delete;
    ScopedDebugLogCapture& operator=(const ScopedDebugLogCapture&) = delete;

    // Every captured line, in order.
    std::vector<std::string> lines() const;
    bool contains(std::string_view needle) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
    DebugLogSink m_previous;
};

}  // namespace vaylo
