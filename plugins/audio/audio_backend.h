// The media back end under the audio plug-in: players that load and play one file each. The
// plug-in's handler speaks only this interface, so Qt Multimedia (with its sound-server and codec
// libraries) lives in a module of its own that the handler opens on the first call that needs
// playback, instead of loading with the program.
//
// Threading: UI thread only; the listeners are called on it. A player calls no listener from its
// destructor. Everything crosses the module boundary as plain virtual calls and Qt Core values
// (both sides are built together, with the same compiler and Qt); no exception crosses it.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace vaylo::plugins {

enum class BackendPlaybackState { stopped, playing, paused };
enum class BackendMediaStatus { noMedia, loading, loaded, buffered, endOfMedia, other };

class AudioBackendPlayer {
public:
    virtual ~AudioBackendPlayer() = default;

    virtual QUrl source() const = 0;
    virtual void setSource(const QUrl& source) = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual void setPosition(qint64 positionMs) = 0;
    virtual void setVolume(float volume) = 0;  // 0 .. 1
    virtual BackendPlaybackState playbackState() const = 0;
    virtual BackendMediaStatus mediaStatus() const = 0;

    // Set by the owner before it uses the player: every change of playback state or media
    // status, and every error with its text.
    std::function<void()> onChanged;
    std::function<void(const QString& error)> onError;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    virtual bool hasAudioOutput() const = 0;
    virtual std::unique_ptr<AudioBackendPlayer> createPlayer() = 0;
};

}  // namespace vaylo::plugins

// The module's one export: a new back end owned by the caller, or null when it cannot start.
#define VAYLO_AUDIO_BACKEND_ENTRY "VayloAudioBackendCreate"
using VayloAudioBackendCreateFunction = vaylo::plugins::AudioBackend* (*)();
