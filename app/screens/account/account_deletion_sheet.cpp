/*
 * Shows a modal sheet that walks through account deletion in steps, tearing down and rebuilding
 * its whole body for the current step whenever state changes. The constructor picks the first
 * step, and each button starts a coroutine that updates the step, page-opened flag and error text,
 * then calls rebuild. continueToPage opens the deletion page through the controller.
 * finishDeletion and deletePlayerOnly both run through runDeletion, which shows the busy step,
 * awaits the runtime, closes the sheet with true on completion and otherwise hands back the result
 * to turn into a message. Every coroutine takes a lifetime token before its first wait and checks
 * it, then stillOpen, before touching members.
 */
#include "app/screens/account/account_deletion_sheet.h"

#include "app/screens/account/account_ui.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/ui/navigator.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vaylo {

using account_ui::ButtonKind;

namespace {

// Shared failure text: the default branch of finishDeletion and every deletePlayerOnly result
// except signInRequired use it.
const QString kCouldNotDelete = QStringLiteral(
    "Could not delete your Vaylo player account. Nothing on this device changed; check your "
    "connection and try again.");

}  // namespace

// The stored and live flags are taken once here and never re-read from the runtime, so the steps
// chosen below follow the state at the moment the sheet opened.
AccountDeletionSheet::AccountDeletionSheet(const AccountScreenController& controller,
                                           bool storedAccount, bool liveAccount,
                                           NativeAppPlatformRuntime& runtime,
                                           const CosmeticService& cosmetics, QWidget* parent)
    : QWidget(parent),
      m_controller(controller),
      m_runtime(runtime),
      m_cosmetics(cosmetics),
      m_storedAccount(storedAccount),
      m_liveAccount(liveAccount) {
    setObjectName(QStringLiteral("account_delete_sheet"));
    setAccessibleName(QStringLiteral("Delete account"));
    // The body keeps its own margins: the sheet adds none around it.
    (new QVBoxLayout(this))->setContentsMargins(0, 0, 0, 0);
    // A connected device that already has a pending deletion skips the explanation. m_pageOpened
    // is set too, because the Finish button is enabled only when it is true.
    if (m_storedAccount && m_liveAccount && hasAppPlatformPendingAccountDeletion(m_runtime)) {
        m_step = Step::finish;
        m_pageOpened = true;
    }
    // rebuild adds the body to this->layout() through a cast to QVBoxLayout, so it must run after
    // the layout above exists.
    rebuild();
}

AccountDeletionSheet::~AccountDeletionSheet() {
    // Ending the guard first makes the token of any coroutine that resumes later test false, so
    // that coroutine returns before touching members of the destroyed sheet.
    m_lifetime.end();
}

void AccountDeletionSheet::keyPressEvent(QKeyEvent* event) {
    // Escape is ignored only while a deletion runs. In that step every button is disabled as well,
    // so the sheet cannot be left through its own controls until the runtime answers.
    if (event->key() == Qt::Key_Escape && m_step != Step::finishing) {
        closeWith(false);
        return;
    }
    QWidget::keyPressEvent(event);
}

// Without a Navigator this does nothing. The flag becomes the sheet's result, and only runDeletion
// passes true, after a completed deletion.
void AccountDeletionSheet::closeWith(bool deleted) {
    if (Navigator* nav = Navigator::of(this))
        nav->close(this, deleted);
}

// The only place content changes: every state change first sets the fields, then calls this.
void AccountDeletionSheet::rebuild() {
    if (m_body) {
        // Hidden at once: the old body must not be seen or found beside the new one.
        m_body->hide();
        // hide removes the old body from view and from child lookups at once, while deleteLater
        // defers its destruction to the event loop.
        m_body->deleteLater();
    }
    auto* body = new QWidget(this);
    m_body = body;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(24, 16, 24, 24);
    layout->setSpacing(12);
    QLabel* heading =
        account_ui::label(m_storedAccount ? QStringLiteral("Delete your account")
                                          : QStringLiteral("Delete a Brindle account"),
                          body, Qt::white, 20);
    heading->setObjectName(QStringLiteral("account_delete_heading"));
    layout->addWidget(heading);
    switch (m_step) {
        case Step::explain:
            // The explanation shows when there is no stored account, or when the stored one is
            // live. A stored but not live account gets the not-connected text instead, because
            // deletion needs the server.
            if (!m_storedAccount || m_liveAccount)
                buildExplanation(layout);
            else
                buildNotConnected(layout);
            break;
        case Step::kept:
            buildKept(layout);
            break;
        case Step::disconnected:
            buildNotConnected(layout);
            break;
        case Step::finish:
        case Step::finishing:
            buildFinishing(layout);
            break;
    }
    // The error goes under whatever the step built. For example, a failed finishDeletion returns
    // to the finish step, so its message sits below the finish buttons.
    if (m_error) {
        QLabel* error = account_ui::label(*m_error, body, account_ui::errorText());
        error->setObjectName(QStringLiteral("account_delete_error"));
        layout->addWidget(error);
    }
    static_cast<QVBoxLayout*>(this->layout())->addWidget(body);
    body->show();  // in the same turn as the old body hides
    // Runs on every rebuild, so focus lands in the new body instead of staying on a widget that is
    // being deleted.
    focusFirstControl();
}

