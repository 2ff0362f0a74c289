// The stored session envelope, its secure store, the token claims, the guest credential and the
// game-server endpoint.
#include "app/config/account_errors.h"
#include "app/platform/nakama/nakama_endpoint.h"
#include "app/platform/nakama/nakama_guest_credential.h"
#include "app/platform/nakama/nakama_session_envelope.h"
#include "app/platform/nakama/secure_nakama_session_store.h"
#include "app/platform/strict_json.h"
#include "tests/account/account_test_harness.h"
#include "tests/account/fake_game_server.h"
#include "tests/account/memory_secure_storage.h"
#include "toolkit/base/secure_random.h"

#include <gtest/gtest.h>

namespace vaylo {
namespace {

using Json = nlohmann::ordered_json;
// Exercises the session envelope's encoder and decoder, the secure session store over in-memory
// storage, the identity claim read from the access token, the guest credential and the game-server
// endpoint parser. Tokens are fake JWTs built by tokenFor, whose payload carries uid, tid, exp and
// an optional vrs, padded at the end to reach length limits; sessionOf wraps them into a session
// whose userId comes from the token. envelopeText writes the exact four-member text the encoder
// must produce, so tests compare encoder output with it and feed it to the decoder and store.
// Limits pinned include 24576 bytes per token, 49152 per envelope and 128 characters per user id.
constexpr qint64 kFarFuture = 4102444800;  // 2100-01-01

// vrs, when given, is written as is, so a test can supply an object, null or a non-object; a
// length not above the token's own size adds no padding.
std::string tokenFor(const std::string& uid, std::optional<Json> vrs = std::nullopt,
                     std::size_t length = 0) {
    Json payload = Json::object();
    payload["uid"] = uid;
    payload["tid"] = "t1";
    payload["exp"] = kFarFuture;
    if (vrs)
        payload["vrs"] = *vrs;
    std::string token = test::fakeJwt(payload.dump());
    if (length > token.size())
        token += std::string(length - token.size(), 'x');  // the signature part is not read
    return token;
}

// userId starts as the placeholder "u" and is replaced by the token's uid when the payload
// decodes.
NakamaSession sessionOf(std::string token, std::optional<std::string> refresh) {
    NakamaSession session;
    session.token = std::move(token);
    session.refreshToken = std::move(refresh);
    session.userId = "u";
    try {
        session.userId = decodeTokenPayload(session.token)["uid"].get<std::string>();
    } catch (...) {
        // A token that does not decode keeps the placeholder; the encoder refuses it anyway.
    }
    return session;
}

// Member order here is the order the encoder writes; ordered_json keeps insertion order, so the
// dump can be compared text for text.
std::string envelopeText(const std::string& token, const std::string& refresh) {
    Json value = Json::object();
    value["contract_version"] = 1;
    value["app_id"] = "vaylo";
    value["token"] = token;
    value["refresh_token"] = refresh;
    return value.dump();
}

TEST(StrictJson, RefusesDuplicatesAtAnyDepthAndKeepsOrderAndNumberKinds) {
    // Duplicate names are refused at the top and inside nested arrays and objects, and a 0xFF byte
    // in a string is refused as invalid UTF-8.
    EXPECT_THROW(parseStrictJson(R"({"a":1,"a":2})"), StrictJsonError);
    EXPECT_THROW(parseStrictJson(R"({"x":[{"b":1,"b":1}]})"), StrictJsonError);
    EXPECT_THROW(parseStrictJson("{\"a\":\"\xff\"}"), StrictJsonError);
    EXPECT_NO_THROW(parseStrictJson(R"([{"a":1},{"a":2}])"));  // siblings may repeat names
    // Keys keep document order, z first, and 1 stays integral while 1.0 stays floating-point.
    const auto value = parseStrictJson(R"({"z":1,"a":1.0})");
    EXPECT_EQ(value.begin().key(), "z");
    EXPECT_TRUE(value["z"].is_number_integer());
    EXPECT_TRUE(value["a"].is_number_float());
    // Base64url without padding decodes; + belongs to the standard alphabet only, and a single
    // character cannot hold a whole byte, so both throw.
    EXPECT_EQ(decodeBase64Url("aGk"), QByteArray("hi"));
    EXPECT_THROW(decodeBase64Url("aGk+"), StrictJsonError);
    EXPECT_THROW(decodeBase64Url("a"), StrictJsonError);
}

TEST(SessionEnvelope, TokenLimitsOnWriting) {
    // good fills the other token slot of each session, so only the case's token is under test.
    const std::string good = tokenFor("u");
    struct Case {
        std::string token;
        bool ok;
    };
    // Whatever the encoder writes must read back, so a token that does not decode is refused
    // on writing just as it would be on reading.
    const Case cases[] = {
        {std::string(15, 'a'), false},
        {std::string(16, 'a'), false},
        {tokenFor("u"), true},
        {tokenFor("u", std::nullopt, 24576), true},
        {tokenFor("u", std::nullopt, 24577), false},
        {tokenFor("u") + " aaaa", false},
        {tokenFor("u") + "\naaaa", false},
        {tokenFor("u") + "\raaaa", false},
        {tokenFor("u") + "\u00a0aaaa", false},  // no-break space is white space too
    };
    for (const auto& c : cases) {
        // Each case is tried as the access token and again as the refresh token.
        for (const bool asRefresh : {false, true}) {
            const auto session = asRefresh ? sessionOf(good, c.token) : sessionOf(c.token, good);
            if (c.ok) {
                EXPECT_NO_THROW(NakamaSessionEnvelope::encode(session)) << c.token.size();
            } else {
                try {
                    NakamaSessionEnvelope::encode(session);
                    ADD_FAILURE() << "accepted a token of " << c.token.size();
                } catch (const AccountFormatError& error) {
                    EXPECT_STREQ(error.what(), "Invalid Nakama session envelope");
                }
            }
        }
    }
    // A session without a refresh token cannot be encoded.
    EXPECT_THROW(NakamaSessionEnvelope::encode(sessionOf(good, std::nullopt)), AccountFormatError);
    // Limits the decoder reads from the access token: a user id of 129 characters (128 pass)
    // and an identity other than "guest" or "oidc".
    EXPECT_NO_THROW(
        NakamaSessionEnvelope::encode(sessionOf(tokenFor(std::string(128, 'u')), good)));
    EXPECT_THROW(NakamaSessionEnvelope::encode(sessionOf(tokenFor(std::string(129, 'u')), good)),
                 AccountFormatError);
    EXPECT_THROW(
        NakamaSessionEnvelope::encode(sessionOf(tokenFor("u", Json{{"identity", "admin"}}), good)),
        AccountFormatError);
    // Two tokens at the limit make an envelope over 49152 bytes.
    EXPECT_THROW(NakamaSessionEnvelope::encode(sessionOf(tokenFor("u", std::nullopt, 24576),
                                                         tokenFor("u", std::nullopt, 24576))),
                 AccountFormatError);
}

TEST(SessionEnvelope, EncodeWritesTheFourMembersInOrderAndDecodeRestoresTheSession) {
    const Json guest = {{"identity", "guest"}};
    const std::string token = tokenFor("user-1", guest);
    const std::string refresh = tokenFor("user-1", guest);
    // Both tokens carry the guest identity in vrs.
    const std::string text = NakamaSessionEnvelope::encode(sessionOf(token, refresh));
    EXPECT_EQ(text, envelopeText(token, refresh));
    // Decoding reads userId, identity and tokenExpiry from the token payload's uid, vrs identity
    // and exp.
    const auto session = NakamaSessionEnvelope::decode(text);
    EXPECT_EQ(session->userId, "user-1");
    EXPECT_EQ(session->identity(), std::optional<std::string>("guest"));
    EXPECT_EQ(session->tokenExpiry.toSecsSinceEpoch(), kFarFuture);
}

TEST(SessionEnvelope, DecodeRefusesEveryMalformedEnvelope) {
    const std::string t = tokenFor("u");
    // Each variant starts from a valid envelope and breaks one thing: an extra member, a missing
    // refresh token, another contract version, another app id, or a number where the token text
    // belongs.
    Json fifth = Json::parse(envelopeText(t, t));
    fifth["extra"] = 1;
    Json noRefresh = Json::parse(envelopeText(t, t));
    noRefresh.erase("refresh_token");
    Json version2 = Json::parse(envelopeText(t, t));
    version2["contract_version"] = 2;
    Json foreign = Json::parse(envelopeText(t, t));
    foreign["app_id"] = "other";
    Json numeric = Json::parse(envelopeText(t, t));
    numeric["token"] = 12345678901234567;
    // The token member twice, written by hand because a JSON object value keeps only one entry per
    // key.
    const std::string duplicate =
        R"({"contract_version":1,"app_id":"vaylo","token":")" + t + R"(","token":")" + t + R"("})";
    const std::string longUid = tokenFor(std::string(129, 'u'));
    const std::string badIdentity = tokenFor("u", Json{{"identity", "admin"}});
    // The tail of the list refuses envelopes whose tokens break the access-token limits: a
    // 129-character uid, an identity other than guest or oidc, and a token whose middle part is
    // not JSON.
    const std::vector<std::string> bad = {
        fifth.dump(),
        noRefresh.dump(),
        version2.dump(),
        foreign.dump(),
        numeric.dump(),
        duplicate,
        "not json",
        "[]",
        envelopeText(longUid, longUid),
        envelopeText(badIdentity, t),
        envelopeText("abc.def.ghijklmnopq", t),
    };
    for (const auto& text : bad) {
        try {
            NakamaSessionEnvelope::decode(text);
            ADD_FAILURE() << "accepted " << text.substr(0, 80);
        } catch (const AccountFormatError& error) {
            EXPECT_STREQ(error.what(), "Invalid Nakama session envelope");
        }
    }
    // The same envelope with a 128-character uid decodes, one below the refused length.
    EXPECT_EQ(NakamaSessionEnvelope::decode(envelopeText(tokenFor(std::string(128, 'u')), t))
                  ->userId.size(),
              128u);
}

TEST(SessionClaims, IdentityVariableComesFromTheAccessToken) {
    // No vrs, a null vrs or an empty object each yield no variables.
    EXPECT_TRUE(identityVarsFromAccessToken(tokenFor("u")).empty());
    EXPECT_TRUE(identityVarsFromAccessToken(tokenFor("u", Json(nullptr))).empty());
    EXPECT_TRUE(identityVarsFromAccessToken(tokenFor("u", Json::object())).empty());
    // An allowed identity becomes the identity variable.
    EXPECT_EQ(identityVarsFromAccessToken(tokenFor("u", Json{{"identity", "oidc"}})).at("identity"),
              "oidc");
    // An unknown identity, a vrs that is not an object, and tokens of two or four parts all fail
    // with the identity-claim error.
    for (const auto& token :
         {tokenFor("u", Json{{"identity", "admin"}}), tokenFor("u", Json("guest")),
          std::string("only.two"), std::string("a.b.c.d")}) {
        try {
            identityVarsFromAccessToken(token);
            ADD_FAILURE() << token;
        } catch (const AccountFormatError& error) {
            EXPECT_STREQ(error.what(), "Invalid Nakama session identity claim");
        }
    }
    // A middle part that is not base64url JSON fails with the decoder's own error.
    EXPECT_THROW(identityVarsFromAccessToken("a.!!!.c"), StrictJsonError);
    // Variables that came beside the token are replaced, even by nothing.
    auto session = std::make_shared<NakamaSession>(sessionOf(tokenFor("u"), tokenFor("u")));
    session->vars["identity"] = "oidc";
    EXPECT_TRUE(restoreIdentityVars(session)->vars.empty());
}

// storage is declared before store, so it is built first and destroyed after the store that uses
// it.
class SessionStoreTest : public ::testing::Test {
protected:
    test::MemorySecureStorage storage;
    SecureNakamaSessionStore store{storage};
};

TEST_F(SessionStoreTest, EnvelopeSizeLimitOnReading) {
    // Pad both tokens so that the envelope is exactly 49152 bytes, then one byte more.
    const std::string base = envelopeText(tokenFor("u"), tokenFor("u"));
    // Room left under kMaxBytes, split between the two tokens, the second taking the odd byte when
    // extra is odd.
    const std::size_t extra = NakamaSessionEnvelope::kMaxBytes - base.size();
    const std::string a = tokenFor("u", std::nullopt, tokenFor("u").size() + extra / 2);
    const std::string b = tokenFor("u", std::nullopt, tokenFor("u").size() + extra - extra / 2);
    const std::string exact = envelopeText(a, b);
    ASSERT_EQ(exact.size(), 49152u);
    // An envelope of exactly the limit reads back as a session.
    storage.values[kNakamaSessionStorageKey] = exact;
    EXPECT_NE(test::run(store.read()), nullptr);
    // One byte over reads as absent and the stored entry is removed.
    storage.values[kNakamaSessionStorageKey] = envelopeText(a + "x", b);
    EXPECT_EQ(test::run(store.read()), nullptr);
    EXPECT_EQ(storage.values.count(kNakamaSessionStorageKey), 0u);
}

TEST_F(SessionStoreTest, UndecodableEnvelopeIsDeletedAndReadsAsAbsent) {
    // An entry that is not JSON is removed on reading and reported as no session.
    storage.values[kNakamaSessionStorageKey] = "not json";
    EXPECT_EQ(test::run(store.read()), nullptr);
    EXPECT_EQ(storage.values.count(kNakamaSessionStorageKey), 0u);
    // A failed deletion is a storage failure.
    storage.values[kNakamaSessionStorageKey] = "not json";
    storage.failWrites = true;
    EXPECT_EQ(test::failureOf(store.read()), "Encrypted Nakama session storage is unavailable.");
}

TEST_F(SessionStoreTest, WriteChecksTheEnvelopeFirstAndStorageFailuresHaveTheFixedText) {
    const std::string t = tokenFor("u");
    // A valid session is stored as exactly the envelope text.
    test::run(store.write(std::make_shared<NakamaSession>(sessionOf(t, t))));
    EXPECT_EQ(storage.values[kNakamaSessionStorageKey], envelopeText(t, t));
    // A session without a refresh token is refused with the envelope's own error, not a storage
    // error.
    EXPECT_EQ(
        test::failureOf(store.write(std::make_shared<NakamaSession>(sessionOf(t, std::nullopt)))),
        "Invalid Nakama session envelope");
    EXPECT_EQ(storage.values[kNakamaSessionStorageKey], envelopeText(t, t));  // unchanged
    // With both reads and writes failing, read, write and clear all report the same fixed text.
    storage.failReads = true;
    storage.failWrites = true;
    const std::string unavailable = "Encrypted Nakama session storage is unavailable.";
    EXPECT_EQ(test::failureOf(store.read()), unavailable);
    EXPECT_EQ(test::failureOf(store.write(std::make_shared<NakamaSession>(sessionOf(t, t)))),
              unavailable);
    EXPECT_EQ(test::failureOf(store.clear()), unavailable);
}

// Replays scripted bytes, so that a test knows which credential comes next.
class ScriptedRandom : public SecureRandom {
protected:
    // Hands out consecutive bytes from 0xF0; the cast to std::byte keeps only the low eight bits,
    // so after 0xFF the sequence wraps to 0x00.
    void fillBytes(std::span<std::byte> out) override {
        for (auto& b : out)
            b = static_cast<std::byte>(m_next++);
    }

private:
    // Kept across calls, so each fill continues where the last one stopped.
    unsigned m_next = 0xF0;
};

TEST(GuestCredential, IsItsOwnSecretInSecureStorage) {
    test::MemorySecureStorage storage;
    ScriptedRandom random;
    NakamaGuestCredential credential(storage, random);
    // The first get finds nothing stored and makes a credential from the 16 bytes F0 to FF.
    const std::string first = test::run(credential.get());
    // A fresh random UUID v4, written under the guest key in secure storage.
    EXPECT_EQ(first, "f0f1f2f3-f4f5-46f7-b8f9-fafbfcfdfeff");
    EXPECT_EQ(storage.values.at(kGuestCredentialKey), first);
    // Clearing the log lets the next check see whether the second get touched storage.
    storage.log.clear();
    EXPECT_EQ(test::run(credential.get()), first);
    EXPECT_TRUE(storage.log.empty());  // cached
}

TEST(GuestCredential, StoredValuesOfTheWrongFormAreReplaced) {
    // A stored value is kept when it is 36 characters of lowercase hex digits and hyphens, even
    // all hyphens; uppercase, 35 or 37 characters, or a g are replaced.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"0123abcd-0123-4123-8123-0123456789ab", true},
        {std::string(36, '-'), true},
        {"0123ABCD-0123-4123-8123-0123456789AB", false},
        {"0123abcd-0123-4123-8123-0123456789a", false},
        {"0123abcd-0123-4123-8123-0123456789abc", false},
        {"0123abcd-0123-4123-8123-0123456789ag", false},
    };
    for (const auto& [stored, kept] : cases) {
        test::MemorySecureStorage storage;
        storage.values[kGuestCredentialKey] = stored;
        // A replacement from the system source cannot be predicted, so the test checks only its
        // form and that it was written back.
        NakamaGuestCredential credential(storage, SecureRandom::system());
        const std::string got = test::run(credential.get());
        EXPECT_EQ(got == stored, kept) << stored;
        EXPECT_EQ(storage.values[kGuestCredentialKey], got);
        EXPECT_TRUE(NakamaGuestCredential::hasCredentialForm(got));
    }
}

TEST(GuestCredential, RotationMakesAVersion4UuidAndFailsWithoutStorage) {
    test::MemorySecureStorage storage;
    NakamaGuestCredential credential(storage, SecureRandom::system());
    const std::string before = test::run(credential.get());
    // Rotation stores a new credential that get then returns.
    test::run(credential.rotate());
    const std::string after = test::run(credential.get());
    EXPECT_NE(after, before);
    // Index 14 holds the version digit and index 19 the variant digit of the UUID text.
    EXPECT_EQ(after[14], '4');
    EXPECT_NE(std::string("89ab").find(after[19]), std::string::npos);
    // A rotation whose write fails reports the fixed error and leaves get returning the credential
    // stored before.
    storage.failWrites = true;
    EXPECT_EQ(test::failureOf(credential.rotate()),
              "The replacement guest credential was not stored");
    EXPECT_EQ(test::run(credential.get()), after);
    // Unreadable storage: no credential at all (and so no guest session).
    test::MemorySecureStorage locked;
    locked.failReads = true;
    NakamaGuestCredential none(locked, SecureRandom::system());
    EXPECT_EQ(test::failureOf(none.get()), "Encrypted Nakama session storage is unavailable.");
}

TEST(NakamaEndpointParse, AcceptsHttpsOriginsOnly) {
    // A 16-character key that parses, so the URL cases test only the URL.
    const QString key = QStringLiteral("0123456789abcdef");
    struct Case {
        const char* url;
        const char* error;  // nullptr: accepted
        int port;
    };
    // Only a bare https origin passes, with or without a trailing slash, taking port 443 unless
    // one is given; a path, query, fragment or user part is refused, http has its own release
    // message and other schemes another.
    const Case cases[] = {
        {"https://game.example.com", nullptr, 443},
        {"https://game.example.com/", nullptr, 443},
        {"https://game.example.com:7350", nullptr, 7350},
        {"https://game.example.com/v2", "Invalid Nakama endpoint", 0},
        {"https://game.example.com?x=1", "Invalid Nakama endpoint", 0},
        {"https://game.example.com#top", "Invalid Nakama endpoint", 0},
        {"https://user@game.example.com", "Invalid Nakama endpoint", 0},
        {"not a url", "Invalid Nakama endpoint", 0},
        {"http://game.example.com", "Release Nakama endpoint must use HTTPS", 0},
        {"ftp://game.example.com", "Nakama endpoint must use HTTP(S)", 0},
    };
    for (const auto& c : cases) {
        try {
            const auto endpoint = NakamaEndpoint::parse(QString::fromUtf8(c.url), key);
            // Reaching here on a case with an error text fails it, since parse should have thrown.
            EXPECT_EQ(c.error, nullptr) << c.url;
            EXPECT_EQ(endpoint.port, c.port) << c.url;
            EXPECT_TRUE(endpoint.ssl);
            EXPECT_EQ(endpoint.host, QStringLiteral("game.example.com"));
        } catch (const AccountFormatError& error) {
            // A thrown error on a case expected to pass stops the test here.
            ASSERT_NE(c.error, nullptr) << c.url;
            EXPECT_STREQ(error.what(), c.error) << c.url;
        }
    }
    // The valid key plus a trailing newline is refused with the key error.
    const std::string keyError = [&]() -> std::string {
        try {
            NakamaEndpoint::parse(QStringLiteral("https://game.example.com"),
                                  key + QStringLiteral("\n"));
        } catch (const AccountFormatError& error) {
            return error.what();
        }
        return {};
    }();
    EXPECT_EQ(keyError, "Invalid Nakama client server key");
    EXPECT_NO_THROW(NakamaEndpoint::fromEnvironment());  // the compiled-in setting is valid
}

}  // namespace
}  // namespace vaylo
