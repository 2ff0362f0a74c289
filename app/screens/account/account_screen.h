// The account page: whether this device holds a signed-in player account, sign-in through the
// identity service in the browser, reconnecting a stored account, sign-out and the entry to the
// deletion sheet. It keeps only busy flags and the shown display name; everything else it asks
// the account runtime on every rebuild, and every change goes through the runtime's facades.
//
// Threading: UI thread only. Ownership: the controller and the runtime outlive the page.
#pragma once

#include "app/screens/account/account_screen_controller.h"
#include "app/services/app_services.h"
#include "app/services/cosmetic_service.h"
#include "app/shell/app_theme.h"
#include "toolkit/base/lifetime_guard.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace vaylo {

class AccountScreen : public QWidget {
public:
    AccountScreen(AppServices services, const AccountScreenController& controller,
                  NativeAppPlatformRuntime& runtime, QWidget* parent = nullptr);
    ~AccountScreen() override;

    const std::optional<QString>& displayName() const { return m_displayName; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A widget's palette is not reliable under the app's style sheet: ask the theme itself.
    AppTheme theme() const { return AppTheme::fromCosmetic(m_services.cosmetics.activeTheme()); }
    void rebuild();
    void addSignInControls(QVBoxLayout* layout, const QString& label, const QString& key);
    void addReconnectControls(QVBoxLayout* layout);
    void showMessage(const QString& message);
    bool canOfferSignIn() const;
    bool isBusy() const { return m_signingIn || m_signingOut || m_reconnecting; }
    QCoro::Task<> loadDisplayName();
    QCoro::Task<> signIn(bool restart);
    QCoro::Task<> reconnect();
    QCoro::Task<> signOut();
    QCoro::Task<> openDeletion();

    AppServices m_services;
    const AccountScreenController& m_controller;
    NativeAppPlatformRuntime& m_runtime;
    bool m_signingIn = false;
    bool m_signingOut = false;
    bool m_reconnecting = false;
    // Ended first thing in the destructor; runs lapse with it.
    LifetimeGuard m_lifetime;
    RunGuard m_signIns{m_lifetime};  // a newer sign-in on this screen drops an older one's result
    std::optional<QString> m_displayName;
    QPointer<QWidget> m_body;
    QVBoxLayout* m_bodyHost = nullptr;
    QString m_pendingFocusKey;  // a focused control that was disabled by the last rebuild
};

}  // namespace vaylo
