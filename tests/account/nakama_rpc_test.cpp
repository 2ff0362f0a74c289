// Account RPCs, the subject-bound session and the classification of RPC failures.
#include "app/platform/nakama/app_platform_rpc_failure.h"
#include "app/platform/nakama/subject_bound_nakama_session.h"
#include "tests/account/account_fixture.h"

namespace vaylo {
namespace {

using Json = nlohmann::ordered_json;

// Adds one helper to the account fixture so each RPC test starts from a session that the service
// has already committed.
class RpcTest : public test::AccountFixture {
protected:
    // Mints a session with the "oidc" identity on the fake server, commits it through the service
    // and waits, so the returned pointer is the service's current, stored session when the test
    // begins.
    NakamaSessionPtr signIn(const std::string& user = "user-r") {
        return test::run(service->commitSession(sessionOf(server.mint(user, std::string("oidc")))));
    }
};

// The table marks the limits of an accepted identifier: "abc" passes and "ab" fails, an "a" plus
// 63 "b"s passes and one more "b" fails, and an uppercase letter, a hyphen or a leading digit
// fails, while underscores pass.
TEST_F(RpcTest, IdentifierRules) {
    const auto session = signIn();
    const std::vector<std::pair<std::string, bool>> ids = {
        {"abc", true},
        {"a" + std::string(63, 'b'), true},
        {"app_platform_account", true},
        {"ab", false},
        {"a" + std::string(64, 'b'), false},
        {"Abc", false},
        {"ab-c", false},
        {"1abc", false},
    };
    for (const auto& [id, ok] : ids) {
        // Only equality with the identifier message is compared with !ok, because a valid
        // identifier may still fail for another reason, such as an unknown route.
        const std::string failure = test::failureOf(service->callJsonRpc(id, session));
        EXPECT_EQ(failure == "Invalid Nakama RPC identifier", !ok) << id;
    }
    // A refused identifier is rejected before sending: "ab" produced no request on its route.
    EXPECT_EQ(server.count("/v2/rpc/ab"), 0u);
    // A copy of a valid session with only the token cleared, to show that an empty token is
    // refused with its own message.
    auto empty = std::make_shared<NakamaSession>(*session);
    empty->token.clear();
    EXPECT_EQ(test::failureOf(service->callJsonRpc("abc", empty)),
              "Cannot call a Nakama RPC without a session");
}

// The RPC body on the wire is a JSON string holding the payload's serialized text, not the object
// itself, so quotes and backslashes are escaped twice: {"request":"r\"1"} is sent as
// "{\"request\":\"r\\\"1\"}".
TEST_F(RpcTest, BodyIsTheJsonStringOfThePayload) {
    const auto session = signIn();
    Json payload = Json::object();
    payload["request"] = "r\"1";
    const auto reply = test::run(service->callJsonRpc("app_platform_account", session, payload));
    EXPECT_EQ(reply, payload);  // the fake echoes the payload
    const auto request = server.http().requestsTo("/v2/rpc/app_platform_account").at(0);
    EXPECT_EQ(request.body.toStdString(), R"("{\"request\":\"r\\\"1\"}")");
    // The access token is sent as a Bearer authorization header.
    EXPECT_EQ(request.header("authorization"),
              "Bearer " + QByteArray::fromStdString(session->token));
    // With no payload argument, the body is the string form of an empty object, "{}".
    test::run(service->callJsonRpc("app_platform_account", session));
    EXPECT_EQ(server.http().requestsTo("/v2/rpc/app_platform_account").at(1).body, R"("{}")");
}

TEST_F(RpcTest, RequestAndReplySizeLimits) {
    const auto session = signIn();
    // {"p":"xxx..."} of exactly 307200 bytes is sent; one byte more is refused before sending.
    const std::size_t overhead = std::string(R"({"p":""})").size();
    Json exact = Json::object();
    exact["p"] = std::string(307200 - overhead, 'x');
    // This handler answers an empty-object payload whatever it receives, so only the request size
    // decides the outcome.
    server.setRpcHandler("echo_size", [](const std::string&, const std::string&) {
        return test::FakeResponse::json(200, R"({"payload":"{}"})");
    });
    EXPECT_NO_THROW(test::run(service->callJsonRpc("echo_size", session, exact)));
    Json over = exact;
    over["p"] = std::string(307201 - overhead, 'x');
    EXPECT_EQ(test::failureOf(service->callJsonRpc("echo_size", session, over)),
              "Nakama RPC request is too large");
    // A single request reached the route: the oversize one was refused locally, before sending.
    EXPECT_EQ(server.count("/v2/rpc/echo_size"), 1u);

    // replyPayload is captured by reference, so each assignment below changes the next reply; when
    // it is empty, the handler leaves the payload field out.
    std::string replyPayload;
    server.setRpcHandler("reply", [&](const std::string&, const std::string&) {
        Json body = Json::object();
        if (!replyPayload.empty())
            body["payload"] = replyPayload;
        return test::FakeResponse::json(200, QByteArray::fromStdString(body.dump()));
    });
    // Six bytes of {"v":", then 262136 "y"s, then two bytes of "} make exactly 262144 bytes; this
    // is accepted, and "v" keeps all 262136 characters.
    const std::string big = R"({"v":")" + std::string(262144 - 8, 'y') + R"("})";
    ASSERT_EQ(big.size(), 262144u);
    replyPayload = big;
    EXPECT_EQ(test::run(service->callJsonRpc("reply", session))["v"].get<std::string>().size(),
              262136u);
    // Each of these is refused as an invalid response: a payload one byte over 262144, a JSON
    // array, a JSON string, and an empty string, which makes the handler omit the payload.
    for (const std::string& bad : {R"({"v":")" + std::string(262144 - 7, 'y') + R"("})",
                                   std::string("[1]"), std::string(R"("text")"), std::string()}) {
        replyPayload = bad;
        EXPECT_EQ(test::failureOf(service->callJsonRpc("reply", session)),
                  "Nakama RPC returned an invalid response")
            << bad.substr(0, 20);
    }
}

// Wraps sessions in a subject-bound handle and counts how often the handle's end callback runs.
class BoundTest : public RpcTest {
protected:
    // The lambda passed to create increments ended, so each test can check how many times the
    // handle reported its end.
    std::shared_ptr<SubjectBoundNakamaSession> bind(NakamaSessionPtr session) {
        return SubjectBoundNakamaSession::create(
            *service, [this] { ++ended; }, std::move(session));
    }
    int ended = 0;
};

// Both calls are pending before either finishes, and both hit the rejected token; the test expects
// one shared refresh and exactly one retry per call, giving four RPC requests. The refreshed
// session replaces the handle's token and becomes the service's current session.
TEST_F(BoundTest, TwoUnauthenticatedRpcsShareOneRefreshAndRetryOnce) {
    const auto session = signIn();
    const auto bound = bind(session);
    server.rejectAccessToken(session->token);
    test::Started<Json> a(bound->callJsonRpc("app_platform_account"));
    test::Started<Json> b(bound->callJsonRpc("app_platform_account"));
    EXPECT_NO_THROW(a.get());
    EXPECT_NO_THROW(b.get());
    EXPECT_EQ(server.count("/v2/account/session/refresh"), 1u);
    EXPECT_EQ(server.count("/v2/rpc/app_platform_account"), 4u);
    EXPECT_NE(bound->boundSession()->token, session->token);
    EXPECT_EQ(service->currentSession(), bound->boundSession());
    EXPECT_EQ(ended, 0);

    // A second code 16 after the retry reaches the caller.
    server.failRoute("/v2/rpc/", 401, 16, "Auth token invalid");
    try {
        test::run(bound->callJsonRpc("app_platform_account"));
        ADD_FAILURE() << "expected the server's refusal";
    } catch (const NakamaResponseError& error) {
        EXPECT_EQ(error.code(), 16);
    }
    EXPECT_EQ(server.count("/v2/account/session/refresh"), 2u);
    EXPECT_FALSE(bound->isInvalidated());
}

// When the refresh itself is refused, the RPC error still reaches the caller, the handle is marked
// invalidated and the callback runs once. Later calls fail at once, and dispose after invalidation
// does not run the callback again.
TEST_F(BoundTest, RefusedRefreshEndsTheHandleOnce) {
    const auto session = signIn();
    const auto bound = bind(session);
    server.rejectAccessToken(session->token);
    server.failRoute("/v2/account/session/refresh", 401, 16, "Refresh token invalid or expired.");
    EXPECT_THROW(test::run(bound->callJsonRpc("app_platform_account")), NakamaResponseError);
    EXPECT_TRUE(bound->isInvalidated());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(test::failureOf(bound->resolve()), "The Nakama authority session is no longer valid");
    EXPECT_EQ(test::failureOf(bound->callJsonRpc("app_platform_account")),
              "The Nakama authority session is no longer valid");
    bound->dispose();
    EXPECT_EQ(ended, 1);
}

TEST_F(BoundTest, RefreshToAnotherSubjectIsRefused) {
    // The access token ends in 60 s, which is close enough to expiry that resolve refreshes, and
    // the fake answers that refresh with a different subject.
    const auto session =
        sessionOf(server.mint("user-r", std::string("oidc"), "t1", now() + 60, now() + 3600));
    test::run(service->commitSession(session));
    const auto bound = bind(service->currentSession());
    server.swapSubjectOnRefresh(std::string("user-x"));
    // The service refuses a subject change first; the handle ends either way.
    EXPECT_EQ(test::failureOf(bound->resolve()), "Nakama refresh changed the session subject");
    EXPECT_EQ(ended, 1);
}

TEST_F(BoundTest, LostRefreshAdoptsTheNewerSessionOfTheSameSubject) {
    const auto session =
        sessionOf(server.mint("user-r", std::string("oidc"), "t1", now() + 60, now() + 3600));
    test::run(service->commitSession(session));
    const auto bound = bind(service->currentSession());
    // resolve is left pending inside its refresh while a newer session of the same user is
    // committed; the test expects resolve to return the committed session and the handle to adopt
    // it without ending.
    test::Started<NakamaSessionPtr> resolving(bound->resolve());
    const auto newer = test::run(
        service->commitSession(sessionOf(server.mint("user-r", std::string("oidc"), "t2"))));
    EXPECT_EQ(resolving.get(), newer);
    EXPECT_EQ(bound->boundSession(), newer);
    EXPECT_EQ(ended, 0);
}

// dispose ends the handle silently, without the callback, and later calls fail. Creating a handle
// for a session with an empty userId throws an argument error that names the field.
TEST_F(BoundTest, DisposedHandleFailsWithoutCallback) {
    const auto bound = bind(signIn());
    bound->dispose();
    EXPECT_EQ(test::failureOf(bound->callJsonRpc("app_platform_account")),
              "The Nakama authority session is no longer valid");
    EXPECT_EQ(ended, 0);
    auto anonymous = std::make_shared<NakamaSession>(*service->currentSession());
    anonymous->userId.clear();
    try {
        bind(anonymous);
        ADD_FAILURE() << "expected an argument error";
    } catch (const AccountArgumentError& error) {
        EXPECT_NE(std::string(error.what()).find("session.userId"), std::string::npos);
    }
}

// A cause is reported only when the code matches that cause's own code and the body is well
// formed. identity_rejected keeps its cause under 7 but not under 3 or 14; it is also dropped when
// detail is missing or is 4096 characters long. The outcome follows the code alone: 14 gives
// unavailable, and 7, 3 and 9 give refused.
TEST(RpcFailureClassification, KnownCausesNeedTheirOwnCode) {
    const auto identity = AppPlatformRpcFamily::identity;
    const std::string rejected = R"({"cause":"identity_rejected","detail":"no"})";
    struct Case {
        std::optional<int> code;
        std::optional<std::string> body;
        AppPlatformOutcomeClass outcome;
        std::optional<std::string> cause;
    };
    const Case cases[] = {
        {7, rejected, AppPlatformOutcomeClass::refused, std::string("identity_rejected")},
        {3, rejected, AppPlatformOutcomeClass::refused, std::nullopt},
        {14, rejected, AppPlatformOutcomeClass::unavailable, std::nullopt},
        {7, std::string(R"({"cause":"identity_rejected"})"), AppPlatformOutcomeClass::refused,
         std::nullopt},
        {7, R"({"cause":"identity_rejected","detail":")" + std::string(4096, 'd') + "\"}",
         AppPlatformOutcomeClass::refused, std::nullopt},
        {14, std::string(R"({"cause":"idp_unavailable","detail":""})"),
         AppPlatformOutcomeClass::unavailable, std::string("idp_unavailable")},
        {9, std::string("not json"), AppPlatformOutcomeClass::refused, std::nullopt},
        {7, std::nullopt, AppPlatformOutcomeClass::refused, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto failure = classifyAppPlatformFailureBody(identity, c.code, c.body);
        EXPECT_EQ(failure.outcome(), c.outcome) << c.body.value_or("").substr(0, 40);
        EXPECT_EQ(failure.cause(), c.cause) << c.body.value_or("").substr(0, 40);
    }
    // A response error is classified from its code and body, and what() formats the family,
    // outcome, code and cause.
    const auto viaError = classifyAppPlatformRpcError(
        identity, std::make_exception_ptr(NakamaResponseError(7, 403, rejected)));
    EXPECT_STREQ(viaError.what(),
                 "AppPlatformRpcFailure(identity, refused, code: 7, cause: identity_rejected)");
    // A time-out carries no code, so it is classified as unavailable with a null code and an
    // unknown cause.
    const auto timeout = classifyAppPlatformRpcError(
        identity,
        std::make_exception_ptr(AccountTimeoutError("Account HTTP deadline exceeded", 10000)));
    EXPECT_STREQ(timeout.what(),
                 "AppPlatformRpcFailure(identity, unavailable, code: null, cause: unknown)");
    // Classifying a failure that was already classified keeps its cause.
    const auto same = classifyAppPlatformRpcError(identity, std::make_exception_ptr(viaError));
    EXPECT_EQ(same.cause(), std::optional<std::string>("identity_rejected"));
}

}  // namespace
}  // namespace vaylo
