/*
 * Builds verifying OpenSSL keys from a JSON Web Key set and checks compact JWS tokens against
 * them. parse turns each usable RSA or EC member into a Key holding its kid, kty, crv, optional
 * alg and use, and an EVP_PKEY; a member that fails any check is skipped without an error. verify
 * splits the token into exactly three parts, decodes header and payload as strict JSON, looks the
 * header's alg up in kAlgorithms, and tries each key whose kid, type, alg, use and curve fit until
 * one signature verifies. The kAlgorithms row chosen decides the digest, the RSA padding and the
 * expected ECDSA signature size.
 */
#include "app/platform/oidc/json_web_key_set.h"

#include "app/platform/strict_json.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

namespace vaylo {

namespace {

using Json = nlohmann::ordered_json;

// Deleter that lets a unique_ptr release an EVP_PKEY with EVP_PKEY_free.
struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

enum class Family { rsaPkcs1, rsaPss, ecdsa };

// One accepted JWS algorithm: its header name, how the signature is checked, and the digest
// factory passed to EVP_DigestVerifyInit.
struct Algorithm {
    const char* name;
    Family family;
    const EVP_MD* (*digest)();
    const char* curve;    // ES only: the JWK "crv"
    int coordinateBytes;  // ES only
};

// The only algorithms verify accepts; the ES512 coordinate is 66 bytes because a P-521 value of
// 521 bits rounds up to 66 whole bytes.
const Algorithm kAlgorithms[] = {
    {"RS256", Family::rsaPkcs1, &EVP_sha256, nullptr, 0},
    {"RS384", Family::rsaPkcs1, &EVP_sha384, nullptr, 0},
    {"RS512", Family::rsaPkcs1, &EVP_sha512, nullptr, 0},
    {"PS256", Family::rsaPss, &EVP_sha256, nullptr, 0},
    {"PS384", Family::rsaPss, &EVP_sha384, nullptr, 0},
    {"PS512", Family::rsaPss, &EVP_sha512, nullptr, 0},
    {"ES256", Family::ecdsa, &EVP_sha256, "P-256", 32},
    {"ES384", Family::ecdsa, &EVP_sha384, "P-384", 48},
    {"ES512", Family::ecdsa, &EVP_sha512, "P-521", 66},
};

// Exact, case-sensitive match; any name outside the table, "none" and HMAC names included, gives
// nullptr.
const Algorithm* algorithmNamed(const std::string& name) {
    for (const Algorithm& algorithm : kAlgorithms) {
        if (name == algorithm.name)
            return &algorithm;
    }
    return nullptr;
}

// Maps a JWK curve name to the OpenSSL group name; nullptr for any other curve.
const char* groupOfCurve(const std::string& crv) {
    if (crv == "P-256")
        return "prime256v1";
    if (crv == "P-384")
        return "secp384r1";
    if (crv == "P-521")
        return "secp521r1";
    return nullptr;
}

// Coordinate length in bytes for a curve; 0 for unknown curves, which ecKey has already refused
// through groupOfCurve.
int coordinateBytesOf(const std::string& crv) {
    return crv == "P-256" ? 32 : crv == "P-384" ? 48 : crv == "P-521" ? 66 : 0;
}

// Absent gives nullopt; present but not a string throws, which parse turns into skipping that key.
std::optional<std::string> textMember(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end())
        return std::nullopt;
    if (!it->is_string())
        throw JwsVerificationError("key member is not a text");
    return it->get<std::string>();
}

// An absent or empty member throws before any decoding is tried.
QByteArray decodedMember(const Json& object, const char* name) {
    const auto text = textMember(object, name);
    if (!text || text->empty())
        throw JwsVerificationError("key member is missing");
    return decodeBase64Url(*text);
}

// The parameter list and the context are freed on every path; on failure any partly made key is
// freed too, on success the caller owns it through PkeyPtr.
PkeyPtr keyFromParams(const char* type, OSSL_PARAM_BLD* builder) {
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(builder);
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr);
    EVP_PKEY* key = nullptr;
    const bool ok = params && context && EVP_PKEY_fromdata_init(context) > 0 &&
                    EVP_PKEY_fromdata(context, &key, EVP_PKEY_PUBLIC_KEY, params) > 0;
    EVP_PKEY_CTX_free(context);
    OSSL_PARAM_free(params);
    if (!ok) {
        EVP_PKEY_free(key);
        throw JwsVerificationError("key does not load");
    }
    return PkeyPtr(key);
}

