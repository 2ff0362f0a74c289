// The account page and its deletion sheet as a user meets them: on a navigator in a window, over
// the real account runtime against the fake game server and identity service. Sign-ins either go
// through the runtime (the browser stand-in signs in) or are held by the test, so that restarts,
// late results and closed pages can be played out; the account page "opens" through a double that
// may confirm the deletion on the identity service's page like a user would.
#include "app/screens/account/account_screen.h"
#include "app/screens/account/account_deletion_sheet.h"
#include "tests/account/account_runtime_fixture.h"
#include "tests/screens/screen_fixture.h"
#include "tests/support/settle.h"
#include "tests/support/sheet_checks.h"
#include "tests/support/test_app_services.h"
#include "tests/support/wait.h"
#include "toolkit/base/one_shot_event.h"
#include "toolkit/ui/bottom_sheet.h"
#include "toolkit/ui/reduced_motion.h"
#include "toolkit/ui/snack_bar_host.h"
#include "toolkit/ui/text_wrap.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>

namespace vaylo {
namespace {

using Action = AppPlatformAccountActionResult;

// Sign-ins and the account page as the screens reach them.
class ScriptedController final : public AccountScreenController {
public:
    enum class Page { opens, refuses, throws };

    ScriptedController(NativeAppPlatformRuntime& runtime, ChannelClient& channels)
        : m_live(runtime, channels) {}

    // While holding, each sign-in waits until the test ends it with finishSignIn.
    bool hold = false;
    Page page = Page::opens;
    // Called with every page that opens (the user acts on it in the browser).
    std::function<void(const QUrl&)> onPageOpened;

    mutable std::vector<bool> restarts;
    mutable std::vector<QUrl> pages;

    QCoro::Task<Action> signIn(bool restart) const override {
        restarts.push_back(restart);
        if (!hold) {
            QCoro::Task<Action> live = m_live.signIn(restart);
            co_return co_await live;
        }
        auto held = std::make_shared<Held>();
        m_held.push_back(held);
        co_await held->done;
        if (held->fails)
            throw std::runtime_error("sign-in channel failed");
        co_return held->result;
    }

    QCoro::Task<bool> openDeletionPage(QUrl url) const override {
        pages.push_back(url);
        if (page == Page::throws)
            throw std::runtime_error("launcher failed");
        if (page == Page::refuses)
            co_return false;
        if (onPageOpened)
            onPageOpened(url);
        co_return true;
    }

