// Walks the user through deleting an account: the identity service's account page (in the
// browser) deletes the Brindle account; back here, "Finish deleting" has the game server confirm
// that deletion for this device's request, deletes the player account and signs the device out.
// Without a confirmation it offers to delete only the player account. Opened by the account page
// as a modal bottom sheet; its result is true after a deletion, false when the user left with a
// button, null when dismissed.
//
// Threading: UI thread only. Ownership: the controller and the runtime outlive the sheet.
#pragma once

#include "app/screens/account/account_screen_controller.h"
#include "app/services/cosmetic_service.h"
#include "app/shell/app_theme.h"
#include "toolkit/base/lifetime_guard.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace vaylo {

class AccountDeletionSheet : public QWidget {
public:
    enum class Step { explain, kept, disconnected, finish, finishing };

    AccountDeletionSheet(const AccountScreenController& controller, bool storedAccount,
                         bool liveAccount, NativeAppPlatformRuntime& runtime,
                         const CosmeticService& cosmetics, QWidget* parent = nullptr);
    ~AccountDeletionSheet() override;

    Step step() const { return m_step; }
    bool pageOpened() const { return m_pageOpened; }
    bool offersPlayerOnly() const { return m_offerPlayerOnly; }
    const std::optional<QString>& error() const { return m_error; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The sheet takes focus when its route opens: hand it to the first enabled control.
    void focusInEvent(QFocusEvent* event) override;

private:
    // A widget's palette is not reliable under the app's style sheet: ask the theme itself.
    AppTheme theme() const { return AppTheme::fromCosmetic(m_cosmetics.activeTheme()); }
    void rebuild();
    void buildExplanation(QVBoxLayout* layout);
    void buildNotConnected(QVBoxLayout* layout);
    void buildKept(QVBoxLayout* layout);
    void buildFinishing(QVBoxLayout* layout);
    void closeWith(bool deleted);
    void focusFirstControl();
    QCoro::Task<> continueToPage();
    // Shows the finishing step while the deletion runs; closes the sheet on success. Gives the
    // failed result to report, or none when the sheet closed (or was dismissed).
    QCoro::Task<std::optional<AppPlatformAccountChangeResult>> runDeletion(
        QCoro::Task<AppPlatformAccountChangeResult> deletion);
    QCoro::Task<> finishDeletion();
    QCoro::Task<> deletePlayerOnly();

    const AccountScreenController& m_controller;
    NativeAppPlatformRuntime& m_runtime;
    const CosmeticService& m_cosmetics;
    bool m_storedAccount;
    bool m_liveAccount;
    Step m_step = Step::explain;
    bool m_pageOpened = false;
    bool m_offerPlayerOnly = false;
    std::optional<QString> m_error;
    QPointer<QWidget> m_body;
    // Ended first thing in the destructor; checked after every wait.
    LifetimeGuard m_lifetime;
};

}  // namespace vaylo
