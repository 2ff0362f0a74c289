// The account facades the screens call. None throws: sign-in gives an
// AppPlatformAccountActionResult, sign-out and deletion an AppPlatformAccountChangeResult,
// reconnect false and the display name none on any failure.
//
// Threading: UI thread only. Each takes the runtime (the run's by default).
#pragma once

#include "app/platform/account/native_app_platform_runtime.h"

namespace vaylo {

enum class AppPlatformAccountActionResult { signedIn, cancelled, unavailable, failed };

enum class AppPlatformAccountChangeResult {
    completed,
    unavailable,
    failed,
    signInRequired,
    offline,
    notConfirmed,
    otherAccount,
};

bool hasAppPlatformLiveAccount(
    NativeAppPlatformRuntime& runtime = NativeAppPlatformRuntime::instance());
bool hasAppPlatformPendingAccountDeletion(
    NativeAppPlatformRuntime& runtime = NativeAppPlatformRuntime::instance());
std::optional<QUrl> appPlatformAccountDeletionUrl(
    NativeAppPlatformRuntime& runtime = NativeAppPlatformRuntime::instance());
bool isAppPlatformAccountSignInAvailable(
    NativeAppPlatformRuntime& runtime = NativeAppPlatformRuntime::instance());

QCoro::Task<AppPlatformAccountActionResult> signInAppPlatformAccount(
    NativeAppPlatformRuntime& runtime = NativeAppPlatformRuntime::instance());
QCoro::Task<AppPlatformAccountActionResult> restartAppPlatformAccountSignIn(
    NativeAppPlatformRuntime& runtime = NativeAppPlatformRuntime::instance());
QCoro::Task<bool> reconnectAppPlatform(
    NativeAppPlatformRuntime& runtime = NativeAppPlatformRuntime::instance());
QCoro::Task<std::optional<QString>> readAppPlatformAccountDisplayName(
    NativeAppPlatformRuntime& runtime = NativeAppPlatformRuntime::instance());

QCoro::Task<AppPlatformAccountChangeResult> signOutAppPlatformAccount(
    NativeAppPlatformRuntime& runtime = NativeAppPlatformRuntime::instance());
QCoro::Task<AppPlatformAccountChangeResult> deleteAppPlatformPlayerAccountOnly(
    NativeAppPlatformRuntime& runtime = NativeAppPlatformRuntime::instance());
std::optional<QUrl> appPlatformAccountDeletionPage(
    NativeAppPlatformRuntime& runtime = NativeAppPlatformRuntime::instance());
QCoro::Task<AppPlatformAccountChangeResult> completeAppPlatformAccountDeletion(
    NativeAppPlatformRuntime& runtime = NativeAppPlatformRuntime::instance());

// The change result of a failure, by the exact class of the error.
AppPlatformAccountChangeResult changeResultOf(const std::exception_ptr& error);

}  // namespace vaylo
