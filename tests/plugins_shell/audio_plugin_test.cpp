/*
 * Tests the audio plug-in's call protocol: which asset names it accepts, how each method checks
 * its arguments and names its errors, and when the media back end is opened. AudioPluginTest
 * builds a temporary asset folder holding one sound, a file outside it and a symbolic link that
 * points out. AudioPluginBackendTest adds a factory that hands out scripted FakeBackend instances
 * and keeps every player they create, so a test can drive state changes itself and see which
 * waiting calls get answered, and when. The last test plays a packaged sound through the real
 * back-end library and takes another path when the machine has no audio output.
 */
#include "plugins/audio/audio_plugin.h"
#include "fake_audio_backend.h"
#include "plugin_call.h"

#include <cmath>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace vaylo::plugins {
namespace {

class AudioPluginTest : public ::testing::Test {
protected:
    // Lays out assets/sfx/tick.mp3 as the one valid asset, secret.mp3 beside the asset root, and
    // sfx/link.mp3 as a link to it. The link's name stays inside the root, but its target lies
    // outside.
    void SetUp() override {
        ASSERT_TRUE(QDir(folder.path()).mkpath("assets/sfx"));
        root = QDir(folder.path()).filePath("assets");
        touch(root + "/sfx/tick.mp3");
        touch(folder.path() + "/secret.mp3");
        QFile::link(folder.path() + "/secret.mp3", root + "/sfx/link.mp3");
    }
    // Creates an empty file. The ASSERT returns only from this helper, so SetUp goes on after a
    // failure here.
    static void touch(const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // Removed with its contents when the fixture is destroyed, so each test starts from a fresh
    // folder.
    QTemporaryDir folder;
    QString root;
};

// An accepted name resolves to the canonical path of the file. A refused name yields a value that
// tests false.
TEST_F(AudioPluginTest, AssetNamesResolveInsideTheAssetFolderOnly) {
    EXPECT_EQ(AudioPlugin::resolveAsset(root, "sfx/tick.mp3"),
              QFileInfo(root + "/sfx/tick.mp3").canonicalFilePath());
    EXPECT_TRUE(AudioPlugin::resolveAsset(root, "./sfx/tick.mp3"));
    // Each name is refused for its own reason: climbing out with .. (also after first going down),
    // the link whose target is outside, absolute paths (even one into the root itself), backslash
    // separators, a drive-letter form, a file that does not exist, a folder rather than a file,
    // and the empty name.
    for (const QString& refused :
         QStringList{"../secret.mp3", "sfx/../../secret.mp3", "sfx/link.mp3", "/etc/passwd",
                     QString(root + "/sfx/tick.mp3"), "sfx\\..\\..\\secret.mp3", "C:/x.mp3",
                     "sfx/missing.mp3", "sfx", ""})
        EXPECT_FALSE(AudioPlugin::resolveAsset(root, refused)) << refused.toStdString();
}

TEST_F(AudioPluginTest, PlayersAndTheirErrors) {
    // The real library back end is given, but every play here is refused on its arguments before
    // any playback.
    AudioPlugin plugin(root, AudioPlugin::libraryBackend(VAYLO_AUDIO_BACKEND_LIBRARY));
    const nlohmann::json id = {{"playerId", "sfx-1"}};
    // Before create, every call on this id is answered with unknown-player.
    EXPECT_EQ(test::callPlugin(plugin, "state", id).error().code, "unknown-player");
    ASSERT_TRUE(test::callPlugin(plugin, "create", id).isOk());
    ASSERT_TRUE(test::callPlugin(plugin, "create", id).isOk());  // idempotent
    EXPECT_EQ(test::callPlugin(plugin, "state", id).value(), "stopped");

    nlohmann::json args = id;
    // A finite volume above 1 is accepted. Only NaN and the infinities are refused below.
    args["volume"] = 3.0;
    EXPECT_TRUE(test::callPlugin(plugin, "setVolume", args).isOk());
    for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        args["volume"] = bad;
        EXPECT_EQ(test::callPlugin(plugin, "setVolume", args).error().code, "bad-arguments");
    }
    args = id;
    args["mode"] = "stop";
    EXPECT_TRUE(test::callPlugin(plugin, "setReleaseMode", args).isOk());
    // Of the modes tried here, only "stop" is accepted.
    args["mode"] = "loop";
    EXPECT_EQ(test::callPlugin(plugin, "setReleaseMode", args).error().code, "bad-arguments");
    args = id;
    args["asset"] = "../secret.mp3";
    EXPECT_EQ(test::callPlugin(plugin, "play", args).error().code, "invalid-asset");
    EXPECT_EQ(test::callPlugin(plugin, "setSource", args).error().code, "invalid-asset");
    // A play with no asset field is refused as bad-arguments, not invalid-asset.
    EXPECT_EQ(test::callPlugin(plugin, "play", id).error().code, "bad-arguments");
    EXPECT_EQ(test::callPlugin(plugin, "stop", id).isOk(), true);
    // An unknown method name is answered as unimplemented rather than bad-arguments.
    EXPECT_EQ(test::callPlugin(plugin, "loop", id).error().code, "unimplemented");
    // Without a playerId, the call is refused before any player is looked up.
    EXPECT_EQ(test::callPlugin(plugin, "state", nlohmann::json::object()).error().code,
              "bad-arguments");

