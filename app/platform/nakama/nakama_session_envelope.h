// The stored form of the device's game-server session: one JSON object with exactly the members
// contract_version (1), app_id ("vaylo"), token and refresh_token, in this order, at most 49152
// UTF-8 bytes.
#pragma once

#include "app/platform/nakama/nakama_session.h"

#include <string>

namespace vaylo {

inline constexpr const char* kInvalidSessionEnvelope = "Invalid Nakama session envelope";

class NakamaSessionEnvelope {
public:
    static constexpr std::size_t kMaxBytes = 49152;
    static constexpr std::size_t kMinTokenLength = 16;
    static constexpr std::size_t kMaxTokenLength = 24576;
    static constexpr std::size_t kMaxUserIdLength = 128;

    // Throws AccountFormatError(kInvalidSessionEnvelope).
    static std::string encode(const NakamaSession& session);
    // Throws AccountFormatError(kInvalidSessionEnvelope) on every failure.
    static NakamaSessionPtr decode(const std::string& text);

    // 16 to 24576 characters, none of them white space.
    static bool validToken(const std::string& token);
};

}  // namespace vaylo
