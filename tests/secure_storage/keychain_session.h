#pragma once

#include <string>

namespace vaylo::test {

// Empty when the private keychain is up; otherwise why it is not.
extern std::string g_keychainSkipReason;

// Argument that runs the suite's executable as a second process storing one value:
// <exe> --store-one <folder> <keychain service> <key> <value>
inline constexpr const char* kStoreOneFlag = "--store-one";
int storeOne(int argc, char** argv);

}  // namespace vaylo::test
