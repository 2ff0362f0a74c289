// The audio-playback plug-in: named players over Qt Multimedia (a QMediaPlayer and QAudioOutput
// each) that play packaged assets, answering the method calls of the channel "vaylo/audio".
//
// Calls (arguments are maps; every call but an unknown one carries "playerId"):
//   create                  makes the player (a no-op when it exists)
//   play {asset}            sets the source and starts; answered once playback has started
//   setSource {asset}       loads the source; answered once it is loaded
//   stop, resume            answered when done (resume: once playing)
//   seek {positionMs}, setVolume {volume 0..1}, setReleaseMode {mode "release" | "stop"}
//   state                   "stopped" | "playing" | "paused" | "completed"
//   release                 drops the player
// Errors: "unknown-player", "bad-arguments", "invalid-asset" (a name that leaves the asset
// folder or names no file), "playback-failed" (also: play or resume without an audio output
// device), "timeout" (no answer from the back end within kBackendTimeoutMs), "unimplemented".
//
// Asset names are relative to the asset folder ("sfx/dice-roll.mp3"); absolute names and names
// that climb out of the folder, directly or through a link, are refused.
//
// Threading: UI thread only. Ownership: the plug-in owns its players; replies still waiting
// when it is destroyed are never sent (the engine drops them at shutdown).
#pragma once

#include <QObject>
#include <QString>

#include <vaylo/method_codec.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace vaylo::plugins {

class AudioPlugin : public QObject {
    Q_OBJECT
public:
    using Reply = std::function<void(const MethodBytes& reply)>;

    static constexpr int kBackendTimeoutMs = 5000;

    explicit AudioPlugin(QString assetRoot, QObject* parent = nullptr);
    ~AudioPlugin() override;

    // Decodes one call and answers it through `reply`, at once or later; exactly once.
    void handleMessage(std::span<const std::uint8_t> message, Reply reply);

    // The file of an asset name under root, or nullopt when the name is refused or names no
    // file.
    static std::optional<QString> resolveAsset(const QString& root, const QString& name);

    // <program folder>/data/assets: where the bundle keeps the packaged assets.
    static QString bundleAssetRoot();

private:
    struct Player;

    void handleCall(const MethodCall& call, Reply reply);
    // Answers once `ready` holds (checked now and on every state change), or with an error.
    void answerWhen(Player& player, std::function<bool()> ready, Reply reply);

    QString m_assetRoot;
    std::map<std::string, std::unique_ptr<Player>> m_players;
};

}  // namespace vaylo::plugins
