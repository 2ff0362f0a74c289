// The audio plug-in's media back end over Qt Multimedia: a QMediaPlayer and a QAudioOutput per
// player. Built as a module of the bundle that the plug-in opens on first use.
#include "plugins/audio/audio_backend.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QObject>

namespace vaylo::plugins {
namespace {

class QtAudioBackendPlayer final : public AudioBackendPlayer {
public:
    QtAudioBackendPlayer() {
        m_media.setAudioOutput(&m_output);
        m_output.setVolume(1.0f);
        const auto changed = [this] {
            if (onChanged)
                onChanged();
        };
        QObject::connect(&m_media, &QMediaPlayer::playbackStateChanged, &m_media, changed);
        QObject::connect(&m_media, &QMediaPlayer::mediaStatusChanged, &m_media, changed);
        QObject::connect(&m_media, &QMediaPlayer::errorOccurred, &m_media,
                         [this](QMediaPlayer::Error, const QString& text) {
                             if (onError)
                                 onError(text);
                         });
    }

    ~QtAudioBackendPlayer() override {
        // Tearing the media player down changes its state; nobody is listening any more.
        QObject::disconnect(&m_media, nullptr, nullptr, nullptr);
    }

    QUrl source() const override { return m_media.source(); }
    void setSource(const QUrl& source) override { m_media.setSource(source); }
    void play() override { m_media.play(); }
    void stop() override { m_media.stop(); }
    void setPosition(qint64 positionMs) override { m_media.setPosition(positionMs); }
    void setVolume(float volume) override { m_output.setVolume(volume); }

    BackendPlaybackState playbackState() const override {
        switch (m_media.playbackState()) {
            case QMediaPlayer::PlayingState:
                return BackendPlaybackState::playing;
            case QMediaPlayer::PausedState:
                return BackendPlaybackState::paused;
            case QMediaPlayer::StoppedState:
                break;
        }
        return BackendPlaybackState::stopped;
    }

    BackendMediaStatus mediaStatus() const override {
        switch (m_media.mediaStatus()) {
            case QMediaPlayer::NoMedia:
                return BackendMediaStatus::noMedia;
            case QMediaPlayer::LoadingMedia:
                return BackendMediaStatus::loading;
            case QMediaPlayer::LoadedMedia:
                return BackendMediaStatus::loaded;
            case QMediaPlayer::BufferedMedia:
                return BackendMediaStatus::buffered;
            case QMediaPlayer::EndOfMedia:
                return BackendMediaStatus::endOfMedia;
            default:
                return BackendMediaStatus::other;
        }
    }

private:
    // The output outlives the player that plays into it.
    QAudioOutput m_output;
    QMediaPlayer m_media;
};

class QtAudioBackend final : public AudioBackend {
public:
    bool hasAudioOutput() const override { return !QMediaDevices::defaultAudioOutput().isNull(); }
    std::unique_ptr<AudioBackendPlayer> createPlayer() override {
        return std::make_unique<QtAudioBackendPlayer>();
    }
};

}  // namespace
}  // namespace vaylo::plugins

extern "C" __attribute__((visibility("default"))) vaylo::plugins::AudioBackend*
VayloAudioBackendCreate() {
    try {
        return new vaylo::plugins::QtAudioBackend();
    } catch (...) {
        // Nothing may cross the C entry point; the plug-in logs a back end that did not start.
        return nullptr;
    }
}
