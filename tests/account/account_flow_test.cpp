// Whole sign-in, guest claim, sign-out and deletion flows of the account runtime over real
// loopback: the game server and the identity service are HTTPS fakes, the browser stand-in
// follows the authorization redirect to the runtime's loopback listener.
#include "app/platform/native_account_errors.h"
#include "tests/account/account_runtime_fixture.h"

#include "toolkit/core/debug_log.h"
#include "toolkit/core/logger.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

namespace vaylo {
namespace {

using Action = AppPlatformAccountActionResult;
using Change = AppPlatformAccountChangeResult;

class AccountFlowTest : public test::AccountRuntimeFixture {
protected:
    std::string guestCredential() const { return storage.values.at(kGuestCredentialKey); }
    std::size_t rpcCalls(const char* id) const { return server.count(QByteArray("/v2/rpc/") + id); }
    // The user confirms the deletion on the identity service's page.
    bool visitDeletionPage(const QUrl& page) {
        QNetworkAccessManager network;
        QNetworkRequest visit(page);
        visit.setSslConfiguration(test::testAuthority().clientConfiguration());
        QNetworkReply* reply = network.get(visit);
        const bool finished = test::spinUntil([&] { return reply->isFinished(); });
        reply->deleteLater();
        return finished && reply->error() == QNetworkReply::NoError;
    }
    void signIn(NativeAppPlatformRuntime& rt) {
        ASSERT_EQ(test::run(signInAppPlatformAccount(rt)), Action::signedIn);
    }
};

TEST_F(AccountFlowTest, SignInClaimsTheGuestAndCommitsTheAccount) {
    auto& rt = start();
    ASSERT_TRUE(rt.boundSession());
    const std::string guestUser = rt.boundSession()->subjectId();
    EXPECT_FALSE(hasAppPlatformStoredAccount());  // the shell's runtime is not this one
    EXPECT_FALSE(rt.hasStoredAccount());
    EXPECT_TRUE(isAppPlatformAccountSignInAvailable(rt));
    server.setDisplayName("player-1", "Ada\u202e Lovelace");

    signIn(rt);

    ASSERT_EQ(browser.visits().size(), 1u);
    EXPECT_EQ(browser.visits()[0].authorizeStatus, 302);
    EXPECT_EQ(browser.visits()[0].callbackStatus, 200);
    EXPECT_TRUE(browser.visits()[0].callbackPage.contains("You are signed in. Return to Vaylo."));
    EXPECT_EQ(broughtToFront, 1);
    EXPECT_TRUE(rt.hasStoredAccount());
    EXPECT_TRUE(hasAppPlatformLiveAccount(rt));
    EXPECT_EQ(rt.boundSession()->subjectId(), "player-1");
    EXPECT_EQ(identity.claimsRedeemed(), std::vector<std::string>{guestUser});
    EXPECT_EQ(rpcCalls("app_platform_account"), 2u);  // verified before and after the claim
    EXPECT_EQ(storedToken(), rt.sessionService()->currentSession()->token);
    EXPECT_EQ(test::run(readAppPlatformAccountDisplayName(rt)), QStringLiteral("Ada Lovelace"));

    // Signing in again on the same account: nothing to claim, the browser opens once more.
    signIn(rt);
    EXPECT_EQ(identity.claimsRedeemed().size(), 1u);
    EXPECT_EQ(rpcCalls("app_platform_prepare_guest_claim"), 1u);
}

TEST_F(AccountFlowTest, AStoredSignedInSessionRestoresAsLiveAndOnlyGuestsAreClaimed) {
    // A stored session without an identity: neither a guest nor a signed-in account.
    storeEnvelope(server.mint("someone", std::nullopt));
    auto& rt = start();
    EXPECT_FALSE(rt.hasStoredAccount());
    signIn(rt);
    EXPECT_EQ(rpcCalls("app_platform_prepare_guest_claim"), 0u);
    EXPECT_TRUE(identity.claimsRedeemed().empty());

    // The next start restores the signed-in session: stored and live at once.
    NativeAppPlatformRuntime again(dependencies());
    test::run(again.initialize());
    EXPECT_TRUE(again.hasStoredAccount());
    EXPECT_TRUE(again.hasLiveAccount());
}

TEST_F(AccountFlowTest, DeclinedCancelledAndSupersededSignIns) {
    auto& rt = start();
    identity.setDeclineAuthorization(true);
    EXPECT_EQ(test::run(signInAppPlatformAccount(rt)), Action::cancelled);
    EXPECT_TRUE(browser.visits().back().callbackPage.contains("Sign-in was canceled."));
    identity.setDeclineAuthorization(false);

    // A restart while the first attempt waits in the browser: the first one's listener is
    // released at once and the first attempt ends as cancelled.
    browser.setHold(true);
    test::Started<Action> first(signInAppPlatformAccount(rt));
    ASSERT_TRUE(test::spinUntil([&] { return browser.held().size() == 1; }));
    browser.setHold(false);
    test::Started<Action> second(restartAppPlatformAccountSignIn(rt));
    EXPECT_EQ(first.get(), Action::cancelled);
    EXPECT_EQ(second.get(), Action::signedIn);
    browser.release(0);  // the stale page comes back late: its state belongs to no attempt
    ASSERT_TRUE(test::spinUntil([&] { return browser.visits().size() == 3; }));
    EXPECT_NE(browser.visits().back().callbackStatus, 200);
    EXPECT_TRUE(rt.hasLiveAccount());
}

TEST_F(AccountFlowTest, SignOutWhileASignInWaitsSupersedesItAndReturnsToANewGuest) {
    auto& rt = start();
    signIn(rt);
    const std::string oldCredential = guestCredential();
    const std::string oldToken = rt.sessionService()->currentSession()->token;

    browser.setHold(true);
    test::Started<Action> waiting(restartAppPlatformAccountSignIn(rt));
    ASSERT_TRUE(test::spinUntil([&] { return browser.held().size() == 1; }));
    EXPECT_EQ(test::run(signOutAppPlatformAccount(rt)), Change::completed);
    EXPECT_EQ(waiting.get(), Action::cancelled);

    EXPECT_FALSE(rt.hasStoredAccount());
    EXPECT_NE(guestCredential(), oldCredential);
    ASSERT_TRUE(rt.boundSession());
    EXPECT_EQ(rt.sessionService()->currentSession()->identity(),
              std::optional<std::string>("guest"));
    EXPECT_TRUE(test::spinUntil([&] { return server.revokedTokens().count(oldToken) == 1; }));
    EXPECT_GE(snapClosed, 1);
    // On a guest there is nothing to sign out, and nothing changes.
    const std::string credential = guestCredential();
    EXPECT_EQ(test::run(signOutAppPlatformAccount(rt)), Change::unavailable);
    EXPECT_EQ(guestCredential(), credential);
}

TEST_F(AccountFlowTest, FullDeletionIsConfirmedByTheServerForThisDevicesRequest) {
    auto& rt = start();
    signIn(rt);
    EXPECT_EQ(test::run(completeAppPlatformAccountDeletion(rt)), Change::notConfirmed);

    const auto page = appPlatformAccountDeletionPage(rt);
    ASSERT_TRUE(page);
    EXPECT_EQ(appPlatformAccountDeletionPage(rt), page);  // one request per subject
    EXPECT_TRUE(page->query().startsWith(QStringLiteral("app=vaylo&request=")));
    EXPECT_TRUE(hasAppPlatformPendingAccountDeletion(rt));
    // Not yet confirmed on the page: refused, and the request is kept for another try.
    EXPECT_EQ(test::run(completeAppPlatformAccountDeletion(rt)), Change::notConfirmed);
    EXPECT_TRUE(hasAppPlatformPendingAccountDeletion(rt));

    ASSERT_TRUE(visitDeletionPage(*page));

    EXPECT_EQ(test::run(completeAppPlatformAccountDeletion(rt)), Change::completed);
    EXPECT_FALSE(rt.hasStoredAccount());
    EXPECT_FALSE(hasAppPlatformPendingAccountDeletion(rt));
    ASSERT_TRUE(rt.boundSession());
    EXPECT_NE(rt.boundSession()->subjectId(), "player-1");
}

TEST_F(AccountFlowTest, DeletionAnswersMapToTheirResults) {
    auto& rt = start();
    signIn(rt);
    // Another account was deleted on the page for this request.
    const auto page = appPlatformAccountDeletionPage(rt);
    identity.setAccount("brindle-subject-2", "player-2");
    ASSERT_TRUE(visitDeletionPage(*page));
    EXPECT_EQ(test::run(completeAppPlatformAccountDeletion(rt)), Change::otherAccount);
    EXPECT_FALSE(hasAppPlatformPendingAccountDeletion(rt));  // dropped
    EXPECT_TRUE(rt.hasLiveAccount());

    server.failRoute("/v2/account", 500, 13, "internal");
    EXPECT_EQ(test::run(deleteAppPlatformPlayerAccountOnly(rt)), Change::failed);
    server.failRoute("/v2/account", 401, 16, "expired");
    EXPECT_EQ(test::run(deleteAppPlatformPlayerAccountOnly(rt)), Change::signInRequired);
    server.clearRouteControls();
    EXPECT_EQ(test::run(deleteAppPlatformPlayerAccountOnly(rt)), Change::completed);
    EXPECT_EQ(server.deletedUsers(), std::vector<std::string>{"player-1"});
    EXPECT_FALSE(rt.hasStoredAccount());
}

TEST_F(AccountFlowTest, AServerConfirmedDeletionIsReportedEvenWhenLocalCleanUpMustBeRetried) {
    auto& rt = start();
    signIn(rt);
    const std::string credential = guestCredential();
    // The server deletes the account; right then the device's storage stops working, so the
    // device cannot forget the session yet.
    server.http().route("DELETE", "/v2/account", [this](const test::FakeRequest&) {
        storage.failWrites = true;
        return test::FakeResponse::json(200, "{}");
    });
    EXPECT_EQ(test::run(deleteAppPlatformPlayerAccountOnly(rt)), Change::completed);
    EXPECT_NE(guestCredential(), credential);
    EXPECT_FALSE(rt.hasStoredAccount());
    EXPECT_FALSE(rt.boundSession());
    // The next account action retries the clean-up and lands on a guest.
    storage.failWrites = false;
    EXPECT_FALSE(test::run(reconnectAppPlatform(rt)));
    ASSERT_TRUE(rt.boundSession());
    EXPECT_EQ(rt.sessionService()->currentSession()->identity(),
              std::optional<std::string>("guest"));
}

TEST_F(AccountFlowTest, StartNeverFailsAndSignInWithoutSettingsIsUnavailable) {
    ScopedDebugLogCapture capture;
    NativeAppPlatformDependencies deps = dependencies();
    deps.endpoint = [] { return NakamaEndpoint::parse(QStringLiteral("ftp://x"), QString()); };
    NativeAppPlatformRuntime broken(deps);
    EXPECT_FALSE(test::run(broken.initialize()));
    EXPECT_TRUE(capture.contains("[AppPlatform] Native session unavailable."));
    EXPECT_FALSE(broken.hasStoredAccount());
    EXPECT_GE(snapClosed, 1);

    auto& rt = start(/*withSettings=*/false);
    EXPECT_TRUE(rt.boundSession());
    EXPECT_EQ(test::run(signInAppPlatformAccount(rt)), Action::unavailable);
    EXPECT_TRUE(browser.opened().empty());
    EXPECT_EQ(test::run(deleteAppPlatformPlayerAccountOnly(rt)), Change::unavailable);
}

TEST_F(AccountFlowTest, FailedStartsLeaveOnlyTheLatestSessionServiceAlive) {
    const int before = NakamaSessionService::liveCount();
    server.failRoute("/v2/account/authenticate/device", 503, 14, "unavailable");
    auto& rt = start();
    for (int retry = 0; retry < 3; ++retry)
        EXPECT_FALSE(test::run(reconnectAppPlatform(rt)));
    EXPECT_FALSE(rt.isInitialized());
    EXPECT_EQ(server.count("/v2/account/authenticate/device"), 4u);
    EXPECT_EQ(NakamaSessionService::liveCount() - before, 1);

    // Back online: the start that succeeds replaces the last failed one's service too.
    server.clearRouteControls();
    EXPECT_FALSE(test::run(reconnectAppPlatform(rt)));
    EXPECT_TRUE(rt.isInitialized());
    EXPECT_TRUE(rt.boundSession());
    EXPECT_EQ(NakamaSessionService::liveCount() - before, 1);
}

void captureQt(QtMsgType, const QMessageLogContext&, const QString& message) {
    debugPrint(message.toStdString());
}

TEST_F(AccountFlowTest, NoTokenCodeTicketVerifierOrKeyIsLogged) {
    ScopedDebugLogCapture capture;
    const LogLevel previous = Logger::rootLevel();
    Logger::setRootLevel(LogLevel::All);
    const auto previousHandler = qInstallMessageHandler(captureQt);
    std::vector<std::string> errors;

    auto& rt = start();
    signIn(rt);
    const std::string signedInToken = rt.sessionService()->currentSession()->token;
    identity.setDeclineAuthorization(true);
    test::run(signInAppPlatformAccount(rt));
    identity.setDeclineAuthorization(false);
    identity.setIdTokenHook([this](nlohmann::ordered_json& header, nlohmann::ordered_json& claims) {
        claims["nonce"] = "other";
        return identity.rsaKey().sign(header, claims);
    });
    test::run(restartAppPlatformAccountSignIn(rt));
    identity.setIdTokenHook(nullptr);
    const auto page = appPlatformAccountDeletionPage(rt);
    test::run(completeAppPlatformAccountDeletion(rt));
    test::run(signOutAppPlatformAccount(rt));

    qInstallMessageHandler(previousHandler);
    Logger::setRootLevel(previous);
    std::vector<std::string> secrets = identity.secretsIssued();
    secrets.push_back(signedInToken);
    secrets.push_back(guestCredential());
    secrets.push_back(server.serverKey().toStdString());
    secrets.push_back(QUrlQuery(*page).queryItemValue(QStringLiteral("request")).toStdString());
    ASSERT_GE(secrets.size(), 8u);
    for (const auto& secret : secrets) {
        ASSERT_GE(secret.size(), 16u);
        for (const auto& line : capture.lines())
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace vaylo
