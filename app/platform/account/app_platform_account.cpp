/*
 * Turns the runtime's throwing account calls into result values for the screens. Sign-in goes
 * through one helper that maps cancellation and configuration errors to their own results and
 * every other failure to failed. Sign-out and both deletions go through another helper that
 * captures any failure and maps it by its exact class with changeResultOf. Reconnect falls back to
 * false and the display name to none.
 */
#include "app/platform/account/app_platform_account.h"

#include "app/platform/native_account_errors.h"

#include <typeinfo>

namespace vaylo {

namespace {

// This is checked before the runtime is called, so an unavailable sign-in returns at once without
// starting an attempt.
QCoro::Task<AppPlatformAccountActionResult> runSignIn(NativeAppPlatformRuntime& runtime,
                                                      bool restart) {
    if (!isAppPlatformAccountSignInAvailable(runtime))
        co_return AppPlatformAccountActionResult::unavailable;
    try {
        QCoro::Task<NakamaSessionPtr> signingIn = runtime.signIn(restart);
        co_await signingIn;
        co_return AppPlatformAccountActionResult::signedIn;
    } catch (const NativeAccountSignInCancelledException&) {
        co_return AppPlatformAccountActionResult::cancelled;
    } catch (const NativeAccountConfigurationException&) {
        co_return AppPlatformAccountActionResult::unavailable;
    } catch (...) {
        // Every other failure is the `failed` result, which the account screen tells the user.
    }
    // This line is reached from the catch-all, so a superseded or protocol failure reports failed,
    // not cancelled.
    co_return AppPlatformAccountActionResult::failed;
}

QCoro::Task<AppPlatformAccountChangeResult> runChange(QCoro::Task<> change) {
    std::exception_ptr failure;
    try {
        co_await change;
    } catch (...) {
        failure = std::current_exception();
    }
    // A captured failure is mapped by its class; a change that finished without one reports
    // completed.
    co_return failure ? changeResultOf(failure) : AppPlatformAccountChangeResult::completed;
}

}  // namespace

AppPlatformAccountChangeResult changeResultOf(const std::exception_ptr& error) {
    // This is only called with a captured failure. Rethrowing it lets the handlers below inspect
    // the object's dynamic type.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // typeid compares the exact class, so an exception derived from one of these classes does
        // not match and reports failed. A NativeAccountProtocolException also reports failed.
        const std::type_info& type = typeid(e);
        if (type == typeid(NativeAccountConfigurationException))
            return AppPlatformAccountChangeResult::unavailable;
        if (type == typeid(NativeAccountSessionEndedException))
            return AppPlatformAccountChangeResult::signInRequired;
        if (type == typeid(NativeAccountOfflineException))
            return AppPlatformAccountChangeResult::offline;
        if (type == typeid(NativeAccountDeletionNotConfirmedException))
            return AppPlatformAccountChangeResult::notConfirmed;
        if (type == typeid(NativeAccountDeletionOtherAccountException))
            return AppPlatformAccountChangeResult::otherAccount;
    } catch (...) {
        // Not a std::exception: an unknown failure, told to the user as `failed` like the rest.
    }
    return AppPlatformAccountChangeResult::failed;
}

bool hasAppPlatformLiveAccount(NativeAppPlatformRuntime& runtime) {
    return runtime.hasLiveAccount();
}

bool hasAppPlatformPendingAccountDeletion(NativeAppPlatformRuntime& runtime) {
    return runtime.hasPendingAccountDeletion();
}

std::optional<QUrl> appPlatformAccountDeletionUrl(NativeAppPlatformRuntime& runtime) {
    return runtime.accountDeletionUrl();
}

bool isAppPlatformAccountSignInAvailable(NativeAppPlatformRuntime& runtime) {
    return runtime.isSignInAvailable();
}

QCoro::Task<AppPlatformAccountActionResult> signInAppPlatformAccount(
    NativeAppPlatformRuntime& runtime) {
    // Passing false leaves a running sign-in in place, so a second caller joins it instead of
    // starting over.
    return runSignIn(runtime, false);
}

QCoro::Task<AppPlatformAccountActionResult> restartAppPlatformAccountSignIn(
    NativeAppPlatformRuntime& runtime) {
    // Passing true supersedes a sign-in still waiting in the browser and starts a new one, unless
    // a sign-in is already committing.
    return runSignIn(runtime, true);
}

QCoro::Task<bool> reconnectAppPlatform(NativeAppPlatformRuntime& runtime) {
    try {
        QCoro::Task<bool> reconnecting = runtime.reconnect();
        co_return co_await reconnecting;
    } catch (...) {
        // A failed reconnect is still offline, which the account screen tells the user.
    }
    co_return false;
}

QCoro::Task<std::optional<QString>> readAppPlatformAccountDisplayName(
    NativeAppPlatformRuntime& runtime) {
    try {
        QCoro::Task<std::optional<QString>> reading = runtime.readAccountDisplayName();
        co_return co_await reading;
    } catch (...) {
        // The name only decorates the account screen, which shows its generic label without it.
    }
    co_return std::optional<QString>{};
}

QCoro::Task<AppPlatformAccountChangeResult> signOutAppPlatformAccount(
    NativeAppPlatformRuntime& runtime) {
    // The change runs through the account service, so it waits for earlier changes and for a
    // committing sign-in.
    return runChange(runtime.signOut());
}

QCoro::Task<AppPlatformAccountChangeResult> deleteAppPlatformPlayerAccountOnly(
    NativeAppPlatformRuntime& runtime) {
    return runChange(runtime.deletePlayerAccountOnly());
}

std::optional<QUrl> appPlatformAccountDeletionPage(NativeAppPlatformRuntime& runtime) {
    try {
        return runtime.accountDeletionPage();
    } catch (...) {
        return std::nullopt;  // no page: the deletion sheet tells the user
    }
}

QCoro::Task<AppPlatformAccountChangeResult> completeAppPlatformAccountDeletion(
    NativeAppPlatformRuntime& runtime) {
    return runChange(runtime.completeAccountDeletion());
}

}  // namespace vaylo