// BN_bin2bn reads the bytes as an unsigned big-endian number, so leading zero bytes do not count
// toward the size: a 256-byte modulus whose top bit is set is 2048 bits and passes, one whose
// first byte is zero is at most 2040 bits and is refused.
PkeyPtr rsaKey(const Json& jwk) {
    const QByteArray n = decodedMember(jwk, "n");
    const QByteArray e = decodedMember(jwk, "e");
    BIGNUM* modulus = BN_bin2bn(reinterpret_cast<const unsigned char*>(n.constData()),
                                static_cast<int>(n.size()), nullptr);
    BIGNUM* exponent = BN_bin2bn(reinterpret_cast<const unsigned char*>(e.constData()),
                                 static_cast<int>(e.size()), nullptr);
    OSSL_PARAM_BLD* builder = OSSL_PARAM_BLD_new();
    const bool built = modulus && exponent && builder &&
                       OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_N, modulus) > 0 &&
                       OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_E, exponent) > 0;
    const int bits = modulus ? BN_num_bits(modulus) : 0;
    PkeyPtr key;
    // Failures are captured so the builder and both numbers are freed on every path before the
    // error is rethrown.
    std::exception_ptr failure;
    try {
        if (!built)
            throw JwsVerificationError("key does not load");
        if (bits < 2048 || bits > 16384)
            throw JwsVerificationError("RSA key size is not accepted");
        key = keyFromParams("RSA", builder);
    } catch (...) {
        failure = std::current_exception();
    }
    OSSL_PARAM_BLD_free(builder);
    BN_free(modulus);
    BN_free(exponent);
    if (failure)
        std::rethrow_exception(failure);
    return key;
}

PkeyPtr ecKey(const Json& jwk, const std::string& crv) {
    const char* group = groupOfCurve(crv);
    // The group is checked before any coordinate is decoded; each coordinate must then be exactly
    // the curve's length, 32 bytes for P-256.
    const int size = coordinateBytesOf(crv);
    if (!group)
        throw JwsVerificationError("curve is not accepted");
    const QByteArray x = decodedMember(jwk, "x");
    const QByteArray y = decodedMember(jwk, "y");
    if (x.size() != size || y.size() != size)
        throw JwsVerificationError("curve point has the wrong size");
    // Uncompressed point form: a 0x04 byte, then x, then y, which is 65 bytes for P-256.
    const QByteArray point = QByteArray(1, '\x04') + x + y;
    OSSL_PARAM_BLD* builder = OSSL_PARAM_BLD_new();
    const bool built =
        builder &&
        OSSL_PARAM_BLD_push_utf8_string(builder, OSSL_PKEY_PARAM_GROUP_NAME, group, 0) > 0 &&
        OSSL_PARAM_BLD_push_octet_string(builder, OSSL_PKEY_PARAM_PUB_KEY, point.constData(),
                                         static_cast<size_t>(point.size())) > 0;
    PkeyPtr key;
    std::exception_ptr failure;
    try {
        if (!built)
            throw JwsVerificationError("key does not load");
        key = keyFromParams("EC", builder);
        // The point must lie on the curve.
        EVP_PKEY_CTX* check = EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr);
        const bool onCurve = check && EVP_PKEY_public_check(check) > 0;
        EVP_PKEY_CTX_free(check);
        if (!onCurve)
            throw JwsVerificationError("curve point is not on the curve");
    } catch (...) {
        failure = std::current_exception();
    }
    OSSL_PARAM_BLD_free(builder);
    if (failure)
        std::rethrow_exception(failure);
    return key;
}

