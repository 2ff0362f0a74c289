// Calls a plug-in handler in-process and decodes its answer: at once, or waited for on the event
// loop where the handler answers later.
#pragma once

#include "toolkit/core/method_codec.h"

#include <QCoreApplication>
#include <QElapsedTimer>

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

// Waits on the event loop, up to `timeoutMs`, for an answer that the handler gives later.
template <typename Plugin>
MethodReply awaitPlugin(Plugin& plugin, const std::string& method, const nlohmann::json& args,
                        int timeoutMs) {
    std::optional<MethodReply> answer;
    plugin.handleMessage(encodeMethodCall(method, args),
                         [&](const MethodBytes& reply) { answer = decodeReply(reply); });
    QElapsedTimer timer;
    timer.start();
    while (!answer && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return answer.value_or(MethodReply::failure("no-answer", method));
}

}  // namespace vaylo::test
