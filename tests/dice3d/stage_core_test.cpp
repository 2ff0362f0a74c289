// The stage's phase machine, roll entry, replay, settle, reveal, set changes and pickup, in a host
// without GL.
#include "stage_core_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

using namespace vaylo;
using namespace vaylo::test;

namespace {

TEST_F(StageCoreTest, RollBeforeTheSceneIsReadyThrowsAtTheCall) {
    make();
    EXPECT_THROW(
        {
            try {
                auto task = controller.roll(DiceSpec::d6());
            } catch (const TactileStateError& e) {
                EXPECT_STREQ(e.what(), "3D dice are still loading");
                throw;
            }
        },
        TactileStateError);
    EXPECT_EQ(core->phase(), DicePhase::idle);
}

TEST_F(StageCoreTest, PlannedRollReplaysSettlesAndRevealsTheTicketOnce) {
    make();
    core->setSceneReady(true);
    EXPECT_EQ(events.ready, std::vector<bool>{true});
    ASSERT_EQ(core->diePoses().size(), 1u);

    const DiceSpec spec = DiceSpec::mixed({DieKind::d6, DieKind::d20});
    auto first = capture(controller.roll(spec));
    EXPECT_EQ(core->phase(), DicePhase::presim);
    EXPECT_EQ(core->currentSpec(), spec);
    EXPECT_EQ(core->diePoses().size(), 2u);  // the new set is placed before the replay
    auto joined = capture(controller.roll(spec));
    EXPECT_EQ(script->calls, 1);  // joining starts nothing

    script->answer = fallingTrajectory(2, 120, {40, 60});
    script->gate.set();
    EXPECT_EQ(core->phase(), DicePhase::rolling);
    run([&] { return first->done; });

    ASSERT_TRUE(first->value) << first->error;
    ASSERT_TRUE(joined->value) << joined->error;
    EXPECT_EQ(first->value->faces(), joined->value->faces());
    EXPECT_EQ(facesAtRest(), first->value->faces());  // the replay ended on the ticket
    EXPECT_EQ(events.results.size(), 1u);
    EXPECT_EQ(events.impacts, 2);
    EXPECT_EQ(events.rolling, (std::vector<bool>{true, false}));
    EXPECT_EQ(events.phases, (std::vector<DicePhase>{DicePhase::presim, DicePhase::rolling,
                                                     DicePhase::settling, DicePhase::revealed}));
    EXPECT_EQ(controller.lastOutcome()->faces(), first->value->faces());

    // The next roll starts from revealed.
    script->answer = fallingTrajectory(2, 120, {40, 60});  // the first plan handed its copy over
    auto second = capture(controller.roll(spec));
    EXPECT_TRUE(isBusy(core->phase()));
    EXPECT_FALSE(second->done);
}

// A new 3D view (a resize, a new look) that comes up while the dice settle keeps the roll's
// poses, so the dice at the reveal still show the ticket.
TEST_F(StageCoreTest, ANewViewDuringARollKeepsTheRollsPoses) {
    make();
    core->setSceneReady(true);
    const DiceSpec spec = DiceSpec::multi(DieKind::d12, 3);
    auto first = capture(controller.roll(spec));
    script->answer = fallingTrajectory(3, 90, {30});
    script->gate.set();
    run([&] { return first->done; });
    ASSERT_TRUE(first->value);
    EXPECT_EQ(facesAtRest(), first->value->faces());

    script->answer = fallingTrajectory(3, 90, {30});  // handed over (moved) by the first plan
    auto second = capture(controller.roll(spec));
    run([&] { return core->phase() == DicePhase::settling; });
    ASSERT_EQ(core->phase(), DicePhase::settling);
    const auto poses = core->diePoses();
    core->setSceneReady(false, /*tellOwner=*/false);
    core->setSceneReady(true);
    for (std::size_t i = 0; i < poses.size(); ++i)
        EXPECT_EQ(core->diePoses()[i].orientation, poses[i].orientation) << i;
    run([&] { return second->done; });
    ASSERT_TRUE(second->value) << second->error;
    EXPECT_EQ(facesAtRest(), second->value->faces());
}

TEST_F(StageCoreTest, JoiningWithAnotherSetIsRefused) {
    make();
    core->setSceneReady(true);
    auto first = capture(controller.roll(DiceSpec::twoD6()));
    auto other = capture(controller.roll(DiceSpec::d20()));
    ASSERT_TRUE(other->done);
    EXPECT_EQ(other->error, "3D dice are rolling another set");
    EXPECT_FALSE(first->done);
    EXPECT_EQ(core->currentSpec(), DiceSpec::twoD6());
}

TEST_F(StageCoreTest, WithoutATrajectoryTheDiceLieOnTheTicketAtOnce) {
    make();
    core->setSceneReady(true);
    auto result = capture(controller.roll(DiceSpec::multi(DieKind::d8, 3)));
    script->answer.reset();  // the worker failed or missed its deadline
    script->gate.set();
    ASSERT_TRUE(result->value) << result->error;
    EXPECT_EQ(facesAtRest(), result->value->faces());
    EXPECT_EQ(events.phases, (std::vector<DicePhase>{DicePhase::presim, DicePhase::revealed}));
}

// A plan that came back without frames for every die cannot be replayed: the dice lie at rest on
// the ticket instead of showing whatever pose the float left them in.
TEST_F(StageCoreTest, ATrajectoryWithoutFramesForEveryDieFinishesAtRest) {
    make();
    core->setSceneReady(true);
    script->gate.set();  // plans answer at once
    for (int framedDice : {0, 2}) {
        script->answer = framedDice == 0 ? DiceRollTrajectory{} : fallingTrajectory(2, 60, {});
        auto result = capture(controller.roll(DiceSpec::multi(DieKind::d20, 3)));
        ASSERT_TRUE(result->value) << result->error;
        EXPECT_EQ(facesAtRest(), result->value->faces()) << framedDice;
        EXPECT_FALSE(core->trajectory()) << framedDice;
    }
}

TEST_F(StageCoreTest, AFaceTheDieDoesNotHaveRestsOnFaceOne) {
    make();
    core->setSceneReady(true);
    // A stale ticket: face 9 for a d6 and 0 for a d8 (the set changed under it).
    OutcomeTicket<DiceRollOutcome> ticket{"t", DiceRollOutcome({9, 0}), 5};
    auto result = capture(core->roll(DiceSpec::mixed({DieKind::d6, DieKind::d8}),
                                     GestureStrength::tap(), false, ticket));
    script->gate.set();
    ASSERT_TRUE(result->done);
    EXPECT_EQ(facesAtRest(), (std::vector<int>{1, 1}));
    const auto a = orientationForFace(DieKind::d6, 9, 0.3),
               b = orientationForFace(DieKind::d6, 1, 0.3);
    EXPECT_EQ(a, b);
}

TEST_F(StageCoreTest, WatchdogEndsAReplayWhoseFramesStopComing) {
    make();
    core->setSceneReady(true);
    auto result = capture(controller.roll(DiceSpec::d6()));
    script->answer = fallingTrajectory(1, 301, {40});
    script->gate.set();
    ASSERT_EQ(core->phase(), DicePhase::rolling);
    // A tap plans at strength 0.08: rate 0.82 - 0.12 * 0.08, too slow for 300 frames to end
    // 0.25 s before the 5.5 s cap, so they are played at the rate that does; the watchdog is
    // min(301/60/rate, 5.5) + 0.25.
    const double rate = std::max(0.82 - 0.12 * 0.08, 300 / 60.0 / 5.25);
    const auto due = std::llround((std::min(301 / 60.0 / rate, 5.5) + 0.25) * 1000);
    clock.advance(due - 1);
    EXPECT_EQ(core->phase(), DicePhase::rolling);
    clock.advance(1);
    EXPECT_EQ(core->phase(), DicePhase::settling);
    EXPECT_EQ(core->replayStep(), 300);
    run([&] { return result->done; });
    ASSERT_TRUE(result->value);
    EXPECT_EQ(facesAtRest(), result->value->faces());
}

TEST_F(StageCoreTest, APlanOnAnotherFaceIsDrawnTurnedByTheDiesOwnSymmetryFromItsFirstFrame) {
    make();
    core->setSceneReady(true);
    auto result = capture(controller.roll(DiceSpec::mixed({DieKind::d8, DieKind::d20})));
    auto t = fallingTrajectory(2, 120, {30});
    for (auto& frame : t.frames[1])  // apart: a d8 and a d20 are wider than the fixture's spacing
        frame.position.x = 8.0f;
    script->answer = t;
    script->gate.set();
    ASSERT_EQ(core->phase(), DicePhase::rolling);
    const auto kinds = DiceSpec::mixed({DieKind::d8, DieKind::d20}).dice();
    // At every frame each drawn die covers its planned body: the same position and the same set
    // of face directions, only with other numbers on them.
    for (int frame = 0; frame < 120 && core->phase() == DicePhase::rolling; ++frame) {
        for (std::size_t i = 0; i < 2; ++i) {
            const auto at = core->replayPosition();
            const DiePose planned = core->replay()->plannedPose(int(i), at.a, at.b, at.u);
            const DiePose& drawn = core->diePoses()[i];
            EXPECT_NEAR(drawn.position.x, planned.position.x, 1e-4);
            EXPECT_NEAR(drawn.position.z, planned.position.z, 1e-4);
            EXPECT_GE(drawn.position.y, planned.position.y - 1e-4);
            for (const auto& face : dieTopology(kinds[i])) {
                const auto n = rotate(drawn.orientation, face.normal);
                double best = -1;
                for (const auto& other : dieTopology(kinds[i]))
                    best = std::max(best, double(n.dot(rotate(planned.orientation, other.normal))));
                EXPECT_GT(best, 0.9999) << "frame " << frame << " die " << i;
            }
        }
        clock.advance(16);
        core->tick(1.0 / 60.0);
    }
    run([&] { return result->done; });
    ASSERT_TRUE(result->value);
    EXPECT_EQ(facesAtRest(), result->value->faces());
}

TEST_F(StageCoreTest, TrajectoryThatMatchesTheTicketIsReplayedAsSimulated) {
    make();
    core->setSceneReady(true);
    auto result = capture(controller.roll(DiceSpec::d6()));
    auto t = fallingTrajectory(1, 90, {});
    t.matchesTicket = true;
    script->answer = t;
    script->gate.set();
    ASSERT_TRUE(core->replay());
    EXPECT_FALSE(core->replay()->swapsFaces());
    run([&] { return core->replayStep() >= 20; });
    const auto& q = core->diePoses()[0].orientation;
    const auto& simulated = t.frames[0][static_cast<std::size_t>(core->replayStep())].orientation;
    // Between two frames the pose is interpolated; at a whole step it is the frame itself.
    EXPECT_NEAR(
        std::abs(q.x * simulated.x + q.y * simulated.y + q.z * simulated.z + q.w * simulated.w),
        1.0, 0.01);
}

TEST_F(StageCoreTest, DieThatLeftTheTableIsPutBackOnTheTicketBeforeTheReveal) {
    make();
    core->setSceneReady(true);
    auto result = capture(controller.roll(DiceSpec::twoD6()));
    auto escaped = fallingTrajectory(2, 60, {});
    for (auto& frame : escaped.frames[1])
        frame.position = {19.0, 1.0, 0.0};  // beyond the rails
    escaped.frames[0].back().position = {std::nan(""), 1.0, 0.0};
    script->answer = escaped;
    script->gate.set();
    run([&] { return result->done; });
    ASSERT_TRUE(result->value);
    for (const auto& pose : core->diePoses()) {
        EXPECT_TRUE(pose.position.isFinite());
        EXPECT_LT(std::abs(pose.position.x), 12.4);
    }
    EXPECT_EQ(facesAtRest(), result->value->faces());
}

TEST_F(StageCoreTest, DisposalMidRollFailsTheResultCancelsThePlanAndIsIdempotent) {
    make();
    core->setSceneReady(true);
    auto result = capture(controller.roll(DiceSpec::d12()));
    ASSERT_TRUE(script->lastToken);
    core->dispose();
    core->dispose();
    ASSERT_TRUE(result->done);
    EXPECT_EQ(result->error, "3D dice disposed during roll");
    EXPECT_TRUE(script->lastToken->cancelled());
    EXPECT_FALSE(controller.isMounted());
    script->answer = fallingTrajectory(1, 30, {});
    script->gate.set();  // a late plan changes nothing
    EXPECT_TRUE(events.results.empty());
}

TEST_F(StageCoreTest, SetChangesFollowThePhase) {
    make();
    core->setSceneReady(true);
    const int before = events.notifications;
    controller.show(DiceSpec::d6());  // equal: nothing
    EXPECT_EQ(events.notifications, before);

    const auto ab = DiceSpec::mixed({DieKind::d6, DieKind::d20});
    const auto ba = DiceSpec::mixed({DieKind::d20, DieKind::d6});
    controller.show(ab);
    EXPECT_EQ(core->currentSpec(), ab);
    controller.show(ba);  // another order is another set
    EXPECT_EQ(core->currentSpec(), ba);

    auto result = capture(controller.roll(ba));
    script->answer = fallingTrajectory(2, 200, {});
    script->gate.set();
    ASSERT_EQ(core->phase(), DicePhase::rolling);
    controller.show(DiceSpec::d8());  // dropped while the dice roll
    auto settings = core->settings();
    settings.spec = DiceSpec::d12();
    core->updateSettings(settings);  // the owner's new set is dropped too
    run([&] { return result->done; });
    EXPECT_EQ(core->currentSpec(), ba);
    EXPECT_EQ(core->diePoses().size(), 2u);
}

TEST_F(StageCoreTest, ASetChangeWhilePlanningWaitsForTheReveal) {
    make();
    core->setSceneReady(true);
    auto result = capture(controller.roll(DiceSpec::twoD6()));
    controller.show(DiceSpec::d20());  // the plan is for two d6
    EXPECT_EQ(core->currentSpec(), DiceSpec::twoD6());
    script->answer = fallingTrajectory(2, 60, {});
    script->gate.set();
    run([&] { return result->done; });
    ASSERT_TRUE(result->value);
    EXPECT_EQ(result->value->faces().size(), 2u);  // the rolled set's outcome
    EXPECT_EQ(core->currentSpec(), DiceSpec::d20());
    EXPECT_EQ(core->diePoses().size(), 1u);
}

TEST_F(StageCoreTest, PickupHoldsClampsAndReleases) {
    make();
    int before = events.notifications;
    controller.beginPickup({0, 0});  // still loading
    EXPECT_FALSE(core->pickupHolding());
    EXPECT_EQ(events.notifications, before);

    core->setSceneReady(true);
    before = events.notifications;
    controller.releasePickupForRoll();  // no hold: nothing
    controller.cancelPickup();
    EXPECT_EQ(events.notifications, before);

    controller.beginPickup({2, -3});
    EXPECT_EQ(core->pickupOffset(), QPointF(1, -1));
    run([] { return false; }, 120);
    const double rest = core->restHeight(DiceSpec::d6(), 0);
    const auto& p = core->diePoses()[0].position;
    EXPECT_NEAR(p.x, 3.8, 1e-3);
    EXPECT_NEAR(p.z, -1.35, 1e-3);
    EXPECT_NEAR(p.y, rest + 2.2 + 1.55, 1e-3);

    const auto turned = core->diePoses()[0].orientation;
    controller.movePickup({1, -0.5});
    const auto once = core->diePoses()[0].orientation;
    controller.movePickup({1, -0.5});  // the same offset again turns nothing
    EXPECT_FALSE(turned == once);
    EXPECT_EQ(core->diePoses()[0].orientation, once);

    // A roll asked for while held plans from the held offset.
    auto result = capture(controller.roll(DiceSpec::d6()));
    ASSERT_TRUE(script->lastPayload);
    EXPECT_DOUBLE_EQ(script->lastPayload->plan.offsetX, 5.5 * 1.0);
    EXPECT_DOUBLE_EQ(script->lastPayload->plan.offsetZ, 3.8 * -0.5);
    EXPECT_FALSE(core->pickupHolding());
    EXPECT_TRUE(core->pickupReleased());
}

TEST_F(StageCoreTest, FlatFallbackRevealsAfterItsTimer) {
    make({}, /*fallback=*/true);
    core->setSceneReady(true);
    auto result = capture(controller.roll(DiceSpec::twoD6()));
    clock.advance(239);
    EXPECT_FALSE(result->done);
    clock.advance(1);
    ASSERT_TRUE(result->value);
    EXPECT_EQ(events.results.size(), 1u);

    auto reduced = capture(controller.roll(DiceSpec::twoD6(), std::nullopt, true));
    clock.advance(60);
    EXPECT_TRUE(reduced->done);
}

TEST_F(StageCoreTest, SettingChangesThatNeedANewViewAndThoseThatResetTheCamera) {
    make();
    core->setSceneReady(true);
    auto s = core->settings();
    EXPECT_FALSE(core->updateSettings(s));
    s.dieColors[DieKind::d20] = 0xFF00FF00;
    EXPECT_TRUE(core->updateSettings(s));
    s.lookKey = "street_cash:classic:themed";
    EXPECT_TRUE(core->updateSettings(s));
    s.reducedMotion = true;
    EXPECT_FALSE(core->updateSettings(s));

    // Another controller: the stage moves to it.
    Dice3dController other;
    s.controller = &other;
    core->updateSettings(s);
    EXPECT_TRUE(other.isMounted());
    EXPECT_FALSE(controller.isMounted());
    core.reset();  // before `other` goes: the stage detaches from the controller it holds
}

TEST_F(StageCoreTest, SemanticsTapRollsTheCurrentSetOnlyWhenReadyAndIdle) {
    make({}, /*fallback=*/true);
    EXPECT_FALSE(core->semanticsTap());  // still loading: nothing drawn
    EXPECT_EQ(controller.entropy().counter(), 0);
    core->setSceneReady(true);
    core->show(DiceSpec::multi(DieKind::d8, 3));

    ASSERT_TRUE(core->semanticsTap());
    EXPECT_EQ(core->phase(), DicePhase::presim);
    EXPECT_FALSE(core->semanticsTap());  // busy: no second roll
    EXPECT_EQ(controller.entropy().counter(), 1);
    clock.advance(240);
    ASSERT_EQ(events.results.size(), 1u);
    EXPECT_EQ(events.results[0].faces().size(), 3u);
    EXPECT_TRUE(core->semanticsTap());  // revealed: the next tap throws again
}

}  // namespace
