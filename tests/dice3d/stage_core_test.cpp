// The stage's phase machine, roll entry, replay, settle, pickup and framing, in a host without
// GL: virtual time for the stage's timers, a scripted planner, ticks driven by the test.
#include "stage_support.h"

#include "app/tactile/die_kind.h"
#include "app/tactile/plans/dice_sizing.h"
#include "app/widgets/dice3d/dice3d_stage.h"
#include "app/widgets/dice3d/die_model_prewarm.h"
#include "toolkit/base/virtual_clock.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

using namespace vaylo;
using namespace vaylo::test;

namespace {

struct Events {
    std::vector<bool> ready;
    std::vector<bool> rolling;
    std::vector<DiceRollOutcome> results;
    std::vector<DicePhase> phases;  // distinct phases seen by controller listeners
    int impacts = 0;
    int notifications = 0;
};

class StageCoreTest : public ::testing::Test {
protected:
    // The stage goes first: its end still tells the controller's listeners.
    ~StageCoreTest() override { core.reset(); }

    void make(Dice3dStageSettings settings = {}, bool fallback = false) {
        settings.controller = &controller;
        settings.onReadyChanged = [this](bool r) { events.ready.push_back(r); };
        settings.onRollingChanged = [this](bool r) { events.rolling.push_back(r); };
        settings.onResult = [this](const DiceRollOutcome& o) { events.results.push_back(o); };
        settings.onImpact = [this](const DiceImpactEvent&) { ++events.impacts; };
        Dice3dStageCore::Options options;
        options.scheduler = &clock;
        options.planner = scriptedPlanner(script);
        options.renderFallback = fallback;
        core = std::make_unique<Dice3dStageCore>(std::move(settings), std::move(options));
        controller.addListener([this] {
            ++events.notifications;
            if (controller.phase() == DicePhase::idle)
                return;
            if (events.phases.empty() || events.phases.back() != controller.phase())
                events.phases.push_back(controller.phase());
        });
    }

    // Ticks at 60 frames a second (virtual time moves with them) until done or a bound.
    void run(const std::function<bool()>& done, int maxFrames = 2000) {
        for (int i = 0; i < maxFrames && !done(); ++i) {
            clock.advance(16);
            core->tick(1.0 / 60.0);
        }
    }

    std::vector<int> facesAtRest() const {
        std::vector<int> faces;
        const DiceSpec spec = core->currentSpec();
        for (int i = 0; i < static_cast<int>(core->diePoses().size()); ++i) {
            const auto& q = core->diePoses()[static_cast<std::size_t>(i)].orientation;
            faces.push_back(dieFaceUp(spec.dice()[static_cast<std::size_t>(i)],
                                      physics::Quat(q.x, q.y, q.z, q.w)));
        }
        return faces;
    }

    // Elevation of the camera over its target, in degrees.
    double cameraElevation() const {
        const auto& c = core->camera();
        const double x = double(c.position.x) - c.target.x;
        const double y = double(c.position.y) - c.target.y;
        const double z = double(c.position.z) - c.target.z;
        return std::atan2(y, std::sqrt(x * x + z * z)) * 180.0 / std::numbers::pi;
    }

    // The largest change of any camera coordinate made by one tick.
    double cameraStep() {
        const DiceCameraRig before = core->camera();
        clock.advance(16);
        core->tick(1.0 / 60.0);
        const auto& after = core->camera();
        return std::max({std::abs(double(after.position.x) - before.position.x),
                         std::abs(double(after.position.y) - before.position.y),
                         std::abs(double(after.position.z) - before.position.z),
                         std::abs(double(after.target.x) - before.target.x),
                         std::abs(double(after.target.y) - before.target.y),
                         std::abs(double(after.target.z) - before.target.z)});
    }

    // The view the camera draws into, in logical pixels.
    void viewport(double width, double height) {
        core->camera().aspect = width / height;
        core->camera().viewportHeight = height;
    }

    DiceOnScreen onScreen() const { return diceOnScreen(*core); }

    double cameraDistance() const {
        const auto& c = core->camera();
        const poses::Vec3d d = poses::toD(c.position) - poses::toD(c.target);
        return std::sqrt(d.dot(d));
    }

