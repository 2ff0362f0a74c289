// Exchanges the identity service's access token for a short-lived, one-use game-server ticket:
// one POST to the ticket endpoint under tight limits (8192 bytes, 8 seconds, the issuer's origin
// only), its answer accepted in exactly one shape. The access token and the ticket are never
// logged.
//
// Threading: UI thread only. Ownership: the environment's clock and scheduler outlive the client.
#pragma once

#include "app/config/app_platform_account_config.h"
#include "app/platform/bounded_account_http_client.h"

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include <set>
#include <string>

namespace vaylo {

class Clock;

class NakamaTicketClient {
public:
    virtual ~NakamaTicketClient() = default;
    virtual QCoro::Task<std::string> exchange(std::string accessToken) = 0;
    virtual void close() = 0;
};

class HttpNakamaTicketClient final : public NakamaTicketClient {
public:
    static constexpr qint64 kMaxResponseBytes = 8192;
    static constexpr qint64 kDeadlineMs = 8000;
    static constexpr qint64 kMaxExpirySecs = 65;

    HttpNakamaTicketClient(AppPlatformAccountConfig settings, AccountHttpEnvironment environment,
                           Clock* clock = nullptr);
    ~HttpNakamaTicketClient() override;

    // Throws AccountStateError("Account ticket client is closed"), NativeAccountProtocolException
    // or the errors of the bounded HTTP client.
    QCoro::Task<std::string> exchange(std::string accessToken) override;
    // Idempotent; an exchange in progress fails as aborted.
    void close() override;

    // The ticket of a received answer, or NativeAccountProtocolException.
    static std::string parseNakamaTicketResponse(const AccountHttpResponse& response,
                                                 const QDateTime& nowUtc);

private:
    AppPlatformAccountConfig m_settings;
    AccountHttpEnvironment m_environment;
    Clock* m_clock;
    std::set<BoundedAccountHttpClient*> m_active;
    bool m_closed = false;
};

// True when the object has exactly these member names.
bool hasExactKeys(const nlohmann::ordered_json& object, std::initializer_list<const char*> names);

// An ISO 8601 date and time (a value without a zone counts as local time), in UTC; invalid when
// it does not parse.
QDateTime parseIsoDateTimeUtc(const std::string& text);

}  // namespace vaylo
