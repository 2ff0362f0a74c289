/*
 * Turns a failed account RPC into an AppPlatformRpcFailure whose outcome is refused or
 * unavailable. A cause is kept only when the server's JSON body names a cause listed for the
 * family together with its matching code. classifyAppPlatformRpcError sorts the exception by type.
 * classifyAppPlatformFailureBody picks the outcome from the code and asks knownCause, which parses
 * the body and checks it against knownCauses.
 */
#include "app/platform/nakama/app_platform_rpc_failure.h"

#include "app/platform/nakama/nakama_client.h"
#include "app/platform/strict_json.h"

#include <QString>

#include <map>

namespace vaylo {

namespace {

// Builds the what() text, e.g. "AppPlatformRpcFailure(identity, refused, code: 7, cause:
// forbidden)". An absent code prints "null" and an absent cause prints "unknown".
std::string failureMessage(AppPlatformRpcFamily family, AppPlatformOutcomeClass outcome,
                           std::optional<int> code, const std::optional<std::string>& cause) {
    return std::string("AppPlatformRpcFailure(") + appPlatformRpcFamilyName(family) + ", " +
           appPlatformOutcomeClassName(outcome) +
           ", code: " + (code ? std::to_string(*code) : std::string("null")) +
           ", cause: " + cause.value_or("unknown") + ")";
}

const std::map<std::string, int>& knownCauses(AppPlatformRpcFamily family) {
    // Each cause is accepted only together with the code listed beside it.
    static const std::map<std::string, int> identity = {
        {"idp_unavailable", 14},  {"database_unavailable", 14},
        {"not_configured", 14},   {"subject_form_mismatch", 14},
        {"malformed_request", 3}, {"rate_limited", 8},
        {"internal", 13},         {"unauthenticated", 16},
        {"forbidden", 7},         {"identity_rejected", 7},
        {"identity_conflict", 7},
    };
    switch (family) {
        case AppPlatformRpcFamily::identity:
            return identity;
    }
    // Covers enum values outside the declared members, which the switch does not return for.
    return identity;
}

std::optional<std::string> knownCause(AppPlatformRpcFamily family, std::optional<int> code,
                                      const std::optional<std::string>& body) {
    // The limit counts UTF-16 units of the decoded text, not bytes. An absent or longer body
    // yields no cause and is never parsed.
    if (!body || QString::fromStdString(*body).size() > 4096)
        return std::nullopt;
    nlohmann::ordered_json value;
    try {
        value = parseStrictJson(*body);
    } catch (const StrictJsonError&) {
        return std::nullopt;
    }
    if (!value.is_object())
        return std::nullopt;
    const auto cause = value.find("cause");
    const auto detail = value.find("detail");
    // Both "cause" and "detail" must be strings. Detail is required but never returned.
    if (cause == value.end() || !cause->is_string() || detail == value.end() ||
        !detail->is_string())
        return std::nullopt;
    const auto& table = knownCauses(family);
    const auto known = table.find(cause->get<std::string>());
    // Example: {"cause":"rate_limited","detail":"x"} with code 8 gives "rate_limited"; the same
    // body with code 14, or with no code, gives none.
    if (known == table.end() || !code || known->second != *code)
        return std::nullopt;
    return known->first;
}

}  // namespace

const char* appPlatformRpcFamilyName(AppPlatformRpcFamily family) {
    switch (family) {
        case AppPlatformRpcFamily::identity:
            return "identity";
    }
    return "identity";
}

const char* appPlatformOutcomeClassName(AppPlatformOutcomeClass outcome) {
    return outcome == AppPlatformOutcomeClass::refused ? "refused" : "unavailable";
}

AppPlatformRpcFailure::AppPlatformRpcFailure(AppPlatformRpcFamily family,
                                             AppPlatformOutcomeClass outcome,
                                             std::optional<int> code,
                                             std::optional<std::string> cause)
    : std::runtime_error(failureMessage(family, outcome, code, cause)),
      m_family(family),
      m_outcome(outcome),
      m_code(code),
      m_cause(std::move(cause)) {}

AppPlatformRpcFailure classifyAppPlatformFailureBody(AppPlatformRpcFamily family,
                                                     std::optional<int> code,
                                                     const std::optional<std::string>& body) {
    // Only codes 3, 7 and 9 count as refused; every other code, and no code at all, is
    // unavailable.
    const bool refused = code && (*code == 3 || *code == 7 || *code == 9);
    return AppPlatformRpcFailure(
        family, refused ? AppPlatformOutcomeClass::refused : AppPlatformOutcomeClass::unavailable,
        code, knownCause(family, code, body));
}

AppPlatformRpcFailure classifyAppPlatformRpcError(AppPlatformRpcFamily family,
                                                  const std::exception_ptr& error) {
    try {
        // Rethrowing lets the catch clauses sort the error by type. An AppPlatformRpcFailure
        // passes through unchanged, so classifying twice keeps the first result.
        std::rethrow_exception(error);
    } catch (const AppPlatformRpcFailure& failure) {
        return failure;
    } catch (const NakamaResponseError& response) {
        // The server's message text is treated as the failure body, so a cause is found only when
        // that message is itself the JSON object knownCause expects.
        return classifyAppPlatformFailureBody(family, response.code(), response.serverMessage());
    } catch (...) {
        return AppPlatformRpcFailure(family, AppPlatformOutcomeClass::unavailable, std::nullopt,
                                     std::nullopt);
    }
}

}  // namespace vaylo