    // A throw whose dice fall straight down and come to rest around `centre`, `spread` times as
    // far apart as in the set's resting layout.
    DiceRollTrajectory restingAround(const DiceSpec& spec, double cx, double cz, double spread) {
        DiceRollTrajectory t;
        for (int i = 0; i < spec.dieCount(); ++i) {
            const auto offset = diceClusterOffset(spec, i);
            const double h = core->restHeight(spec, i);
            std::vector<DiceBodyFrame> die;
            for (int f = 0; f < 90; ++f) {
                DiceBodyFrame frame;
                frame.position = {cx + spread * offset.x, h + 6.0 * (1.0 - f / 89.0),
                                  cz + spread * offset.z};
                frame.orientation = {0, 0, 0, 1};
                die.push_back(frame);
            }
            t.frames.push_back(std::move(die));
        }
        return t;
    }

    // Throws spec onto restingAround(...) and runs the stage to its reveal.
    void throwToRest(const DiceSpec& spec, double cx = 0.0, double cz = 0.0, double spread = 1.2) {
        auto rolled = capture(controller.roll(spec));
        script->answer = restingAround(spec, cx, cz, spread);
        script->gate.set();
        run([&] { return rolled->done; });
        ASSERT_TRUE(rolled->value) << rolled->error;
    }

    // Throws one d20 on a scripted fall and runs the stage to its reveal.
    void throwD20ToRest() {
        auto rolled = capture(controller.roll(DiceSpec::d20()));
        script->answer = fallingTrajectory(1, 120, {});
        script->gate.set();
        run([&] { return rolled->done; });
        ASSERT_TRUE(rolled->value) << rolled->error;
    }

