/*
 * Drives NakamaSessionService against the fixture's fake server, with MemorySecureStorage as the
 * keychain and a clock the tests move by hand. Each test sets up a state (a stored envelope, a
 * route made to fail or hang, a storage failure switch) and then calls ensureSession,
 * refreshSession, commitSession, endSession or another service entry point. It checks the returned
 * session, the service's current session, the stored token and how many requests each server route
 * received. Calls that must overlap are started with test::Started so they are pending together
 * before get collects them. Time-outs come from advancing the clock while a route hangs and
 * nothing answers.
 */
#include "app/platform/nakama/nakama_session_service.h"

#include "tests/account/account_fixture.h"

#include <QUrlQuery>

namespace vaylo {
namespace {

using test::MintedSession;

class SessionServiceTest : public test::AccountFixture {};

// Two callers wait on a fresh install, yet only one device authentication and one envelope write
// happen, and both get the same session object. A guest has no recoverable subject.
TEST_F(SessionServiceTest, FreshInstallAuthenticatesOneGuestForConcurrentCallers) {
    test::Started<NakamaSessionPtr> first(service->ensureSession());
    test::Started<NakamaSessionPtr> second(service->ensureSession());
    const auto a = first.get();
    const auto b = second.get();
    EXPECT_EQ(a, b);
    EXPECT_EQ(server.count("/v2/account/authenticate/device"), 1u);
    EXPECT_EQ(envelopeWrites(), 1u);
    EXPECT_EQ(storedToken(), a->token);
    EXPECT_EQ(a->identity(), std::optional<std::string>("guest"));
    EXPECT_EQ(service->currentSession(), a);
    EXPECT_FALSE(nakamaRecoverableSubject(a));

    // The device request asks the server to create the account, tags it with the guest identity
    // and sends as id the credential that was kept in secure storage.
    const auto request = server.http().requestsTo("/v2/account/authenticate/device").at(0);
    EXPECT_EQ(request.query, "create=true");
    const auto body = nlohmann::json::parse(request.body.toStdString());
    EXPECT_EQ(body["vars"], nlohmann::json({{"identity", "guest"}}));
    // The credential is the secret kept in secure storage, and the server knows the guest by it.
    const std::string credential = storage.values.at(kGuestCredentialKey);
    EXPECT_EQ(body["id"], credential);
    EXPECT_EQ(server.userOfDevice(credential), a->userId);
}

// A stored envelope whose tokens are still valid is restored with no request at all. An "oidc"
// session's recoverable subject is its user id.
TEST_F(SessionServiceTest, StoredSessionIsRestoredWithoutTheNetwork) {
    storeEnvelope(server.mint("user-7", std::string("oidc")));
    const auto session = test::run(service->ensureSession());
    EXPECT_EQ(session->userId, "user-7");
    EXPECT_EQ(nakamaRecoverableSubject(session), std::optional<std::string>("user-7"));
    EXPECT_TRUE(server.http().requests().empty());
    // A second call returns the current session at once.
    EXPECT_EQ(test::run(service->ensureSession()), session);
}

TEST_F(SessionServiceTest, RefreshesOnlyWithinTwoMinutesOfExpiry) {
    // The two passes bracket a 120-second margin: with 121 s left the stored token is kept, and
    // with 119 s left it is refreshed once. The service is rebuilt each pass, so no current
    // session carries over, and the storage and request log are cleared.
    for (const auto& [secondsLeft, refreshes] : {std::pair{121, 0u}, std::pair{119, 1u}}) {
        storage.values.clear();
        server.http().clearRequests();
        service = std::make_unique<NakamaSessionService>(
            server.endpoint(), storage,
            AccountHttpEnvironment{&clock, test::testAuthority().clientConfiguration()}, clock,
            SecureRandom::system());
        const MintedSession stored = server.mint("user-1", std::string("guest"), "tid-9",
                                                 now() + secondsLeft, now() + 86400);
        storeEnvelope(stored);
        const auto session = test::run(service->ensureSession());
        EXPECT_EQ(server.count("/v2/account/session/refresh"), refreshes) << secondsLeft;
        // The returned token equals the stored one only when no refresh happened, and either way
        // the store ends up holding the returned token.
        EXPECT_EQ(session->token == stored.token, refreshes == 0) << secondsLeft;
        EXPECT_EQ(storedToken(), session->token);
        EXPECT_EQ(session->userId, "user-1");
    }
}

TEST_F(SessionServiceTest, StoredGuestThatCannotBeRefreshedIsReplacedByANewGuest) {
    // Both tokens of this guest have expired (access 100 s ago, refresh 10 s ago), so it cannot be
    // refreshed and a new guest is authenticated instead.
    storeEnvelope(server.mint("user-old", std::string("guest"), "tid-1", now() - 100, now() - 10));
    const auto session = test::run(service->ensureSession());
    EXPECT_NE(session->userId, "user-old");
    EXPECT_EQ(server.count("/v2/account/authenticate/device"), 1u);
    EXPECT_EQ(storedToken(), session->token);
    // The clear came before the new write.
    const auto clear = std::find(storage.log.begin(), storage.log.end(),
                                 std::string("delete ") + kNakamaSessionStorageKey);
    const auto write = std::find(storage.log.begin(), storage.log.end(),
                                 std::string("write ") + kNakamaSessionStorageKey);
    EXPECT_LT(clear, write);
}

// The refresh token is still valid, but the server refuses it; for a guest, that clears the
// session and authenticates a new one.
TEST_F(SessionServiceTest, RefusedGuestRefreshClearsAndAuthenticatesAgain) {
    storeEnvelope(server.mint("user-old", std::string("guest"), "tid-1", now() + 30, now() + 3600));
    server.failRoute("/v2/account/session/refresh", 401, 16, "Refresh token invalid or expired.");
    const auto session = test::run(service->ensureSession());
    EXPECT_NE(session->userId, "user-old");
    EXPECT_EQ(storedToken(), session->token);
}

// Covers signed-in sessions with an "oidc" identity or none. Whether the refresh token has expired
// or the server refuses it, the caller gets the renewal message, the old session stays current and
// stored, and no guest is created.
TEST_F(SessionServiceTest, SignedInSessionIsNeverReplacedByAGuest) {
    struct Case {
        std::optional<std::string> identity;
        bool refreshExpired;  // else the server refuses the refresh
    };
    const Case cases[] = {{std::string("oidc"), true},
                          {std::string("oidc"), false},
                          {std::nullopt, true},
                          {std::nullopt, false}};
    for (const auto& c : cases) {
        storage.values.clear();
        server.clearRouteControls();
        service = std::make_unique<NakamaSessionService>(
            server.endpoint(), storage,
            AccountHttpEnvironment{&clock, test::testAuthority().clientConfiguration()}, clock,
            SecureRandom::system());
        const MintedSession stored =
            c.refreshExpired ? server.mint("user-s", c.identity, "tid-1", now() - 100, now() - 10)
                             : server.mint("user-s", c.identity, "tid-1", now() + 30, now() + 3600);
        if (!c.refreshExpired)
            server.failRoute("/v2/account/session/refresh", 401, 16,
                             "Refresh token invalid or expired.");
        storeEnvelope(stored);
        // Requests are cleared after storing, so the device-authentication count covers this pass
        // only.
        server.http().clearRequests();
        EXPECT_EQ(test::failureOf(service->ensureSession()), "Account sign-in must be renewed.");
        ASSERT_NE(service->currentSession(), nullptr);
        EXPECT_EQ(service->currentSession()->token, stored.token);
        EXPECT_EQ(nakamaRecoverableSubject(service->currentSession()),
                  std::optional<std::string>("user-s"));
        EXPECT_EQ(storedToken(), stored.token);
        EXPECT_EQ(server.count("/v2/account/authenticate/device"), 0u);
    }
}

// A 503 during refresh reaches the caller and keeps the stored envelope. A refresh that hangs
// until the clock passes the deadline does the same, and no guest replaces the session.
TEST_F(SessionServiceTest, TransportFailureOfARefreshKeepsTheStoredSession) {
    const MintedSession stored =
        server.mint("user-g", std::string("guest"), "tid-1", now() + 30, now() + 3600);
    storeEnvelope(stored);
    server.failRoute("/v2/account/session/refresh", 503, 14, "unavailable");
    EXPECT_THROW(test::run(service->ensureSession()), NakamaResponseError);
    EXPECT_EQ(storedToken(), stored.token);

    server.hangRoute("/v2/account/session/refresh");
    test::Started<NakamaSessionPtr> restore(service->ensureSession());
    // The count reaches 2 because the 503 attempt was the first refresh; waiting for the second
    // makes sure the hanging request is in flight before time moves.
    ASSERT_TRUE(test::spinUntil([&] { return server.count("/v2/account/session/refresh") == 2; }));
    clock.advance(10000);
    try {
        restore.get();
        ADD_FAILURE() << "expected a time-out";
    } catch (const AccountTimeoutError& error) {
        EXPECT_STREQ(error.what(), "Account HTTP deadline exceeded");
    }
    EXPECT_EQ(storedToken(), stored.token);
    EXPECT_EQ(server.count("/v2/account/authenticate/device"), 0u);

    // Back online: the same session is refreshed and kept.
    server.clearRouteControls();
    EXPECT_EQ(test::run(service->ensureSession())->userId, "user-g");
}

// refreshSession refuses three cases. A changed subject leaves the store and the current session
// untouched. A refresh token that ended 1 s ago cannot be refreshed. A session of another user
// than the current one is refused as replaced.
TEST_F(SessionServiceTest, RefreshRefusals) {
    storeEnvelope(server.mint("user-1", std::string("oidc")));
    const auto current = test::run(service->ensureSession());
    const std::string stored = *storedToken();

    server.swapSubjectOnRefresh(std::string("intruder"));
    EXPECT_EQ(test::failureOf(service->refreshSession(current)),
              "Nakama refresh changed the session subject");
    EXPECT_EQ(storedToken(), stored);
    EXPECT_EQ(service->currentSession(), current);
    server.swapSubjectOnRefresh(std::nullopt);

    const auto expired =
        sessionOf(server.mint("user-1", std::string("oidc"), "t", now() - 9, now() - 1));
    EXPECT_EQ(test::failureOf(service->refreshSession(expired)),
              "Nakama session cannot be refreshed");
    const auto other = sessionOf(server.mint("user-2", std::string("oidc")));
    EXPECT_EQ(test::failureOf(service->refreshSession(other)),
              "Nakama session belongs to a subject this device has replaced");
}

// The refresh answer carries a token with a trailing newline that the envelope format rejects. The
// result is a format error: the stored token is unchanged and no session becomes current.
TEST_F(SessionServiceTest, ARefreshAnswerTheStoreCannotHoldIsAFormatErrorThatMovesNothing) {
    // Stored and due for a refresh (its access token ends within the refresh margin).
    storeEnvelope(server.mint("user-1", std::string("oidc"), "t", now() + 30, now() + 3600));
    const std::string stored = *storedToken();
    server.http().route("POST", "/v2/account/session/refresh", [this](const test::FakeRequest&) {
        const auto minted = server.mint("user-1", std::string("oidc"), "t");
        nlohmann::ordered_json body = nlohmann::ordered_json::object();
        body["token"] = minted.token + "\n";  // a token the envelope may not hold
        body["refresh_token"] = minted.refreshToken;
        return test::FakeResponse::json(200, QByteArray::fromStdString(body.dump()));
    });
    EXPECT_EQ(test::failureOf(service->ensureSession()), "Invalid Nakama session envelope");
    EXPECT_EQ(storedToken(), stored);
    EXPECT_EQ(service->currentSession(), nullptr);
}

// A commit while a refresh is still pending wins. The refresh fails as superseded, and the
// committed session is both current and stored.
TEST_F(SessionServiceTest, CommitDuringAPendingRefreshWins) {
    storeEnvelope(server.mint("user-1", std::string("oidc")));
    const auto current = test::run(service->ensureSession());
    test::Started<NakamaSessionPtr> refresh(service->refreshSession(current));
    const auto signedIn = sessionOf(server.mint("user-2", std::string("oidc"), "tid-new"));
    const auto committed = test::run(service->commitSession(signedIn));
    EXPECT_EQ(committed->userId, "user-2");
    try {
        refresh.get();
        ADD_FAILURE() << "the refresh should have been superseded";
    } catch (const NakamaSessionSuperseded& error) {
        EXPECT_STREQ(error.what(), "The Nakama session changed while this was pending.");
    }
    EXPECT_EQ(service->currentSession(), committed);
    EXPECT_EQ(storedToken(), committed->token);
}

// Saves and ends run in call order whatever order the results are awaited in. After commits of a
// then b, the store holds b. A commit of a followed by endSession leaves nothing current or
// stored.
TEST_F(SessionServiceTest, SavesAndEndsRunInCallOrder) {
    const auto a = sessionOf(server.mint("user-a", std::string("oidc"), "tid-a"));
    const auto b = sessionOf(server.mint("user-b", std::string("oidc"), "tid-b"));
    test::Started<NakamaSessionPtr> first(service->commitSession(a));
    test::Started<NakamaSessionPtr> second(service->commitSession(b));
    EXPECT_EQ(second.get()->userId, "user-b");
    EXPECT_EQ(first.get()->userId, "user-a");
    EXPECT_EQ(storedToken(), b->token);
    test::Started<NakamaSessionPtr> third(service->commitSession(a));
    test::Started<void> end(service->endSession());
    end.get();
    third.get();
    EXPECT_EQ(service->currentSession(), nullptr);
    EXPECT_EQ(storedToken(), std::nullopt);
}

// With writes failing, the commit reports the storage error and sets no current session; a session
// without a refresh token is refused as invalid.
TEST_F(SessionServiceTest, FailedSaveReachesTheCallerAndLeavesTheSessionUnchanged) {
    const auto a = sessionOf(server.mint("user-a", std::string("oidc"), "tid-a"));
    storage.failWrites = true;
    EXPECT_EQ(test::failureOf(service->commitSession(a)),
              "Encrypted Nakama session storage is unavailable.");
    EXPECT_EQ(service->currentSession(), nullptr);
    auto noRefresh = std::make_shared<NakamaSession>(*a);
    noRefresh->refreshToken.reset();
    EXPECT_EQ(test::failureOf(service->commitSession(noRefresh)),
              "Nakama returned an invalid session");
}

// A failing read gives the storage error, and a failing write gives the credential error. In
// neither case is a device authentication sent, so the credential must be stored before the guest
// is created.
TEST_F(SessionServiceTest, NoGuestWithoutSecureStorage) {
    storage.failReads = true;
    EXPECT_EQ(test::failureOf(service->ensureSession()),
              "Encrypted Nakama session storage is unavailable.");
    storage.failReads = false;
    storage.failWrites = true;  // the credential cannot be kept
    EXPECT_EQ(test::failureOf(service->ensureSession()),
              "The replacement guest credential was not stored");
    EXPECT_EQ(server.count("/v2/account/authenticate/device"), 0u);
}

// A logout of the session that is still current sends nothing. Once the session has ended, the
// logout revokes its refresh token. From then on the same lineage ("tid-1") is refused, while a
// new lineage ("tid-2") of the same user is accepted.
TEST_F(SessionServiceTest, LogoutRefusesTheLineageForTheRestOfTheRun) {
    const auto signedIn = sessionOf(server.mint("user-a", std::string("oidc"), "tid-1"));
    test::run(service->commitSession(signedIn));
    // Still current (and stored): nothing is sent.
    test::run(service->logoutBestEffort(signedIn));
    EXPECT_EQ(server.count("/v2/session/logout"), 0u);

    test::run(service->endSession());
    test::run(service->logoutBestEffort(signedIn));
    EXPECT_EQ(server.count("/v2/session/logout"), 1u);
    EXPECT_EQ(server.revokedTokens().count(*signedIn->refreshToken), 1u);

    const auto sameLineage = sessionOf(server.mint("user-a", std::string("oidc"), "tid-1"));
    EXPECT_EQ(test::failureOf(service->commitSession(sameLineage)),
              "The Nakama session changed while this was pending.");
    const auto newSignIn = sessionOf(server.mint("user-a", std::string("oidc"), "tid-2"));
    EXPECT_EQ(test::run(service->commitSession(newSignIn)), service->currentSession());

    // A failing logout is swallowed.
    const auto other = sessionOf(server.mint("user-b", std::string("oidc"), "tid-3"));
    server.failRoute("/v2/session/logout", 500, 13, "internal");
    EXPECT_NO_THROW(test::run(service->logoutBestEffort(other)));
}

// The gate makes the storage read hang. Advancing by kCallDeadlineMs lets the logout give up, so
// it completes with the service idle and nothing sent.
TEST_F(SessionServiceTest, AStorageReadALogoutGaveUpOnOutlivesTheServiceSafely) {
    // Nothing current or stored: the logout reads the store to be sure, and the keychain hangs.
    const auto signedOut = sessionOf(server.mint("user-a", std::string("oidc"), "tid-1"));
    storage.holdReads = std::make_shared<OneShotEvent>();
    test::Started<void> logout(service->logoutBestEffort(signedOut));
    clock.advance(NakamaSessionService::kCallDeadlineMs);
    logout.get();
    EXPECT_TRUE(service->isIdle());
    EXPECT_EQ(server.count("/v2/session/logout"), 0u);

    // The service has no work left and goes; the keychain answers late with a damaged envelope,
    // which the read still removes, through the storage alone.
    service.reset();
    storage.values[kNakamaSessionStorageKey] = "damaged";
    storage.holdReads->set();
    EXPECT_EQ(storage.log.back(), std::string("delete ") + kNakamaSessionStorageKey);
    EXPECT_EQ(storage.values.count(kNakamaSessionStorageKey), 0u);
}

// The cases show the rules: surrounding spaces are trimmed and control characters removed
// (including the C1 control and the bidirectional marks), names are cut to 32, and a name left
// empty becomes nullopt.
TEST_F(SessionServiceTest, DisplayNameIsMadeSafe) {
    const std::vector<std::pair<QString, std::optional<QString>>> cases = {
        {QStringLiteral("  Ada\u0007 Lovelace  "), QStringLiteral("Ada Lovelace")},
        {QString(40, QLatin1Char('n')), QString(32, QLatin1Char('n'))},
        {QStringLiteral("   "), std::nullopt},
        {QStringLiteral("\u0001\u001f\u007f"), std::nullopt},
        {QStringLiteral("Eve\u0085\u202e\u2066gnp.exe"), QStringLiteral("Evegnp.exe")},
        {QStringLiteral("😀😀"), QStringLiteral("😀😀")},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(NakamaSessionService::safeDisplayName(name), expected) << name.toStdString();
    // 40 emoji are cut at 32 code points, not UTF-16 units.
    QString emoji;
    for (int i = 0; i < 40; ++i)
        emoji += QStringLiteral("😀");
    EXPECT_EQ(NakamaSessionService::safeDisplayName(emoji)->toUcs4().size(), 32);

    // A user with no display name reads as nullopt; " Dora\n " is cleaned to "Dora"; a server
    // error also reads as nullopt instead of throwing.
    const auto session = sessionOf(server.mint("user-d", std::string("oidc")));
    EXPECT_EQ(test::run(service->readDisplayName(session)), std::nullopt);
    server.setDisplayName("user-d", " Dora\n ");
    EXPECT_EQ(test::run(service->readDisplayName(session)), QStringLiteral("Dora"));
    server.failRoute("/v2/account", 500, 13, "internal");
    EXPECT_EQ(test::run(service->readDisplayName(session)), std::nullopt);
}

// Deletion sends DELETE with cache-control no-store. A 401 becomes NakamaAccountDeletionFailed
// carrying that status. A time-out becomes the same error with the name AccountTimeoutError and no
// status, and an empty token is refused before sending.
TEST_F(SessionServiceTest, DeleteAccountReportsTheStatus) {
    const auto session = sessionOf(server.mint("user-d", std::string("oidc")));
    test::run(service->deleteAccount(session));
    EXPECT_EQ(server.deletedUsers(), std::vector<std::string>{"user-d"});
    const auto request = server.http().requestsTo("/v2/account").back();
    EXPECT_EQ(request.method, "DELETE");
    EXPECT_EQ(request.header("cache-control"), "no-store");

    server.failRoute("/v2/account", 401, 16, "Auth token invalid");
    try {
        test::run(service->deleteAccount(session));
        ADD_FAILURE() << "expected a failure";
    } catch (const NakamaAccountDeletionFailed& error) {
        EXPECT_STREQ(error.what(), "Nakama did not delete the player account: HTTP 401");
        EXPECT_EQ(error.statusCode(), 401);
    }
    server.hangRoute("/v2/account");
    test::Started<void> hanging(service->deleteAccount(session));
    // Three requests counts the successful delete, the 401 and the one now hanging.
    ASSERT_TRUE(test::spinUntil([&] { return server.count("/v2/account") == 3; }));
    clock.advance(10000);
    try {
        hanging.get();
        ADD_FAILURE() << "expected a failure";
    } catch (const NakamaAccountDeletionFailed& error) {
        EXPECT_EQ(error.message(), "AccountTimeoutError");
        EXPECT_EQ(error.statusCode(), std::nullopt);
    }
    auto empty = std::make_shared<NakamaSession>(*session);
    empty->token.clear();
    EXPECT_EQ(test::failureOf(service->deleteAccount(empty)),
              "Nakama did not delete the player account: no signed-in session");
}

// Refused tickets: 23 characters, 513 characters, a "+" and spaces; none reaches the server. The
// accepted 28-character ticket returns a session that is neither current nor stored.
TEST_F(SessionServiceTest, TicketAuthenticationIsDetached) {
    for (const std::string& ticket :
         {std::string(23, 'a'), std::string(513, 'a'), std::string(24, 'a') + "+",
          std::string("abc def ghi jkl mno pqr stu")}) {
        EXPECT_EQ(test::failureOf(service->authenticateTicketDetached(ticket)),
                  "Invalid one-use Nakama ticket");
    }
    EXPECT_EQ(server.count("/v2/account/authenticate/custom"), 0u);
    const std::string ticket = "Ticket_0123456789-abcdefghij";
    server.addTicket(ticket, "user-oidc");
    const auto session = test::run(service->authenticateTicketDetached(ticket));
    EXPECT_EQ(session->userId, "user-oidc");
    EXPECT_EQ(session->identity(), std::optional<std::string>("oidc"));
    EXPECT_EQ(service->currentSession(), nullptr);
    EXPECT_EQ(storedToken(), std::nullopt);
}

// After the first guest's session ends and retireGuest runs, ensureSession creates a guest with a
// different user id.
TEST_F(SessionServiceTest, RetiredGuestGetsAFreshGuestAccount) {
    const auto first = test::run(service->ensureSession());
    test::run(service->endSession());
    EXPECT_EQ(service->currentSession(), nullptr);
    EXPECT_EQ(storedToken(), std::nullopt);
    test::run(service->retireGuest());
    const auto second = test::run(service->ensureSession());
    EXPECT_NE(second->userId, first->userId);
}

}  // namespace
}  // namespace vaylo
