// The audio-playback plug-in: named players that play packaged assets, answering the method calls
// of the channel "vaylo/audio". The players play through a media back end (audio_backend.h) that
// is opened on the first call that needs playback (play, setSource, resume), so the program starts
// without loading Qt Multimedia. Calls that need no playback are answered without it: "state" of a
// player that never loaded a source is "stopped", and "stop" and "seek" on it do nothing.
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
// device, and play, setSource or resume when the back end cannot be opened), "timeout" (no answer
// from the back end within kBackendTimeoutMs), "unimplemented".
//
// Asset names are relative to the asset folder ("sfx/dice-roll.mp3"); absolute names and names
// that climb out of the folder, directly or through a link, are refused.
//
// Threading: UI thread only. Ownership: the plug-in owns its back end and its players; a reply
// still waiting when its player is released (or the plug-in destroyed) is answered
// "playback-failed".
#pragma once

#include "plugins/audio/audio_backend.h"

#include <QObject>
#include <QString>

#include "toolkit/core/method_codec.h"

#include <functional>
#include <list>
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
    // Opens the media back end; throws std::runtime_error with the reason when it cannot. Called
    // at most once, on the first call that needs playback.
    using BackendFactory = std::function<std::unique_ptr<AudioBackend>()>;

    static constexpr int kBackendTimeoutMs = 5000;

    AudioPlugin(QString assetRoot, BackendFactory backend, QObject* parent = nullptr);
    ~AudioPlugin() override;

    // Decodes one call and answers it through `reply`, at once or later; exactly once.
    void handleMessage(std::span<const std::uint8_t> message, Reply reply);

    // The file of an asset name under root, or nullopt when the name is refused or names no
    // file.
    static std::optional<QString> resolveAsset(const QString& root, const QString& name);

    // <program folder>/data/assets: where the bundle keeps the packaged assets.
    static QString bundleAssetRoot();
    // <program folder>/libvaylo_audio_backend.so: the bundle's Qt Multimedia back end.
    static QString bundleBackendLibrary();
    // A factory that opens the back-end module at `path` (kept loaded for the rest of the run).
    static BackendFactory libraryBackend(QString path);

    // Whether the back end has been opened (successfully or not).
    bool backendOpened() const { return m_backendOpened; }

private:
    struct Player;
    struct Waiter;

    void handleCall(const MethodCall& call, Reply reply);
    // The player's back-end player, made (and the back end opened) when it has none yet.
    AudioBackendPlayer& media(Player& player);
    AudioBackend& backend();
    // Throws "playback-failed" when the back end sees no audio output device.
    void requireAudioOutput();
    // Answers once `ready` holds (checked now and on every change of the player), or with an
    // error.
    void answerWhen(Player& player, std::function<bool()> ready, Reply reply);
    // Answers the waiters of the player that have settled.
    static void settle(Player& player);

    QString m_assetRoot;
    BackendFactory m_backendFactory;
    std::unique_ptr<AudioBackend> m_backend;
    bool m_backendOpened = false;
    std::string m_backendError;
    std::map<std::string, std::unique_ptr<Player>> m_players;
};

}  // namespace vaylo::plugins
