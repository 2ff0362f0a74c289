// A sound player as the sound-effect service sees it: one playback slot that plays a packaged
// asset (named relative to the assets folder, e.g. "sfx/dice-roll.mp3"). Every operation
// completes when the platform has done it and throws when the platform reports a failure; a
// platform that never answers leaves the operation pending (the service bounds its waits).
//
// Threading: UI thread only.
#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace vaylo {

enum class AudioPlayerState { stopped, playing, paused, completed };

enum class AudioReleaseMode {
    release,  // the source is unloaded when playback ends (the default)
    stop,     // the source stays loaded after playback, ready to be resumed
};

class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;

    // Sets the source and starts; completes once playback has started.
    virtual QCoro::Task<> play(QString asset) = 0;
    // Loads the source without starting.
    virtual QCoro::Task<> setSource(QString asset) = 0;
    virtual QCoro::Task<> stop() = 0;
    virtual QCoro::Task<> seek(qint64 positionMs) = 0;
    virtual QCoro::Task<> resume() = 0;
    // 0 to 1.
    virtual QCoro::Task<> setVolume(double volume) = 0;
    virtual QCoro::Task<> setReleaseMode(AudioReleaseMode mode) = 0;
    virtual QCoro::Task<AudioPlayerState> state() = 0;
    virtual QCoro::Task<> release() = 0;
};

class AudioPlayerFactory {
public:
    virtual ~AudioPlayerFactory() = default;
    virtual std::shared_ptr<AudioPlayer> createPlayer() = 0;
};

}  // namespace vaylo
