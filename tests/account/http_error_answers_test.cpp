// Every caller of the account layer's HTTP client given the error statuses a real peer answers
// with (400, 401, 404, 409, 500), with and without a body: each must see the answer and classify
// it as its contract says, never as a lost connection, and say so in its own words.
#include "app/platform/nakama/app_platform_rpc_failure.h"
#include "app/platform/nakama/nakama_client.h"
#include "app/platform/native_account_errors.h"
#include "app/platform/oidc/http_nakama_ticket_client.h"
#include "tests/account/account_runtime_fixture.h"

namespace vaylo {
namespace {

using test::FakeRequest;
using test::FakeResponse;

constexpr int kStatuses[] = {400, 401, 404, 409, 500};

// An answer of `status`; with a body, a JSON error object of the given text.
FakeResponse answer(int status, std::optional<QByteArray> body) {
    FakeResponse response = FakeResponse::json(status, body.value_or(QByteArray()));
    response.reason = "Refused";
    return response;
}

// No error text that a user may be shown names an address or repeats the platform's wording.
void expectOwnWords(const std::string& text, const std::string& where) {
    EXPECT_EQ(text.find("https://"), std::string::npos) << where << ": " << text;
    EXPECT_EQ(text.find("127.0.0.1"), std::string::npos) << where << ": " << text;
    EXPECT_EQ(text.find("server replied"), std::string::npos) << where << ": " << text;
}

class HttpErrorAnswersTest : public test::AccountRuntimeFixture {
protected:
    std::string ticketOutcome() {
        HttpNakamaTicketClient client(
            settings(), AccountHttpEnvironment{&clock, test::testAuthority().clientConfiguration()},
            &clock);
        try {
            return test::run(client.exchange(std::string(32, 'a')));
        } catch (const std::exception& error) {
            return error.what();
        }
    }
};

// One identity-service caller per run, so that the failing route is the only one changed.
struct IdentityCaller {
    const char* name;
    QByteArray method;
    QByteArray path;
    bool ticket;  // the ticket exchange, else a whole authorization
    const char* expected;
};

void PrintTo(const IdentityCaller& caller, std::ostream* out) {
    *out << caller.name;
}

class IdentityCallerTest : public HttpErrorAnswersTest,
                           public ::testing::WithParamInterface<IdentityCaller> {};

TEST_P(IdentityCallerTest, ClassifiesEveryErrorStatus) {
    const IdentityCaller& caller = GetParam();
    for (const int status : kStatuses) {
        for (const bool withBody : {true, false}) {
            const std::string where = std::string(caller.name) + " " + std::to_string(status) +
                                      (withBody ? " with a body" : " without a body");
            identity.http().route(caller.method, caller.path, [=](const FakeRequest&) {
                return answer(status,
                              withBody ? std::optional<QByteArray>(R"({"error":"invalid_request"})")
                                       : std::nullopt);
            });
            const std::string outcome = caller.ticket ? ticketOutcome() : authorizeOutcome();
            EXPECT_EQ(outcome, caller.expected) << where;
            expectOwnWords(outcome, where);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Callers, IdentityCallerTest,
    ::testing::Values(IdentityCaller{"discovery", "GET", "/.well-known/openid-configuration", false,
                                     "The identity provider discovery document is unavailable."},
                      IdentityCaller{"keys", "GET", "/jwks", false,
                                     "The identity provider signing keys are unavailable."},
                      IdentityCaller{"token", "POST", "/token", false,
                                     "The account response did not establish a verified sign-in."},
                      IdentityCaller{"ticket", "POST", "/nakama/ticket", true,
                                     "The account service did not issue a sign-in ticket."}),
    [](const ::testing::TestParamInfo<IdentityCaller>& info) { return info.param.name; });

TEST_F(HttpErrorAnswersTest, GameServerCallersClassifyEveryErrorStatus) {
    const NakamaSessionPtr session = sessionOf(server.mint("player-1", "oidc"));
    // The gRPC code a gateway answer without a readable body stands for, and the code that a
    // body names (which wins) in the rows that carry one.
    struct Row {
        int status;
        int codeWithoutBody;
        int bodyCode;
    };
    const Row rows[] = {{400, 3, 9}, {401, 16, 16}, {404, 5, 5}, {409, 6, 6}, {500, 13, 13}};
    for (const Row& row : rows) {
        for (const bool withBody : {true, false}) {
            const std::string where =
                std::to_string(row.status) + (withBody ? " with a body" : " without a body");
            const std::optional<QByteArray> body =
                withBody
                    ? std::optional<QByteArray>(R"({"code":)" + QByteArray::number(row.bodyCode) +
                                                R"(,"message":"refused here"})")
                    : std::nullopt;
            const int code = withBody ? row.bodyCode : row.codeWithoutBody;
            const std::string codeText = "Nakama request failed with code " + std::to_string(code);

            // Guest authentication through the session service.
            server.http().route("POST", "/v2/account/authenticate/device",
                                [=](const FakeRequest&) { return answer(row.status, body); });
            try {
                test::run(service->ensureSession());
                ADD_FAILURE() << where << ": device authentication succeeded";
            } catch (const NakamaResponseError& error) {
                EXPECT_EQ(error.code(), code) << where;
                EXPECT_EQ(error.httpStatus(), row.status) << where;
                EXPECT_EQ(error.what(), codeText) << where;
                if (withBody) {
                    EXPECT_EQ(error.serverMessage(), "refused here") << where;
                }
            } catch (const std::exception& error) {
                ADD_FAILURE() << where << ": device authentication: " << error.what();
            }
            EXPECT_EQ(storedToken(), std::nullopt) << where;

            // An account RPC, classified for the screens.
            server.setRpcHandler(
                "app_platform_account",
                [=](const std::string&, const std::string&) { return answer(row.status, body); });
            try {
                test::run(service->callJsonRpc("app_platform_account", session, std::nullopt));
                ADD_FAILURE() << where << ": RPC succeeded";
            } catch (const NakamaResponseError& error) {
                EXPECT_EQ(error.code(), code) << where;
                const AppPlatformRpcFailure failure = classifyAppPlatformRpcError(
                    AppPlatformRpcFamily::identity, std::make_exception_ptr(error));
                const bool refused = code == 3 || code == 7 || code == 9;
                EXPECT_EQ(failure.outcome(), refused ? AppPlatformOutcomeClass::refused
                                                     : AppPlatformOutcomeClass::unavailable)
                    << where;
                EXPECT_EQ(failure.code(), code) << where;
            } catch (const std::exception& error) {
                ADD_FAILURE() << where << ": RPC: " << error.what();
            }

            // Deletion of the player account: the status, whatever the body says.
            server.http().route("DELETE", "/v2/account",
                                [=](const FakeRequest&) { return answer(row.status, body); });
            try {
                test::run(service->deleteAccount(session));
                ADD_FAILURE() << where << ": deletion succeeded";
            } catch (const NakamaAccountDeletionFailed& error) {
                EXPECT_EQ(error.what(), "Nakama did not delete the player account: HTTP " +
                                            std::to_string(row.status))
                    << where;
                EXPECT_EQ(error.statusCode(), row.status) << where;
            }
        }
    }
}

}  // namespace
}  // namespace vaylo
