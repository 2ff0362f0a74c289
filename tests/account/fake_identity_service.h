// A fake of the identity service over HTTPS with the per-run test CA: discovery, keys,
// authorization (S256 PKCE, answering with a redirect to the client's loopback callback), token,
// the game-server ticket endpoint and the account-deletion page. Its ID tokens are signed with
// an RSA and an EC key made fresh for each fake (OpenSSL). It shares the one-use tickets and the
// deletion confirmations with a FakeGameServer, whose account RPCs it installs.
//
// Controls: the subject that signs in, a decline at the authorization step, a hook that edits
// the ID token's header and claims before signing, and edits of the discovery document.
#pragma once

#include "tests/account/fake_game_server.h"
#include "tests/account/fake_https_server.h"
#include "tests/support/hang.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace vaylo::test {

// A signing key of the fake, with its public JWK.
class TestSigningKey {
public:
    enum class Kind { rsa, ec };
    TestSigningKey(Kind kind, std::string kid);
    ~TestSigningKey();
    TestSigningKey(const TestSigningKey&) = delete;
    TestSigningKey& operator=(const TestSigningKey&) = delete;

    Kind kind() const { return m_kind; }
    const std::string& kid() const { return m_kid; }
    nlohmann::ordered_json publicJwk() const;
    // The public key in DER (SubjectPublicKeyInfo), what a confused verifier might use as an
    // HMAC secret.
    QByteArray publicDer() const;
    // A compact JWS of the header and payload, signed with this key (RS256 or ES256 as the
    // header says; "HS256" signs with the public DER as secret; "none" leaves it unsigned).
    std::string sign(const nlohmann::ordered_json& header,
                     const nlohmann::ordered_json& payload) const;

private:
    Kind m_kind;
    std::string m_kid;
    void* m_key;  // EVP_PKEY
};

class FakeIdentityService {
public:
    FakeIdentityService(std::function<qint64()> nowSecs, FakeGameServer& game,
                        std::string clientId = "vaylo-desktop", quint16 port = 0);

    FakeHttpsServer& http() { return m_http; }
    QString issuer() const { return m_http.origin().toString(); }
    const std::string& clientId() const { return m_clientId; }
    const TestSigningKey& rsaKey() const { return m_rsa; }
    const TestSigningKey& ecKey() const { return m_ec; }

    // The identity-service subject and the game-server user id of the next sign-ins.
    void setAccount(std::string subject, std::string gameUserId) {
        m_subject = std::move(subject);
        m_gameUser = std::move(gameUserId);
    }
    void setDeclineAuthorization(bool decline) { m_decline = decline; }
    // ES256 instead of RS256 for the next ID tokens.
    void setUseEcKey(bool ec) { m_useEc = ec; }
    // Edits the next ID tokens (header, claims) before they are signed; the result is the token.
    using IdTokenHook =
        std::function<std::string(nlohmann::ordered_json& header, nlohmann::ordered_json& claims)>;
    void setIdTokenHook(IdTokenHook hook) { m_idTokenHook = std::move(hook); }
    void setDiscoveryEdit(std::function<void(nlohmann::ordered_json&)> edit) {
        m_discoveryEdit = std::move(edit);
    }
    // Adds "iss" to the authorization redirect (with this value).
    void setCallbackIssuer(std::optional<std::string> iss) { m_callbackIssuer = std::move(iss); }
    // The ticket endpoint's answer, when set.
    void setTicketResponse(std::optional<FakeResponse> response) {
        m_ticketResponse = std::move(response);
    }

    // Everything secret the fake handed out (codes, verifiers seen, tokens, tickets).
    const std::vector<std::string>& secretsIssued() const { return m_secrets; }
    std::size_t tokenRequests() const { return m_http.requestsTo("/token").size(); }
    std::size_t authorizations() const { return m_http.requestsTo("/authorize").size(); }
    // The game-server user ids whose deletion the account page confirmed, by request key.
    const std::map<std::string, std::string>& confirmedDeletions() const { return m_deletions; }
    const std::vector<std::string>& claimsRedeemed() const { return m_claimsRedeemed; }

private:
    struct Grant {
        std::string challenge;
        std::string nonce;
        std::string redirectUri;
        std::string subject;
        std::string gameUser;
    };
    FakeResponse discovery();
    FakeResponse authorize(const FakeRequest& request);
    FakeResponse token(const FakeRequest& request);
    FakeResponse ticket(const FakeRequest& request);
    FakeResponse deletionPage(const FakeRequest& request);
    void installGameRpcs(FakeGameServer& game);
    std::string randomToken(int bytes);

    FakeHttpsServer m_http;
    std::function<qint64()> m_nowSecs;
    FakeGameServer& m_game;
    std::string m_clientId;
    TestSigningKey m_rsa;
    TestSigningKey m_ec;
    std::string m_subject = "brindle-subject-1";
    std::string m_gameUser = "player-1";
    bool m_decline = false;
    bool m_useEc = false;
    IdTokenHook m_idTokenHook;
    std::function<void(nlohmann::ordered_json&)> m_discoveryEdit;
    std::optional<std::string> m_callbackIssuer;
    std::optional<FakeResponse> m_ticketResponse;
    std::map<std::string, Grant> m_codes;
    std::map<std::string, std::string> m_accessTokens;  // token -> game user
    std::map<std::string, std::string> m_guestClaims;   // claim token -> guest user
    std::map<std::string, std::string> m_deletions;     // request -> game user
    std::vector<std::string> m_claimsRedeemed;
    std::vector<std::string> m_secrets;
};

// Follows an authorization URL like a browser: GET it from the fake (trusting the test CA, no
// redirect followed), then GET the redirect's Location on the loopback listener. Gives the
// listener's status and page, or none when a step failed.
struct BrowserVisit {
    int authorizeStatus = 0;
    int callbackStatus = 0;
    QByteArray callbackPage;
};
class BrowserStandIn {
public:
    // Starts the visit on the event loop and returns at once (a launcher must answer first).
    void open(const QUrl& url);
    const std::vector<QUrl>& opened() const { return m_opened; }
    const std::vector<BrowserVisit>& visits() const { return m_visits; }
    // Holds the next visits at the authorization page (the user has not signed in yet).
    void setHold(bool hold) { m_hold = hold; }
    const std::vector<QUrl>& held() const { return m_held; }
    void release(std::size_t index);

private:
    void visit(const QUrl& url);
    std::vector<QUrl> m_opened;
    std::vector<QUrl> m_held;
    std::vector<BrowserVisit> m_visits;
    bool m_hold = false;
};

// A raw HTTP/1.1 exchange with 127.0.0.1:port: sends the bytes, reads until the peer closes
// (or the time-out). Gives the whole answer ("" when none came).
QByteArray rawHttpExchange(quint16 port, const QByteArray& request, int timeoutMs = kHangMs);
int statusOf(const QByteArray& answer);

}  // namespace vaylo::test
