// The player-account runtime as the shell sees it: started once at start-up, asked whether the
// device holds a signed-in (recoverable) account.
//
// initializeAppPlatform() never fails. Callers that arrive while a start is pending share it;
// after a start that reached a session, later calls complete at once; after a failed start the
// next call tries again. On any error it clears the runtime's bound session, logs
// "[AppPlatform] Native session unavailable." and completes normally.
//
// Threading: UI thread only.
#pragma once

#include <qcoro/qcorotask.h>

namespace vaylo {

class AppPlatformRuntime {
public:
    virtual ~AppPlatformRuntime() = default;

    // Restores, refreshes or creates the game-server session. Completes with true when it got
    // as far as a session; throws when the runtime cannot start.
    virtual QCoro::Task<bool> initialize() = 0;
    // True when the device holds a signed-in account (false before a start and after a failed one).
    virtual bool hasStoredAccount() const = 0;
    // Forgets the session bound to the runtime, after a failed start.
    virtual void clearBoundSession() = 0;

    // The runtime of the run. Without game-server settings (this build) it is one that has no
    // session and no account.
    static AppPlatformRuntime& instance();
    // Replaces the runtime (ownership stays with the caller; null restores the default).
    static void setInstance(AppPlatformRuntime* runtime);
};

QCoro::Task<> initializeAppPlatform();

bool hasAppPlatformStoredAccount();

// The log line of a start that gave up.
inline constexpr const char* kAppPlatformUnavailableLine =
    "[AppPlatform] Native session unavailable.";

// Forgets the shared start state (tests only).
void resetAppPlatformStartForTesting();

}  // namespace vaylo
