/*
 * Trades an access token for a game-server ticket. exchange refuses a closed client or a malformed
 * token, sends one POST through a new bounded HTTP client recorded in m_active, and passes the
 * answer to parseNakamaTicketResponse, which accepts only a 201 no-store JSON answer with exactly
 * the ticket, app_id and expires_at members. close marks the client closed and closes every
 * recorded HTTP client, so an exchange waiting on one ends with that client's error. Each exchange
 * removes and closes its own HTTP client before it returns or rethrows.
 */
#include "app/platform/oidc/http_nakama_ticket_client.h"

#include "app/platform/native_account_errors.h"
#include "app/platform/strict_json.h"
#include "toolkit/base/clock.h"

#include <QRegularExpression>

#include <algorithm>

namespace vaylo {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kNoTicket = "The account service did not issue a sign-in ticket.";
constexpr const char* kInvalidTicket = "The account service returned an invalid sign-in ticket.";
constexpr const char* kInvalidExpiry =
    "The account service returned an invalid sign-in ticket expiry.";

// Length is counted in Unicode code points, not bytes: 16 to 16384 code points with no whitespace
// pass, so the empty string fails on length.
bool validAccessToken(const std::string& token) {
    const QString text = QString::fromStdString(token);
    const auto points = text.toUcs4();
    if (points.size() < 16 || points.size() > 16384)
        return false;
    return std::none_of(points.begin(), points.end(), [](char32_t c) { return QChar::isSpace(c); });
}

}  // namespace

// The list's names are expected to be distinct: equal sizes plus every key being one of the names
// then means exactly those names are present.
bool hasExactKeys(const Json& object, std::initializer_list<const char*> names) {
    if (!object.is_object() || object.size() != names.size())
        return false;
    for (const auto& [key, value] : object.items()) {
        if (std::none_of(names.begin(), names.end(), [&](const char* n) { return key == n; }))
            return false;
    }
    return true;
}

// The millisecond ISO form is tried first, then the plain one; an invalid QDateTime is how callers
// learn the text did not parse.
QDateTime parseIsoDateTimeUtc(const std::string& text) {
    QDateTime parsed = QDateTime::fromString(QString::fromStdString(text), Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(QString::fromStdString(text), Qt::ISODate);
    return parsed.isValid() ? parsed.toUTC() : QDateTime();
}

HttpNakamaTicketClient::HttpNakamaTicketClient(AppPlatformAccountConfig settings,
                                               AccountHttpEnvironment environment, Clock* clock)
    : m_settings(std::move(settings)), m_environment(std::move(environment)), m_clock(clock) {}

HttpNakamaTicketClient::~HttpNakamaTicketClient() {
    close();
}

void HttpNakamaTicketClient::close() {
    if (m_closed)
        return;
    m_closed = true;
    // Iterates over a copy, so entries erased from m_active while the clients close do not disturb
    // the loop.
    const auto active = m_active;
    for (BoundedAccountHttpClient* client : active)
        client->close();
}

QCoro::Task<std::string> HttpNakamaTicketClient::exchange(std::string accessToken) {
    if (m_closed)
        throw AccountStateError("Account ticket client is closed");
    if (!validAccessToken(accessToken))
        throw NativeAccountProtocolException("Invalid OIDC access token.");
    // Shared ownership keeps the HTTP client alive across the co_await; recording it in m_active
    // lets close() reach it while the request waits.
    auto http = std::make_shared<BoundedAccountHttpClient>(kMaxResponseBytes, kDeadlineMs,
                                                           m_settings.issuer, m_environment);
    m_active.insert(http.get());
    Clock& clock = m_clock ? *m_clock : Clock::system();
    // The error is captured rather than left to propagate, so the unregister and close below run
    // whether the request succeeds or fails.
    std::exception_ptr failure;
    std::string ticket;
    try {
        AccountHttpRequest request("POST", m_settings.ticketEndpoint);
        request.setHeader("Authorization", "Bearer " + QByteArray::fromStdString(accessToken));
        request.setHeader("Accept", "application/json");
        request.setHeader("Content-Type", "application/json");
        request.setHeader("Cache-Control", "no-store");
        request.setHeader("Pragma", "no-cache");
        request.setBody(R"({"app_id":"vaylo"})");
        const AccountHttpResponse response = co_await http->send(request);
        ticket = parseNakamaTicketResponse(response, clock.nowUtc());
    } catch (...) {
        failure = std::current_exception();
    }
    m_active.erase(http.get());
    http->close();
    if (failure)
        std::rethrow_exception(failure);
    co_return ticket;
}

std::string HttpNakamaTicketClient::parseNakamaTicketResponse(const AccountHttpResponse& response,
                                                              const QDateTime& nowUtc) {
    const QByteArray contentType = response.header("Content-Type");
    // The media type is the part before ';', trimmed and lower-cased, so "Application/JSON;
    // charset=utf-8" passes.
    const QByteArray mediaType = contentType.split(';').value(0).trimmed().toLower();
    bool noStore = false;
    // no-store may appear anywhere among the comma-separated directives, in any letter case.
    for (const QByteArray& directive : response.header("Cache-Control").split(','))
        noStore = noStore || directive.trimmed().toLower() == "no-store";
    if (response.statusCode != 201 || mediaType != "application/json" || !noStore ||
        response.body.size() > kMaxResponseBytes)
        throw NativeAccountProtocolException(kNoTicket);
    Json value;
    try {
        value = parseStrictJson(std::string_view(response.body.constData(), response.body.size()));
    } catch (const StrictJsonError&) {
        throw NativeAccountProtocolException(kInvalidTicket);
    }
    // Anchored, so the whole ticket must be 24 to 512 characters of the base64url alphabet.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{24,512}")));
    if (!hasExactKeys(value, {"ticket", "app_id", "expires_at"}) || !value["app_id"].is_string() ||
        value["app_id"].get<std::string>() != "vaylo" || !value["ticket"].is_string() ||
        !pattern.match(QString::fromStdString(value["ticket"].get<std::string>())).hasMatch() ||
        !value["expires_at"].is_string())
        throw NativeAccountProtocolException(kInvalidTicket);
    const QDateTime expires = parseIsoDateTimeUtc(value["expires_at"].get<std::string>());
    // Expiry must be strictly after now and at most kMaxExpirySecs (65) later: now plus 30 seconds
    // passes, now plus 66 seconds or exactly now fails.
    if (!expires.isValid() || expires <= nowUtc || expires > nowUtc.addSecs(kMaxExpirySecs))
        throw NativeAccountProtocolException(kInvalidExpiry);
    return value["ticket"].get<std::string>();
}

}  // namespace vaylo
