#pragma once

#include <string>

namespace vaylo::test {

// Empty when the private keychain is up; otherwise why it is not.
extern std::string g_keychainSkipReason;

// Argument that runs the suite's executable as a second process storing one value:
// <exe> --store-one <folder> <keychain service> <key> <value>
inline constexpr const char* kStoreOneFlag = "--store-one";
int storeOne(int argc, char** argv);

// Argument that runs the suite's executable as a second process loading the keychain key once:
// <exe> --load-key <keychain service>; prints the error code (empty when a key came) and whether
// the keychain's Secret Service library got loaded, as "code libsecret=0|1".
inline constexpr const char* kLoadKeyFlag = "--load-key";
int loadKey(int argc, char** argv);

}  // namespace vaylo::test