    std::size_t heldCount() const { return m_held.size(); }
    void finishSignIn(std::size_t index, Action result, bool fails = false) {
        m_held.at(index)->result = result;
        m_held.at(index)->fails = fails;
        m_held.at(index)->done.set();
    }

private:
    struct Held {
        OneShotEvent done;
        Action result = Action::failed;
        bool fails = false;
    };
    LiveAccountScreenController m_live;
    mutable std::vector<std::shared_ptr<Held>> m_held;
};

class AccountScreenTest : public test::AccountRuntimeFixture {
protected:
    ~AccountScreenTest() override {
        // Pages and sheets go before the runtime they were given. Their openers resume from
        // posted calls: those run here, so that nothing is left waiting after the test.
        nav.window.reset();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    NativeAppPlatformRuntime& startWith(bool withSettings = true) {
        auto& rt = start(withSettings);
        controller = std::make_unique<ScriptedController>(rt, doubles.links);
        server.setDisplayName("player-1", "Ada Lovelace");
        return rt;
    }
    void signInOnRuntime() {
        ASSERT_EQ(test::run(signInAppPlatformAccount(*runtime)), Action::signedIn);
    }
    AccountScreen* openPage() {
        auto* page = new AccountScreen(doubles.services, *controller, *runtime);
        pushed.emplace_back(nav.navigator->push(page));
        EXPECT_TRUE(nav.waitForDepth(2));
        settle();
        return page;
    }
    // Lets the screen's reads and rebuilds run: the events they post dispatched and the page
    // laid out again.
    void settle() { EXPECT_TRUE(test::waitForLayout(*nav.window)); }

    // The visible widget with this view key, or null.
    template <typename T = QWidget>
    T* shown(const QString& key) const {
        for (T* w : nav.window->findChildren<T*>(key)) {
            if (w->isVisible())
                return w;
        }
        return nullptr;
    }
    QPushButton* button(const QString& key) const { return shown<QPushButton>(key); }
    QString textOf(const QString& key) const {
        if (auto* label = shown<QLabel>(key))
            return label->text();
        if (auto* b = button(key))
            return b->text();
        if (QWidget* w = shown(key))
            return w->accessibleName();
        return {};
    }
    // Waits until the widget with this view key shows the text.
    bool showsText(const QString& key, const QString& text) const {
        return test::spinUntil([&] { return textOf(key) == text; });
    }
    // Every visible label's text under the widget, in layout order.
    static QStringList labelsOf(const QWidget* root) {
        QStringList out;
        for (QLabel* l : root->findChildren<QLabel*>()) {
            if (l->isVisible())
                out << l->text();
        }
        return out;
    }
    // Every visible button's text in the deletion sheet.
    QStringList sheetButtons() const {
        QStringList out;
        if (AccountDeletionSheet* s = sheet()) {
            for (QPushButton* b : s->findChildren<QPushButton*>()) {
                if (b->isVisible())
                    out << b->text();
            }
        }
        return out;
    }
    QString message() const { return nav.navigator->snackBars()->currentMessage(); }
    bool click(const QString& key) {
        QPushButton* b = button(key);
        if (!b || !b->isEnabled())
            return false;
        b->click();
        return true;
    }
    AccountDeletionSheet* sheet() const {
        return shown<AccountDeletionSheet>(QStringLiteral("account_delete_sheet"));
    }
    // Opens the deletion sheet with the keyboard, as a user tabbing to the entry would.
    AccountDeletionSheet* openSheet() {
        QWidget* entry = shown(QStringLiteral("account_delete_entry"));
        if (!entry)
            return nullptr;
        QTest::keyClick(entry, Qt::Key_Return);
        test::spinUntil([this] { return sheet() != nullptr; });
        return sheet();
    }
    // The user confirms the deletion on the identity service's page.
    void visitDeletionPage(const QUrl& page) {
        QNetworkAccessManager network;
        QNetworkRequest visit(page);
        visit.setSslConfiguration(test::testAuthority().clientConfiguration());
        QNetworkReply* reply = network.get(visit);
        ASSERT_TRUE(test::spinUntil([&] { return reply->isFinished(); }));
        EXPECT_EQ(reply->error(), QNetworkReply::NoError);
        reply->deleteLater();
    }
    void confirmOnPage() {
        controller->onPageOpened = [this](const QUrl& url) { visitDeletionPage(url); };
    }

    test::TestAppServices doubles;
    test::NavigatorWindow nav;
    std::unique_ptr<ScriptedController> controller;
    std::vector<test::Started<QVariant>> pushed;
};

TEST_F(AccountScreenTest, EachFormOfThePageFollowsTheRuntime) {
    // A guest device with sign-in configured: the sign-in offer and the Brindle deletion entry.
    auto& rt = startWith();
    openPage();
    EXPECT_EQ(textOf(QStringLiteral("account_sign_in_methods")),
              QStringLiteral("Choose an available sign-in method on the account page."));
    ASSERT_TRUE(button(QStringLiteral("account_sign_in")));
    EXPECT_EQ(textOf(QStringLiteral("account_sign_in")), QStringLiteral("Sign in"));
    EXPECT_EQ(textOf(QStringLiteral("account_delete_entry")),
              QStringLiteral("Delete a Brindle account"));
    EXPECT_FALSE(shown(QStringLiteral("account_sign_out")));
    EXPECT_FALSE(shown(QStringLiteral("account_signed_in_as")));

    // Signed in and live: the name from the server, sign-out, "Delete account".
    signInOnRuntime();
    nav.navigator->pop();
    ASSERT_TRUE(nav.waitForDepth(1));
    openPage();
    // The name is read from the server after the page opens; a slow run only makes it later.
    EXPECT_TRUE(showsText(QStringLiteral("account_signed_in_as_text"),
                          QStringLiteral("Signed in as Ada Lovelace")));
    EXPECT_TRUE(button(QStringLiteral("account_sign_out"))->isEnabled());
    EXPECT_EQ(textOf(QStringLiteral("account_delete_entry")), QStringLiteral("Delete account"));
    EXPECT_FALSE(shown(QStringLiteral("account_session_ended")));
    EXPECT_FALSE(shown(QStringLiteral("account_sign_in")));

    // The session is no longer live but sign-in is configured: sign in again.
    rt.clearBoundSession();
    nav.navigator->pop();
    ASSERT_TRUE(nav.waitForDepth(1));
    openPage();
    EXPECT_EQ(textOf(QStringLiteral("account_session_ended")),
              QStringLiteral("Sign in again to keep using your account on this device."));
    EXPECT_EQ(textOf(QStringLiteral("account_sign_in_again")), QStringLiteral("Sign in again"));
    EXPECT_FALSE(shown(QStringLiteral("account_reconnect")));
    EXPECT_TRUE(button(QStringLiteral("account_sign_out")));
}

TEST_F(AccountScreenTest, WithoutAccountSettingsSignInIsUnavailableAndReconnectStaysOffline) {
    // A guest without settings: no sign-in, no deletion entry.
    startWith(/*withSettings=*/false);
    openPage();
    EXPECT_EQ(textOf(QStringLiteral("account_unavailable_text")),
              QStringLiteral("Account sign-in is unavailable"));
    EXPECT_FALSE(shown(QStringLiteral("account_sign_in")));
    EXPECT_FALSE(shown(QStringLiteral("account_delete_entry")));
    nav.navigator->pop();
    ASSERT_TRUE(nav.waitForDepth(1));

    // A stored signed-in session on a build without settings: offline, with "Try again".
    runtime.reset();
    storage.values.clear();
    storeEnvelope(server.mint("player-1", std::string("oidc")));
    auto& rt = startWith(false);
    ASSERT_TRUE(rt.hasStoredAccount());
    openPage();
    EXPECT_EQ(textOf(QStringLiteral("account_signed_in_as_text")), QStringLiteral("Signed in"));
    EXPECT_EQ(textOf(QStringLiteral("account_offline")),
              QStringLiteral("Offline. Your account reconnects when Vaylo reaches its server."));
    // From the keyboard: the button is disabled while it runs, and focus comes back to it.
    nav.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(nav.window.get(), test::kHangMs));
    button(QStringLiteral("account_reconnect"))->setFocus();
    QTest::keyClick(button(QStringLiteral("account_reconnect")), Qt::Key_Space);
    EXPECT_TRUE(test::spinUntil([&] {
        return message() == QStringLiteral("Still offline. Check your connection and try again.");
    }));
    EXPECT_TRUE(button(QStringLiteral("account_reconnect"))->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), button(QStringLiteral("account_reconnect")));
}

TEST_F(AccountScreenTest, SignInThroughTheBrowserShowsTheNameAndSignOutReturnsToAGuest) {
    startWith();
    openPage();
    browser.setHold(true);
    ASSERT_TRUE(click(QStringLiteral("account_sign_in")));
    ASSERT_TRUE(test::spinUntil([&] { return browser.held().size() == 1; }));
    EXPECT_EQ(textOf(QStringLiteral("account_sign_in_progress")),
              QStringLiteral("Finish signing in in the browser window."));
    EXPECT_FALSE(shown(QStringLiteral("account_sign_in")));
    EXPECT_TRUE(button(QStringLiteral("account_sign_in_restart"))->isEnabled());
    EXPECT_FALSE(shown(QStringLiteral("account_delete_entry"))->isEnabled());

    browser.release(0);
    ASSERT_TRUE(test::spinUntil([&] { return message() == QStringLiteral("Signed in."); }));
    EXPECT_TRUE(showsText(QStringLiteral("account_signed_in_as_text"),
                          QStringLiteral("Signed in as Ada Lovelace")));
    EXPECT_FALSE(shown(QStringLiteral("account_sign_in_progress")));

    // Sign-out: while it runs, neither it nor the deletion entry reacts.
    ASSERT_TRUE(click(QStringLiteral("account_sign_out")));
    EXPECT_FALSE(button(QStringLiteral("account_sign_out"))->isEnabled());
    EXPECT_FALSE(shown(QStringLiteral("account_delete_entry"))->isEnabled());
    ASSERT_TRUE(test::spinUntil([&] { return message() == QStringLiteral("Signed out."); }));
    EXPECT_FALSE(runtime->hasStoredAccount());
    EXPECT_TRUE(button(QStringLiteral("account_sign_in")));
    EXPECT_FALSE(shown(QStringLiteral("account_signed_in_as")));
    EXPECT_TRUE(shown(QStringLiteral("account_delete_entry"))->isEnabled());
}

TEST_F(AccountScreenTest, OnlyTheNewestSignInSpeaksAndEachResultHasItsMessage) {
    startWith();
    openPage();
    controller->hold = true;
    ASSERT_TRUE(click(QStringLiteral("account_sign_in")));
    ASSERT_TRUE(click(QStringLiteral("account_sign_in_restart")));
    ASSERT_EQ(controller->heldCount(), 2u);
    EXPECT_EQ(controller->restarts, (std::vector<bool>{false, true}));

    // The superseded attempt ends: nothing shown, the progress row stays for the new one.
    controller->finishSignIn(0, Action::failed);
    settle();
    EXPECT_EQ(message(), QString());
    EXPECT_TRUE(shown(QStringLiteral("account_sign_in_progress")));
    // Cancelled in the browser: the row goes, no message.
    controller->finishSignIn(1, Action::cancelled);
    EXPECT_TRUE(
        test::spinUntil([&] { return !shown(QStringLiteral("account_sign_in_progress")); }));
    settle();
    EXPECT_EQ(message(), QString());
    EXPECT_TRUE(button(QStringLiteral("account_sign_in")));

    struct Case {
        Action result;
        bool fails;
        QString message;
    };
    const Case cases[] = {
        {Action::unavailable, false, QStringLiteral("Account sign-in is not available right now.")},
        {Action::failed, false, QStringLiteral("Could not sign in. Please try again.")},
        {Action::signedIn, true, QStringLiteral("Could not sign in. Please try again.")},
    };
    for (const Case& c : cases) {
        nav.navigator->snackBars()->hideCurrent();
        const std::size_t index = controller->heldCount();
        ASSERT_TRUE(click(QStringLiteral("account_sign_in")));
        controller->finishSignIn(index, c.result, c.fails);
        EXPECT_TRUE(test::spinUntil([&] { return message() == c.message; }, 2000))
            << c.message.toStdString();
        EXPECT_FALSE(shown(QStringLiteral("account_sign_in_progress")));
    }

    // Closing the page while a sign-in waits: its result is dropped without a message.
    nav.navigator->snackBars()->hideCurrent();
    const std::size_t index = controller->heldCount();
    ASSERT_TRUE(click(QStringLiteral("account_sign_in")));
    QTest::keyClick(button(QStringLiteral("account_sign_in_restart")), Qt::Key_Escape);
    ASSERT_TRUE(nav.waitForDepth(1));
    controller->finishSignIn(index, Action::signedIn);
    settle();
    EXPECT_EQ(message(), QString());
}

TEST_F(AccountScreenTest, FullDeletionThroughTheAccountPage) {
    startWith();
    signInOnRuntime();
    openPage();
    nav.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(nav.window.get(), test::kHangMs));
    AccountDeletionSheet* s = openSheet();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->step(), AccountDeletionSheet::Step::explain);
    // Opened from the keyboard, the sheet puts focus on its first control.
    EXPECT_EQ(QApplication::focusWidget(), button(QStringLiteral("account_delete_continue")));
    EXPECT_EQ(textOf(QStringLiteral("account_delete_heading")),
              QStringLiteral("Delete your account"));
    EXPECT_TRUE(labelsOf(s).contains(
        QStringLiteral("When the page confirms, come back here to delete your Vaylo player "
                       "account and sign this device out.")));
    EXPECT_EQ(sheetButtons(), (QStringList{QStringLiteral("Continue to the account page"),
                                           QStringLiteral("Cancel")}));

    confirmOnPage();
    ASSERT_TRUE(click(QStringLiteral("account_delete_continue")));
    ASSERT_TRUE(test::spinUntil([&] { return s->step() == AccountDeletionSheet::Step::finish; }));
    ASSERT_EQ(controller->pages.size(), 1u);
    EXPECT_TRUE(controller->pages[0].query().startsWith(QStringLiteral("app=vaylo&request=")));
    EXPECT_EQ(sheetButtons(), (QStringList{QStringLiteral("Finish deleting"),
                                           QStringLiteral("Open the account page again"),
                                           QStringLiteral("Not yet")}));
    // Enter never deletes: the focus skips the deleting button.
    EXPECT_TRUE(button(QStringLiteral("account_delete_finish"))->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), button(QStringLiteral("account_delete_reopen")));

    ASSERT_TRUE(click(QStringLiteral("account_delete_finish")));
    ASSERT_TRUE(test::spinUntil([&] {
        return message() ==
               QStringLiteral("Your account is deleted and this device is signed out.");
    }));
    EXPECT_TRUE(nav.waitForDepth(2));
    EXPECT_FALSE(runtime->hasStoredAccount());
    EXPECT_EQ(server.count("/v2/rpc/app_platform_complete_account_deletion"), 1u);
    EXPECT_FALSE(shown(QStringLiteral("account_signed_in_as")));
    EXPECT_TRUE(button(QStringLiteral("account_sign_in")));
    EXPECT_EQ(textOf(QStringLiteral("account_delete_entry")),
              QStringLiteral("Delete a Brindle account"));
}

