/*
 * Tests AudioService against FakeAudio, whose players log every call as "p<id> <op> [arg]" and can
 * be made to fail or to wait at a shared gate, and a VirtualClock that decides when start timeouts
 * fire. Each check triggers sounds and compares the log taken with takeLog to the exact call order
 * the service must make. That order covers a state query before a one-shot, a stop when the player
 * is playing, a rotating pool for wheel ticks, and seek-and-resume for a prepared dice roll.
 */
#include "app/services/audio_service.h"
#include "fake_audio_player.h"
#include "tests/toolkit_base/coro_harness.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/base/timeout.h"
#include "toolkit/base/virtual_clock.h"

#include "toolkit/core/debug_log.h"

#include <functional>

#include <gtest/gtest.h>

namespace vaylo {
namespace {

using Log = std::vector<std::string>;
using test::FakeAudio;
using test::runTask;

class AudioServiceTest : public ::testing::Test {
protected:
    ~AudioServiceTest() override { fake.openGate(); }  // no start is left waiting

    // Declared before audio, which is built from fake and clock, so both exist when the service is
    // constructed.
    FakeAudio fake;
    VirtualClock clock;
    AudioService audio{fake, clock};
};

TEST_F(AudioServiceTest, EachSoundPlaysItsAssetOnItsOwnPlayer) {
    struct Row {
        std::function<QCoro::Task<>(AudioService&)> play;
        std::string asset;
    };
    const std::vector<Row> rows = {
        {[](AudioService& a) { return a.playCoinFlip(); }, "sfx/flipping-coin.mp3"},
        {[](AudioService& a) { return a.playCoinLand(); }, "sfx/drop-coin.mp3"},
        {[](AudioService& a) { return a.playWheelWinner(); },
         "sfx/generated/wheel_winner_arcade.mp3"},
        {[](AudioService& a) { return a.playDiceRoll(); }, "sfx/dice-roll.mp3"},
        {[](AudioService& a) { return a.playDuelHit(); }, "sfx/duel-hit.mp3"},
        {[](AudioService& a) { return a.playDuelScore(); }, "sfx/duel-score.mp3"},
        {[](AudioService& a) { return a.playBracketClash(); },
         "sfx/generated/bracket_card_clash.mp3"},
        {[](AudioService& a) { return a.playBracketAdvance(); },
         "sfx/generated/bracket_advance.mp3"},
        {[](AudioService& a) { return a.playBracketChampion(); },
         "sfx/generated/bracket_champion_fanfare.mp3"},
        {[](AudioService& a) { return a.playAdventureReveal(true); },
         "sfx/generated/adventure_reveal_garden.mp3"},
        {[](AudioService& a) { return a.playAdventureReveal(false); },
         "sfx/generated/adventure_reveal_city.mp3"},
        {[](AudioService& a) { return a.playGridletPlaceTile(); },
         "sfx/generated/gridlet_place_tile.mp3"},
        {[](AudioService& a) { return a.playGridletCorrect(); },
         "sfx/generated/gridlet_correct_chime.mp3"},
        {[](AudioService& a) { return a.playGridletComplete(); },
         "sfx/generated/gridlet_complete_bloom.mp3"},
        {[](AudioService& a) { return a.playTimeWasterWin(); },
         "sfx/generated/gridlet_complete_bloom.mp3"},
    };
    for (const Row& row : rows) {
        runTask(row.play(audio));
        const Log log = fake.takeLog();
        ASSERT_FALSE(log.empty()) << row.asset;
        // Drops the "p<id> " prefix and checks only the last logged call, so a one-shot's earlier
        // state or stop calls do not matter here.
        EXPECT_EQ(log.back().substr(log.back().find(' ') + 1), "play " + row.asset);
    }
    // One player per sound: the two reveals share one, the two blooms do not.
    EXPECT_EQ(fake.players.size(), rows.size() - 1);
}

TEST_F(AudioServiceTest, OneShotDropsATriggerWhileStartingAndRestartsAfterwards) {
    runTask(audio.playCoinFlip());
    // The first flip creates player 0 and leaves it playing; its log is thrown away.
    fake.takeLog();
    fake.players[0]->held = {"play"};

    auto first = audio.playCoinFlip();
    auto second = audio.playCoinFlip();
    EXPECT_FALSE(first.isReady());
    EXPECT_TRUE(second.isReady()) << "a trigger during the start is dropped";
    fake.openGate();
    runTask(std::move(first));
    // Only one sequence appears because the dropped second trigger made no call; stop comes before
    // play because player 0 was still playing from the first flip.
    EXPECT_EQ(fake.takeLog(), (Log{"p0 state", "p0 stop", "p0 play sfx/flipping-coin.mp3"}));

    // Failures are swallowed and free the player for the next trigger.
    fake.players[0]->held.clear();
    fake.players[0]->failing = {"stop"};
    // The failing stop ends this flip before play and player 0 stays playing, so the next flip
    // queries state and stops again before playing.
    runTask(audio.playCoinFlip());
    fake.players[0]->failing.clear();
    runTask(audio.playCoinFlip());
    EXPECT_EQ(fake.takeLog(),
              (Log{"p0 state", "p0 stop", "p0 state", "p0 stop", "p0 play sfx/flipping-coin.mp3"}));
}

TEST_F(AudioServiceTest, AStartThatNeverAnswersTimesOutAndFreesThePlayer) {
    runTask(audio.playDuelHit());
    fake.players[0]->held = {"play"};
    auto stuck = audio.playDuelHit();
    // One millisecond short of the timeout, the start is still pending.
    clock.advance(AudioService::kStartTimeoutMs - 1);
    EXPECT_FALSE(stuck.isReady());
    EXPECT_TRUE(audio.playDuelHit().isReady());  // still starting: dropped
    clock.advance(1);
    ASSERT_TRUE(stuck.isReady());
    runTask(std::move(stuck));

    fake.players[0]->held.clear();
    fake.takeLog();
    runTask(audio.playDuelHit());  // the timed-out start left the player stopped
    // There is no stop in the log: the fake marks a player playing only when play completes, and
    // the held play never did.
    EXPECT_EQ(fake.takeLog(), (Log{"p0 state", "p0 play sfx/duel-hit.mp3"}));
}

TEST_F(AudioServiceTest, TickPoolRotatesAndDropsABusyPlayer) {
    // wheelTickVolume clamps into 0.15 to 1.0: 0.05 rises to 0.15, 2.0 falls to 1.0, and 0.4
    // stays.
    EXPECT_EQ(AudioService::wheelTickVolume(0.05), 0.15);
    EXPECT_EQ(AudioService::wheelTickVolume(2.0), 1.0);
    EXPECT_EQ(AudioService::wheelTickVolume(0.4), 0.4);

    runTask(audio.playWheelTick(0.05));
    // Ticks skip the state query and the stop, and the first tick builds a pool of four players.
    EXPECT_EQ(fake.takeLog(),
              (Log{"p0 volume 0.15", "p0 play sfx/generated/wheel_tick_crisp.mp3"}));
    ASSERT_EQ(fake.players.size(), 4u);

    fake.players[1]->held = {"play"};
    std::vector<QCoro::Task<>> ticks;
    for (int i = 0; i < 5; ++i)
        ticks.push_back(audio.playWheelTick(2.0));
    std::vector<std::string> users;
    for (const std::string& line : fake.takeLog())
        if (line.find(" play ") != std::string::npos)
            users.push_back(line.substr(0, 2));
    // Ticks 2..6 go to players 1, 2, 3, 0 and (busy) 1: the sixth is dropped.
    EXPECT_EQ(users, (Log{"p1", "p2", "p3", "p0"}));
    // The sixth tick found player 1 still held and finished at once without making a call.
    EXPECT_TRUE(ticks[4].isReady());
    fake.openGate();
    for (auto& tick : ticks)
        runTask(std::move(tick));
    runTask(audio.playWheelTick(1.0));
    // The next tick goes to player 2, so the dropped tick still moved the rotation on past player
    // 1.
    EXPECT_EQ(fake.takeLog(), (Log{"p2 volume 1", "p2 play sfx/generated/wheel_tick_crisp.mp3"}));
}

TEST_F(AudioServiceTest, WheelSpinRestartsEveryTimeAtTheClampedVolume) {
    fake.gate->set();  // nothing waits
    runTask(audio.playWheelSpin(0.01));
    runTask(audio.playWheelSpin(0.6));
    // The first spin at 0.01 is clamped up to 0.15; the second finds the player playing, stops it
    // and starts over at 0.6.
    EXPECT_EQ(
        fake.takeLog(),
        (Log{"p0 state", "p0 volume 0.15", "p0 play sfx/wheel-spin-click-slow-down.mp3", "p0 state",
             "p0 stop", "p0 volume 0.6", "p0 play sfx/wheel-spin-click-slow-down.mp3"}));
}

TEST_F(AudioServiceTest, PreparedDiceReplaysAndFallsBackAfterAFailure) {
    runTask(audio.playDiceRoll());  // not prepared: a one-shot
    EXPECT_EQ(fake.takeLog(), (Log{"p0 state", "p0 play sfx/dice-roll.mp3"}));

    fake.players[0]->failing = {"setSource"};
    // A failed setSource leaves the roll unprepared; in the log below the retry repeats both
    // setReleaseMode and setSource, and the third call adds nothing.
    runTask(audio.prepareDiceRoll());
    EXPECT_FALSE(audio.isDicePrepared());
    fake.players[0]->failing.clear();
    runTask(audio.prepareDiceRoll());
    EXPECT_TRUE(audio.isDicePrepared());
    runTask(audio.prepareDiceRoll());  // once prepared, nothing more to do
    EXPECT_EQ(fake.takeLog(), (Log{"p0 releaseMode stop", "p0 setSource sfx/dice-roll.mp3",
                                   "p0 releaseMode stop", "p0 setSource sfx/dice-roll.mp3"}));

    runTask(audio.playDiceRoll());
    // On the prepared path, state is queried and stop is called because the earlier one-shot left
    // player 0 playing; it then seeks to 0 and resumes instead of calling play.
    EXPECT_EQ(fake.takeLog(), (Log{"p0 state", "p0 stop", "p0 seek 0", "p0 resume"}));

    fake.players[0]->failing = {"seek"};
    runTask(audio.playDiceRoll());
    EXPECT_FALSE(audio.isDicePrepared());
    // A failing seek unprepares the roll and falls back to a one-shot in the same call, without a
    // second stop because the first one already left the player stopped.
    EXPECT_EQ(fake.takeLog(),
              (Log{"p0 state", "p0 stop", "p0 seek 0", "p0 state", "p0 play sfx/dice-roll.mp3"}));
    runTask(audio.playDiceRoll());  // one-shots until prepared again
    EXPECT_EQ(fake.takeLog(), (Log{"p0 state", "p0 stop", "p0 play sfx/dice-roll.mp3"}));
}

TEST_F(AudioServiceTest, Stops) {
    runTask(audio.stopCoinFlip());
    runTask(audio.stopWheelSpin());
    EXPECT_TRUE(fake.players.empty()) << "stopping a sound never played creates nothing";

    runTask(audio.playWheelSpin(1.0));
    runTask(audio.playCoinFlip());
    fake.takeLog();
    for (auto& player : fake.players)
        player->failing = {"stop"};
    runTask(audio.stopWheelSpin());  // swallowed

    {
        // Passed on, not logged here: whoever takes the failure writes its one line.
        ScopedDebugLogCapture log;
        // Unlike stopWheelSpin, stopCoinFlip passes the stop's runtime_error on to the caller.
        EXPECT_THROW(runTask(audio.stopCoinFlip()), std::runtime_error);
        EXPECT_EQ(log.lines(), std::vector<std::string>{});
        // Started without waiting, as the coin screen does: one line for one failure.
        fireAndForget(audio.stopCoinFlip(), "CoinFlipScreen");
        EXPECT_EQ(log.lines(),
                  std::vector<std::string>{"[CoinFlipScreen] Background task failed: stop failed"});
    }

    fake.players[1]->failing.clear();
    fake.players[1]->held = {"stop"};
    auto hanging = audio.stopCoinFlip();
    // A stop that never answers ends with TimeoutError after the same kStartTimeoutMs that starts
    // use.
    clock.advance(AudioService::kStartTimeoutMs);
    EXPECT_THROW(runTask(std::move(hanging)), TimeoutError);
}

TEST_F(AudioServiceTest, DisposeReleasesEveryPlayerAndStartsAfresh) {
    runTask(audio.playCoinFlip());
    runTask(audio.playWheelTick(1));
    runTask(audio.prepareDiceRoll());
    fake.takeLog();
    audio.dispose();
    // Six logged calls for six players, one each.
    EXPECT_EQ(fake.takeLog().size(), 6u);  // coin, dice and four ticks
    EXPECT_FALSE(audio.isDicePrepared());
    runTask(audio.playCoinFlip());
    // The next flip creates a seventh player instead of reusing a disposed one; the fake keeps
    // every player it ever made in its list.
    EXPECT_EQ(fake.players.size(), 7u);
}

}  // namespace
}  // namespace vaylo
