/*
 * Tests that a scoped capture collects lines from any thread and then gives back the earlier sink,
 * and that describe renders any caught exception as text.
 */
#include "toolkit/core/debug_log.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

TEST(DebugLog, CaptureSeesLinesFromAnyThreadAndRestoresPreviousSink) {
    std::vector<std::string> outer;
    // The outer sink lets the test prove the capture replaced it only for its scope.
    vaylo::setDebugLogSink([&](std::string_view l) { outer.emplace_back(l); });
    {
        vaylo::ScopedDebugLogCapture capture;
        vaylo::debugPrint("[Test] one");
        std::thread t([] { vaylo::debugPrint("[Test] two"); });
        t.join();
        EXPECT_EQ(capture.lines(), (std::vector<std::string>{"[Test] one", "[Test] two"}));
        EXPECT_TRUE(capture.contains("two"));
        EXPECT_FALSE(capture.contains("three"));
    }
    vaylo::debugPrint("after");
    EXPECT_EQ(outer, std::vector<std::string>{"after"});
    // Clearing the sink stops the lambda, which refers to this test's local vector, from outliving
    // the test.
    vaylo::setDebugLogSink({});
}

TEST(DebugLog, DescribeGivesTheTextOfAnyCaughtException) {
    const auto caught = [](auto thrown) {
        try {
            throw thrown;
        } catch (...) {
            return vaylo::describe(std::current_exception());
        }
    };
    EXPECT_EQ(caught(std::runtime_error("disk full")), "disk full");
    EXPECT_EQ(caught(std::invalid_argument("bad count")), "bad count");
    // An int carries no message, so describe falls back to fixed text.
    EXPECT_EQ(caught(42), "unknown error");
}
