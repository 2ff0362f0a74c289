// The classification of a failed account RPC: refused (the server understood and declined) or
// unavailable (anything else), with the known cause that the server stated, if any.
#pragma once

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

namespace vaylo {

enum class AppPlatformRpcFamily { identity };
enum class AppPlatformOutcomeClass { refused, unavailable };

const char* appPlatformRpcFamilyName(AppPlatformRpcFamily family);
const char* appPlatformOutcomeClassName(AppPlatformOutcomeClass outcome);

class AppPlatformRpcFailure : public std::runtime_error {
public:
    AppPlatformRpcFailure(AppPlatformRpcFamily family, AppPlatformOutcomeClass outcome,
                          std::optional<int> code, std::optional<std::string> cause);

    AppPlatformRpcFamily family() const { return m_family; }
    AppPlatformOutcomeClass outcome() const { return m_outcome; }
    std::optional<int> code() const { return m_code; }
    const std::optional<std::string>& cause() const { return m_cause; }

private:
    AppPlatformRpcFamily m_family;
    AppPlatformOutcomeClass m_outcome;
    std::optional<int> m_code;
    std::optional<std::string> m_cause;
};

AppPlatformRpcFailure classifyAppPlatformRpcError(AppPlatformRpcFamily family,
                                                  const std::exception_ptr& error);
AppPlatformRpcFailure classifyAppPlatformFailureBody(AppPlatformRpcFamily family,
                                                     std::optional<int> code,
                                                     const std::optional<std::string>& body);

}  // namespace vaylo