void AccountDeletionSheet::focusFirstControl() {
    if (!m_body)
        return;
    // Enter presses the focused button: a deleting one is never focused for it.
    for (QPushButton* button : m_body->findChildren<QPushButton*>()) {
        // Only the finish and player-only buttons carry "destructive". In the finish step, focus
        // therefore goes to the reopen button. In the finishing step every button is disabled, so
        // nothing is focused.
        if (button->isEnabled() && !button->property("destructive").toBool()) {
            button->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void AccountDeletionSheet::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    focusFirstControl();
}

void AccountDeletionSheet::buildExplanation(QVBoxLayout* layout) {
    QWidget* body = layout->parentWidget();
    layout->addWidget(account_ui::label(
        QStringLiteral("Your Brindle account signs you in to Brindle Software apps and services. "
                       "Deleting it removes the account and every way you sign in to it. The "
                       "account page asks you to sign in again, then lists each service and what "
                       "it keeps before anything is removed."),
        body, Qt::white));
    // Shown only with a stored account, since only then does finishing here delete a player
    // account and sign out.
    if (m_storedAccount)
        layout->addWidget(account_ui::label(
            QStringLiteral("When the page confirms, come back here to delete your Vaylo player "
                           "account and sign this device out."),
            body, Qt::white));
    QPushButton* go =
        account_ui::button(theme(), QStringLiteral("Continue to the account page"),
                           QStringLiteral("account_delete_continue"), ButtonKind::filled, body);
    // The click starts continueToPage without waiting for it. The coroutine carries on by itself
    // and rebuilds the sheet when it is done.
    connect(go, &QPushButton::clicked, this,
            [this] { fireAndForget(continueToPage(), "AccountDeletionSheet"); });
    layout->addWidget(go);
    QPushButton* cancel =
        account_ui::button(theme(), QStringLiteral("Cancel"),
                           QStringLiteral("account_delete_cancel"), ButtonKind::text, body);
    connect(cancel, &QPushButton::clicked, this, [this] { closeWith(false); });
    layout->addWidget(cancel);
}

void AccountDeletionSheet::buildNotConnected(QVBoxLayout* layout) {
    QWidget* body = layout->parentWidget();
    // Sign-in being available is read as an ended session. Otherwise the device is treated as
    // offline.
    QLabel* reason = account_ui::label(
        isAppPlatformAccountSignInAvailable(m_runtime)
            ? QStringLiteral("This device's sign-in has ended. Sign in again on the account "
                             "screen, then delete your account from there.")
            : QStringLiteral("This device is offline. Vaylo must reach its server to delete your "
                             "player account with your Brindle account. Reconnect on the account "
                             "screen, then delete from there."),
        body, Qt::white);
    reason->setObjectName(QStringLiteral("account_delete_needs_connection"));
    layout->addWidget(reason);
    // Once the page has been opened, the Brindle account may already be gone, so the text limits
    // its claim to this device.
    layout->addWidget(
        account_ui::label(m_pageOpened ? QStringLiteral("Nothing on this device has been deleted.")
                                       : QStringLiteral("Nothing has been deleted."),
                          body, Qt::white));
    QPushButton* close =
        account_ui::button(theme(), QStringLiteral("Close"), QStringLiteral("account_delete_close"),
                           ButtonKind::filled, body);
    connect(close, &QPushButton::clicked, this, [this] { closeWith(false); });
    layout->addWidget(close);
}

void AccountDeletionSheet::buildKept(QVBoxLayout* layout) {
    QWidget* body = layout->parentWidget();
    // Reached only when finishDeletion gets otherAccount.
    QLabel* text = account_ui::label(
        QStringLiteral("The Brindle account you deleted is not the one this device is signed in "
                       "to, so your Vaylo player account and this device's sign-in stay. To "
                       "delete this account, start again and sign in with it on the account "
                       "page."),
        body, Qt::white);
    text->setObjectName(QStringLiteral("account_delete_other_account"));
    layout->addWidget(text);
    QPushButton* close =
        account_ui::button(theme(), QStringLiteral("Close"), QStringLiteral("account_delete_close"),
                           ButtonKind::filled, body);
    connect(close, &QPushButton::clicked, this, [this] { closeWith(false); });
    layout->addWidget(close);
}

void AccountDeletionSheet::buildFinishing(QVBoxLayout* layout) {
    QWidget* body = layout->parentWidget();
    // With no stored account there is nothing local to delete, so only a Done button that closes
    // with false is offered.
    if (!m_storedAccount) {
        layout->addWidget(account_ui::label(
            QStringLiteral("Finish on the account page. This device is not signed in to an "
                           "account, so there is nothing more to delete here."),
            body, Qt::white));
        QPushButton* done =
            account_ui::button(theme(), QStringLiteral("Done"),
                               QStringLiteral("account_delete_done"), ButtonKind::filled, body);
        connect(done, &QPushButton::clicked, this, [this] { closeWith(false); });
        layout->addWidget(done);
        return;
    }
    // The finishing step lasts while runDeletion waits for the runtime.
    const bool finishing = m_step == Step::finishing;
    layout->addWidget(account_ui::label(
        QStringLiteral("When the account page says your Brindle account is deleted, finish here. "
                       "Vaylo then deletes your player account and signs this ") +
            QStringLiteral("device") + QStringLiteral(" out."),
        body, Qt::white));
    QPushButton* finish =
        account_ui::button(theme(), finishing ? QString() : QStringLiteral("Finish deleting"),
                           QStringLiteral("account_delete_finish"), ButtonKind::filled, body);
    // Enabled only after the page opened successfully, or when a pending deletion was found at
    // construction, and never while a deletion runs.
    finish->setEnabled(!finishing && m_pageOpened);
    finish->setProperty("destructive", true);
    // While running, the button text is empty and a spinner is centred inside the button. The
    // accessible name keeps the label, and the disabled background is set back to the theme's
    // primary colour so the button keeps its look.
    if (finishing) {
        // The small progress indicator in place of the label, on the button's own colour.
        finish->setAccessibleName(QStringLiteral("Finish deleting"));
        finish->setStyleSheet(finish->styleSheet() +
                              QStringLiteral(" QPushButton:disabled { background: %1; }")
                                  .arg(theme().primary.name()));
        auto* inside = new QHBoxLayout(finish);
        inside->setContentsMargins(0, 0, 0, 0);
        inside->addWidget(account_ui::spinner(finish, 20, theme().onPrimary), 0, Qt::AlignCenter);
    }
    connect(finish, &QPushButton::clicked, this,
            [this] { fireAndForget(finishDeletion(), "AccountDeletionSheet"); });
    layout->addWidget(finish);
    QPushButton* reopen =
        account_ui::button(theme(), QStringLiteral("Open the account page again"),
                           QStringLiteral("account_delete_reopen"), ButtonKind::text, body);
    reopen->setEnabled(!finishing);
    connect(reopen, &QPushButton::clicked, this,
            [this] { fireAndForget(continueToPage(), "AccountDeletionSheet"); });
    layout->addWidget(reopen);
    // Set on every finishDeletion result, so it is true only right after a notConfirmed result. A
    // later, different result hides this offer again.
    if (m_offerPlayerOnly) {
        QLabel* note = account_ui::label(
            QStringLiteral("Deleting only your Vaylo player account signs this device out and "
                           "leaves your Brindle account as it is. If it still exists, delete it "
                           "on the account page."),
            body, account_ui::mutedText());
        note->setObjectName(QStringLiteral("account_delete_player_only_note"));
        layout->addWidget(note);
        QPushButton* only = account_ui::button(
            theme(), QStringLiteral("Delete only my Vaylo player account"),
            QStringLiteral("account_delete_player_only"), ButtonKind::text, body);
        only->setEnabled(!finishing);
        only->setProperty("destructive", true);
        connect(only, &QPushButton::clicked, this,
                [this] { fireAndForget(deletePlayerOnly(), "AccountDeletionSheet"); });
        layout->addWidget(only);
    }
    QPushButton* notYet =
        account_ui::button(theme(), QStringLiteral("Not yet"),
                           QStringLiteral("account_delete_not_yet"), ButtonKind::text, body);
    notYet->setEnabled(!finishing);
    connect(notYet, &QPushButton::clicked, this, [this] { closeWith(false); });
    layout->addWidget(notYet);
}

// Opens the deletion page, then moves to the finish step, the disconnected step, or an error,
// depending on the outcome.
QCoro::Task<> AccountDeletionSheet::continueToPage() {
    const LifetimeGuard::Token alive = m_lifetime.token();
    // An empty value skips the open attempt. With a stored account this leads to the disconnected
    // step; without one, it falls to the error branch below.
    const std::optional<QUrl> page = appPlatformAccountDeletionPage(m_runtime);
    bool opened = false;
    if (page) {
        try {
            // Any exception from the controller counts as the page not opening.
            QCoro::Task<bool> opening = m_controller.openDeletionPage(*page);
            opened = co_await opening;
        } catch (...) {
            opened = false;  // the sheet tells the user below
        }
    }
    // The token is tested first because stillOpen uses this, which may already be destroyed.
    if (!alive || !account_ui::stillOpen(this))
        co_return;
    // For example, no page URL with a stored account gives the disconnected step. A page that
    // opened gives the finish step with Finish enabled. A page that failed to open keeps the
    // current step and only adds an error.
    if (!page && m_storedAccount) {
        m_step = Step::disconnected;
        m_error.reset();
    } else if (opened) {
        m_pageOpened = true;
        m_error.reset();
        m_step = Step::finish;
    } else {
        // m_pageOpened is not cleared here, so a failed reopen from the finish step leaves Finish
        // enabled.
        m_error = QStringLiteral("Could not open the account page.");
    }
    rebuild();
}

QCoro::Task<std::optional<AppPlatformAccountChangeResult>> AccountDeletionSheet::runDeletion(
    QCoro::Task<AppPlatformAccountChangeResult> deletion) {
    const LifetimeGuard::Token alive = m_lifetime.token();
    // Switching to finishing and rebuilding before the wait shows the spinner and disables every
    // button while the runtime works.
    m_step = Step::finishing;
    m_error.reset();
    rebuild();
    AppPlatformAccountChangeResult result = AppPlatformAccountChangeResult::failed;
    try {
        result = co_await deletion;
    } catch (...) {
        // Left as `failed`, which the sheet shows with its retry.
    }
    // Both callers return at once on nullopt, so nothing touches the sheet after this point.
    if (!alive || !account_ui::stillOpen(this))
        co_return std::nullopt;  // dismissed meanwhile: the runtime finishes on its own
    // Closing with true gives the account screen its deleted result. Callers get nullopt, so they
    // never rebuild a closing sheet.
    if (result == AppPlatformAccountChangeResult::completed) {
        closeWith(true);
        co_return std::nullopt;
    }
    // The step changes back to finish, but there is no rebuild here. The caller sets the error
    // first, then rebuilds once.
    m_step = Step::finish;
    co_return result;
}

QCoro::Task<> AccountDeletionSheet::finishDeletion() {
    QCoro::Task<std::optional<AppPlatformAccountChangeResult>> running =
        runDeletion(completeAppPlatformAccountDeletion(m_runtime));
    const auto result = co_await running;
    if (!result)
        co_return;
    // For example, notConfirmed sets this to true and shows its message, so the rebuilt finish
    // step adds the player-only note and button.
    m_offerPlayerOnly = *result == AppPlatformAccountChangeResult::notConfirmed;
    switch (*result) {
        case AppPlatformAccountChangeResult::otherAccount:
            // The deletion hit a different account than this device's, so the kept step replaces
            // the finish buttons and no error is shown.
            m_step = Step::kept;
            m_error.reset();
            break;
        case AppPlatformAccountChangeResult::notConfirmed:
            m_error = QStringLiteral(
                "Vaylo has no confirmation from the account page for this deletion. If you have "
                "not finished there, finish and try again. If you already deleted your Brindle "
                "account, the confirmation can be lost; you can still delete your Vaylo player "
                "account below. Nothing on this device changed.");
            break;
        case AppPlatformAccountChangeResult::signInRequired:
            m_error = QStringLiteral(
                "This device's sign-in has ended, so Vaylo could not delete your player account. "
                "Nothing on this device changed. Sign in again on the account screen, then delete "
                "from there.");
            break;
        // Covers failed and any other values. completed never reaches here, because runDeletion
        // returns nullopt for it.
        default:
            m_error = kCouldNotDelete;
            break;
    }
    rebuild();
}

// Deletes only the player account, through the same busy step and close-on-success path. After a
// failure it always shows an error and stays on the finish step. m_offerPlayerOnly is left
// unchanged, so the player-only button stays for another try.
QCoro::Task<> AccountDeletionSheet::deletePlayerOnly() {
    QCoro::Task<std::optional<AppPlatformAccountChangeResult>> running =
        runDeletion(deleteAppPlatformPlayerAccountOnly(m_runtime));
    const auto result = co_await running;
    if (!result)
        co_return;
    m_error = *result == AppPlatformAccountChangeResult::signInRequired
                  ? QStringLiteral(
                        "This device's sign-in has ended, so Vaylo could not delete "
                        "your player account. Nothing on this device changed.")
                  : kCouldNotDelete;
    rebuild();
}

}  // namespace vaylo
