// How the account page and the deletion sheet start a sign-in and open the account-deletion page.
// The live controller goes to the account runtime and the URL-launching plug-in; tests put a
// double behind it.
#pragma once

#include "app/platform/account/app_platform_account.h"

#include <QUrl>

#include <qcoro/qcorotask.h>

namespace vaylo {

class ChannelClient;

class AccountScreenController {
public:
    virtual ~AccountScreenController() = default;
    // restart: replace the sign-in in progress instead of joining it.
    virtual QCoro::Task<AppPlatformAccountActionResult> signIn(bool restart) const = 0;
    // Opens the page in the browser; answers whether it was opened.
    virtual QCoro::Task<bool> openDeletionPage(QUrl page) const = 0;
};

class LiveAccountScreenController final : public AccountScreenController {
public:
    // channels: the client that reaches the URL-launching plug-in.
    LiveAccountScreenController(NativeAppPlatformRuntime& runtime, ChannelClient& channels)
        : m_runtime(runtime), m_channels(channels) {}

    QCoro::Task<AppPlatformAccountActionResult> signIn(bool restart) const override;
    QCoro::Task<bool> openDeletionPage(QUrl page) const override;

private:
    NativeAppPlatformRuntime& m_runtime;
    ChannelClient& m_channels;
};

}  // namespace vaylo
