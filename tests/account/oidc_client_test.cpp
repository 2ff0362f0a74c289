// The OpenID Connect client against the fake identity service: ID-token signature and claim
// vectors, the discovery contract, the strict claim check and the ticket answer's shape.
#include "app/platform/native_account_errors.h"
#include "app/platform/oidc/http_nakama_ticket_client.h"
#include "app/platform/oidc/json_web_key_set.h"
#include "app/platform/oidc/system_browser_oidc_authorization_client.h"
#include "app/platform/strict_json.h"
#include "tests/account/account_runtime_fixture.h"

namespace vaylo {
namespace {

using Json = nlohmann::ordered_json;

using OidcClientTest = test::AccountRuntimeFixture;

// Drives the sign-in flow through the fixture's authorizeOutcome against the fake identity service
// and checks the exact outcome text, where "token" means the sign-in succeeded. Each table case
// first installs a hook on the service that tampers with the ID token, the discovery document or
// the callback issuer. Two further tests call the static checks directly: the ID-token claim check
// at a fixed clock instant and the ticket-response parser, each with cases at the boundaries. A
// last test caps the nesting depth of the strict JSON parser.
constexpr const char* kNotVerified = "The account response did not establish a verified sign-in.";
// The second failure text; the tables pin which of these two each tampered token yields, so for
// example an expired token and a not-yet-valid one are told apart.
constexpr const char* kBadClaims =
    "The verified identity response has invalid account or time claims.";

TEST_F(OidcClientTest, IdTokensAreAcceptedOnlyWhenSignedByAMatchingKeyForThisSignIn) {
    // The unmodified flow succeeds first, so every failure below is due to its hook alone; the
    // same holds when the service signs with its EC key instead of the RSA one.
    ASSERT_EQ(authorizeOutcome(), "token");
    identity.setUseEcKey(true);
    EXPECT_EQ(authorizeOutcome(), "token");
    // Back to the RSA key, which every case below signs with except the ES256 one.
    identity.setUseEcKey(false);

    using Hook = test::FakeIdentityService::IdTokenHook;
    // Each hook receives the header and claims the service would sign and returns the compact
    // token text to deliver instead, so it can edit either part before signing or alter the signed
    // result.
    const test::TestSigningKey& rsa = identity.rsaKey();
    const test::TestSigningKey& ec = identity.ecKey();
    struct Case {
        const char* name;
        Hook hook;
        const char* expected;
    };
    const Case cases[] = {
        {"alg none",
         [&](Json& h, Json& c) {
             // The header is edited before signing, so only the algorithm name differs from a
             // valid token.
             h["alg"] = "none";
             return rsa.sign(h, c);
         },
         kNotVerified},
        {"HS256 keyed with the public key",
         [&](Json& h, Json& c) {
             h["alg"] = "HS256";
             return rsa.sign(h, c);
         },
         kNotVerified},
        {"unknown kid",
         [&](Json& h, Json& c) {
             h["kid"] = "other";
             return rsa.sign(h, c);
         },
         kNotVerified},
        {"no kid",
         [&](Json& h, Json& c) {
             // Even a correct RSA signature is refused when the header names no key.
             h.erase("kid");
             return rsa.sign(h, c);
         },
         kNotVerified},
        {"ES256 under the RSA key's kid",
         [&](Json& h, Json& c) {
             // Signed with the EC key while the header keeps the RSA key's kid, so the algorithm
             // and the named key disagree.
             h["alg"] = "ES256";
             return ec.sign(h, c);
         },
         kNotVerified},
        {"RS256 naming the EC key",
         [&](Json& h, Json& c) {
             // The reverse mismatch: an RSA signature under a header that names the EC key.
             h["kid"] = ec.kid();
             return rsa.sign(h, c);
         },
         kNotVerified},
        {"bad signature",
         [&](Json& h, Json& c) {
             std::string t = rsa.sign(h, c);
             // Toggles the character five from the end, inside the signature part, between A and B
             // so that it changes whatever it was.
             t[t.size() - 5] = t[t.size() - 5] == 'A' ? 'B' : 'A';
             return t;
         },
         kNotVerified},
        {"claims changed after signing",
         [&](Json& h, Json& c) {
             // Signs the true claims first, then signs again after the subject is changed.
             const std::string t = rsa.sign(h, c);
             c["sub"] = "someone-else";
             const std::string forged = rsa.sign(h, c);
             // Splices the true header and true signature around the forged payload, so the
             // signature no longer covers the claims it arrives with.
             return t.substr(0, t.find('.')) +
                    forged.substr(forged.find('.'), forged.rfind('.') - forged.find('.')) +
                    t.substr(t.rfind('.'));
         },
         kNotVerified},
        {"wrong nonce",
         [&](Json& h, Json& c) {
             c["nonce"] = "n";
             return rsa.sign(h, c);
         },
         kNotVerified},
        {"issuer with a trailing slash",
         [&](Json& h, Json& c) {
             // Issuer comparison is exact text: one trailing slash is enough to refuse.
             c["iss"] = c["iss"].get<std::string>() + "/";
             return rsa.sign(h, c);
         },
         kNotVerified},
        {"other audience",
         [&](Json& h, Json& c) {
             c["aud"] = "other";
             return rsa.sign(h, c);
         },
         kNotVerified},
        {"audience list with another client",
         [&](Json& h, Json& c) {
             // A list holding this client plus another fails the claim check rather than
             // verification, unlike the single other audience above.
             c["aud"] = Json::array({c["aud"], "other"});
             return rsa.sign(h, c);
         },
         kBadClaims},
        {"expired",
         [&](Json& h, Json& c) {
             // Moves iat back 600 s and sets exp 300 s after it, so the token expired 300 s before
             // the original iat, past the 59 s the direct claim test still admits.
             c["iat"] = c["iat"].get<qint64>() - 600;
             c["exp"] = c["iat"].get<qint64>() + 300;
             return rsa.sign(h, c);
         },
         kNotVerified},
        {"not yet valid",
         [&](Json& h, Json& c) {
             // nbf two minutes after iat.
             c["nbf"] = c["iat"].get<qint64>() + 120;
             return rsa.sign(h, c);
         },
         kBadClaims},
        {"issued in the future",
         [&](Json& h, Json& c) {
             // 61 s ahead is just past the 59 s the direct claim test admits; exp moves with it so
             // that only iat is out of range.
             c["iat"] = c["iat"].get<qint64>() + 61;
             c["exp"] = c["iat"].get<qint64>() + 300;
             return rsa.sign(h, c);
         },
         kBadClaims},
    };
    // One sign-in per case, each after installing that case's hook; the case name labels a failing
    // expectation.
    for (const Case& c : cases) {
        identity.setIdTokenHook(c.hook);
        EXPECT_EQ(authorizeOutcome(), c.expected) << c.name;
    }
}

TEST_F(OidcClientTest, DiscoveryKeysAndCallbackIssuerContracts) {
    // Shared text for every discovery defect below except unreachable keys.
    const std::string contract =
        "The identity provider does not satisfy the endpoint and S256 PKCE contract.";
    const std::string origin = identity.issuer().toStdString();
    struct Case {
        const char* name;
        std::function<void(Json&)> edit;
        std::string expected;
    };
    // The token endpoint is refused with a query or on another port, the issuer with a trailing
    // slash, and the PKCE methods unless S256 is listed; a wrong key location gives its own text.
    const Case cases[] = {
        {"token endpoint with a query",
         [&](Json& d) { d["token_endpoint"] = origin + "/token?x=1"; }, contract},
        {"token endpoint on another port",
         [&](Json& d) { d["token_endpoint"] = "https://127.0.0.1:1/token"; }, contract},
        {"issuer spelled with a slash", [&](Json& d) { d["issuer"] = origin + "/"; }, contract},
        {"plain PKCE only", [](Json& d) { d["code_challenge_methods_supported"] = {"plain"}; },
         contract},
        {"no PKCE methods", [](Json& d) { d.erase("code_challenge_methods_supported"); }, contract},
        {"keys elsewhere", [&](Json& d) { d["jwks_uri"] = origin + "/none"; },
         "The identity provider signing keys are unavailable."},
    };
    for (const Case& c : cases) {
        identity.setDiscoveryEdit(c.edit);
        EXPECT_EQ(authorizeOutcome(), c.expected) << c.name;
    }
    // Clears the edit so the callback checks below run against the true discovery document.
    identity.setDiscoveryEdit(nullptr);
    // None of the discovery failures got as far as calling the token endpoint.
    EXPECT_EQ(identity.tokenRequests(), 0u);

    // The callback's iss, when present, must be the issuer exactly.
    identity.setCallbackIssuer(origin + "/");
    // A callback issuer with a trailing slash is refused as unverified, while the exact issuer
    // succeeds.
    EXPECT_EQ(authorizeOutcome(), kNotVerified);
    identity.setCallbackIssuer(origin);
    EXPECT_EQ(authorizeOutcome(), "token");
}

TEST(IdTokenClaims, StrictClaimCheck) {
    // now and t are the same instant, so every offset below is measured from the check's clock; t
    // is a double, so the base claims hold floating-point numbers.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    const double t = 1'800'000'000;
    const QString issuer = QStringLiteral("https://id.example");
    // A claim set that passes; each case edits a fresh copy.
    auto base = [&] {
        Json c = Json::object();
        c["iss"] = "https://id.example";
        c["sub"] = "subject";
        c["aud"] = "client";
        c["iat"] = t;
        c["exp"] = t + 300;
        return c;
    };
    struct Case {
        const char* name;
        std::function<void(Json&)> edit;
        bool ok;
    };
    // Boundaries pinned here: iat up to 59 s ahead passes and 61 s fails, exp up to 59 s past
    // passes and 61 s fails, exp must exceed iat, nbf equal to exp or given as text fails, sub
    // holds at most 255 characters and no space, and aud as a list passes only when it is exactly
    // this client.
    const Case cases[] = {
        {"as issued", [](Json&) {}, true},
        {"aud list of the client", [](Json& c) { c["aud"] = {"client"}; }, true},
        {"aud list with another",
         [](Json& c) {
             c["aud"] = {"client", "x"};
         },
         false},
        {"aud empty list", [](Json& c) { c["aud"] = Json::array(); }, false},
        {"azp other", [](Json& c) { c["azp"] = "x"; }, false},
        {"azp client", [](Json& c) { c["azp"] = "client"; }, true},
        {"sub 255", [](Json& c) { c["sub"] = std::string(255, 'a'); }, true},
        {"sub 256", [](Json& c) { c["sub"] = std::string(256, 'a'); }, false},
        {"sub with space", [](Json& c) { c["sub"] = "a b"; }, false},
        {"iat +59", [&](Json& c) { c["iat"] = t + 59; }, true},
        {"iat +61", [&](Json& c) { c["iat"] = t + 61; }, false},
        {"exp -59",
         [&](Json& c) {
             // iat moves back too so that exp still exceeds it.
             c["iat"] = t - 100;
             c["exp"] = t - 59;
         },
         true},
        {"exp -61",
         [&](Json& c) {
             c["iat"] = t - 100;
             c["exp"] = t - 61;
         },
         false},
        {"exp = iat", [&](Json& c) { c["exp"] = t; }, false},
        {"nbf = exp", [&](Json& c) { c["nbf"] = t + 300; }, false},
        {"nbf text", [](Json& c) { c["nbf"] = "0"; }, false},
        {"iat fractional", [&](Json& c) { c["iat"] = t + 0.5; }, true},
        {"iss other text", [](Json& c) { c["iss"] = "https://id.example/"; }, false},
    };
    for (const Case& c : cases) {
        Json claims = base();
        c.edit(claims);
        EXPECT_EQ(SystemBrowserOidcAuthorizationClient::hasAdmittedNativeIdTokenClaims(
                      claims, issuer, QStringLiteral("client"), now),
                  c.ok)
            << c.name;
    }
    // An empty expected issuer refuses even the base claims.
    EXPECT_FALSE(SystemBrowserOidcAuthorizationClient::hasAdmittedNativeIdTokenClaims(
        base(), QString(), QStringLiteral("client"), now));
}

TEST(TicketAnswer, OnlyTheExactShapeIsAccepted) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    // Builds a response; an empty type or cache value leaves that header out.
    auto answer = [&](int status, QByteArray type, QByteArray cache, Json body) {
        AccountHttpResponse r;
        r.statusCode = status;
        if (!type.isEmpty())
            r.headers.append(qMakePair(QByteArray("Content-Type"), type));
        if (!cache.isEmpty())
            r.headers.append(qMakePair(QByteArray("cache-control"), cache));
        r.body = QByteArray::fromStdString(body.dump());
        return r;
    };
    // A well-formed body: a 24-character ticket, the app id, and an ISO expiry ahead seconds after
    // now.
    auto body = [&](qint64 ahead) {
        Json b = Json::object();
        b["ticket"] = std::string(24, 'T');
        b["app_id"] = "vaylo";
        b["expires_at"] = now.addSecs(ahead).toString(Qt::ISODate).toStdString();
        return b;
    };
    const std::string noTicket = "The account service did not issue a sign-in ticket.";
    const std::string invalid = "The account service returned an invalid sign-in ticket.";
    const std::string expiry = "The account service returned an invalid sign-in ticket expiry.";
    struct Case {
        const char* name;
        AccountHttpResponse response;
        std::string expected;  // "" accepted
    };
    // Variants that each break one rule of the body: an extra null member, a ticket one character
    // short, and a 24-character ticket ending in a character outside the accepted set.
    Json extra = body(60);
    extra["note"] = nullptr;
    Json shortTicket = body(60);
    shortTicket["ticket"] = std::string(23, 'T');
    Json badChar = body(60);
    badChar["ticket"] = std::string(23, 'T') + "!";
    // Only status 201 with no-store among the cache directives is accepted; a charset parameter
    // and letter case in the type and directives are tolerated. Expiry may be up to 65 s ahead: 65
    // passes, 66 fails, and one second in the past fails.
    const Case cases[] = {
        {"exact", answer(201, "application/json", "no-store", body(60)), ""},
        {"charset and mixed-case directives",
         answer(201, "Application/JSON; charset=utf-8", "private, No-Store", body(65)), ""},
        {"status 200", answer(200, "application/json", "no-store", body(60)), noTicket},
        {"no-cache only", answer(201, "application/json", "no-cache", body(60)), noTicket},
        {"no cache header", answer(201, "application/json", "", body(60)), noTicket},
        {"extra member", answer(201, "application/json", "no-store", extra), invalid},
        {"ticket of 23", answer(201, "application/json", "no-store", shortTicket), invalid},
        {"ticket with !", answer(201, "application/json", "no-store", badChar), invalid},
        {"66 s ahead", answer(201, "application/json", "no-store", body(66)), expiry},
        {"1 s past", answer(201, "application/json", "no-store", body(-1)), expiry},
    };
    // got stays empty when parsing succeeds, matching the empty expected text of the accepted
    // cases.
    for (const Case& c : cases) {
        std::string got;
        try {
            HttpNakamaTicketClient::parseNakamaTicketResponse(c.response, now);
        } catch (const NativeAccountProtocolException& error) {
            got = error.what();
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(StrictJsonDepth, EveryServerAnswerIsCappedInNesting) {
    // n opening brackets then n closing ones: an array nested n deep.
    const auto nested = [](int depth) {
        return std::string(static_cast<std::size_t>(depth), '[') +
               std::string(static_cast<std::size_t>(depth), ']');
    };
    // Exactly the cap parses; one more level throws.
    EXPECT_NO_THROW(parseStrictJson(nested(kMaxJsonDepth)));
    EXPECT_THROW(parseStrictJson(nested(kMaxJsonDepth + 1)), StrictJsonError);
    // A very deep input is refused with the same error.
    EXPECT_THROW(parseStrictJson(nested(100000)), StrictJsonError);
    // The surrounding object counts as a level, so the cap's worth of arrays inside it is one too
    // many.
    EXPECT_THROW(parseStrictJson("{\"a\":" + nested(kMaxJsonDepth) + "}"), StrictJsonError);
}

}  // namespace
}  // namespace vaylo
