// Which addresses the app may open in the browser: http and https with a host, nothing else.
// Shared by the URL launcher and the sign-in plug-in, which each live in their own library (a
// plain function, so neither library carries a second copy of the other's QObject).
#pragma once

#include <QUrl>

#include <nlohmann/json.hpp>
#include "toolkit/core/method_codec.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace vaylo::plugins {

bool isOpenableUrl(const QUrl& url);

// The call's "url" argument, parsed strictly; none when it is missing or not text.
std::optional<QUrl> urlArgument(const nlohmann::json& args);

// What the reply to a call that cannot be decoded says.
enum class UnreadableCall {
    echoError,     // the decoder's own message
    withholdText,  // a fixed text: the call may carry a secret that must not travel back
};

// The reply to a `method` {url} call: true when `openIfAllowed` accepted and opened the address;
// "unimplemented" for another method, "bad-arguments" without a text "url" or when the call
// cannot be decoded.
MethodBytes answerOpenUrlCall(std::span<const std::uint8_t> message, std::string_view method,
                              const std::function<bool(const QUrl&)>& openIfAllowed,
                              UnreadableCall unreadable);

}  // namespace vaylo::plugins