TEST_F(AccountScreenTest, UnconfirmedAndFailedDeletionsKeepTheSheetOpenWithTheirErrors) {
    startWith();
    signInOnRuntime();
    openPage();
    AccountDeletionSheet* s = openSheet();
    ASSERT_TRUE(s);

    // The page cannot open (refused, or the launcher fails): the step stays, with an error.
    for (auto page : {ScriptedController::Page::refuses, ScriptedController::Page::throws}) {
        controller->page = page;
        ASSERT_TRUE(click(QStringLiteral("account_delete_continue")));
        ASSERT_TRUE(test::spinUntil([&] { return s->error().has_value(); }));
        EXPECT_EQ(textOf(QStringLiteral("account_delete_error")),
                  QStringLiteral("Could not open the account page."));
        EXPECT_EQ(s->step(), AccountDeletionSheet::Step::explain);
        EXPECT_FALSE(s->pageOpened());
    }
    // Opened, but the user has not confirmed there: no confirmation, the player-only offer.
    controller->page = ScriptedController::Page::opens;
    ASSERT_TRUE(click(QStringLiteral("account_delete_continue")));
    ASSERT_TRUE(test::spinUntil([&] { return s->step() == AccountDeletionSheet::Step::finish; }));
    EXPECT_FALSE(s->error());
    ASSERT_TRUE(click(QStringLiteral("account_delete_finish")));
    EXPECT_EQ(s->step(), AccountDeletionSheet::Step::finishing);
    EXPECT_FALSE(button(QStringLiteral("account_delete_finish"))->isEnabled());
    EXPECT_FALSE(button(QStringLiteral("account_delete_reopen"))->isEnabled());
    EXPECT_FALSE(button(QStringLiteral("account_delete_not_yet"))->isEnabled());
    ASSERT_TRUE(test::spinUntil([&] { return s->step() == AccountDeletionSheet::Step::finish; }));
    EXPECT_TRUE(textOf(QStringLiteral("account_delete_error"))
                    .startsWith(QStringLiteral("Vaylo has no confirmation from the account page")));
    EXPECT_TRUE(s->offersPlayerOnly());
    EXPECT_TRUE(button(QStringLiteral("account_delete_player_only")));
    EXPECT_TRUE(shown(QStringLiteral("account_delete_player_only_note")));

    // A later plain failure withdraws the offer.
    server.failRoute("/v2/rpc/app_platform_complete_account_deletion", 500, 13, "boom");
    ASSERT_TRUE(click(QStringLiteral("account_delete_finish")));
    ASSERT_TRUE(test::spinUntil(
        [&] { return s->step() == AccountDeletionSheet::Step::finish && !s->offersPlayerOnly(); }));
    EXPECT_EQ(textOf(QStringLiteral("account_delete_error")),
              QStringLiteral("Could not delete your Vaylo player account. Nothing on this device "
                             "changed; check your connection and try again."));
    EXPECT_FALSE(shown(QStringLiteral("account_delete_player_only")));

    // Offered again; a failed player-only deletion keeps the offer.
    server.clearRouteControls();
    ASSERT_TRUE(click(QStringLiteral("account_delete_finish")));
    ASSERT_TRUE(test::spinUntil([&] { return s->offersPlayerOnly() && s->error(); }));
    server.failRoute("/v2/account", 500, 13, "boom");
    ASSERT_TRUE(click(QStringLiteral("account_delete_player_only")));
    ASSERT_TRUE(test::spinUntil([&] {
        return s->step() == AccountDeletionSheet::Step::finish && s->error() != std::nullopt &&
               s->error()->startsWith(QStringLiteral("Could not delete"));
    }));
    EXPECT_TRUE(s->offersPlayerOnly());
    EXPECT_TRUE(runtime->hasStoredAccount());

    // Then it goes through: the sheet closes with a deletion.
    server.clearRouteControls();
    ASSERT_TRUE(click(QStringLiteral("account_delete_player_only")));
    ASSERT_TRUE(test::spinUntil([&] {
        return message() ==
               QStringLiteral("Your account is deleted and this device is signed out.");
    }));
    EXPECT_FALSE(sheet());
    EXPECT_FALSE(runtime->hasStoredAccount());
}

