// A scripted media back end for the audio plug-in: players that record what they were told and
// change state only when the test says so.
#pragma once

#include "plugins/audio/audio_backend.h"

#include <memory>
#include <vector>

namespace vaylo::test {

struct FakeBackendPlayer : plugins::AudioBackendPlayer {
    QUrl current;
    plugins::BackendPlaybackState state = plugins::BackendPlaybackState::stopped;
    plugins::BackendMediaStatus status = plugins::BackendMediaStatus::noMedia;
    float volume = -1;
    qint64 position = -1;
    int plays = 0;

    QUrl source() const override { return current; }
    void setSource(const QUrl& url) override {
        current = url;
        status = url.isEmpty() ? plugins::BackendMediaStatus::noMedia
                               : plugins::BackendMediaStatus::loading;
    }
    void play() override { ++plays; }
    void stop() override { state = plugins::BackendPlaybackState::stopped; }
    void setPosition(qint64 ms) override { position = ms; }
    void setVolume(float value) override { volume = value; }
    plugins::BackendPlaybackState playbackState() const override { return state; }
    plugins::BackendMediaStatus mediaStatus() const override { return status; }

    // What the real back end does some time after play(): it reports the new state.
    void enter(plugins::BackendPlaybackState next) {
        state = next;
        onChanged();
    }
    void reach(plugins::BackendMediaStatus next) {
        status = next;
        onChanged();
    }
};

struct FakeBackend : plugins::AudioBackend {
    bool output = true;
    std::vector<FakeBackendPlayer*>* made = nullptr;

    bool hasAudioOutput() const override { return output; }
    std::unique_ptr<plugins::AudioBackendPlayer> createPlayer() override {
        auto player = std::make_unique<FakeBackendPlayer>();
        if (made)
            made->push_back(player.get());
        return player;
    }
};

}  // namespace vaylo::test
