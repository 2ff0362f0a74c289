/*
 * Keeps the device's one game-server session and the server calls around it. ensureSession returns
 * a fresh in-memory session directly; otherwise it goes through m_pendingRestore, which reads the
 * store, refreshes near expiry, or falls back to guest authentication. Every write, clear and
 * logout runs one at a time on m_saveChain, and each begins a new revision in m_revisions. A task
 * notes the revision before its waits and fails as superseded if a newer one began meanwhile.
 * logoutBestEffort records revoked lineage keys, hashes of the user id and the tokens' shared tid
 * claim, and saveSession then refuses sessions of those lineages.
 */
#include "app/platform/nakama/nakama_session_service.h"

#include "app/platform/nakama/nakama_session_envelope.h"
#include "app/platform/strict_json.h"
#include "toolkit/base/clock.h"
#include "toolkit/base/timeout.h"

#include "toolkit/core/logger.h"
#include "toolkit/core/utf8.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <cxxabi.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <typeinfo>

namespace vaylo {

namespace {

// The request limit applies to the payload's compact JSON text before the wire encoding, the reply
// limit to the raw reply bytes, and the revocation limit to the code points of each token.
constexpr std::size_t kMaxRpcRequestBytes = 307200;
constexpr std::size_t kMaxRpcReplyBytes = 262144;
constexpr std::size_t kMaxRevocationTokenLength = 32768;

// A process-wide count raised by each constructor and lowered by each destructor; not atomic,
// which the UI-thread-only rule makes enough.
int g_liveServices = 0;

// Sent with device authentication; identity() == "guest" is what later marks a session as
// replaceable.
std::map<std::string, std::string> guestVars() {
    return {{"identity", "guest"}};
}

// A refusal of the refresh by the server (its refresh token expired or was revoked), as
// opposed to a transport failure or a time-out, which leave the stored session for a retry.
bool isRefreshRefusal(const std::exception_ptr& failure) {
    // The failure is rethrown only to classify it by type: a response with code 16 or HTTP status
    // 401, or the local refusal that refreshSession throws.
    try {
        std::rethrow_exception(failure);
    } catch (const NakamaResponseError& error) {
        return error.code() == 16 || error.httpStatus() == 401;
    } catch (const NakamaSessionRefreshRefused&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Expiries and variables are not compared, so two objects with the same user and token pair do not
// differ.
bool differs(const NakamaSession& a, const NakamaSession& b) {
    return a.userId != b.userId || a.token != b.token || a.refreshToken != b.refreshToken;
}

// 64 lowercase hex characters.
std::string sha256Hex(const std::string& text) {
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// The name of an error's type without its namespace (no message: it might say too much).
std::string typeNameOf(const std::exception& error) {
    // __cxa_demangle allocates with malloc, hence free; when it fails, the mangled name is used.
    // For example, vaylo::StrictJsonError gives StrictJsonError.
    const char* mangled = typeid(error).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    const std::size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

// U+202A to U+202E are the embeddings and overrides, U+2066 to U+2069 the isolates.
bool isBidiControl(char32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// A read that a deadline may give up on: it runs on to its end all the same, possibly after the
// service has gone, so it reads through its own copy of the store (the storage outlives every
// service), never the service's.
QCoro::Task<NakamaSessionPtr> readOnItsOwn(SecureNakamaSessionStore store) {
    // The store is taken by value, so the coroutine frame holds its own copy.
    QCoro::Task<NakamaSessionPtr> reading = store.read();
    co_return co_await reading;
}

}  // namespace

// Example: {"a":1} gives the inner text {"a":1} and the body "{\"a\":1}"; no payload gives
// "\"{}\"".
std::string nakamaRpcWirePayload(const std::optional<nlohmann::ordered_json>& payload) {
    const std::string inner = dumpJson(payload.value_or(nlohmann::ordered_json::object()));
    return dumpJson(nlohmann::ordered_json(inner));
}

// A session without an identity variable returns its user id.
std::optional<std::string> nakamaRecoverableSubject(const NakamaSessionPtr& session) {
    if (!session || session->identity() == std::optional<std::string>("guest"))
        return std::nullopt;
    return session->userId;
}

// m_endpoint is declared before m_client, so it copies endpoint before m_client's initializer
// moves from it; the same holds for m_environment.
NakamaSessionService::NakamaSessionService(NakamaEndpoint endpoint, SecureStorage& storage,
                                           AccountHttpEnvironment environment, Clock& clock,
                                           SecureRandom& random)
    : m_endpoint(endpoint),
      m_environment(environment),
      m_clock(clock),
      m_credential(storage, random),
      m_store(storage),
      m_client(std::move(endpoint), std::move(environment)) {
    // Logger levels are set process-wide, not only for this instance.
    Logger::setLevelFor("NakamaWebsocketClient", LogLevel::Severe);
    Logger::setLevelFor("NakamaGrpcClient", LogLevel::Severe);
    ++g_liveServices;
}

NakamaSessionService::~NakamaSessionService() {
    --g_liveServices;
}

int NakamaSessionService::liveCount() {
    return g_liveServices;
}

// A token that expires within the next 120 seconds counts as expired, so it is refreshed before a
// call made with it could run out.
QDateTime NakamaSessionService::soon() const {
    return m_clock.nowUtc().addSecs(kRefreshMarginSecs);
}

// A token that is still current tests true; nullptr tells the caller to carry on.
NakamaSessionPtr NakamaSessionService::replacementOf(const RunGuard::Token& noted) const {
    if (noted)
        return nullptr;
    if (m_current)
        return m_current;
    throw NakamaSessionSuperseded();
}

QCoro::Task<NakamaSessionPtr> NakamaSessionService::ensureSession() {
    // The fast path skips the queue and any storage read.
    if (m_current && !m_current->hasExpired(soon()))
        co_return NakamaSessionPtr(m_current);  // a copy: co_return moves from lvalues
    // Jobs are named before the co_await: GCC 12 destroys a lambda temporary converted inside a
    // co_await expression twice.
    const std::function<QCoro::Task<NakamaSessionPtr>()> restore = [this] {
        return restoreRefreshOrAuthenticate();
    };
    // endSession drops m_pendingRestore, so a restore begun before the end is not handed to later
    // callers.
    co_return co_await m_pendingRestore.run(restore);
}

QCoro::Task<NakamaSessionPtr> NakamaSessionService::restoreRefreshOrAuthenticate() {
    // Noted before the first wait: a save during the store read makes this task defer to that
    // save's session.
    RunGuard::Token noted = m_revisions.current();
    NakamaSessionPtr candidate = m_current;
    if (!candidate)
        candidate = co_await m_store.read();
    if (auto replaced = replacementOf(noted))
        co_return replaced;

    // A refresh is tried only while the refresh token is unexpired; a still-fresh access token is
    // adopted without a network call.
    if (candidate && !candidate->hasRefreshExpired(m_clock.nowUtc())) {
        if (!candidate->hasExpired(soon())) {
            m_current = candidate;
            co_return candidate;
        }
        std::exception_ptr failure;
        NakamaSessionPtr refreshed;
        try {
            refreshed = co_await refreshSession(candidate);
        } catch (...) {
            failure = std::current_exception();
        }
        // refreshSession has already saved the session and made it current.
        if (refreshed)
            co_return refreshed;
        // Another task replaced the session during the refresh; its result wins over this failure.
        if (m_current && differs(*m_current, *candidate))
            co_return NakamaSessionPtr(m_current);  // a copy: co_return moves from lvalues
        if (auto replaced = replacementOf(noted))
            co_return replaced;
        // Only a refused refresh ends the stored session; anything else is retried later.
        if (!isRefreshRefusal(failure))
            std::rethrow_exception(failure);
    }

    // Reached with no candidate, with an expired refresh token, or after a refused refresh.
    if (candidate) {
        if (candidate->identity() != std::optional<std::string>("guest")) {
            // A signed-in session is never replaced by a guest behind the player's back.
            m_current = candidate;
            // Keeping the expired session current makes every later ensureSession come back here
            // and throw again, until commitSession or endSession replaces it.
            throw NakamaSessionReauthenticationRequired();
        }
        // The guest session ends on the save chain, so the clear never overlaps a write.
        const RunGuard::Token expected = noted;
        // The check runs when the queue reaches this job, so a save queued ahead of it turns the
        // noted token false and leaves storage alone.
        const std::function<QCoro::Task<RunGuard::Token>()> clearGuest =
            [this, expected]() -> QCoro::Task<RunGuard::Token> {
            if (!expected)
                co_return expected;  // something newer happened; the check below sees it
            const RunGuard::Token next = m_revisions.beginRun();
            m_current.reset();
            co_await m_store.clear();
            // Returning the clear's own revision lets the check below pass unless something
            // happened after the clear.
            co_return next;
        };
        noted = co_await m_saveChain.enqueue(clearGuest);
    }
    if (auto replaced = replacementOf(noted))
        co_return replaced;
    // authenticateGuest notes its own revision, so a save or end during the network call
    // supersedes its result.
    co_return co_await authenticateGuest();
}

QCoro::Task<NakamaSessionPtr> NakamaSessionService::authenticateGuest() {
    const RunGuard::Token noted = m_revisions.current();
    const std::string credential = co_await m_credential.get();
    const std::map<std::string, std::string> vars = guestVars();
    NakamaSessionPtr session =
        co_await m_client.authenticateDevice(credential, true, vars, kCallDeadlineMs);
    session = restoreIdentityVars(session);
    co_return co_await saveSession(session, noted);
}

QCoro::Task<NakamaSessionPtr> NakamaSessionService::refreshSession(NakamaSessionPtr session) {
    // isRefreshRefusal treats these throws as refusals, so the restore falls through to guest or
    // re-authentication.
    if (!session->refreshToken || session->hasRefreshExpired(m_clock.nowUtc()))
        throw NakamaSessionRefreshRefused("Nakama session cannot be refreshed");
    // Refreshing a subject the device has moved away from would overwrite the newer one.
    if (m_current && m_current->userId != session->userId)
        throw NakamaSessionRefreshRefused(
            "Nakama session belongs to a subject this device has replaced");
    const RunGuard::Token noted = m_revisions.current();
    NakamaSessionPtr refreshed = co_await m_client.sessionRefresh(session, kCallDeadlineMs);
    refreshed = restoreIdentityVars(refreshed);
    if (refreshed->userId != session->userId)
        throw NakamaSessionRefreshRefused("Nakama refresh changed the session subject");
    co_return co_await saveSession(refreshed, noted);
}

QCoro::Task<NakamaSessionPtr> NakamaSessionService::saveSession(
    NakamaSessionPtr session, std::optional<RunGuard::Token> expected) {
    // Checked before encode, so empty tokens fail with kInvalidNakamaSession rather than the
    // envelope error.
    if (session->token.empty() || !session->refreshToken || session->refreshToken->empty())
        throw AccountFormatError(kInvalidNakamaSession);
    // A session the store cannot hold is a format error before anything moves: checked here,
    // it neither bumps the revision nor reaches the store, so it is never mistaken for a session
    // replaced while it was pending.
    NakamaSessionEnvelope::encode(*session);
    const std::function<QCoro::Task<NakamaSessionPtr>()> save =
        [this, session, expected]() -> QCoro::Task<NakamaSessionPtr> {
        // Authentication and refresh pass their noted revision; commitSession passes none, so a
        // commit is refused only for revocation.
        if (expected && !*expected)
            throw NakamaSessionSuperseded();
        if (isRevoked(*session))
            throw NakamaSessionSuperseded();
        // The revision begins before the write, so a task noted earlier is superseded even if the
        // write then fails; m_current changes only after the write succeeds.
        m_revisions.beginRun();
        co_await m_store.write(session);
        m_current = session;
        co_return session;
    };
    co_return co_await m_saveChain.enqueue(save);
}

QCoro::Task<NakamaSessionPtr> NakamaSessionService::commitSession(NakamaSessionPtr session) {
    // Variables are rebuilt from the token's vrs claim whatever the caller's object holds.
    const NakamaSessionPtr restored = restoreIdentityVars(session);
    co_return co_await saveSession(restored, std::nullopt);
}

QCoro::Task<NakamaSessionPtr> NakamaSessionService::authenticateTicketDetached(std::string ticket) {
    // 24 to 512 characters of the base64url alphabet.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{24,512}$"));
    if (!pattern.match(QString::fromStdString(ticket)).hasMatch())
        throw AccountFormatError("Invalid one-use Nakama ticket");
    // The result is neither saved nor made current; commitSession does that.
    NakamaSessionPtr session = co_await m_client.authenticateCustom(ticket, true, kCallDeadlineMs);
    co_return restoreIdentityVars(session);
}

QCoro::Task<> NakamaSessionService::endSession() {
    const std::function<QCoro::Task<>()> end = [this]() -> QCoro::Task<> {
        // The revision begins first, so any restore or save noted earlier fails as superseded;
        // dropping the pending restore makes the next ensureSession start anew.
        m_revisions.beginRun();
        m_pendingRestore.drop();
        m_current.reset();
        co_await m_store.clear();
    };
    co_await m_saveChain.enqueue(end);
}

QCoro::Task<> NakamaSessionService::retireGuest() {
    // Only the guest credential changes; the current and stored sessions stay.
    co_await m_credential.rotate();
}

std::string NakamaSessionService::userKeyOf(const std::string& userId) {
    // Hashing the JSON text of ["nakama-user", id] escapes any quotes in the id, and the tag keeps
    // user keys apart from lineage keys, e.g. "u1" hashes ["nakama-user","u1"].
    nlohmann::ordered_json key = nlohmann::ordered_json::array();
    key.push_back("nakama-user");
    key.push_back(userId);
    return sha256Hex(dumpJson(key));
}

std::optional<NakamaSessionService::RevocationIdentity> NakamaSessionService::revocationIdentity(
    const NakamaSession& session) {
    try {
        std::optional<std::string> tid;
        // Both tokens must carry a uid equal to userId and the same string tid of 1 to 128 code
        // points; any other case, or a throw while decoding, gives no identity.
        for (const std::optional<std::string>& token :
             {std::optional<std::string>(session.token), session.refreshToken}) {
            if (!token || token->empty() || utf8CodePoints(*token) > kMaxRevocationTokenLength)
                return std::nullopt;
            const auto payload = decodeTokenPayload(*token);
            const auto uid = payload.find("uid");
            const auto t = payload.find("tid");
            if (uid == payload.end() || !uid->is_string() ||
                uid->get<std::string>() != session.userId)
                return std::nullopt;
            if (t == payload.end() || !t->is_string())
                return std::nullopt;
            const std::string value = t->get<std::string>();
            const std::size_t length = utf8CodePoints(value);
            if (length < 1 || length > 128)
                return std::nullopt;
            // The first pass sets tid and the second must match it.
            if (tid && *tid != value)
                return std::nullopt;
            tid = value;
        }
        nlohmann::ordered_json lineage = nlohmann::ordered_json::array();
        lineage.push_back("nakama-lineage");
        lineage.push_back(session.userId);
        lineage.push_back(*tid);
        return RevocationIdentity{userKeyOf(session.userId), sha256Hex(dumpJson(lineage))};
    } catch (...) {
        return std::nullopt;  // a token that does not decode has no lineage; its user still counts
    }
}

bool NakamaSessionService::isRevoked(const NakamaSession& session) const {
    // A session with a lineage is checked only against revoked lineages; the user set applies only
    // to sessions whose lineage cannot be read.
    if (const auto identity = revocationIdentity(session))
        return m_revokedLineages.count(identity->lineageKey) > 0;
    return m_revokedUsers.count(userKeyOf(session.userId)) > 0;
}

QCoro::Task<> NakamaSessionService::logoutBestEffort(NakamaSessionPtr session) {
    // Queued on the save chain, so a logout and a save never interleave.
    const std::function<QCoro::Task<>()> logout = [this, session]() -> QCoro::Task<> {
        const auto identity = session ? revocationIdentity(*session) : std::nullopt;
        if (!identity)
            co_return;
        NakamaSessionPtr stored;
        bool readFailed = false;
        try {
            // The read goes through its own copy of the store and is given up on after
            // kCallDeadlineMs.
            QCoro::Task<NakamaSessionPtr> read = readOnItsOwn(m_store);
            stored = co_await withTimeout(m_environment.schedulerOrSystem(), kCallDeadlineMs,
                                          std::move(read));
        } catch (...) {
            readFailed = true;  // best effort: unsure whether the lineage is still in use, keep it
        }
        if (readFailed)
            co_return;
        // Both the in-memory and the stored session are checked; one of the same user without a
        // readable lineage also stops the logout, since its lineage cannot be ruled out.
        const std::array<NakamaSessionPtr, 2> inUseSessions{m_current, stored};
        for (const NakamaSessionPtr& inUse : inUseSessions) {
            if (!inUse || inUse->userId != session->userId)
                continue;
            const auto own = revocationIdentity(*inUse);
            if (!own || own->lineageKey == identity->lineageKey)
                co_return;  // that lineage is still in use on this device
        }
        // Once 256 lineages are recorded, a new lineage is neither recorded nor logged out; one
        // already present goes on.
        if (m_revokedLineages.size() >= kMaxRevokedLineages &&
            m_revokedLineages.count(identity->lineageKey) == 0)
            co_return;
        // Recorded before the network call, so the refusal holds even when the logout fails or
        // times out.
        m_revokedLineages.insert(identity->lineageKey);
        m_revokedUsers.insert(identity->userKey);
        try {
            co_await m_client.sessionLogout(session, kLogoutDeadlineMs);
        } catch (...) {
            // Best effort: the lineage is refused on this device either way.
        }
    };
    co_await m_saveChain.enqueue(logout);
}

std::optional<QString> NakamaSessionService::safeDisplayName(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QList<char32_t> kept;
    for (const char32_t c : trimmed.toUcs4()) {
        // C0 controls 0x00 to 0x1F, DEL 0x7F and C1 controls 0x80 to 0x9F.
        const bool control = c <= 0x1F || (c >= 0x7F && c <= 0x9F);
        if (!control && !isBidiControl(c))
            kept.append(c);
    }
    if (kept.isEmpty())
        return std::nullopt;
    // Truncation counts code points, so 40 emoji keep 32 and no surrogate pair is split.
    if (kept.size() > 32)
        kept.resize(32);
    return QString::fromUcs4(kept.constData(), kept.size());
}

QCoro::Task<std::optional<QString>> NakamaSessionService::readDisplayName(
    NakamaSessionPtr session) {
    nlohmann::ordered_json account;
    try {
        account = co_await m_client.getAccount(session, kCallDeadlineMs);
    } catch (...) {
        co_return std::optional<QString>{};  // the account goes on without a display name
    }
    // A missing or non-object user, or a non-string display_name, gives no name rather than an
    // error.
    const auto user = account.find("user");
    if (user == account.end() || !user->is_object())
        co_return std::optional<QString>{};
    const auto name = user->find("display_name");
    if (name == user->end() || !name->is_string())
        co_return std::optional<QString>{};
    co_return safeDisplayName(QString::fromStdString(name->get<std::string>()));
}

QCoro::Task<> NakamaSessionService::deleteAccount(NakamaSessionPtr session) {
    if (!session || session->token.empty())
        throw NakamaAccountDeletionFailed("no signed-in session", std::nullopt);
    // A separate HTTP client is used for the deletion, and only status 200 counts as deleted.
    BoundedAccountHttpClient http(8192, kCallDeadlineMs, std::nullopt, m_environment);
    std::exception_ptr failure;
    try {
        AccountHttpRequest request("DELETE", m_client.url(QStringLiteral("/v2/account")));
        request.setHeader("Authorization", "Bearer " + QByteArray::fromStdString(session->token));
        request.setHeader("Accept", "application/json");
        request.setHeader("Cache-Control", "no-store");
        const AccountHttpResponse response = co_await http.send(request);
        if (response.statusCode != 200)
            throw NakamaAccountDeletionFailed("HTTP " + std::to_string(response.statusCode),
                                              response.statusCode);
    } catch (const NakamaAccountDeletionFailed&) {
        failure = std::current_exception();
    } catch (const std::exception& error) {
        // Only the type name is passed on; the original message is dropped.
        failure =
            std::make_exception_ptr(NakamaAccountDeletionFailed(typeNameOf(error), std::nullopt));
    }
    // The failure is held until close has run, then rethrown.
    http.close();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<nlohmann::ordered_json> NakamaSessionService::callJsonRpc(
    std::string id, NakamaSessionPtr session, std::optional<nlohmann::ordered_json> payload) {
    if (!session || session->token.empty())
        throw AccountStateError("Cannot call a Nakama RPC without a session");
    // A lowercase letter, then 2 to 63 of lowercase letters, digits and underscores: 3 to 64
    // characters in all.
    static const QRegularExpression pattern(QStringLiteral("^[a-z][a-z0-9_]{2,63}$"));
    if (!pattern.match(QString::fromStdString(id)).hasMatch())
        throw AccountFormatError("Invalid Nakama RPC identifier");
    if (payload && !payload->is_object())
        throw AccountArgumentError("Nakama RPC payload must be a JSON object");
    // Measured on the inner JSON text, before the wire encoding adds quotes and escapes.
    if (dumpJson(payload.value_or(nlohmann::ordered_json::object())).size() > kMaxRpcRequestBytes)
        throw AccountFormatError("Nakama RPC request is too large");
    const std::string body = nakamaRpcWirePayload(payload);
    const std::optional<std::string> reply =
        co_await m_client.rpc(session, id, body, kCallDeadlineMs);
    // An empty reply or one over 262144 bytes is refused before parsing; the reply must then parse
    // strictly as a JSON object.
    if (!reply || reply->size() > kMaxRpcReplyBytes)
        throw AccountFormatError("Nakama RPC returned an invalid response");
    nlohmann::ordered_json value;
    try {
        value = parseStrictJson(*reply);
    } catch (const StrictJsonError&) {
        throw AccountFormatError("Nakama RPC returned an invalid response");
    }
    if (!value.is_object())
        throw AccountFormatError("Nakama RPC returned an invalid response");
    co_return value;
}

}  // namespace vaylo