TEST_F(AccountScreenTest, AtTheSmallestWindowEveryStopOfTheSheetIsAControlWithItsRingInView) {
    // The sheet stands where it ends up at once.
    setReducedMotionOverride(true);
    const auto motion = qScopeGuard([] { setReducedMotionOverride(std::nullopt); });
    startWith();
    signInOnRuntime();
    nav.window->resize(400, 560);
    nav.navigator->setGeometry(0, 0, 400, 560);
    openPage();
    nav.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(nav.window.get()));
    AccountDeletionSheet* s = openSheet();
    ASSERT_TRUE(s);
    QWidget* route = nav.navigator->currentRoute();
    test::expectLabelsWhole(route, nav.window.get(), "explanation");
    test::expectEveryStopInView(*nav.navigator, nav.window.get(), route, "explanation");

    // The longest step: no confirmation, its error and the player-only offer.
    ASSERT_TRUE(click(QStringLiteral("account_delete_continue")));
    ASSERT_TRUE(test::spinUntil([&] { return s->step() == AccountDeletionSheet::Step::finish; }));
    ASSERT_TRUE(click(QStringLiteral("account_delete_finish")));
    ASSERT_TRUE(test::spinUntil([&] { return s->offersPlayerOnly() && s->error(); }));
    settle();
    test::expectLabelsWhole(route, nav.window.get(), "not confirmed");
    test::expectEveryStopInView(*nav.navigator, nav.window.get(), route, "not confirmed");
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    QTest::keyClick(focused, Qt::Key_Escape);
    EXPECT_TRUE(nav.waitForDepth(2));
}