// An ECDSA signature of a JWS (r and s side by side) in the DER form OpenSSL verifies.
std::optional<QByteArray> derOfRawSignature(const QByteArray& raw, int coordinateBytes) {
    // The raw signature must be exactly two coordinates long, 64 bytes for ES256 or 132 for ES512;
    // r is the first half and s the second.
    if (raw.size() != 2 * coordinateBytes)
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw.constData());
    BIGNUM* r = BN_bin2bn(bytes, coordinateBytes, nullptr);
    BIGNUM* s = BN_bin2bn(bytes + coordinateBytes, coordinateBytes, nullptr);
    ECDSA_SIG* signature = ECDSA_SIG_new();
    // ECDSA_SIG_set0 takes ownership of r and s only when it succeeds, so after that just the
    // signature object is freed; on any failure all three are freed here.
    if (!r || !s || !signature || ECDSA_SIG_set0(signature, r, s) != 1) {
        BN_free(r);
        BN_free(s);
        ECDSA_SIG_free(signature);
        return std::nullopt;
    }
    unsigned char* der = nullptr;
    // Given a pointer to null, i2d_ECDSA_SIG allocates the DER buffer itself; it is copied into
    // the QByteArray and then released with OPENSSL_free.
    const int length = i2d_ECDSA_SIG(signature, &der);
    ECDSA_SIG_free(signature);
    if (length <= 0)
        return std::nullopt;
    QByteArray out(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    return out;
}

// Reports failure as false rather than throwing; verify turns that into its own error after trying
// the remaining keys.
bool verifySignature(EVP_PKEY* key, const Algorithm& algorithm, const QByteArray& input,
                     const QByteArray& signature) {
    QByteArray checked = signature;
    if (algorithm.family == Family::ecdsa) {
        const auto der = derOfRawSignature(signature, algorithm.coordinateBytes);
        if (!der)
            return false;
        checked = *der;
    }
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_PKEY_CTX* keyContext = nullptr;
    // keyContext is filled in by EVP_DigestVerifyInit and belongs to the digest context, so
    // freeing context releases it too.
    bool ok =
        context && EVP_DigestVerifyInit(context, &keyContext, algorithm.digest(), nullptr, key) > 0;
    // PSS uses a salt as long as the digest; PKCS#1 v1.5 padding is set explicitly; ECDSA needs no
    // padding setting.
    if (ok && algorithm.family == Family::rsaPss) {
        ok = EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PSS_PADDING) > 0 &&
             EVP_PKEY_CTX_set_rsa_pss_saltlen(keyContext, RSA_PSS_SALTLEN_DIGEST) > 0;
    } else if (ok && algorithm.family == Family::rsaPkcs1) {
        ok = EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PADDING) > 0;
    }
    // Only a result of exactly 1 counts as verified; 0 and negative error values both fail.
    ok =
        ok && EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(checked.constData()),
                               static_cast<size_t>(checked.size()),
                               reinterpret_cast<const unsigned char*>(input.constData()),
                               static_cast<size_t>(input.size())) == 1;
    EVP_MD_CTX_free(context);
    return ok;
}

}  // namespace

// crv is filled only for EC keys; alg and use stay nullopt when the JWK omits them, which verify
// reads as no restriction.
struct JsonWebKeySet::Key {
    std::string kid;
    std::string kty;
    std::string crv;
    std::optional<std::string> alg;
    std::optional<std::string> use;
    PkeyPtr key;
};

JsonWebKeySet::JsonWebKeySet() = default;
JsonWebKeySet::~JsonWebKeySet() = default;
JsonWebKeySet::JsonWebKeySet(JsonWebKeySet&&) noexcept = default;
JsonWebKeySet& JsonWebKeySet::operator=(JsonWebKeySet&&) noexcept = default;

