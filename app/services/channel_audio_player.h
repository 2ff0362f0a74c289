// The real sound player: a player of the audio-playback plug-in, reached over the channel
// "vaylo/audio". Each instance names its player with an id of its own and creates it in the
// plug-in before its first call.
//
// Methods (arguments are maps; every call carries "playerId"):
//   create, play {asset}, setSource {asset}, stop, seek {positionMs}, resume,
//   setVolume {volume}, setReleaseMode {mode: "release" | "stop"}, state -> "stopped" |
//   "playing" | "paused" | "completed", release.
//
// Threading: UI thread only. Ownership: the channel client must outlive the player.
#pragma once

#include "app/services/audio_player.h"
#include "toolkit/base/channel_client.h"

#include <string>

namespace vaylo {

class ChannelAudioPlayer final : public AudioPlayer {
public:
    // client null: the process-wide channel client.
    ChannelAudioPlayer(std::string playerId, ChannelClient* client = nullptr);

    QCoro::Task<> play(QString asset) override;
    QCoro::Task<> setSource(QString asset) override;
    QCoro::Task<> stop() override;
    QCoro::Task<> seek(qint64 positionMs) override;
    QCoro::Task<> resume() override;
    QCoro::Task<> setVolume(double volume) override;
    QCoro::Task<> setReleaseMode(AudioReleaseMode mode) override;
    QCoro::Task<AudioPlayerState> state() override;
    QCoro::Task<> release() override;

private:
    QCoro::Task<nlohmann::json> call(std::string method,
                                     nlohmann::json args = nlohmann::json::object());
    ChannelClient& client();

    std::string m_playerId;
    ChannelClient* m_client;
    bool m_created = false;
};

// Creates channel players with ids "sfx-1", "sfx-2", ...
class ChannelAudioPlayerFactory final : public AudioPlayerFactory {
public:
    explicit ChannelAudioPlayerFactory(ChannelClient* client = nullptr) : m_client(client) {}
    std::shared_ptr<AudioPlayer> createPlayer() override;

private:
    ChannelClient* m_client;
    int m_lastId = 0;
};

}  // namespace vaylo
