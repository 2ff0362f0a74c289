/*
 * Shows the account screen: the signed-in, sign-in or unavailable state, controls to sign in,
 * reconnect or sign out, and an entry that opens AccountDeletionSheet as a modal bottom sheet. The
 * app bar is built once; only the body inside m_bodyHost is rebuilt, whenever a busy flag or the
 * display name changes, and the rebuild keeps keyboard focus on the control with the same object
 * name. Each action coroutine sets its busy flag and rebuilds before it waits, then clears the
 * flag and rebuilds after. It takes a lifetime token before its first wait and checks it, then
 * stillOpen, afterwards. Successful sign-in and reconnect reload the display name, which rebuilds
 * again.
 */
#include "app/screens/account/account_screen.h"

#include "app/screens/account/account_deletion_sheet.h"
#include "app/screens/account/account_ui.h"
#include "app/services/text_cut.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/widgets/legal_links.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/ui/bottom_sheet.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/snack_bar_host.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vaylo {

using account_ui::ButtonKind;

namespace {

// Builds a row of an icon glyph and wrapped text. The row gets the key as its object name and the
// text label gets key plus "_text", so both can be found by name.
QWidget* iconLine(char32_t icon, const QString& text, const QString& key, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(key);
    row->setAccessibleName(text);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* glyph = account_ui::label(iconText(icon), row, Qt::white, 24);
    glyph->setFont(iconFont(24));
    glyph->setWordWrap(false);
    layout->addWidget(glyph, 0, Qt::AlignTop);
    QLabel* words = account_ui::label(text, row, Qt::white, 16);
    words->setObjectName(key + QStringLiteral("_text"));
    layout->addWidget(words, 1);
    return row;
}

// The deletion entry: a list row that reacts to a click, Enter or Space while enabled.
class DeletionEntry : public QFrame {
public:
    // Calls onTap on a left-button release inside the frame, or on Return, Enter or Space, only
    // while enabled. StrongFocus lets it take keyboard focus, which rebuild's focus check
    // requires.
    DeletionEntry(const QString& title, std::function<void()> onTap, QWidget* parent)
        : QFrame(parent), m_onTap(std::move(onTap)) {
        setObjectName(QStringLiteral("account_delete_entry"));
        setAccessibleName(title);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 8, 0, 8);
        layout->setSpacing(16);
        auto* glyph = account_ui::label(iconText(MaterialIcon::deleteBin), this, Qt::white, 24);
        glyph->setFont(iconFont(24));
        glyph->setWordWrap(false);
        layout->addWidget(glyph, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        texts->addWidget(account_ui::label(title, this, Qt::white, 16));
        texts->addWidget(account_ui::label(
            QStringLiteral("Removes your Brindle account after you sign in again to confirm."),
            this, account_ui::mutedText(), 13));
        layout->addLayout(texts, 1);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Requiring the release inside rect() means a press that is dragged out and released
        // elsewhere does not trigger the tap.
        if (isEnabled() && event->button() == Qt::LeftButton && rect().contains(event->pos()))
            m_onTap();
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (isEnabled() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                            event->key() == Qt::Key_Space)) {
            m_onTap();
            return;
        }
        // Keys other than the three handled above go to the base class, so they are not swallowed
        // by the entry.
        QFrame::keyPressEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

}  // namespace

// The back button and title are built once here. m_bodyHost receives a fresh body on every
// rebuild.
AccountScreen::AccountScreen(AppServices services, const AccountScreenController& controller,
                             NativeAppPlatformRuntime& runtime, QWidget* parent)
    : QWidget(parent), m_services(services), m_controller(controller), m_runtime(runtime) {
    setObjectName(QStringLiteral("account_screen"));
    setAccessibleName(QStringLiteral("Account"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(4, 4, 4, 4);
    auto* back = new QToolButton(this);
    back->setObjectName(QStringLiteral("account_back"));
    back->setAutoRaise(true);
    back->setToolTip(QStringLiteral("Back"));
    back->setAccessibleName(QStringLiteral("Back"));
    back->setIcon(glyphIcon(MaterialIcon::arrowBack, 24, Qt::white));
    back->setIconSize(QSize(24, 24));
    back->setFixedSize(48, 48);
    back->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
    // Closes without a result, unlike the deletion sheet, which passes a flag.
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(this))
            nav->close(this);
    });
    bar->addWidget(back);
    QLabel* title = account_ui::label(QStringLiteral("Account"), this, Qt::white);
    title->setFont(AppTheme::appBarTitleFont(font()));
    bar->addWidget(title, 1);
    outer->addLayout(bar);
    m_bodyHost = new QVBoxLayout();
    m_bodyHost->setContentsMargins(24, 8, 24, 24);
    outer->addLayout(m_bodyHost, 1);
    // The first body has no display name yet and so shows the plain "Signed in" line.
    // loadDisplayName rebuilds once a name arrives.
    rebuild();
    fireAndForget(loadDisplayName(), "AccountScreen");
}