// The name the server gives is the user's own: a long one without a space (a pasted address, a
// name in a script that does not use spaces) breaks inside the word at the smallest window, and
// every line of it shows.
TEST_F(AccountScreenTest, ALongNameFromTheServerBreaksAndShowsWhole) {
    startWith();
    // The most of a name the page keeps: 32 characters.
    const std::string name = "Ada" + std::string(29, 'W');
    server.setDisplayName("player-1", name);
    signInOnRuntime();
    nav.window->resize(400, 560);
    nav.navigator->setGeometry(0, 0, 400, 560);
    openPage();
    const QString line = QStringLiteral("Signed in as ") + QString::fromStdString(name);
    ASSERT_TRUE(showsText(QStringLiteral("account_signed_in_as_text"), line));
    settle();
    auto* text = shown<QLabel>(QStringLiteral("account_signed_in_as_text"));
    ASSERT_TRUE(text);
    // Not squeezed below the least it needs (a word that cannot break would be cut), and as tall
    // as the name's lines broken as the project breaks them.
    EXPECT_LE(text->minimumSizeHint().width(), text->width());
    const QStringList lines = wrapTextLines(line, text->font(), text->contentsRect().width());
    EXPECT_GE(lines.size(), 3);  // "Signed in as", and the name in two pieces
    EXPECT_GE(text->contentsRect().height(),
              int(lines.size() * QFontMetricsF(text->font()).lineSpacing()))
        << lines.size() << " lines";
    // Nothing of it lies past the window's side.
    const QRect rect(text->mapTo(nav.window.get(), QPoint()), text->size());
    EXPECT_EQ(test::visiblePart(text, nav.window.get()).width(), rect.width());
    EXPECT_LE(rect.right(), nav.window->width());
}

