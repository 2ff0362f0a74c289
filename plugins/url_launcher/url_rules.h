// Which addresses the app may open in the browser: http and https with a host, nothing else.
// Shared by the URL launcher and the sign-in plug-in, which each live in their own library (a
// plain function, so neither library carries a second copy of the other's QObject).
#pragma once

#include <QUrl>

#include <nlohmann/json.hpp>

#include <optional>

namespace vaylo::plugins {

bool isOpenableUrl(const QUrl& url);

// The call's "url" argument, parsed strictly; none when it is missing or not text.
std::optional<QUrl> urlArgument(const nlohmann::json& args);

}  // namespace vaylo::plugins
