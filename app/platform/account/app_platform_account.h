// The account facades the screens call. None throws: sign-in gives an
// AppPlatformAccountActionResult, sign-out and deletion an AppPlatformAccountChangeResult,
// reconnect false and the display name none on any failure.
//
// Threading: UI thread only. Each works on the runtime it is given.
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

bool hasAppPlatformLiveAccount(NativeAppPlatformRuntime& runtime);
bool hasAppPlatformPendingAccountDeletion(NativeAppPlatformRuntime& runtime);
std::optional<QUrl> appPlatformAccountDeletionUrl(NativeAppPlatformRuntime& runtime);
bool isAppPlatformAccountSignInAvailable(NativeAppPlatformRuntime& runtime);

QCoro::Task<AppPlatformAccountActionResult> signInAppPlatformAccount(
    NativeAppPlatformRuntime& runtime);
QCoro::Task<AppPlatformAccountActionResult> restartAppPlatformAccountSignIn(
    NativeAppPlatformRuntime& runtime);
QCoro::Task<bool> reconnectAppPlatform(NativeAppPlatformRuntime& runtime);
QCoro::Task<std::optional<QString>> readAppPlatformAccountDisplayName(
    NativeAppPlatformRuntime& runtime);

QCoro::Task<AppPlatformAccountChangeResult> signOutAppPlatformAccount(
    NativeAppPlatformRuntime& runtime);
QCoro::Task<AppPlatformAccountChangeResult> deleteAppPlatformPlayerAccountOnly(
    NativeAppPlatformRuntime& runtime);
std::optional<QUrl> appPlatformAccountDeletionPage(NativeAppPlatformRuntime& runtime);
QCoro::Task<AppPlatformAccountChangeResult> completeAppPlatformAccountDeletion(
    NativeAppPlatformRuntime& runtime);

// The change result of a failure, by the exact class of the error.
AppPlatformAccountChangeResult changeResultOf(const std::exception_ptr& error);

}  // namespace vaylo
