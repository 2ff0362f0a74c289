// The audio plug-in opens its Qt Multimedia back end only when a call needs playback. This suite
// is a process of its own that links no Qt Multimedia, so the library's presence in the process
// shows when the plug-in opened it.
#include "plugin_call.h"
#include "plugins/audio/audio_plugin.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace vaylo::plugins {
namespace {

bool multimediaLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read /proc/self/maps");
    return maps.readAll().contains("libQt6Multimedia.so");
}

// Waits on the event loop for an answer that the back end gives later.
MethodReply awaitAnswer(AudioPlugin& plugin, const std::string& method,
                        const nlohmann::json& args) {
    return test::awaitPlugin(plugin, method, args, 2 * AudioPlugin::kBackendTimeoutMs);
}

TEST(AudioBackendLoading, QtMultimediaLoadsWithTheFirstPlayAndPlaysAsBefore) {
    ASSERT_FALSE(multimediaLoaded()) << "this suite must not link Qt Multimedia";
    AudioPlugin plugin(QStringLiteral(VAYLO_SOURCE_ASSETS),
                       AudioPlugin::libraryBackend(VAYLO_AUDIO_BACKEND_LIBRARY));
    const nlohmann::json id = {{"playerId", "dice"}};
    ASSERT_TRUE(test::callPlugin(plugin, "create", id).isOk());
    EXPECT_TRUE(
        test::callPlugin(plugin, "setVolume", {{"playerId", "dice"}, {"volume", 0.8}}).isOk());
    EXPECT_TRUE(test::callPlugin(plugin, "setReleaseMode", {{"playerId", "dice"}, {"mode", "stop"}})
                    .isOk());
    EXPECT_TRUE(test::callPlugin(plugin, "seek", {{"playerId", "dice"}, {"positionMs", 0}}).isOk());
    EXPECT_TRUE(test::callPlugin(plugin, "stop", id).isOk());
    EXPECT_EQ(test::callPlugin(plugin, "state", id).value(), "stopped");
    EXPECT_FALSE(plugin.backendOpened());
    EXPECT_FALSE(multimediaLoaded());

    nlohmann::json play = id;
    play["asset"] = "sfx/dice-roll.mp3";
    const MethodReply played = awaitAnswer(plugin, "play", play);
    EXPECT_TRUE(plugin.backendOpened());
    EXPECT_TRUE(multimediaLoaded());

    // The module is loaded now; asking it again only reads whether there is a sound device.
    if (AudioPlugin::libraryBackend(VAYLO_AUDIO_BACKEND_LIBRARY)()->hasAudioOutput()) {
        ASSERT_TRUE(played.isOk()) << played.error().code << ": " << played.error().message;
        EXPECT_EQ(test::callPlugin(plugin, "state", id).value(), "playing");
    } else {
        EXPECT_EQ(played.error().code, "playback-failed");
        EXPECT_EQ(played.error().message, "no audio output device");
        EXPECT_EQ(test::callPlugin(plugin, "state", id).value(), "stopped");
        // The source is loaded all the same, ready for a replay once there is a device.
        EXPECT_TRUE(awaitAnswer(plugin, "setSource", play).isOk());
    }
    test::callPlugin(plugin, "release", id);
}

TEST(AudioBackendLoading, AMissingModuleLeavesTheProgramSilentNotBroken) {
    AudioPlugin plugin(
        QStringLiteral(VAYLO_SOURCE_ASSETS),
        AudioPlugin::libraryBackend(QStringLiteral("/nonexistent/libvaylo_audio_backend.so")));
    const nlohmann::json id = {{"playerId", "coin"}};
    ASSERT_TRUE(test::callPlugin(plugin, "create", id).isOk());
    nlohmann::json play = id;
    play["asset"] = "sfx/flipping-coin.mp3";
    EXPECT_EQ(test::callPlugin(plugin, "play", play).error().code, "playback-failed");
    EXPECT_EQ(test::callPlugin(plugin, "state", id).value(), "stopped");
    EXPECT_TRUE(test::callPlugin(plugin, "stop", id).isOk());
}

}  // namespace
}  // namespace vaylo::plugins

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
