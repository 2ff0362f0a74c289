// Signed compact tokens (JWS) checked against one JSON Web Key set with OpenSSL. Only asymmetric
// signatures are accepted: RS256/384/512 and PS256/384/512 with RSA keys of at least 2048 bits,
// ES256/384/512 with P-256/P-384/P-521 keys. "none" and every HMAC algorithm are refused, as is a
// header that names no key id. The key must match the header's "kid" and the algorithm's key
// type and curve; when the key states "alg" or "use" they must be the header's algorithm and
// "sig". Keys that a token carries or points to (jwk, jku, x5u) are never used.
//
// Threading: any thread; a key set is immutable once parsed.
#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vaylo {

class JwsVerificationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class JsonWebKeySet {
public:
    struct Key;

    JsonWebKeySet();
    ~JsonWebKeySet();
    JsonWebKeySet(JsonWebKeySet&&) noexcept;
    JsonWebKeySet& operator=(JsonWebKeySet&&) noexcept;

    // Reads {"keys": [...]}. Keys that cannot serve to verify a signature (unknown key type or
    // curve, short RSA modulus, a private part, malformed numbers) are left out; the set may end
    // up empty. Throws JwsVerificationError when the document is not a key-set object.
    static JsonWebKeySet parse(const nlohmann::ordered_json& document);

    std::size_t size() const { return m_keys.size(); }
    bool empty() const { return m_keys.empty(); }

    // Checks the signature of a compact JWS and gives its payload as a JSON object. Throws
    // JwsVerificationError (the text names the check that failed, never the token).
    nlohmann::ordered_json verify(std::string_view compact) const;

private:
    std::vector<std::shared_ptr<const Key>> m_keys;
};

}  // namespace vaylo