    VirtualClock clock;
    Dice3dController controller;
    std::shared_ptr<PlannerScript> script = std::make_shared<PlannerScript>();
    std::unique_ptr<Dice3dStageCore> core;
    Events events;
};

TEST(Dice3dController, WithoutAStageForwardsNothingAndRollFails) {
    Dice3dController controller;
    int notified = 0;
    controller.addListener([&] { ++notified; });
    controller.show(DiceSpec::twoD6());
    controller.resetView();
    controller.beginPickup({0.5, 0.5});
    controller.releasePickupForRoll();
    controller.cancelPickup();
    EXPECT_FALSE(controller.isReady());
    EXPECT_EQ(controller.phase(), DicePhase::idle);

    auto result = capture(controller.roll(DiceSpec::d6()));
    ASSERT_TRUE(result->done);
    EXPECT_EQ(result->error, "3D dice are not mounted");
    EXPECT_EQ(controller.entropy().counter(), 0);  // nothing drawn

    // Detaching a stage that is not attached changes nothing and tells nobody.
    auto script = std::make_shared<PlannerScript>();
    Dice3dStageCore::Options options;
    options.planner = scriptedPlanner(script);
    Dice3dStageCore stranger(Dice3dStageSettings{}, std::move(options));
    controller.detach(&stranger);
    EXPECT_EQ(notified, 0);

    controller.dispose();
    controller.dispose();
    auto afterDispose = capture(controller.roll(DiceSpec::d6()));
    EXPECT_EQ(afterDispose->error, "3D dice are not mounted");
}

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

TEST_F(StageCoreTest, FramingSkipsNonFinitePlacesAndKeepsItsFloor) {
    make();
    core->setSceneReady(true);
    const auto frame = core->cameraFrame();
    // A resting cluster: R is never below 6.
    const double half = 52.0 * std::numbers::pi / 180.0 / 2.0;
    EXPECT_GE(frame.distance, 6.0 / std::sin(half) * 1.0 * 1.1 - 1e-9);

    const auto tall = [&] {
        core->camera().aspect = 0.5;
        return core->cameraFrame().distance;
    }();
    core->camera().aspect = 1.0;
    EXPECT_GT(tall, frame.distance);

    // diceCameraFollowAlpha: long frames count as 50 ms; none or negative move nothing.
    EXPECT_DOUBLE_EQ(diceCameraFollowAlpha(0.5, 9.2), diceCameraFollowAlpha(0.05, 9.2));
    EXPECT_EQ(diceCameraFollowAlpha(0.0, 9.2), 0.0);
    EXPECT_EQ(diceCameraFollowAlpha(-1.0, 9.2), 0.0);
    EXPECT_EQ(diceCameraFollowAlpha(std::nan(""), 9.2), 0.0);
}

// The top faces of a d8-d20 only read from above: once the dice rest the camera eases up to the
// rest elevation, and the next throw takes it back to the angle it was thrown from.
TEST_F(StageCoreTest, TheCameraLooksDownOnRestingDiceAndComesBackForTheNextThrow) {
    make();
    core->setSceneReady(true);
    const double rest = diceRestCameraElevation() * 180.0 / std::numbers::pi;
    ASSERT_GT(rest, 27.0 + 20.0);
    EXPECT_NEAR(cameraElevation(), 27.0, 0.5);

    const DiceSpec spec = DiceSpec::d20();
    auto first = capture(controller.roll(spec));
    script->answer = fallingTrajectory(1, 120, {});
    script->gate.set();
    std::vector<double> seen;
    run([&] {
        seen.push_back(cameraElevation());
        return first->done;
    });
    ASSERT_TRUE(first->value) << first->error;
    for (double e : seen)
        EXPECT_LT(e, 36.0);  // nothing tilts while the die is in the air (framing sways a little)
    const double atReveal = cameraElevation();
    EXPECT_LT(atReveal, 36.0);  // the reveal itself does not jump

    int frames = 0;
    run([&] { return ++frames > 90; });
    EXPECT_NEAR(cameraElevation(), rest, 0.5);
    const double azimuthBefore =
        std::atan2(double(core->camera().position.x) - core->camera().target.x,
                   double(core->camera().position.z) - core->camera().target.z);
    EXPECT_NEAR(azimuthBefore, 0.0, 1e-6);

    script->answer = fallingTrajectory(1, 120, {});
    auto second = capture(controller.roll(spec));
    script->gate.set();
    frames = 0;
    run([&] { return ++frames > 60 || second->done; });
    EXPECT_NEAR(cameraElevation(), 27.0, 1.0);

    // A reset puts the camera on the default angle and forgets the tilt.
    run([&] { return second->done; });
    core->resetView();
    EXPECT_NEAR(cameraElevation(), 27.0, 0.5);
}

// The ease up has an end: once it arrives the camera stands still (a view at rest draws nothing),
// and the user's orbit is kept again, lower than the rest angle too.
TEST_F(StageCoreTest, TheEaseOverRestingDiceEndsAndLeavesTheOrbitToTheUser) {
    make();
    core->setSceneReady(true);
    throwD20ToRest();
    const double rest = diceRestCameraElevation() * 180.0 / std::numbers::pi;
    const int easeFrames = static_cast<int>(std::ceil(diceRestTiltSeconds() * 60.0));
    std::vector<double> steps;
    for (int i = 0; i < easeFrames + 1; ++i)
        steps.push_back(cameraStep());
    EXPECT_NEAR(cameraElevation(), rest, 1e-3);
    EXPECT_GT(*std::max_element(steps.begin(), steps.end()), 0.05);  // it did move there
    // The view counts a change over 1e-5 as motion.
    for (int i = 0; i < 120; ++i)
        ASSERT_LT(cameraStep(), 1e-5) << "frame " << i << " after the ease";

    // The user orbits down to 35 degrees (the view hands the camera back like this).
    auto& c = core->camera();
    const double distance = std::sqrt(std::pow(double(c.position.x) - c.target.x, 2) +
                                      std::pow(double(c.position.y) - c.target.y, 2) +
                                      std::pow(double(c.position.z) - c.target.z, 2));
    const double low = 35.0 * std::numbers::pi / 180.0;
    c.position = DiceVec3(double(c.target.x), double(c.target.y) + std::sin(low) * distance,
                          double(c.target.z) + std::cos(low) * distance);
    run([] { return false; }, 60);
    EXPECT_NEAR(cameraElevation(), 35.0, 0.1);
}

// Every camera move eases in: a frame that moves the camera more than twice as far as the frame
// before it starts a move and is at most half as fast as that move gets; no frame zooms much.
// Measured over whole throws, from the grab's lift through the flight, the settle, the reveal
// and the move up over the resting dice to the still camera, in the smallest and the 1280x720
// window.
TEST_F(StageCoreTest, EveryCameraMoveOfAThrowEasesInAndOut) {
    struct View {
        double width, height;
    };
    for (const View view : {View{368, 192}, View{846, 614}}) {
        for (const DiceSpec& spec :
             {DiceSpec::d20(),
              DiceSpec::mixed({DieKind::d6, DieKind::d8, DieKind::d12, DieKind::d20})}) {
            SCOPED_TRACE(spec.label() + " in " + std::to_string(int(view.width)));
            make();
            viewport(view.width, view.height);
            core->setSceneReady(true);
            for (int i = 0; i < 30; ++i)
                ASSERT_LT(cameraStep(), 1e-5);
            auto rolled = capture(controller.roll(spec));
            std::vector<double> steps, zooms;
            for (int i = 0; i < 20; ++i)
                steps.push_back(cameraStep());  // the dice lift while the plan is made
            script->answer = restingAround(spec, 2.0, -1.5, 1.4);
            script->gate.set();
            for (int i = 0; i < 400 && !(rolled->done && steps.back() < 1e-5); ++i) {
                const double before = cameraDistance();
                steps.push_back(cameraStep());
                zooms.push_back(std::abs(cameraDistance() - before) / before);
            }
            ASSERT_TRUE(rolled->value) << rolled->error;
            EXPECT_LT(steps.back(), 1e-5) << "the camera comes to a stop";
            EXPECT_NEAR(cameraElevation(), diceRestCameraElevation() * 180.0 / std::numbers::pi,
                        1e-3);
            EXPECT_LT(*std::max_element(zooms.begin(), zooms.end()), 0.08);
            // The fastest frame from each frame on, up to the next still frame.
            std::vector<double> peak(steps.size(), 0.0);
            for (std::size_t k = steps.size(); k-- > 0;)
                peak[k] = steps[k] < 1e-5
                              ? 0.0
                              : std::max(steps[k], k + 1 < steps.size() ? peak[k + 1] : 0.0);
            for (std::size_t k = 1; k < steps.size(); ++k) {
                if (steps[k] < 1e-4 || steps[k] <= 2.0 * steps[k - 1])
                    continue;
                EXPECT_LE(steps[k], 0.5 * peak[k])
                    << "frame " << k << " starts a move at " << steps[k] << " after "
                    << steps[k - 1] << ", the move's fastest frame " << peak[k];
            }
            EXPECT_GT(*std::max_element(steps.begin(), steps.end()), 0.05);  // it did move
            core.reset();
        }
    }
}

// Without an ease to watch: reduced motion looks down at the reveal, and a new view over a
// shown result starts from above.
TEST_F(StageCoreTest, ReducedMotionAndANewViewLookDownOnTheResultAtOnce) {
    const double rest = diceRestCameraElevation() * 180.0 / std::numbers::pi;
    {
        Dice3dStageSettings s;
        s.reducedMotion = true;
        make(s);
        viewport(368, 192);
        core->setSceneReady(true);
        throwD20ToRest();
        EXPECT_NEAR(cameraElevation(), rest, 1e-3);
        EXPECT_TRUE(core->framingRestingDiceCloser());
        EXPECT_GE(onScreen().smallestReadableShare, 1.0);
        EXPECT_LT(cameraStep(), 1e-5);
        core.reset();
    }
    make();
    core->setSceneReady(true);
    throwD20ToRest();
    core->setSceneReady(false, /*tellOwner=*/false);
    core->resetCameraState();
    core->setSceneReady(true);
    EXPECT_NEAR(cameraElevation(), rest, 1e-3);
    EXPECT_LT(cameraStep(), 1e-5);
}

// Resting dice that the view would draw too small to read are framed closer, as part of the
// ease over them: every die stays inside the view with the margin, drawn as large as reads (or as
// the view allows), and the ease ends. Where they already read, the camera does what it did.
TEST_F(StageCoreTest, RestingDiceTooSmallToReadAreFramedCloserInsideTheView) {
    using K = DieKind;
    const std::vector<DiceSpec> sets = {
        DiceSpec::d20(),
        DiceSpec::single(K::d8),
        DiceSpec::multi(K::d12, 2),
        DiceSpec::mixed({K::d6, K::d12, K::d20}),
        DiceSpec::multi(K::d8, 4),
        DiceSpec::multi(K::d6, 5),
        DiceSpec::mixed({K::d6, K::d6, K::d8, K::d12, K::d20, K::d20}),
    };
    const double inside = 1.0 - diceRestFrameMargin() + 1e-6;
    const int easeFrames = static_cast<int>(std::ceil(diceRestTiltSeconds() * 60.0));
    struct View {
        double width, height;
        bool small;
    };
    // The stage in the smallest window (400x560) and in the runner's 1280x720 window.
    for (const View view : {View{368, 192, true}, View{846, 614, false}}) {
        for (const DiceSpec& spec : sets) {
            SCOPED_TRACE(spec.label() + " in " + std::to_string(int(view.width)) + "x" +
                         std::to_string(int(view.height)));
            make();
            viewport(view.width, view.height);
            core->setSceneReady(true);
            throwToRest(spec, 3.0, -2.0, 1.1);
            const double atReveal = cameraDistance();
            double largestStep = 0.0;
            for (int i = 0; i < easeFrames + 1; ++i)
                largestStep = std::max(largestStep, cameraStep());
            const DiceOnScreen shown = onScreen();
            EXPECT_LE(shown.reach, inside);
            if (core->framingRestingDiceCloser()) {
                EXPECT_LT(cameraDistance(), atReveal);
                // One smooth move: no step of a frame jumps.
                EXPECT_LT(largestStep, 0.2 * atReveal);
            } else {
                EXPECT_NEAR(cameraDistance(), core->cameraFrame().distance, 1e-3);
            }
            if (view.small) {
                // Six dice in a view 192 px high cannot all read; each is drawn at least two
                // thirds as large as it reads, and one or two dice fully read.
                EXPECT_GE(shown.smallestReadableShare, 2.0 / 3.0);
                if (spec.dieCount() <= 2) {
                    EXPECT_GE(shown.smallestReadableShare, 1.0);
                }
            } else {
                // In the 1280x720 window every top numeral reads (at least 14 px, its readable
                // length less a little where fitting every die in decides).
                EXPECT_GE(shown.smallestReadableShare, 14.0 / diceReadableNumeralPixels());
            }
            for (int i = 0; i < 60; ++i)
                ASSERT_LT(cameraStep(), 1e-5) << "frame " << i << " after the ease";
            core.reset();
        }
    }
}

// The arena's badge and reset button cover the stage's top, its hint line the bottom and its share
// button the right: resting dice are framed clear of them, in the smallest window and the default
// one.
TEST_F(StageCoreTest, RestingDiceAreFramedClearOfTheOverlays) {
    using K = DieKind;
    struct View {
        double width, height, top, bottom, right;
    };
    for (const View view : {View{368, 192, 50, 36, 76}, View{846, 614, 50, 36, 76}}) {
        for (const DiceSpec& spec :
             {DiceSpec::d20(), DiceSpec::multi(K::d12, 2),
              DiceSpec::mixed({K::d6, K::d6, K::d8, K::d12, K::d20, K::d20})}) {
            for (const double cz : {-6.0, 0.0, 6.0}) {
                SCOPED_TRACE(spec.label() + " at z " + std::to_string(cz) + " in " +
                             std::to_string(int(view.width)));
                make();
                viewport(view.width, view.height);
                core->camera().insetTop = view.top;
                core->camera().insetBottom = view.bottom;
                core->camera().insetRight = view.right;
                core->setSceneReady(true);
                throwToRest(spec, 1.0, cz, 1.2);
                run([] { return false; }, 120);
                // Every corner of every die, in pixels from the view's top.
                const auto& c = core->camera();
                const poses::Vec3d eye = poses::toD(c.position);
                const poses::Vec3d back = (eye - poses::toD(c.target)).normalized();
                const poses::Vec3d right = poses::Vec3d{0, 1, 0}.cross(back).normalized();
                const poses::Vec3d up = back.cross(right);
                const double tanV = std::tan(c.fovDegrees * std::numbers::pi / 360.0);
                double highest = view.height, lowest = 0.0, rightmost = 0.0;
                for (int i = 0; i < spec.dieCount(); ++i) {
                    const auto& pose = core->diePoses()[static_cast<std::size_t>(i)];
                    const auto hull =
                        poses::dieHull(spec.dice()[static_cast<std::size_t>(i)],
                                       diceScaleForSpecAt(spec, i))
                            .posed(poses::toD(pose.position), poses::toD(pose.orientation));
                    for (const auto& v : hull.vertices) {
                        const poses::Vec3d q = v - eye;
                        const double y =
                            view.height / 2.0 * (1.0 - q.dot(up) / (-q.dot(back) * tanV));
                        highest = std::min(highest, y);
                        lowest = std::max(lowest, y);
                        rightmost = std::max(
                            rightmost, view.width / 2.0 *
                                           (1.0 + q.dot(right) / (-q.dot(back) * tanV *
                                                                  (view.width / view.height))));
                    }
                }
                EXPECT_GE(highest, view.top) << "a die under the badge";
                EXPECT_LE(lowest, view.height - view.bottom) << "a die under the hint";
                EXPECT_LE(rightmost, view.width - view.right) << "a die under the share button";
                core.reset();
            }
        }
    }
}

// The close-up lasts while the dice rest: a grab takes the camera back to the throwing frame
// and a cancelled grab frames them closer again; an orbit keeps every die in view; the next
// throw and a reset go back to the usual framing.
TEST_F(StageCoreTest, TheCloseUpFollowsTheOrbitAndEndsWithAGrabTheNextThrowOrAReset) {
    make();
    viewport(368, 192);
    core->setSceneReady(true);
    const DiceSpec spec = DiceSpec::mixed({DieKind::d6, DieKind::d8, DieKind::d20, DieKind::d20});
    const double inside = 1.0 - diceRestFrameMargin() + 1e-6;
    throwToRest(spec, -4.0, 3.0, 1.3);
    run([] { return false; }, static_cast<int>(std::ceil(diceRestTiltSeconds() * 60.0)) + 1);
    ASSERT_TRUE(core->framingRestingDiceCloser());
    const double close = cameraDistance();

    // The user orbits down to 35 degrees and round to the side.
    auto& c = core->camera();
    const double low = 35.0 * std::numbers::pi / 180.0, side = 0.8;
    c.position = DiceVec3(double(c.target.x) + std::cos(low) * std::sin(side) * close,
                          double(c.target.y) + std::sin(low) * close,
                          double(c.target.z) + std::cos(low) * std::cos(side) * close);
    run([] { return false; }, 120);
    EXPECT_NEAR(cameraElevation(), 35.0, 0.1);
    EXPECT_LE(onScreen().reach, inside);

    controller.beginPickup({0, 0});
    EXPECT_FALSE(core->framingRestingDiceCloser());
    run([] { return false; }, 60);
    EXPECT_GT(cameraDistance(), 1.4 * close);
    controller.cancelPickup();
    EXPECT_TRUE(core->framingRestingDiceCloser());
    run([] { return false; }, 40);
    EXPECT_LE(onScreen().reach, inside);
    EXPECT_LT(cameraDistance(), 1.1 * close);

    script->answer = restingAround(spec, 0.0, 0.0, 1.3);  // the gate is open: planned at once
    auto next = capture(controller.roll(spec));
    EXPECT_FALSE(core->framingRestingDiceCloser());
    run([&] { return core->phase() == DicePhase::rolling; });
    run([] { return false; }, 30);
    EXPECT_GT(cameraDistance(), 1.4 * close);
    run([&] { return next->done; });
    run([] { return false; }, 40);
    EXPECT_TRUE(core->framingRestingDiceCloser());

    core->resetView();
    EXPECT_FALSE(core->framingRestingDiceCloser());
    EXPECT_NEAR(cameraElevation(), 27.0, 0.5);
    EXPECT_NEAR(cameraDistance(), core->cameraFrame().distance, 1e-3);
    EXPECT_LT(cameraStep(), 1e-5);
}

TEST_F(StageCoreTest, ANonFiniteDieDoesNotThrowTheCameraOff) {
    make();
    core->setSceneReady(true);
    auto result = capture(controller.roll(DiceSpec::twoD6()));
    auto t = fallingTrajectory(2, 200, {});
    for (auto& frame : t.frames[1])
        frame.position = {std::nan(""), std::nan(""), 0};
    script->answer = t;
    script->gate.set();
    for (int i = 0; i < 30; ++i)
        core->tick(1.0 / 60.0);
    EXPECT_TRUE(core->camera().position.isFinite());
    EXPECT_TRUE(core->camera().target.isFinite());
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

// The other die models load in the background of a ready scene, one kind at a time.
TEST(DieModelPrewarm, LoadsTheKindsTheSetDoesNotUseAfterTheSceneSettles) {
    VirtualClock clock;
    DieModelPrewarm prewarm(clock);
    std::vector<DieKind> loaded;
    std::vector<DieKind> inUse{DieKind::d6, DieKind::d12};
    const auto schedule = [&] {
        prewarm.schedule(
            [&](DieKind kind) {
                return std::find(inUse.begin(), inUse.end(), kind) != inUse.end();
            },
            [&](DieKind kind) { loaded.push_back(kind); });
    };
    schedule();
    clock.advance(649);
    EXPECT_TRUE(loaded.empty());
    clock.advance(1);  // d6: in use
    EXPECT_TRUE(loaded.empty());
    clock.advance(70);  // d8
    EXPECT_EQ(loaded, std::vector<DieKind>{DieKind::d8});
    inUse = {DieKind::d6};  // the set changed meanwhile: read at every step
    clock.advance(70);      // d12
    clock.advance(70);      // d20
    EXPECT_EQ(loaded, (std::vector<DieKind>{DieKind::d8, DieKind::d12, DieKind::d20}));
    EXPECT_FALSE(prewarm.isPending());

    // Cancelled (the view went) or replaced by a new schedule: the old run does nothing more.
    loaded.clear();
    schedule();
    clock.advance(720);
    prewarm.cancel();
    clock.advance(1000);
    EXPECT_EQ(loaded, std::vector<DieKind>{DieKind::d8});
    loaded.clear();
    schedule();
    clock.advance(300);
    schedule();
    clock.advance(649);
    EXPECT_TRUE(loaded.empty());
    clock.advance(1 + 3 * 70);
    EXPECT_EQ(loaded.size(), 3u);

    // A load that fails is logged and the next kind still loads.
    loaded.clear();
    prewarm.schedule([](DieKind) { return false; },
                     [&](DieKind kind) {
                         if (kind == DieKind::d6)
                             throw std::runtime_error("unreadable");
                         loaded.push_back(kind);
                     });
    clock.advance(650 + 3 * 70);
    EXPECT_EQ(loaded.size(), 3u);
}

// The stage is one button for assistive technology: "Dice roller", valued by the last total,
// whose press throws the current set.
TEST(Dice3dStageWidget, AccessiblePressThrowsTheCurrentSet) {
    Dice3dController controller;
    Dice3dStageSettings settings;
    settings.controller = &controller;
    settings.spec = DiceSpec::twoD6();
    bool ready = false;
    int results = 0;
    settings.onReadyChanged = [&](bool r) { ready = r; };
    settings.onResult = [&](const DiceRollOutcome&) { ++results; };
    Dice3dStage::Options options;
    options.renderFallback = true;
    Dice3dStage stage(settings, options);
    stage.resize(200, 200);
    stage.show();

    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&stage);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->role(), QAccessible::Button);
    EXPECT_EQ(node->text(QAccessible::Name), "Dice roller");
    EXPECT_EQ(node->text(QAccessible::Value), "Ready to roll");
    ASSERT_TRUE(node->actionInterface());
    EXPECT_TRUE(
        node->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

    node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(controller.entropy().counter(), 0);  // not ready yet: nothing happens
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready; }, 2000));

    node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(controller.isRolling());
    ASSERT_TRUE(QTest::qWaitFor([&] { return results == 1; }, 3000));
    ASSERT_TRUE(controller.lastOutcome());
    EXPECT_EQ(node->text(QAccessible::Value), QString::number(controller.lastOutcome()->total()));
}

// The stage widget drives its core from its own timer: a hidden stage still finishes a roll.
TEST(Dice3dStageWidget, HiddenStageStillFinishesItsRoll) {
    Dice3dController controller;
    Dice3dStageSettings settings;
    settings.controller = &controller;
    bool ready = false;
    settings.onReadyChanged = [&](bool r) { ready = r; };
    Dice3dStage::Options options;
    options.renderFallback = true;
    Dice3dStage stage(settings, options);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready; }, 2000));
    EXPECT_EQ(stage.accessibleValue(), "Ready to roll");
    auto result = capture(controller.roll(DiceSpec::twoD6()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return result->done; }, 3000));
    ASSERT_TRUE(result->value) << result->error;
    EXPECT_EQ(stage.accessibleValue(), QString::number(result->value->total()));

    EXPECT_EQ(Dice3dStage::flatLabel(DiceSpec::d20()), "D20");
    EXPECT_EQ(Dice3dStage::flatLabel(DiceSpec::fromCounts({{DieKind::d6, 2}, {DieKind::d20, 1}})),
              "2D6 + 1D20");
}

}  // namespace
