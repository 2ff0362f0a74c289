// The account settings compiled into this build. Their values come from the CMake cache
// (VAYLO_NAKAMA_URL, VAYLO_NAKAMA_SERVER_KEY, VAYLO_OIDC_ISSUER, VAYLO_OIDC_CLIENT_ID), so a
// release build sets them without a change to the source; an empty issuer and client id make a
// build without sign-in.
#pragma once

namespace vaylo::accountbuild {

extern const char* const kNakamaUrl;
extern const char* const kNakamaServerKey;
extern const char* const kOidcIssuer;
extern const char* const kOidcClientId;

}  // namespace vaylo::accountbuild
