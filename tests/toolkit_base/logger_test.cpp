/*
 * Tests Logger, whose handles are named by a string and take their level from a per-name table or,
 * where a name has no entry, from the root level. ScopedDebugLogCapture collects the output as
 * "[name] text" lines. TearDown clears the names used and resets the root to Info, because these
 * levels are process-wide and would carry into later tests.
 */
#include "toolkit/core/logger.h"
#include "toolkit/core/debug_log.h"

#include <gtest/gtest.h>

namespace vaylo {
namespace {

class LoggerTest : public ::testing::Test {
protected:
    void TearDown() override {
        Logger::clearLevelFor("AppPlatform");
        Logger::clearLevelFor("NakamaGrpcClient");
        Logger::setRootLevel(LogLevel::Info);
    }
    ScopedDebugLogCapture m_capture;
};

TEST_F(LoggerTest, WritesNamedLinesAtOrAboveTheLevel) {
    const Logger log("AppPlatform");
    EXPECT_EQ(log.level(), LogLevel::Info);
    log.info("Native session unavailable.");
    // fine is below the default Info, so it is not written.
    log.fine("hidden by default");
    log.warning("careful");
    EXPECT_EQ(m_capture.lines(),
              (std::vector<std::string>{"[AppPlatform] Native session unavailable.",
                                        "[AppPlatform] careful"}));
}

TEST_F(LoggerTest, PerNameLevelsAreSharedByHandlesAndFallBackToRoot) {
    Logger::setLevelFor("NakamaGrpcClient", LogLevel::Severe);
    const Logger a("NakamaGrpcClient");
    const Logger b("NakamaGrpcClient");
    const Logger other("AppPlatform");
    // The name's Severe level drops a warning.
    a.warning("dropped");
    b.severe("kept");
    other.warning("root level applies");

    Logger::setRootLevel(LogLevel::All);
    other.finest("now visible");
    // The name keeps its own Severe entry, so raising the root does not reach it.
    b.fine("still dropped");

    // Setting the level through one handle sets it for the name, so b is off too.
    a.setLevel(LogLevel::Off);
    b.shout("off means nothing");
    Logger::clearLevelFor("NakamaGrpcClient");
    // With the name's entry cleared, the root level All applies again.
    a.fine("back on the root level");

    EXPECT_EQ(m_capture.lines(), (std::vector<std::string>{
                                     "[NakamaGrpcClient] kept",
                                     "[AppPlatform] root level applies",
                                     "[AppPlatform] now visible",
                                     "[NakamaGrpcClient] back on the root level",
                                 }));
}

}  // namespace
}  // namespace vaylo