    ASSERT_TRUE(test::callPlugin(plugin, "release", id).isOk());
    // After release the id is unknown again, exactly as before create.
    EXPECT_EQ(test::callPlugin(plugin, "state", id).error().code, "unknown-player");
}

// Against the scripted back end: when the back end is opened, and how waiting calls are answered.
class AudioPluginBackendTest : public AudioPluginTest {
protected:
    using State = BackendPlaybackState;
    using Status = BackendMediaStatus;

    // The answers of one call, as they come.
    struct Answers {
        std::vector<MethodReply> replies;
        // True only when there was exactly one reply and it was a success. A call answered twice,
        // or never, does not count as ok.
        bool ok() const { return replies.size() == 1 && replies[0].isOk(); }
        std::string error() const {
            // Gives a code only for a single failure reply and "" otherwise, so comparing with a
            // code also checks that the call was answered once.
            return replies.size() == 1 && !replies[0].isOk() ? replies[0].error().code : "";
        }
    };
    // Always targets player sfx-1 and overwrites any playerId in args. The shared_ptr lets a reply
    // the plug-in gives after this returns still land in the same Answers the test holds.
    std::shared_ptr<Answers> send(AudioPlugin& plugin, const std::string& method,
                                  nlohmann::json args) {
        auto answers = std::make_shared<Answers>();
        args["playerId"] = "sfx-1";
        plugin.handleMessage(encodeMethodCall(method, args), [answers](const MethodBytes& bytes) {
            answers->replies.push_back(decodeReply(bytes));
        });
        return answers;
    }

    // Each call counts one opening and hands out a new FakeBackend. It copies `output` at that
    // moment, so a test must set `output` before the first play.
    AudioPlugin::BackendFactory fakeFactory() {
        return [this]() -> std::unique_ptr<AudioBackend> {
            ++opens;
            auto backend = std::make_unique<test::FakeBackend>();
            backend->made = &players;
            backend->output = output;
            return backend;
        };
    }

