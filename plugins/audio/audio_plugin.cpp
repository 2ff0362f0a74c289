#include "plugins/audio/audio_plugin.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vaylo::plugins {
namespace {

struct CallError : std::runtime_error {
    CallError(std::string code, const std::string& message)
        : std::runtime_error(message), code(std::move(code)) {}
    std::string code;
};

std::string stringArg(const nlohmann::json& args, const char* key) {
    const auto it = args.find(key);
    if (it == args.end() || !it->is_string())
        throw CallError("bad-arguments", std::string("missing text argument \"") + key + "\"");
    return it->get<std::string>();
}

double numberArg(const nlohmann::json& args, const char* key) {
    const auto it = args.find(key);
    if (it == args.end() || !it->is_number())
        throw CallError("bad-arguments", std::string("missing number argument \"") + key + "\"");
    const double value = it->get<double>();
    if (!std::isfinite(value))
        throw CallError("bad-arguments", std::string("argument \"") + key + "\" is not finite");
    return value;
}

// Qt 6.4's FFmpeg back end crashes in its render thread when it starts playback without an
// audio output device (a machine without sound, a session without a sound server), so playback
// is refused up front there.
void requireAudioOutput() {
    if (QMediaDevices::defaultAudioOutput().isNull())
        throw CallError("playback-failed", "no audio output device");
}

}  // namespace

struct AudioPlugin::Player {
    QMediaPlayer media;
    QAudioOutput output;
    bool keepSourceLoaded = false;  // release mode "stop"
    bool completed = false;
    QString lastError;
    // Bumped on every request that waits, so a superseded wait stops listening.
    quint64 generation = 0;

    Player() {
        media.setAudioOutput(&output);
        output.setVolume(1.0f);
    }
};

AudioPlugin::AudioPlugin(QString assetRoot, QObject* parent)
    : QObject(parent), m_assetRoot(std::move(assetRoot)) {
    // Qt picks its media back end at the first player. The GStreamer one crashes on systems
    // without the GStreamer plug-in packages; the FFmpeg one ships with Qt Multimedia itself.
    // A back end chosen in the environment is left alone.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

AudioPlugin::~AudioPlugin() = default;

QString AudioPlugin::bundleAssetRoot() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/assets"));
}

std::optional<QString> AudioPlugin::resolveAsset(const QString& root, const QString& name) {
    if (name.isEmpty() || root.isEmpty() || QDir::isAbsolutePath(name) ||
        name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':')))
        return std::nullopt;
    const QStringList parts = name.split(QLatin1Char('/'));
    if (parts.contains(QStringLiteral("..")))
        return std::nullopt;

    const QFileInfo file(QDir(root).filePath(name));
    if (!file.isFile())
        return std::nullopt;
    // A link inside the folder must not lead out of it either.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QString canonicalFile = file.canonicalFilePath();
    if (canonicalRoot.isEmpty() || !canonicalFile.startsWith(canonicalRoot + QLatin1Char('/')))
        return std::nullopt;
    return canonicalFile;
}

void AudioPlugin::handleMessage(std::span<const std::uint8_t> message, Reply reply) {
    MethodCall call;
    try {
        call = decodeMethodCall(message);
    } catch (const std::exception& error) {
        reply(encodeErrorReply("bad-arguments", error.what()));
        return;
    }
    try {
        handleCall(call, reply);
    } catch (const CallError& error) {
        reply(encodeErrorReply(error.code, error.what()));
    }
}