TEST_F(AccountScreenTest, ReopeningWithAPendingRequestStartsAtFinishAndDismissalSaysNothing) {
    startWith();
    signInOnRuntime();
    openPage();
    ASSERT_TRUE(showsText(QStringLiteral("account_signed_in_as_text"),
                          QStringLiteral("Signed in as Ada Lovelace")));
    ASSERT_TRUE(openSheet());
    ASSERT_TRUE(click(QStringLiteral("account_delete_continue")));
    ASSERT_TRUE(
        test::spinUntil([&] { return sheet()->step() == AccountDeletionSheet::Step::finish; }));
    ASSERT_TRUE(click(QStringLiteral("account_delete_not_yet")));
    ASSERT_TRUE(nav.waitForDepth(2));
    settle();
    EXPECT_EQ(message(), QString());

    AccountDeletionSheet* s = openSheet();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->step(), AccountDeletionSheet::Step::finish);
    EXPECT_TRUE(s->pageOpened());
    EXPECT_TRUE(button(QStringLiteral("account_delete_finish"))->isEnabled());

    // Dragged away: no result, no message, the name stays.
    auto* route = qobject_cast<BottomSheetRoute*>(nav.navigator->currentRoute());
    ASSERT_TRUE(route);
    route->setDragOffset(route->height());
    route->finishDrag();
    ASSERT_TRUE(nav.waitForDepth(2));
    settle();
    EXPECT_EQ(message(), QString());
    EXPECT_EQ(textOf(QStringLiteral("account_signed_in_as_text")),
              QStringLiteral("Signed in as Ada Lovelace"));

    // The device loses its live session while the sheet is open: the page cannot be offered.
    s = openSheet();
    ASSERT_TRUE(s);
    runtime->clearBoundSession();
    ASSERT_TRUE(click(QStringLiteral("account_delete_reopen")));
    ASSERT_TRUE(
        test::spinUntil([&] { return s->step() == AccountDeletionSheet::Step::disconnected; }));
    EXPECT_TRUE(labelsOf(s).contains(QStringLiteral("Nothing on this device has been deleted.")));
    EXPECT_EQ(textOf(QStringLiteral("account_delete_needs_connection")),
              QStringLiteral("This device's sign-in has ended. Sign in again on the account "
                             "screen, then delete your account from there."));
    EXPECT_EQ(sheetButtons(), QStringList{QStringLiteral("Close")});
}

