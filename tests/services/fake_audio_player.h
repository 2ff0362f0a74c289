// Scripted sound players: every call is logged as "p<id> <op> [arg]"; an op can be made to fail
// or to wait at a gate until the test opens it.
#pragma once

#include "app/services/audio_player.h"
#include "toolkit/base/one_shot_event.h"

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace vaylo::test {

class FakeAudio : public AudioPlayerFactory {
public:
    class Player : public AudioPlayer {
    public:
        Player(FakeAudio& fake, int id) : m_fake(fake), m_id(id) {}

        AudioPlayerState current = AudioPlayerState::stopped;
        std::set<std::string> failing;  // ops that throw
        std::set<std::string> held;     // ops that wait for the fake's gate

        QCoro::Task<> play(QString asset) override {
            auto done = step("play", asset.toStdString());
            co_await std::move(done);
            current = AudioPlayerState::playing;
        }
        QCoro::Task<> setSource(QString asset) override {
            auto done = step("setSource", asset.toStdString());
            co_await std::move(done);
        }
        QCoro::Task<> stop() override {
            auto done = step("stop");
            co_await std::move(done);
            current = AudioPlayerState::stopped;
        }
        QCoro::Task<> seek(qint64 positionMs) override {
            auto done = step("seek", std::to_string(positionMs));
            co_await std::move(done);
        }
        QCoro::Task<> resume() override {
            auto done = step("resume");
            co_await std::move(done);
            current = AudioPlayerState::playing;
        }
        QCoro::Task<> setVolume(double volume) override {
            auto done = step("volume", QString::number(volume).toStdString());
            co_await std::move(done);
        }
        QCoro::Task<> setReleaseMode(AudioReleaseMode mode) override {
            auto done = step("releaseMode", mode == AudioReleaseMode::stop ? "stop" : "release");
            co_await std::move(done);
        }
        QCoro::Task<AudioPlayerState> state() override {
            auto done = step("state");
            co_await std::move(done);
            co_return current;
        }
        QCoro::Task<> release() override {
            auto done = step("release");
            co_await std::move(done);
        }

    private:
        // Logs at once; the returned task waits at the gate (when held) and fails (when failing).
        QCoro::Task<> step(const std::string& op, const std::string& arg = {}) {
            m_fake.log.push_back("p" + std::to_string(m_id) + " " + op +
                                 (arg.empty() ? "" : " " + arg));
            return settle(held.count(op) ? m_fake.gate : nullptr, failing.count(op) > 0, op);
        }
        static QCoro::Task<> settle(std::shared_ptr<OneShotEvent> gate, bool fail, std::string op) {
            if (gate)
                co_await *gate;
            if (fail)
                throw std::runtime_error(op + " failed");
        }

        FakeAudio& m_fake;
        int m_id;
    };

    std::shared_ptr<AudioPlayer> createPlayer() override {
        players.push_back(std::make_shared<Player>(*this, static_cast<int>(players.size())));
        return players.back();
    }

    // Opens the gate for every held op and arms a new one.
    void openGate() {
        auto open = gate;
        gate = std::make_shared<OneShotEvent>();
        open->set();
    }

    std::vector<std::string> takeLog() { return std::exchange(log, {}); }

    std::vector<std::shared_ptr<Player>> players;
    std::vector<std::string> log;
    std::shared_ptr<OneShotEvent> gate = std::make_shared<OneShotEvent>();
};

}  // namespace vaylo::test
