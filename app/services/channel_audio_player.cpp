/*
 * Implements the channel-backed player by packing each operation's arguments into a JSON map and
 * sending it through call(), which adds the player id and, before a player's first method, a
 * "create" request. m_created is the only state the calls share. It is set once a create reply has
 * been awaited and cleared once a release reply has been awaited, so a player used after release
 * is created again. release() skips call() and so never creates a player only to release it.
 */
#include "app/services/channel_audio_player.h"

#include <vaylo/plugin_names.h>

#include <stdexcept>

namespace vaylo {
namespace {

// Named strings, not literals: GCC 12 cannot take array temporaries across a co_await. For the
// same reason calls with class-type arguments are built before they are awaited (GCC 12 can
// destroy the temporaries of a co_await expression twice).
const std::string kChannel = VAYLO_CHANNEL_AUDIO;
// Sent outside the method-name parameter of call(): create ahead of a player's first method,
// release to drop it.
const std::string kCreate = "create";
const std::string kRelease = "release";

}  // namespace

ChannelAudioPlayer::ChannelAudioPlayer(std::string playerId, ChannelClient* client)
    : m_playerId(std::move(playerId)), m_client(client) {}

ChannelClient& ChannelAudioPlayer::client() {
    // Looked up on every call, so a null client always resolves to the process-wide instance at
    // that moment.
    return m_client ? *m_client : ChannelClient::instance();
}

QCoro::Task<nlohmann::json> ChannelAudioPlayer::call(std::string method, nlohmann::json args) {
    // Written into call()'s own copy of args, so the caller's map is untouched; the create request
    // gets a separate map holding only the id.
    args["playerId"] = m_playerId;
    if (!m_created) {
        // "create" is idempotent in the plug-in, so two overlapping first calls are harmless.
        nlohmann::json createArgs = nlohmann::json::object();
        createArgs["playerId"] = m_playerId;
        auto reply = client().invoke(kChannel, kCreate, std::move(createArgs));
        co_await std::move(reply);
        // Set only after the create reply has been awaited, so a create that throws leaves it
        // false and the next call sends create again.
        m_created = true;
    }
    auto reply = client().invoke(kChannel, std::move(method), std::move(args));
    co_return co_await std::move(reply);
}

QCoro::Task<> ChannelAudioPlayer::play(QString asset) {
    nlohmann::json args = nlohmann::json::object();
    args["asset"] = asset.toStdString();
    auto reply = call(std::string("play"), std::move(args));
    co_await std::move(reply);
}

QCoro::Task<> ChannelAudioPlayer::setSource(QString asset) {
    nlohmann::json args = nlohmann::json::object();
    args["asset"] = asset.toStdString();
    auto reply = call(std::string("setSource"), std::move(args));
    co_await std::move(reply);
}

QCoro::Task<> ChannelAudioPlayer::stop() {
    auto reply = call(std::string("stop"));
    co_await std::move(reply);
}

QCoro::Task<> ChannelAudioPlayer::seek(qint64 positionMs) {
    nlohmann::json args = nlohmann::json::object();
    args["positionMs"] = positionMs;
    auto reply = call(std::string("seek"), std::move(args));
    co_await std::move(reply);
}

QCoro::Task<> ChannelAudioPlayer::resume() {
    auto reply = call(std::string("resume"));
    co_await std::move(reply);
}

QCoro::Task<> ChannelAudioPlayer::setVolume(double volume) {
    nlohmann::json args = nlohmann::json::object();
    args["volume"] = volume;
    auto reply = call(std::string("setVolume"), std::move(args));
    co_await std::move(reply);
}

QCoro::Task<> ChannelAudioPlayer::setReleaseMode(AudioReleaseMode mode) {
    nlohmann::json args = nlohmann::json::object();
    // Any mode other than stop is sent as "release".
    args["mode"] = std::string(mode == AudioReleaseMode::stop ? "stop" : "release");
    auto reply = call(std::string("setReleaseMode"), std::move(args));
    co_await std::move(reply);
}

QCoro::Task<AudioPlayerState> ChannelAudioPlayer::state() {
    auto call = this->call(std::string("state"));
    const nlohmann::json reply = co_await std::move(call);
    // A non-string reply becomes an empty name, so it reaches the throw below just as an unlisted
    // name would.
    const std::string name = reply.is_string() ? reply.get<std::string>() : std::string();
    if (name == "playing")
        co_return AudioPlayerState::playing;
    if (name == "paused")
        co_return AudioPlayerState::paused;
    if (name == "completed")
        co_return AudioPlayerState::completed;
    if (name == "stopped")
        co_return AudioPlayerState::stopped;
    throw ChannelError(std::string(kInvalidReplyCode), "unknown player state: " + reply.dump());
}

QCoro::Task<> ChannelAudioPlayer::release() {
    if (!m_created)
        co_return;  // nothing to release in the plug-in
    nlohmann::json args = nlohmann::json::object();
    args["playerId"] = m_playerId;
    auto reply = client().invoke(kChannel, kRelease, std::move(args));
    co_await std::move(reply);
    // Cleared only after the plug-in answered, so a later method call recreates the player, while
    // a release that throws leaves it marked created.
    m_created = false;
}

std::shared_ptr<AudioPlayer> ChannelAudioPlayerFactory::createPlayer() {
    // Pre-increment makes the first id "sfx-1", and ids are unique only within one factory, since
    // each keeps its own counter.
    return std::make_shared<ChannelAudioPlayer>("sfx-" + std::to_string(++m_lastId), m_client);
}

}  // namespace vaylo
