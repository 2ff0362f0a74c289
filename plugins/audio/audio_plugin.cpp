#include "plugins/audio/audio_plugin.h"
#include "toolkit/base/lifetime_guard.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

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

}  // namespace

// A call waiting for its player to settle; answered once. Its context object carries the time
// limit, so a waiter that goes away takes its timer with it.
struct AudioPlugin::Waiter {
    RunGuard::Token request;
    std::function<bool()> ready;
    Reply reply;
    std::unique_ptr<QObject> timerContext = std::make_unique<QObject>();
};

struct AudioPlugin::Player {
    // Made on the first call that needs playback; until then the player has no source.
    std::unique_ptr<AudioBackendPlayer> media;
    float volume = 1.0f;
    bool keepSourceLoaded = false;  // release mode "stop"
    bool completed = false;
    QString lastError;
    // A new run for every request that waits, so a superseded wait stops listening.
    RunGuard requests;
    std::list<std::unique_ptr<Waiter>> waiters;

    ~Player() {
        // No back-end listener may run on a half-destroyed player; then every waiter answers once.
        media.reset();
        std::list<std::unique_ptr<Waiter>> pending;
        pending.swap(waiters);
        for (const auto& waiter : pending)
            waiter->reply(encodeErrorReply("playback-failed", "the player was released"));
    }
};

AudioPlugin::AudioPlugin(QString assetRoot, BackendFactory backend, QObject* parent)
    : QObject(parent), m_assetRoot(std::move(assetRoot)), m_backendFactory(std::move(backend)) {
    // Qt picks its media back end at the first player. The GStreamer one crashes on systems
    // without the GStreamer plug-in packages; the FFmpeg one ships with Qt Multimedia itself.
    // A back end chosen in the environment is left alone. Set here, at registration, while no
    // other thread of the program can be reading the environment.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

AudioPlugin::~AudioPlugin() {
    // Players (and their waiters) go before the back end whose code they run, out of the table
    // first: their waiters' answers may come back with new calls.
    auto players = std::move(m_players);
    m_players.clear();
    players.clear();
}

QString AudioPlugin::bundleAssetRoot() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/assets"));
}

QString AudioPlugin::bundleBackendLibrary() {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("libvaylo_audio_backend.so"));
}

