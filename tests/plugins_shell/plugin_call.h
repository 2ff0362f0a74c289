// Calls a plug-in handler in-process and decodes its (immediate) answer.
#pragma once

#include <vaylo/method_codec.h>

#include <gtest/gtest.h>

#include <optional>

namespace vaylo::test {

template <typename Plugin>
MethodReply callPlugin(Plugin& plugin, const std::string& method, const nlohmann::json& args) {
    std::optional<MethodReply> answer;
    int answers = 0;
    const MethodBytes message = encodeMethodCall(method, args);
    plugin.handleMessage(message, [&](const MethodBytes& reply) {
        ++answers;
        answer = decodeReply(reply);
    });
    EXPECT_EQ(answers, 1) << method;
    return answer.value_or(MethodReply::failure("no-answer", ""));
}

}  // namespace vaylo::test