JsonWebKeySet JsonWebKeySet::parse(const Json& document) {
    if (!document.is_object())
        throw JwsVerificationError("key set is not an object");
    const auto keys = document.find("keys");
    if (keys == document.end() || !keys->is_array())
        throw JwsVerificationError("key set has no key list");
    JsonWebKeySet set;
    // Each member is read inside its own try, so any exception, from a non-string member to a key
    // OpenSSL refuses, drops only that member.
    for (const Json& jwk : *keys) {
        try {
            if (!jwk.is_object())
                continue;
            auto key = std::make_shared<Key>();
            key->kid = textMember(jwk, "kid").value_or(std::string());
            key->kty = textMember(jwk, "kty").value_or(std::string());
            key->alg = textMember(jwk, "alg");
            key->use = textMember(jwk, "use");
            // A published private part means the key is compromised; never trust it.
            if (jwk.contains("d") || key->kid.empty())
                continue;
            if (key->kty == "RSA") {
                key->key = rsaKey(jwk);
            } else if (key->kty == "EC") {
                key->crv = textMember(jwk, "crv").value_or(std::string());
                key->key = ecKey(jwk, key->crv);
            } else {
                // Non-object entries were skipped above, so the kept keys are RSA or EC with a
                // loaded EVP_PKEY.
                continue;  // symmetric ("oct") and unknown key types verify nothing here
            }
            set.m_keys.push_back(std::move(key));
        } catch (const std::exception&) {
            // One unusable key does not spoil the others.
        }
    }
    return set;
}

Json JsonWebKeySet::verify(std::string_view compact) const {
    // Exactly two dots are required: "a.b.c" is split, while "a.b" and "a.b.c.d" are refused.
    const std::size_t first = compact.find('.');
    const std::size_t second =
        first == std::string_view::npos ? first : compact.find('.', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos ||
        compact.find('.', second + 1) != std::string_view::npos)
        throw JwsVerificationError("token is not a compact JWS");
    Json header;
    Json payload;
    QByteArray signature;
    try {
        const QByteArray headerBytes = decodeBase64Url(compact.substr(0, first));
        const QByteArray payloadBytes =
            decodeBase64Url(compact.substr(first + 1, second - first - 1));
        signature = decodeBase64Url(compact.substr(second + 1));
        header = parseStrictJson(std::string_view(headerBytes.constData(), headerBytes.size()));
        payload = parseStrictJson(std::string_view(payloadBytes.constData(), payloadBytes.size()));
    } catch (const StrictJsonError&) {
        throw JwsVerificationError("token parts do not decode");
    }
    if (!header.is_object() || !payload.is_object())
        throw JwsVerificationError("token parts are not objects");
    const auto alg = header.find("alg");
    if (alg == header.end() || !alg->is_string())
        throw JwsVerificationError("token names no algorithm");
    const Algorithm* algorithm = algorithmNamed(alg->get<std::string>());
    if (!algorithm)
        throw JwsVerificationError("token algorithm is not accepted");
    // Any crit member is refused, whatever its value.
    if (header.contains("crit"))
        throw JwsVerificationError("token has critical header members");
    const auto kid = header.find("kid");
    if (kid == header.end() || !kid->is_string())
        throw JwsVerificationError("token names no key");
    const std::string wanted = kid->get<std::string>();
    const std::string kty = algorithm->family == Family::ecdsa ? "EC" : "RSA";
    // The signing input is the token's own bytes up to the second dot, header and payload exactly
    // as sent, not re-encoded.
    const QByteArray input(compact.data(), static_cast<qsizetype>(second));
    bool keyFound = false;
    // A fitting key whose signature fails does not end the search; a later key with the same kid
    // may still verify.
    for (const auto& key : m_keys) {
        if (key->kid != wanted || key->kty != kty)
            continue;
        if (key->alg && *key->alg != algorithm->name)
            continue;
        if (key->use && *key->use != "sig")
            continue;
        if (algorithm->family == Family::ecdsa && key->crv != algorithm->curve)
            continue;
        keyFound = true;
        if (verifySignature(key->key.get(), *algorithm, input, signature))
            return payload;
    }
    // The message tells apart "some key fit but none verified" from "no key fit at all".
    throw JwsVerificationError(keyFound ? "token signature does not verify"
                                        : "no key of the set matches the token");
}

}  // namespace vaylo
