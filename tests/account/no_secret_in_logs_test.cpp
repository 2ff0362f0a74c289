// Runs the account flows with every logger at its most verbose level and checks that no token,
// credential or client key appears in any debug line or error text.
#include "app/platform/nakama/subject_bound_nakama_session.h"
#include "tests/account/account_fixture.h"

#include "toolkit/core/debug_log.h"
#include "toolkit/core/logger.h"

#include <QtGlobal>

namespace vaylo {
namespace {

class NoSecretTest : public test::AccountFixture {};

// Forwards Qt's own log messages to debugPrint, so the capture also sees lines written through Qt.
void captureQtMessages(QtMsgType, const QMessageLogContext&, const QString& message) {
    debugPrint(message.toStdString());
}

TEST_F(NoSecretTest, FlowsLogNoTokenKeyOrCredential) {
    ScopedDebugLogCapture capture;
    const LogLevel previous = Logger::rootLevel();
    Logger::setRootLevel(LogLevel::All);
    const auto previousHandler = qInstallMessageHandler(captureQtMessages);
    std::vector<std::string> errors;
    // Every secret the flows handle is collected: the server key, the guest tokens and credential,
    // the ticket and the signed-in token.
    std::vector<std::string> secrets{server.serverKey().toStdString()};
    auto note = [&](const std::string& failure) { errors.push_back(failure); };

    const auto guest = test::run(service->ensureSession());
    secrets.push_back(guest->token);
    secrets.push_back(*guest->refreshToken);
    secrets.push_back(storage.values.at(kGuestCredentialKey));

    const std::string ticket = "Ticket_0123456789-abcdefghij";
    secrets.push_back(ticket);
    server.addTicket(ticket, "user-s");
    const auto signedIn = test::run(service->authenticateTicketDetached(ticket));
    secrets.push_back(signedIn->token);
    test::run(service->commitSession(signedIn));
    const auto bound = SubjectBoundNakamaSession::create(
        *service, [] {}, signedIn);

    // Failures on every path: refused refresh, server errors, time-outs, bad tickets.
    server.rejectAccessToken(signedIn->token);
    server.failRoute("/v2/account/session/refresh", 401, 16, "Refresh token invalid or expired.");
    note(test::failureOf(bound->callJsonRpc("app_platform_account")));
    server.clearRouteControls();
    note(test::failureOf(service->authenticateTicketDetached(ticket + "!")));
    note(test::failureOf(service->deleteAccount(signedIn)));
    server.hangRoute("/v2/rpc/");
    test::Started<nlohmann::ordered_json> hanging(
        service->callJsonRpc("app_platform_account", guest));
    // The bound call above sent the first RPC request, so a count of 2 means the hanging guest
    // call is in flight before the clock moves.
    test::spinUntil([&] { return server.count("/v2/rpc/app_platform_account") == 2; });
    clock.advance(10000);
    try {
        hanging.get();
    } catch (const std::exception& error) {
        note(error.what());
    }
    test::run(service->logoutBestEffort(guest));
    test::run(service->endSession());
    storage.failReads = true;
    note(test::failureOf(service->ensureSession()));

    // The previous handler and level are restored before any assertion, because a failed ASSERT
    // returns early and would leave them changed.
    qInstallMessageHandler(previousHandler);
    Logger::setRootLevel(previous);
    EXPECT_GE(errors.size(), 5u);
    for (const auto& secret : secrets) {
        // Each secret must be at least 16 characters, so the search never runs on an empty or
        // short string that would match anywhere by chance.
        ASSERT_GE(secret.size(), 16u);
        for (const auto& line : capture.lines())
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        for (const auto& error : errors)
            EXPECT_EQ(error.find(secret), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace vaylo