void AudioPlugin::handleCall(const MethodCall& call, Reply reply) {
    const nlohmann::json& args = call.args;
    const std::string id = stringArg(args, "playerId");

    if (call.method == "create") {
        if (!m_players.count(id)) {
            auto player = std::make_unique<Player>();
            Player* raw = player.get();
            connect(&raw->media, &QMediaPlayer::mediaStatusChanged, this,
                    [raw](QMediaPlayer::MediaStatus status) {
                        if (status != QMediaPlayer::EndOfMedia)
                            return;
                        raw->completed = true;
                        if (!raw->keepSourceLoaded)
                            raw->media.setSource(QUrl());
                    });
            connect(&raw->media, &QMediaPlayer::errorOccurred, this,
                    [raw](QMediaPlayer::Error, const QString& text) { raw->lastError = text; });
            m_players.emplace(id, std::move(player));
        }
        reply(encodeSuccessReply(nullptr));
        return;
    }

    const auto found = m_players.find(id);
    if (found == m_players.end())
        throw CallError("unknown-player", "no player \"" + id + "\"; create it first");
    Player& player = *found->second;

    if (call.method == "release") {
        m_players.erase(found);
        reply(encodeSuccessReply(nullptr));
    } else if (call.method == "play" || call.method == "setSource") {
        const std::string asset = stringArg(args, "asset");
        const auto file = resolveAsset(m_assetRoot, QString::fromStdString(asset));
        if (!file)
            throw CallError("invalid-asset", "no packaged asset \"" + asset + "\"");
        const QUrl url = QUrl::fromLocalFile(*file);
        player.lastError.clear();
        player.completed = false;
        if (player.media.source() != url)
            player.media.setSource(url);
        if (call.method == "play") {
            requireAudioOutput();
            player.media.setPosition(0);
            player.media.play();
            answerWhen(
                player,
                [&player] { return player.media.playbackState() == QMediaPlayer::PlayingState; },
                reply);
        } else {
            answerWhen(
                player,
                [&player] {
                    const auto status = player.media.mediaStatus();
                    return status == QMediaPlayer::LoadedMedia ||
                           status == QMediaPlayer::BufferedMedia;
                },
                reply);
        }
    } else if (call.method == "stop") {
        player.media.stop();
        reply(encodeSuccessReply(nullptr));
    } else if (call.method == "resume") {
        requireAudioOutput();
        player.lastError.clear();
        player.completed = false;
        player.media.play();
        answerWhen(
            player,
            [&player] { return player.media.playbackState() == QMediaPlayer::PlayingState; },
            reply);
    } else if (call.method == "seek") {
        player.media.setPosition(static_cast<qint64>(std::max(0.0, numberArg(args, "positionMs"))));
        reply(encodeSuccessReply(nullptr));
    } else if (call.method == "setVolume") {
        player.output.setVolume(
            static_cast<float>(std::clamp(numberArg(args, "volume"), 0.0, 1.0)));
        reply(encodeSuccessReply(nullptr));
    } else if (call.method == "setReleaseMode") {
        const std::string mode = stringArg(args, "mode");
        if (mode != "release" && mode != "stop")
            throw CallError("bad-arguments", "unknown release mode \"" + mode + "\"");
        player.keepSourceLoaded = mode == "stop";
        reply(encodeSuccessReply(nullptr));
    } else if (call.method == "state") {
        const char* state = "stopped";
        switch (player.media.playbackState()) {
            case QMediaPlayer::PlayingState:
                state = "playing";
                break;
            case QMediaPlayer::PausedState:
                state = "paused";
                break;
            case QMediaPlayer::StoppedState:
                state = player.completed ? "completed" : "stopped";
                break;
        }
        reply(encodeSuccessReply(state));
    } else {
        throw CallError("unimplemented", "unknown method \"" + call.method + "\"");
    }
}

void AudioPlugin::answerWhen(Player& player, std::function<bool()> ready, Reply reply) {
    const auto settledNow = [&player, &ready, &reply]() {
        if (!player.lastError.isEmpty()) {
            reply(encodeErrorReply("playback-failed", player.lastError.toStdString()));
            return true;
        }
        if (ready()) {
            reply(encodeSuccessReply(nullptr));
            return true;
        }
        return false;
    };
    const quint64 generation = ++player.generation;
    if (settledNow())
        return;

    // Listen until the back end settles, the player is dropped or the time is up; one answer.
    auto* watch = new QObject(&player.media);
    Player* raw = &player;
    auto answered = std::make_shared<bool>(false);
    const auto check = [raw, ready, reply, watch, answered, generation] {
        if (*answered)
            return;
        if (raw->generation != generation) {
            *answered = true;
            reply(encodeErrorReply("playback-failed", "superseded by a newer request"));
        } else if (!raw->lastError.isEmpty()) {
            *answered = true;
            reply(encodeErrorReply("playback-failed", raw->lastError.toStdString()));
        } else if (ready()) {
            *answered = true;
            reply(encodeSuccessReply(nullptr));
        }
        if (*answered)
            watch->deleteLater();
    };
    connect(&player.media, &QMediaPlayer::playbackStateChanged, watch, check);
    connect(&player.media, &QMediaPlayer::mediaStatusChanged, watch, check);
    connect(&player.media, &QMediaPlayer::errorOccurred, watch, check);
    // A player released (or a plug-in shut down) before it settled still answers once.
    connect(watch, &QObject::destroyed, [reply, answered] {
        if (*answered)
            return;
        *answered = true;
        reply(encodeErrorReply("playback-failed", "the player was released"));
    });
    QTimer::singleShot(kBackendTimeoutMs, watch, [reply, watch, answered] {
        if (*answered)
            return;
        *answered = true;
        reply(encodeErrorReply("timeout", "the audio back end did not answer"));
        watch->deleteLater();
    });
}

}  // namespace vaylo::plugins
