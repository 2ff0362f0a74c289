/*
 * Defines the four account settings as constant texts taken from the build's preprocessor macros.
 */
#include "app/config/account_build_settings.h"

namespace vaylo::accountbuild {

const char* const kNakamaUrl = VAYLO_NAKAMA_URL;
const char* const kNakamaServerKey = VAYLO_NAKAMA_SERVER_KEY;
const char* const kOidcIssuer = VAYLO_OIDC_ISSUER;
const char* const kOidcClientId = VAYLO_OIDC_CLIENT_ID;

}  // namespace vaylo::accountbuild