    // Carries only the asset; send adds the playerId.
    const nlohmann::json tick = {{"asset", "sfx/tick.mp3"}};
    int opens = 0;
    bool output = true;
    // Raw pointers to players owned by whoever took them from createPlayer. They stay usable only
    // while that plug-in lives.
    std::vector<test::FakeBackendPlayer*> players;
};

TEST_F(AudioPluginBackendTest, TheBackEndOpensWithTheFirstCallThatPlays) {
    AudioPlugin plugin(root, fakeFactory());
    // Each call is answered once, at once, and none opens the back end. That includes a play whose
    // asset is refused.
    for (const auto& [method, args] : std::vector<std::pair<std::string, nlohmann::json>>{
             {"create", {}},
             {"setVolume", {{"volume", 0.4}}},
             {"setReleaseMode", {{"mode", "stop"}}},
             {"seek", {{"positionMs", 120}}},
             {"stop", {}},
             {"play", {{"asset", "../secret.mp3"}}}})
        EXPECT_EQ(send(plugin, method, args)->replies.size(), 1u) << method;
    EXPECT_EQ(send(plugin, "state", {})->replies.at(0).value(), "stopped");
    EXPECT_EQ(opens, 0);
    EXPECT_FALSE(plugin.backendOpened());

    // The first play opens the back end; what was set before reaches the new player.
    const auto played = send(plugin, "play", tick);
    // One play opened the back end exactly once and created one player for sfx-1.
    ASSERT_EQ(opens, 1);
    ASSERT_EQ(players.size(), 1u);
    test::FakeBackendPlayer& media = *players[0];
    // The volume set before the back end existed was passed to the new player.
    EXPECT_FLOAT_EQ(media.volume, 0.4f);
    EXPECT_EQ(media.current,
              QUrl::fromLocalFile(QFileInfo(root + "/sfx/tick.mp3").canonicalFilePath()));
    // The player sits at 0, not at the 120 given to seek earlier.
    EXPECT_EQ(media.position, 0);
    EXPECT_EQ(media.plays, 1);
    // The play stays unanswered until the back end reports that playback started.
    EXPECT_TRUE(played->replies.empty()) << "answered before playback started";
    // enter calls onChanged, which is what lets the waiting play be answered.
    media.enter(State::playing);
    EXPECT_TRUE(played->ok());
    EXPECT_EQ(send(plugin, "state", {})->replies.at(0).value(), "playing");

    // Kept source ("stop" release mode): the end leaves it loaded and the player completed.
    media.state = State::stopped;
    // With the state stopped and the media at its end, the plug-in reports completed. The source
    // stays set because the release mode is "stop".
    media.reach(Status::endOfMedia);
    EXPECT_EQ(send(plugin, "state", {})->replies.at(0).value(), "completed");
    EXPECT_FALSE(media.current.isEmpty());

    // Another player reuses the open back end.
    nlohmann::json second = tick;
    second["playerId"] = "sfx-2";
    test::callPlugin(plugin, "create", {{"playerId", "sfx-2"}});
    // The reply is ignored; only the back-end counts below matter.
    plugin.handleMessage(encodeMethodCall("setSource", second), [](const MethodBytes&) {});
    // A second player opens nothing new and only creates one more back-end player.
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(players.size(), 2u);
}

TEST_F(AudioPluginBackendTest, WaitingCallsAnswerOnceWhateverEndsTheirWait) {
    AudioPlugin plugin(root, fakeFactory());
    send(plugin, "create", {});
    const auto first = send(plugin, "play", tick);
    // Both plays wait on the same back-end player. When playback starts, the older one fails and
    // only the newer one succeeds.
    const auto second = send(plugin, "play", tick);  // a newer request supersedes the first
    test::FakeBackendPlayer& media = *players.at(0);
    media.enter(State::playing);
    EXPECT_EQ(first->error(), "playback-failed");
    EXPECT_TRUE(second->ok());

    // Setting the field directly does not call onChanged, so nothing is answered yet.
    media.state = State::stopped;
    const auto failed = send(plugin, "resume", {});
    // A back-end error ends the waiting resume, and its text is passed on as the reply message.
    media.onError(QStringLiteral("decoder gave up"));
    EXPECT_EQ(failed->error(), "playback-failed");
    EXPECT_EQ(failed->replies[0].error().message, "decoder gave up");

    // setSource waits, here with no end in sight, because the fake status stays at loading.
    const auto loading = send(plugin, "setSource", tick);
    EXPECT_TRUE(loading->replies.empty());
    // Releasing the player answers the pending setSource with a failure before the player is gone.
    EXPECT_TRUE(send(plugin, "release", {})->ok());
    EXPECT_EQ(loading->error(), "playback-failed");
    EXPECT_EQ(send(plugin, "state", {})->error(), "unknown-player");
}

TEST_F(AudioPluginBackendTest, WithoutABackEndOrADeviceOnlyPlaybackFails) {
    {
        // No audio device: playback is refused before the back end is asked to start.
        output = false;
        AudioPlugin plugin(root, fakeFactory());
        send(plugin, "create", {});
        EXPECT_EQ(send(plugin, "play", tick)->error(), "playback-failed");
        // No play() reached the back-end player, yet the player was created.
        EXPECT_EQ(players.at(0)->plays, 0);
        const auto loaded = send(plugin, "setSource", tick);
        // Without a device, loading a source still works and is answered once the media reports
        // loaded.
        players[0]->reach(Status::loaded);
        EXPECT_TRUE(loaded->ok());
    }
    // A module that cannot be opened is tried once; every other call answers as usual.
    int tries = 0;
    // Every opening fails. Playback calls must fail with playback-failed, while other calls keep
    // working.
    AudioPlugin plugin(root, [&tries]() -> std::unique_ptr<AudioBackend> {
        ++tries;
        throw std::runtime_error("libvaylo_audio_backend.so: cannot open shared object file");
    });
    EXPECT_TRUE(send(plugin, "create", {})->ok());
    // Play, setSource and resume all need the back end, so each one fails, including the second
    // play.
    for (const char* method : {"play", "setSource", "resume", "play"}) {
        const auto answer = send(plugin, method, tick);
        EXPECT_EQ(answer->error(), "playback-failed") << method;
    }
    // The failed opening is remembered, so the later calls never ask the factory again.
    EXPECT_EQ(tries, 1);
    // Volume, seek, stop and state do not need the back end and answer as usual.
    EXPECT_TRUE(send(plugin, "setVolume", {{"volume", 0.5}})->ok());
    EXPECT_TRUE(send(plugin, "seek", {{"positionMs", 0}})->ok());
    EXPECT_TRUE(send(plugin, "stop", {})->ok());
    EXPECT_EQ(send(plugin, "state", {})->replies.at(0).value(), "stopped");
    EXPECT_TRUE(send(plugin, "release", {})->ok());
}

}  // namespace
}  // namespace vaylo::plugins

