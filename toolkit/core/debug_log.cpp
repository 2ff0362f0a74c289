/*
 * Routes single text lines to one process-wide sink guarded by a mutex, and falls back to standard
 * error when no sink is installed. debugPrint calls the sink while holding the same lock that
 * setDebugLogSink takes, so a line never sees a half-replaced sink. ScopedDebugLogCapture installs
 * a sink that appends to shared state and puts the previous sink back on destruction, so nested
 * captures must end in the reverse order of their creation.
 */
#include "toolkit/core/debug_log.h"

#include <cstdio>
#include <mutex>

namespace vaylo {
namespace {

std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

DebugLogSink& currentSink() {
    static DebugLogSink sink;
    return sink;
}

}  // namespace

void debugPrint(std::string_view line) {
    std::lock_guard lock(sinkMutex());
    // An empty std::function tests false, which is what selects the standard-error path.
    if (auto& sink = currentSink()) {
        sink(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

std::string describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

DebugLogSink setDebugLogSink(DebugLogSink sink) {
    std::lock_guard lock(sinkMutex());
    DebugLogSink old = std::move(currentSink());
    currentSink() = std::move(sink);
    return old;
}

struct ScopedDebugLogCapture::State {
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

ScopedDebugLogCapture::ScopedDebugLogCapture() : m_state(std::make_shared<State>()) {
    // The lambda holds its own shared_ptr to the state, so the buffer lives as long as any copy of
    // the sink does.
    m_previous = setDebugLogSink([state = m_state](std::string_view line) {
        std::lock_guard lock(state->mutex);
        state->lines.emplace_back(line);
    });
}

ScopedDebugLogCapture::~ScopedDebugLogCapture() {
    setDebugLogSink(std::move(m_previous));
}

std::vector<std::string> ScopedDebugLogCapture::lines() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->lines;
}

bool ScopedDebugLogCapture::contains(std::string_view needle) const {
    std::lock_guard lock(m_state->mutex);
    for (const auto& line : m_state->lines) {
        if (line.find(needle) != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace vaylo