AudioPlugin::BackendFactory AudioPlugin::libraryBackend(QString path) {
    return [path = std::move(path)]() -> std::unique_ptr<AudioBackend> {
        // Never unloaded: Qt Multimedia keeps threads and global state for the rest of the run.
        QLibrary library(path);
        library.setLoadHints(QLibrary::PreventUnloadHint);
        if (!library.load())
            throw std::runtime_error(library.errorString().toStdString());
        const auto create = reinterpret_cast<VayloAudioBackendCreateFunction>(
            library.resolve(VAYLO_AUDIO_BACKEND_ENTRY));
        if (create == nullptr)
            throw std::runtime_error(library.errorString().toStdString());
        std::unique_ptr<AudioBackend> backend(create());
        if (!backend)
            throw std::runtime_error("the back end did not start");
        return backend;
    };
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

AudioBackend& AudioPlugin::backend() {
    if (!m_backendOpened) {
        m_backendOpened = true;
        try {
            m_backend = m_backendFactory ? m_backendFactory() : nullptr;
            if (!m_backend)
                m_backendError = "no audio back end";
        } catch (const std::exception& error) {
            m_backendError = error.what();
        }
        // Tried once: a module that is missing or broken stays so for this run, and every sound
        // then fails quietly as on a machine without an audio device.
        if (!m_backend)
            qWarning().noquote() << "Audio back end unavailable:"
                                 << QString::fromStdString(m_backendError);
    }
    if (!m_backend)
        throw CallError("playback-failed", "audio back end unavailable: " + m_backendError);
    return *m_backend;
}

AudioBackendPlayer& AudioPlugin::media(Player& player) {
    if (player.media)
        return *player.media;
    player.media = backend().createPlayer();
    AudioBackendPlayer& media = *player.media;
    media.setVolume(player.volume);
    Player* raw = &player;
    media.onChanged = [raw] {
        if (raw->media->mediaStatus() == BackendMediaStatus::endOfMedia) {
            raw->completed = true;
            if (!raw->keepSourceLoaded)
                raw->media->setSource(QUrl());
        }
        settle(*raw);
    };
    media.onError = [raw](const QString& text) {
        raw->lastError = text;
        settle(*raw);
    };
    return media;
}

void AudioPlugin::handleCall(const MethodCall& call, Reply reply) {
    const nlohmann::json& args = call.args;
    const std::string id = stringArg(args, "playerId");

    if (call.method == "create") {
        if (!m_players.count(id))
            m_players.emplace(id, std::make_unique<Player>());
        reply(encodeSuccessReply(nullptr));
        return;
    }

    const auto found = m_players.find(id);
    if (found == m_players.end())
        throw CallError("unknown-player", "no player \"" + id + "\"; create it first");
    Player& player = *found->second;

    if (call.method == "release") {
        // Out of the table before it goes: its waiters' answers may come back with new calls.
        m_players.extract(found);
        reply(encodeSuccessReply(nullptr));
    } else if (call.method == "play" || call.method == "setSource") {
        const std::string asset = stringArg(args, "asset");
        const auto file = resolveAsset(m_assetRoot, QString::fromStdString(asset));
        if (!file)
            throw CallError("invalid-asset", "no packaged asset \"" + asset + "\"");
        AudioBackendPlayer& media = this->media(player);
        const QUrl url = QUrl::fromLocalFile(*file);
        player.lastError.clear();
        player.completed = false;
        if (media.source() != url)
            media.setSource(url);
        if (call.method == "play") {
            requireAudioOutput();
            media.setPosition(0);
            media.play();
            answerWhen(
                player, [&media] { return media.playbackState() == BackendPlaybackState::playing; },
                reply);
        } else {
            answerWhen(
                player,
                [&media] {
                    const auto status = media.mediaStatus();
                    return status == BackendMediaStatus::loaded ||
                           status == BackendMediaStatus::buffered;
                },
                reply);
        }
    } else if (call.method == "stop") {
        if (player.media)
            player.media->stop();
        reply(encodeSuccessReply(nullptr));
    } else if (call.method == "resume") {
        AudioBackendPlayer& media = this->media(player);
        requireAudioOutput();
        player.lastError.clear();
        player.completed = false;
        media.play();
        answerWhen(
            player, [&media] { return media.playbackState() == BackendPlaybackState::playing; },
            reply);
    } else if (call.method == "seek") {
        const auto position = static_cast<qint64>(std::max(0.0, numberArg(args, "positionMs")));
        // A player without a source has nothing to seek in.
        if (player.media)
            player.media->setPosition(position);
        reply(encodeSuccessReply(nullptr));
    } else if (call.method == "setVolume") {
        player.volume = static_cast<float>(std::clamp(numberArg(args, "volume"), 0.0, 1.0));
        if (player.media)
            player.media->setVolume(player.volume);
        reply(encodeSuccessReply(nullptr));
    } else if (call.method == "setReleaseMode") {
        const std::string mode = stringArg(args, "mode");
        if (mode != "release" && mode != "stop")
            throw CallError("bad-arguments", "unknown release mode \"" + mode + "\"");
        player.keepSourceLoaded = mode == "stop";
        reply(encodeSuccessReply(nullptr));
    } else if (call.method == "state") {
        const char* state = "stopped";
        switch (player.media ? player.media->playbackState() : BackendPlaybackState::stopped) {
            case BackendPlaybackState::playing:
                state = "playing";
                break;
            case BackendPlaybackState::paused:
                state = "paused";
                break;
            case BackendPlaybackState::stopped:
                state = player.completed ? "completed" : "stopped";
                break;
        }
        reply(encodeSuccessReply(state));
    } else {
        throw CallError("unimplemented", "unknown method \"" + call.method + "\"");
    }
}

void AudioPlugin::requireAudioOutput() {
    // Qt 6.4's FFmpeg back end crashes in its render thread when it starts playback without an
    // audio output device (a machine without sound, a session without a sound server), so
    // playback is refused up front there.
    if (!backend().hasAudioOutput())
        throw CallError("playback-failed", "no audio output device");
}

void AudioPlugin::answerWhen(Player& player, std::function<bool()> ready, Reply reply) {
    RunGuard::Token request = player.requests.beginRun();
    if (!player.lastError.isEmpty()) {
        reply(encodeErrorReply("playback-failed", player.lastError.toStdString()));
        return;
    }
    if (ready()) {
        reply(encodeSuccessReply(nullptr));
        return;
    }

    // Listen until the back end settles, the player is dropped or the time is up; one answer.
    auto waiter = std::make_unique<Waiter>();
    waiter->request = std::move(request);
    waiter->ready = std::move(ready);
    waiter->reply = std::move(reply);
    Waiter* raw = waiter.get();
    Player* owner = &player;
    QTimer::singleShot(kBackendTimeoutMs, raw->timerContext.get(), [owner, raw] {
        const auto it = std::find_if(owner->waiters.begin(), owner->waiters.end(),
                                     [raw](const auto& entry) { return entry.get() == raw; });
        if (it == owner->waiters.end())
            return;
        // Taken out first: the answer may release the player.
        std::unique_ptr<Waiter> expired = std::move(*it);
        owner->waiters.erase(it);
        const Reply answer = expired->reply;
        expired.reset();
        answer(encodeErrorReply("timeout", "the audio back end did not answer"));
    });
    player.waiters.push_back(std::move(waiter));
}

void AudioPlugin::settle(Player& player) {
    // Decide every waiter first and answer afterwards: an answer may come back with a call that
    // changes or releases this player.
    std::vector<std::pair<Reply, MethodBytes>> answers;
    for (auto it = player.waiters.begin(); it != player.waiters.end();) {
        Waiter& waiter = **it;
        std::optional<MethodBytes> answer;
        if (!waiter.request)
            answer = encodeErrorReply("playback-failed", "superseded by a newer request");
        else if (!player.lastError.isEmpty())
            answer = encodeErrorReply("playback-failed", player.lastError.toStdString());
        else if (waiter.ready())
            answer = encodeSuccessReply(nullptr);
        if (answer) {
            answers.emplace_back(waiter.reply, std::move(*answer));
            it = player.waiters.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& [reply, bytes] : answers)
        reply(bytes);
}

}  // namespace vaylo::plugins
