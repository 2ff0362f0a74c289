/*
 * Keeps the process-wide runtime pointer and the single shared start. initializeAppPlatform hands
 * runStart to a SharedPendingResult, so callers arriving mid-start await the same run, and it
 * records whether that run reached a session. runStart turns any exception from initialize into a
 * cleared bound session, the unavailable log line and a completed start with reachedSession false.
 */
#include "app/platform/app_platform.h"

#include "toolkit/base/shared_pending_result.h"

#include "toolkit/core/debug_log.h"

namespace vaylo {
namespace {

// This build carries no game-server settings, so there is nothing to connect to: no session,
// no account.
class UnconfiguredAppPlatformRuntime final : public AppPlatformRuntime {
public:
    QCoro::Task<bool> initialize() override { co_return false; }
    bool hasStoredAccount() const override { return false; }
    void clearBoundSession() override {}
};

AppPlatformRuntime* g_runtime = nullptr;

struct StartState {
    SharedPendingResult<void> run;  // the start in flight, shared by every caller
    bool reachedSession = false;
};

StartState& startState() {
    static StartState state;
    return state;
}

QCoro::Task<> runStart(AppPlatformRuntime& runtime) {
    StartState& state = startState();
    try {
        state.reachedSession = co_await runtime.initialize();
    } catch (...) {
        state.reachedSession = false;
        runtime.clearBoundSession();
        debugPrint(kAppPlatformUnavailableLine);
    }
}

}  // namespace

AppPlatformRuntime& AppPlatformRuntime::instance() {
    static UnconfiguredAppPlatformRuntime unconfigured;
    return g_runtime ? *g_runtime : unconfigured;
}

void AppPlatformRuntime::setInstance(AppPlatformRuntime* runtime) {
    g_runtime = runtime;
}

QCoro::Task<> initializeAppPlatform() {
    StartState& state = startState();
    // A pending start is joined, never skipped. After a failed start reachedSession stays false,
    // so the next call runs initialize again.
    if (state.reachedSession && !state.run.isPending())
        co_return;
    co_await state.run.run([] { return runStart(AppPlatformRuntime::instance()); });
}

bool hasAppPlatformStoredAccount() {
    return AppPlatformRuntime::instance().hasStoredAccount();
}

void resetAppPlatformStartForTesting() {
    startState().reachedSession = false;
}

}  // namespace vaylo
