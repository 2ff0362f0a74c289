// The REST client of the game server for the operations the account layer uses. Every answer is
// read through the bounded account HTTP client (byte cap, whole-call deadline, no redirects,
// only the endpoint's origin). The client key goes out as HTTP Basic credentials on
// authentication requests and the session token as a bearer token on session requests; neither
// appears in any error text.
//
// Threading: UI thread only.
#pragma once

#include "app/config/account_errors.h"
#include "app/platform/bounded_account_http_client.h"
#include "app/platform/nakama/nakama_endpoint.h"
#include "app/platform/nakama/nakama_session.h"

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>

namespace vaylo {

// A failure answer of the game server: its gRPC-style status code and message.
class NakamaResponseError : public AccountError {
public:
    NakamaResponseError(int code, int httpStatus, std::string message);
    int code() const { return m_code; }
    int httpStatus() const { return m_httpStatus; }
    const std::string& serverMessage() const { return m_message; }

private:
    int m_code;
    int m_httpStatus;
    std::string m_message;
};

inline constexpr const char* kInvalidNakamaSession = "Nakama returned an invalid session";

class NakamaClient {
public:
    static constexpr qint64 kMaxSessionResponseBytes = 65536;
    // A 262144-byte reply payload travels as an escaped JSON string; room for the escapes.
    static constexpr qint64 kMaxRpcResponseBytes = 6 * 262144 + 4096;

    NakamaClient(NakamaEndpoint endpoint, AccountHttpEnvironment environment);

    QCoro::Task<NakamaSessionPtr> authenticateDevice(std::string id, bool create,
                                                     std::map<std::string, std::string> vars,
                                                     qint64 deadlineMs);
    QCoro::Task<NakamaSessionPtr> authenticateCustom(std::string id, bool create,
                                                     qint64 deadlineMs);
    QCoro::Task<NakamaSessionPtr> sessionRefresh(NakamaSessionPtr session, qint64 deadlineMs);
    QCoro::Task<> sessionLogout(NakamaSessionPtr session, qint64 deadlineMs);
    QCoro::Task<nlohmann::ordered_json> getAccount(NakamaSessionPtr session, qint64 deadlineMs);
    // The reply's payload text, or none when the reply carries none.
    QCoro::Task<std::optional<std::string>> rpc(NakamaSessionPtr session, std::string id,
                                                std::string body, qint64 deadlineMs);

    const NakamaEndpoint& endpoint() const { return m_endpoint; }
    const AccountHttpEnvironment& environment() const { return m_environment; }
    QUrl url(const QString& path) const;

private:
    QCoro::Task<AccountHttpResponse> send(AccountHttpRequest request, qint64 cap,
                                          qint64 deadlineMs);
    QCoro::Task<NakamaSessionPtr> authenticate(QString path, nlohmann::ordered_json body,
                                               qint64 deadlineMs);

    NakamaEndpoint m_endpoint;
    AccountHttpEnvironment m_environment;
};

// Throws NakamaResponseError for a status other than 2xx.
void throwIfNakamaFailure(const AccountHttpResponse& response);

}  // namespace vaylo