namespace vaylo::plugins {
namespace {

// Waits on the event loop for an answer that the back end gives later.
MethodReply awaitAnswer(AudioPlugin& plugin, const std::string& method,
                        const nlohmann::json& args) {
    // Waits twice AudioPlugin::kBackendTimeoutMs, so an answer given within the plug-in's own
    // back-end timeout arrives well inside this wait.
    return test::awaitPlugin(plugin, method, args, 2 * AudioPlugin::kBackendTimeoutMs);
}

TEST(AudioPluginPlaybackTest, PlaysAndReplaysAPackagedSound) {
    AudioPlugin plugin(QStringLiteral(VAYLO_SOURCE_ASSETS),
                       AudioPlugin::libraryBackend(VAYLO_AUDIO_BACKEND_LIBRARY));
    const nlohmann::json id = {{"playerId", "dice"}};
    ASSERT_TRUE(test::callPlugin(plugin, "create", id).isOk());
    nlohmann::json args = id;
    args["asset"] = "sfx/dice-roll.mp3";
    nlohmann::json mode = id;
    mode["mode"] = "stop";
    nlohmann::json seek = id;
    seek["positionMs"] = 0;

    // Calling the factory opens a separate back end, used only to ask whether there is an output
    // device.
    if (!AudioPlugin::libraryBackend(VAYLO_AUDIO_BACKEND_LIBRARY)()->hasAudioOutput()) {
        // Without a sound device playback is refused instead of crashing the back end.
        EXPECT_EQ(awaitAnswer(plugin, "play", args).error().code, "playback-failed");
        EXPECT_EQ(test::callPlugin(plugin, "state", id).value(), "stopped");
        ASSERT_TRUE(awaitAnswer(plugin, "setSource", args).isOk());
        // Without a device, resume fails even though the source loaded.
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
    // The "stop" release mode set just before keeps the source after the end. setSource waits
    // until it is loaded, so the seek and resume act on ready media.
    ASSERT_TRUE(awaitAnswer(plugin, "setSource", args).isOk());
    ASSERT_TRUE(test::callPlugin(plugin, "seek", seek).isOk());
    const MethodReply resumed = awaitAnswer(plugin, "resume", id);
    ASSERT_TRUE(resumed.isOk()) << resumed.error().message;
    EXPECT_EQ(test::callPlugin(plugin, "state", id).value(), "playing");
    // Release the player so it does not outlive the test.
    test::callPlugin(plugin, "release", id);
}

}  // namespace
}  // namespace vaylo::plugins
