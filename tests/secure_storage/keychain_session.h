#pragma once

#include <string>

namespace vaylo::test {

// Empty when the private keychain is up; otherwise why it is not.
extern std::string g_keychainSkipReason;

}  // namespace vaylo::test
