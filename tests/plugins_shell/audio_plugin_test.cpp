#include "plugins/audio/audio_plugin.h"
#include "plugin_call.h"

#include <cmath>

#include <QAudioDevice>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMediaDevices>
#include <QTemporaryDir>

namespace vaylo::plugins {
namespace {

class AudioPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(folder.path()).mkpath("assets/sfx"));
        root = QDir(folder.path()).filePath("assets");
        touch(root + "/sfx/tick.mp3");
        touch(folder.path() + "/secret.mp3");
        QFile::link(folder.path() + "/secret.mp3", root + "/sfx/link.mp3");
    }
    static void touch(const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir folder;
    QString root;
};

TEST_F(AudioPluginTest, AssetNamesResolveInsideTheAssetFolderOnly) {
    EXPECT_EQ(AudioPlugin::resolveAsset(root, "sfx/tick.mp3"),
              QFileInfo(root + "/sfx/tick.mp3").canonicalFilePath());
    EXPECT_TRUE(AudioPlugin::resolveAsset(root, "./sfx/tick.mp3"));
    for (const QString& refused :
         QStringList{"../secret.mp3", "sfx/../../secret.mp3", "sfx/link.mp3", "/etc/passwd",
                     QString(root + "/sfx/tick.mp3"), "sfx\\..\\..\\secret.mp3", "C:/x.mp3",
                     "sfx/missing.mp3", "sfx", ""})
        EXPECT_FALSE(AudioPlugin::resolveAsset(root, refused)) << refused.toStdString();
}

TEST_F(AudioPluginTest, PlayersAndTheirErrors) {
    AudioPlugin plugin(root);
    const nlohmann::json id = {{"playerId", "sfx-1"}};
    EXPECT_EQ(test::callPlugin(plugin, "state", id).error().code, "unknown-player");
    ASSERT_TRUE(test::callPlugin(plugin, "create", id).isOk());
    ASSERT_TRUE(test::callPlugin(plugin, "create", id).isOk());  // idempotent
    EXPECT_EQ(test::callPlugin(plugin, "state", id).value(), "stopped");

    nlohmann::json args = id;
    args["volume"] = 3.0;
    EXPECT_TRUE(test::callPlugin(plugin, "setVolume", args).isOk());
    for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        args["volume"] = bad;
        EXPECT_EQ(test::callPlugin(plugin, "setVolume", args).error().code, "bad-arguments");
    }
    args = id;
    args["mode"] = "stop";
    EXPECT_TRUE(test::callPlugin(plugin, "setReleaseMode", args).isOk());
    args["mode"] = "loop";
    EXPECT_EQ(test::callPlugin(plugin, "setReleaseMode", args).error().code, "bad-arguments");
    args = id;
    args["asset"] = "../secret.mp3";
    EXPECT_EQ(test::callPlugin(plugin, "play", args).error().code, "invalid-asset");
    EXPECT_EQ(test::callPlugin(plugin, "setSource", args).error().code, "invalid-asset");
    EXPECT_EQ(test::callPlugin(plugin, "play", id).error().code, "bad-arguments");
    EXPECT_EQ(test::callPlugin(plugin, "stop", id).isOk(), true);
    EXPECT_EQ(test::callPlugin(plugin, "loop", id).error().code, "unimplemented");
    EXPECT_EQ(test::callPlugin(plugin, "state", nlohmann::json::object()).error().code,
              "bad-arguments");

    ASSERT_TRUE(test::callPlugin(plugin, "release", id).isOk());
    EXPECT_EQ(test::callPlugin(plugin, "state", id).error().code, "unknown-player");
}

}  // namespace
}  // namespace vaylo::plugins

namespace vaylo::plugins {
namespace {

// Waits on the event loop for an answer that the back end gives later.
MethodReply awaitAnswer(AudioPlugin& plugin, const std::string& method,
                        const nlohmann::json& args) {
    std::optional<MethodReply> answer;
    plugin.handleMessage(encodeMethodCall(method, args),
                         [&](const MethodBytes& reply) { answer = decodeReply(reply); });
    QElapsedTimer timer;
    timer.start();
    while (!answer && timer.elapsed() < 2 * AudioPlugin::kBackendTimeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return answer.value_or(MethodReply::failure("no-answer", method));
}

TEST(AudioPluginPlaybackTest, PlaysAndReplaysAPackagedSound) {
    AudioPlugin plugin(QStringLiteral(VAYLO_SOURCE_ASSETS));
    const nlohmann::json id = {{"playerId", "dice"}};
    ASSERT_TRUE(test::callPlugin(plugin, "create", id).isOk());
    nlohmann::json args = id;
    args["asset"] = "sfx/dice-roll.mp3";
    nlohmann::json mode = id;
    mode["mode"] = "stop";
    nlohmann::json seek = id;
    seek["positionMs"] = 0;

    if (QMediaDevices::defaultAudioOutput().isNull()) {
        // Without a sound device playback is refused instead of crashing the back end.
        EXPECT_EQ(awaitAnswer(plugin, "play", args).error().code, "playback-failed");
        EXPECT_EQ(test::callPlugin(plugin, "state", id).value(), "stopped");
        ASSERT_TRUE(awaitAnswer(plugin, "setSource", args).isOk());
        EXPECT_EQ(awaitAnswer(plugin, "resume", id).error().code, "playback-failed");
        return;
    }

    const MethodReply played = awaitAnswer(plugin, "play", args);
    ASSERT_TRUE(played.isOk()) << played.error().code << ": " << played.error().message;
    EXPECT_EQ(test::callPlugin(plugin, "state", id).value(), "playing");
    ASSERT_TRUE(test::callPlugin(plugin, "stop", id).isOk());
    EXPECT_EQ(test::callPlugin(plugin, "state", id).value(), "stopped");

    // The prepared replay: keep the source, load it, seek to the start and resume.
    ASSERT_TRUE(test::callPlugin(plugin, "setReleaseMode", mode).isOk());
    ASSERT_TRUE(awaitAnswer(plugin, "setSource", args).isOk());
    ASSERT_TRUE(test::callPlugin(plugin, "seek", seek).isOk());
    const MethodReply resumed = awaitAnswer(plugin, "resume", id);
    ASSERT_TRUE(resumed.isOk()) << resumed.error().message;
    EXPECT_EQ(test::callPlugin(plugin, "state", id).value(), "playing");
    test::callPlugin(plugin, "release", id);
}

}  // namespace
}  // namespace vaylo::plugins