AccountScreen::~AccountScreen() {
    // Any coroutine that resumes after destruction sees its token test false and returns before
    // touching members.
    m_lifetime.end();
}

void AccountScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (Navigator* nav = Navigator::of(this))
            nav->close(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

// Sign-in is offered only with sign-in available, account settings present, and a valid
// deletionPage URL in those settings.
bool AccountScreen::canOfferSignIn() const {
    const auto& settings = m_runtime.accountSettings();
    return isAppPlatformAccountSignInAvailable(m_runtime) && settings &&
           settings->deletionPage.isValid();
}

void AccountScreen::showMessage(const QString& message) {
    // The current message is hidden before the new one is shown. Without a SnackBarHost, nothing
    // is shown.
    if (SnackBarHost* snacks = SnackBarHost::of(this)) {
        snacks->hideCurrent();
        snacks->showMessage(message);
    }
}

void AccountScreen::rebuild() {
    // Keyboard focus stays on the control with the same view key when the new body has it; a
    // control that is disabled for a while (busy) gets it back once it is enabled again, unless
    // the user has moved focus elsewhere meanwhile.
    QString focusedKey;
    // Focus inside the old body is remembered by its object name. Focus on nothing, or on the
    // screen itself, reuses the held key. Focus anywhere else is left alone.
    if (m_body) {
        QWidget* focused = QApplication::focusWidget();
        if (focused && m_body->isAncestorOf(focused))
            focusedKey = focused->objectName();
        else if (!focused || focused == this)
            focusedKey = m_pendingFocusKey;
        // Hidden at once: the old body must not be seen or found beside the new one.
        m_body->hide();
        m_body->deleteLater();
    }
    auto* body = new QWidget(this);
    m_body = body;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // Read from the runtime on each rebuild, so sign-out or deletion changes show up without extra
    // state here.
    const bool stored = m_runtime.hasStoredAccount();
    if (stored) {
        // An empty or missing name falls back to the plain "Signed in" line.
        const QString line = m_displayName && !m_displayName->isEmpty()
                                 ? QStringLiteral("Signed in as ") + isolatedText(*m_displayName)
                                 : QStringLiteral("Signed in");
        layout->addWidget(iconLine(MaterialIcon::verifiedUser, line,
                                   QStringLiteral("account_signed_in_as"), body));
        // A stored account that is not live gets controls to sign in again or to reconnect above
        // the Sign out button.
        if (!hasAppPlatformLiveAccount(m_runtime))
            addReconnectControls(layout);
        QPushButton* out = account_ui::button(theme(), QStringLiteral("Sign out"),
                                              QStringLiteral("account_sign_out"),
                                              ButtonKind::outlined, body, MaterialIcon::logout);
        // Disabled while isBusy() is true, so sign-out cannot start on top of another action.
        out->setEnabled(!isBusy());
        connect(out, &QPushButton::clicked, this,
                [this] { fireAndForget(signOut(), "AccountScreen"); });
        layout->addWidget(out, 0, Qt::AlignLeft);
    } else if (canOfferSignIn()) {
        QLabel* methods = account_ui::label(
            QStringLiteral("Choose an available sign-in method on the account page."), body,
            account_ui::mutedText());
        methods->setObjectName(QStringLiteral("account_sign_in_methods"));
        layout->addWidget(methods);
        addSignInControls(layout, QStringLiteral("Sign in"), QStringLiteral("account_sign_in"));
    } else {
        layout->addWidget(iconLine(MaterialIcon::cloudOff,
                                   QStringLiteral("Account sign-in is unavailable"),
                                   QStringLiteral("account_unavailable"), body));
    }
    // The deletion entry shows whenever a deletion URL exists, whether or not an account is
    // stored. Only its title depends on that.
    if (appPlatformAccountDeletionUrl(m_runtime)) {
        auto* divider = new QFrame(body);
        divider->setFrameShape(QFrame::HLine);
        divider->setStyleSheet(QStringLiteral("color: rgba(255,255,255,40);"));
        layout->addWidget(divider);
        auto* entry = new DeletionEntry(
            stored ? QStringLiteral("Delete account") : QStringLiteral("Delete a Brindle account"),
            [this] { fireAndForget(openDeletion(), "AccountScreen"); }, body);
        entry->setEnabled(!isBusy());
        layout->addWidget(entry);
    }
    layout->addStretch(1);
    layout->addWidget(new LegalLinks(m_services.links, body), 0, Qt::AlignHCenter);
    m_bodyHost->addWidget(body);
    body->show();  // in the same turn as the old body hides
    // Cleared before the restore below, and set again only if the remembered control is still
    // disabled.
    m_pendingFocusKey.clear();
    if (focusedKey.isEmpty())
        return;
    auto focusable = [](QWidget* w) {
        return w && w->isEnabled() && w->focusPolicy() != Qt::NoFocus;
    };
    // For example, pressing Try again sets m_reconnecting, so the rebuilt button is disabled. The
    // key is held and the screen takes focus. When reconnect ends, focus is still on the screen,
    // so the held key is reused and the now-enabled button gets focus back.
    QWidget* again = body->findChild<QWidget*>(focusedKey);
    if (focusable(again)) {
        again->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (again) {
        // Held by the page itself (no ring) until the control is enabled again.
        m_pendingFocusKey = focusedKey;
        setFocus(Qt::OtherFocusReason);
        return;
    }
    // The remembered control no longer exists, so focus goes to the first enabled, focusable
    // button instead.
    for (QPushButton* button : body->findChildren<QPushButton*>()) {
        if (focusable(button)) {
            button->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void AccountScreen::addSignInControls(QVBoxLayout* layout, const QString& label,
                                      const QString& key) {
    QWidget* body = layout->parentWidget();
    // While a sign-in runs, the button is replaced by a progress row and a restart button that
    // calls signIn(true).
    if (m_signingIn) {
        auto* row = new QWidget(body);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(12);
        rowLayout->addWidget(account_ui::spinner(row, 20, theme().primary));
        QLabel* text = account_ui::label(QStringLiteral("Finish signing in in the browser window."),
                                         row, Qt::white);
        text->setObjectName(QStringLiteral("account_sign_in_progress"));
        rowLayout->addWidget(text, 1);
        layout->addWidget(row);
        QPushButton* again =
            account_ui::button(theme(), QStringLiteral("Start sign-in again"),
                               QStringLiteral("account_sign_in_restart"), ButtonKind::text, body);
        // A restart begins a new run. The earlier coroutine's run token then fails its check and
        // returns without clearing m_signingIn, leaving that to the newer run.
        connect(again, &QPushButton::clicked, this,
                [this] { fireAndForget(signIn(true), "AccountScreen"); });
        layout->addWidget(again, 0, Qt::AlignLeft);
        return;
    }
    QPushButton* button = account_ui::button(theme(), label, key, ButtonKind::filled, body);
    connect(button, &QPushButton::clicked, this,
            [this] { fireAndForget(signIn(false), "AccountScreen"); });
    layout->addWidget(button, 0, Qt::AlignLeft);
}

void AccountScreen::addReconnectControls(QVBoxLayout* layout) {
    QWidget* body = layout->parentWidget();
    // Sign-in being available means the session ended, so the user is offered sign-in again.
    // Otherwise the device is treated as offline and gets a retry button.
    if (isAppPlatformAccountSignInAvailable(m_runtime)) {
        QLabel* ended = account_ui::label(
            QStringLiteral("Sign in again to keep using your account on this device."), body,
            account_ui::mutedText());
        ended->setObjectName(QStringLiteral("account_session_ended"));
        layout->addWidget(ended);
        addSignInControls(layout, QStringLiteral("Sign in again"),
                          QStringLiteral("account_sign_in_again"));
        return;
    }
    QLabel* offline = account_ui::label(
        QStringLiteral("Offline. Your account reconnects when Vaylo reaches its server."), body,
        account_ui::mutedText());
    offline->setObjectName(QStringLiteral("account_offline"));
    layout->addWidget(offline);
    QPushButton* retry =
        account_ui::button(theme(), QStringLiteral("Try again"),
                           QStringLiteral("account_reconnect"), ButtonKind::tonal, body);
    // Disabled while a reconnect runs. rebuild's held focus key returns focus to this button
    // afterwards.
    retry->setEnabled(!m_reconnecting);
    connect(retry, &QPushButton::clicked, this,
            [this] { fireAndForget(reconnect(), "AccountScreen"); });
    layout->addWidget(retry, 0, Qt::AlignLeft);
}

// Reads the display name only when an account is stored. With no stored account, it clears a
// leftover name and rebuilds only if one existed.
QCoro::Task<> AccountScreen::loadDisplayName() {
    const LifetimeGuard::Token alive = m_lifetime.token();
    if (m_runtime.hasStoredAccount()) {
        std::optional<QString> name;
        try {
            QCoro::Task<std::optional<QString>> reading =
                readAppPlatformAccountDisplayName(m_runtime);
            name = co_await reading;
        } catch (...) {
            // Without a name the screen shows its generic account label.
        }
        if (!alive || !account_ui::stillOpen(this))
            co_return;
        // A failed read stores nullopt, which replaces any earlier name with the generic label.
        m_displayName = name;
        rebuild();
    } else if (m_displayName) {
        m_displayName.reset();
        rebuild();
    }
}

QCoro::Task<> AccountScreen::signIn(bool restart) {
    const LifetimeGuard::Token alive = m_lifetime.token();
    // m_signingIn is set even when another run is active, and only the current run clears it.
    const auto run = m_signIns.beginRun();
    m_signingIn = true;
    rebuild();
    AppPlatformAccountActionResult result = AppPlatformAccountActionResult::failed;
    try {
        QCoro::Task<AppPlatformAccountActionResult> signingIn = m_controller.signIn(restart);
        result = co_await signingIn;
    } catch (...) {
        // Left as `failed`, which the message below tells the user.
    }
    // The run check sits alongside the lifetime checks, so a superseded sign-in does not rebuild
    // or show a message.
    if (!alive || !account_ui::stillOpen(this) || !run)
        co_return;
    m_signingIn = false;
    rebuild();
    switch (result) {
        case AppPlatformAccountActionResult::signedIn:
            showMessage(QStringLiteral("Signed in."));
            // Awaited after the message. loadDisplayName takes its own token, so the screen
            // closing meanwhile is handled there.
            co_await loadDisplayName();
            break;
        case AppPlatformAccountActionResult::unavailable:
            showMessage(QStringLiteral("Account sign-in is not available right now."));
            break;
        case AppPlatformAccountActionResult::failed:
            showMessage(QStringLiteral("Could not sign in. Please try again."));
            break;
        case AppPlatformAccountActionResult::cancelled:
            break;
    }
}

QCoro::Task<> AccountScreen::reconnect() {
    const LifetimeGuard::Token alive = m_lifetime.token();
    m_reconnecting = true;
    rebuild();
    bool live = false;
    try {
        QCoro::Task<bool> reconnecting = reconnectAppPlatform(m_runtime);
        live = co_await reconnecting;
    } catch (...) {
        // Left offline, which the message below tells the user.
    }
    if (!alive || !account_ui::stillOpen(this))
        co_return;
    m_reconnecting = false;
    rebuild();
    // A live account reloads the name, which rebuilds with it. Otherwise the user is told the
    // device is still offline.
    if (live)
        co_await loadDisplayName();
    else
        showMessage(QStringLiteral("Still offline. Check your connection and try again."));
}

QCoro::Task<> AccountScreen::signOut() {
    const LifetimeGuard::Token alive = m_lifetime.token();
    m_signingOut = true;
    rebuild();
    AppPlatformAccountChangeResult result = AppPlatformAccountChangeResult::failed;
    try {
        QCoro::Task<AppPlatformAccountChangeResult> signingOut =
            signOutAppPlatformAccount(m_runtime);
        result = co_await signingOut;
    } catch (...) {
        // Left as `failed`, which the message below tells the user.
    }
    if (!alive || !account_ui::stillOpen(this))
        co_return;
    m_signingOut = false;
    // The name is cleared only after a completed sign-out. A failure keeps the current line.
    if (result == AppPlatformAccountChangeResult::completed)
        m_displayName.reset();
    rebuild();
    showMessage(result == AppPlatformAccountChangeResult::completed
                    ? QStringLiteral("Signed out.")
                    : QStringLiteral("Could not sign out. Please try again."));
}

QCoro::Task<> AccountScreen::openDeletion() {
    // Returns before taking a token when there are no account settings or another action is
    // running. The entry is also disabled while busy.
    if (!m_runtime.accountSettings() || isBusy())
        co_return;
    const LifetimeGuard::Token alive = m_lifetime.token();
    // The sheet gets the runtime's stored and live state as of this moment, and it does not
    // re-read that state later.
    auto* sheet =
        new AccountDeletionSheet(m_controller, m_runtime.hasStoredAccount(),
                                 m_runtime.hasLiveAccount(), m_runtime, m_services.cosmetics);
    BottomSheetOptions options;
    options.fullHeight = true;
    options.showDragHandle = true;
    QCoro::Task<QVariant> shown = showModalBottomSheet(this, sheet, options);
    // The sheet gives true after a deletion, false when the user left with a button, and an
    // invalid value when dismissed.
    const QVariant result = co_await shown;
    if (!alive || !account_ui::stillOpen(this))
        co_return;
    // Only a valid true counts as deleted. The body is rebuilt for every result, so it reflects
    // whatever the runtime holds after the sheet closes.
    const bool deleted = result.isValid() && result.toBool();
    if (deleted)
        m_displayName.reset();
    rebuild();
    if (deleted)
        showMessage(QStringLiteral("Your account is deleted and this device is signed out."));
}

}  // namespace vaylo