TEST_F(AccountScreenTest, SheetOnAGuestAStoredOfflineAccountAndAnotherAccountsDeletion) {
    // A guest: a Brindle account can still be deleted on the page; nothing more here.
    startWith();
    openPage();
    AccountDeletionSheet* s = openSheet();
    ASSERT_TRUE(s);
    EXPECT_EQ(textOf(QStringLiteral("account_delete_heading")),
              QStringLiteral("Delete a Brindle account"));
    EXPECT_EQ(labelsOf(s).size(), 2);  // heading and one paragraph
    ASSERT_TRUE(click(QStringLiteral("account_delete_continue")));
    ASSERT_TRUE(test::spinUntil([&] { return s->step() == AccountDeletionSheet::Step::finish; }));
    EXPECT_EQ(controller->pages.back().query(), QStringLiteral("app=vaylo"));
    EXPECT_TRUE(labelsOf(s).contains(
        QStringLiteral("Finish on the account page. This device is not signed in to an account, "
                       "so there is nothing more to delete here.")));
    EXPECT_EQ(sheetButtons(), QStringList{QStringLiteral("Done")});
    ASSERT_TRUE(click(QStringLiteral("account_delete_done")));
    ASSERT_TRUE(nav.waitForDepth(2));

    // A stored account that is not live: straight to the not-connected body.
    signInOnRuntime();
    runtime->clearBoundSession();
    nav.navigator->pop();
    ASSERT_TRUE(nav.waitForDepth(1));
    openPage();
    s = openSheet();
    ASSERT_TRUE(s);
    EXPECT_TRUE(labelsOf(s).contains(QStringLiteral("Nothing has been deleted.")));
    EXPECT_EQ(sheetButtons(), QStringList{QStringLiteral("Close")});
    ASSERT_TRUE(click(QStringLiteral("account_delete_close")));
    ASSERT_TRUE(nav.waitForDepth(2));
    nav.navigator->pop();
    ASSERT_TRUE(nav.waitForDepth(1));

    // Live again; the account deleted on the page is another one: the account stays.
    signInOnRuntime();
    openPage();
    s = openSheet();
    ASSERT_TRUE(s);
    controller->onPageOpened = [this](const QUrl& url) {
        identity.setAccount("brindle-subject-2", "player-2");
        visitDeletionPage(url);
    };
    ASSERT_TRUE(click(QStringLiteral("account_delete_continue")));
    ASSERT_TRUE(test::spinUntil([&] { return s->step() == AccountDeletionSheet::Step::finish; }));
    ASSERT_TRUE(click(QStringLiteral("account_delete_finish")));
    ASSERT_TRUE(test::spinUntil([&] { return s->step() == AccountDeletionSheet::Step::kept; }));
    EXPECT_TRUE(textOf(QStringLiteral("account_delete_other_account"))
                    .startsWith(QStringLiteral("The Brindle account you deleted is not the one")));
    EXPECT_EQ(sheetButtons(), QStringList{QStringLiteral("Close")});
    EXPECT_FALSE(s->error());
    EXPECT_TRUE(runtime->hasStoredAccount());
    EXPECT_FALSE(hasAppPlatformPendingAccountDeletion(*runtime));
}

}  // namespace
}  // namespace vaylo
