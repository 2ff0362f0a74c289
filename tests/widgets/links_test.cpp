/*
 * Drives LegalLinks against a fake URL launcher: each test pushes a page holding the links onto a
 * Navigator, clicks a button, checks the method call the launcher received, then feeds back a
 * chosen reply and checks the snack bar. Replies are held until answer() is called, so a test can
 * change the screen between the request and its reply, for example by popping the page. The direct
 * openExternalLink case shows that an address that fails to parse is turned away before any call
 * is sent.
 */
#include "app/config/site_links.h"
#include "app/widgets/external_link.h"
#include "app/widgets/legal_links.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/snack_bar_host.h"

#include "toolkit/core/method_codec.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vaylo {
namespace {

// A URL-launcher plug-in stand-in that records calls and answers when told to.
struct FakeLauncher {
    std::string channel;
    MethodCall call;
    int calls = 0;
    // Holds the reply for the latest call only; a second call before answer() overwrites it.
    ChannelClient::ReplyCallback pending;

    ChannelClient client() {
        return ChannelClient([this](const std::string& ch, const MethodBytes& message,
                                    ChannelClient::ReplyCallback reply) {
            ++calls;
            channel = ch;
            call = decodeMethodCall(message);
            pending = std::move(reply);
        });
    }
    void answer(const MethodBytes& reply) {
        auto callback = std::move(pending);
        callback(reply);
        // Runs queued events so that whatever the widget does with the reply has happened before
        // the test checks the snack bar.
        QCoreApplication::processEvents();
    }
};

class Links : public ::testing::Test {
protected:
    void SetUp() override {
        nav.resize(400, 600);
        nav.setRoot(new QWidget);
        nav.show();
    }
    // Pushes a page holding the links and returns them.
    LegalLinks* pushLinks() {
        auto* page = new QWidget;
        auto* links = new LegalLinks(client, page);
        links->resize(300, 40);
        pendingPush = std::make_unique<QCoro::Task<QVariant>>(nav.push(page));
        QCoreApplication::processEvents();
        return links;
    }

    FakeLauncher launcher;
    // Declared after launcher so it is built from an existing launcher; the handler it wraps
    // writes into launcher's fields on every call.
    ChannelClient client = launcher.client();
    Navigator nav{Scheduler::system()};
    // Keeps the task returned by nav.push alive for as long as the fixture, not just for the
    // duration of pushLinks.
    std::unique_ptr<QCoro::Task<QVariant>> pendingPush;
};

TEST_F(Links, EachLinkAsksTheLauncherForItsPageAndAnOpenedLinkSaysNothing) {
    LegalLinks* links = pushLinks();
    EXPECT_EQ(links->privacyButton()->text(), QStringLiteral("Privacy Policy"));
    EXPECT_EQ(links->termsButton()->text(), QStringLiteral("Terms"));

    struct Row {
        QPushButton* button;
        QString address;
    };
    for (const Row& row : {Row{links->termsButton(), site_links::kTermsOfService},
                           Row{links->privacyButton(), site_links::kPrivacyPolicy}}) {
        row.button->click();
        EXPECT_EQ(launcher.channel, "vaylo/url_launcher");
        EXPECT_EQ(launcher.call.method, "launch");
        EXPECT_EQ(QString::fromStdString(launcher.call.args.at("url").get<std::string>()),
                  row.address);
        launcher.answer(encodeSuccessReply(true));
        EXPECT_TRUE(SnackBarHost::of(links)->currentMessage().isEmpty());
    }
    // A depth of 2 is the root from SetUp plus the pushed page, so opening the links pushed no
    // route of its own.
    EXPECT_EQ(nav.depth(), 2);  // the app's screen is unchanged
}

TEST_F(Links, ALinkThatDidNotOpenIsReportedWhileTheViewIsShown) {
    LegalLinks* links = pushLinks();
    for (const MethodBytes& reply :
         {encodeSuccessReply(false), encodeErrorReply("failed", "no browser")}) {
        // Cleared first so that the message checked comes from this round's reply and not from the
        // previous one.
        SnackBarHost::of(links)->hideCurrent();
        links->termsButton()->click();
        launcher.answer(reply);
        EXPECT_EQ(SnackBarHost::of(links)->currentMessage(),
                  QStringLiteral("Unable to open this link."));
    }
}

TEST_F(Links, NoMessageWhenTheAskingViewClosedBeforeTheAnswer) {
    LegalLinks* links = pushLinks();
    links->privacyButton()->click();
    // The page is popped and events are run before the failing reply arrives, so the reply finds
    // the asking view already closed.
    ASSERT_TRUE(nav.pop());
    QCoreApplication::processEvents();
    launcher.answer(encodeSuccessReply(false));
    // The root route's snack bar is checked, since it is the only one left and it must stay empty.
    EXPECT_TRUE(SnackBarHost::of(nav.currentRoute())->currentMessage().isEmpty());
}

TEST_F(Links, AnAddressThatDoesNotParseNeverReachesTheLauncher) {
    LegalLinks* links = pushLinks();
    // The host contains a space, and the percent sign is not followed by two hex digits, so the
    // address cannot be parsed.
    QCoro::waitFor(openExternalLink(links, QStringLiteral("http://exa mple.com/%zz"), client));
    EXPECT_EQ(launcher.calls, 0);
    EXPECT_EQ(SnackBarHost::of(links)->currentMessage(),
              QStringLiteral("Unable to open this link."));
}

}  // namespace
}  // namespace vaylo
