/*
 * Exercises Coin3dStageState and its helpers without GL through the CoinStage fixture: flips run
 * through the planner, replay and easing on hand-driven 1/60 s frames, and each outcome is checked
 * against the ticket's face. Lifecycle tests cover disposal, controller hand-over, renderer
 * release order and a model load that ends late. Rule tests call the pure camera and rest
 * functions directly, and camera tests record per-frame camera positions to check easing and
 * framing. The last tests use a real Coin3dStage on a VirtualClock to check the load-failure log
 * line and the worker planner's deadline timer.
 */
#include "app/physics/objects/body.h"
#include "app/tactile/plans/planning_worker.h"
#include "app/widgets/coin3d/coin3d_math.h"
#include "app/widgets/coin3d/coin3d_plan_dispatch.h"
#include "app/widgets/coin3d/coin3d_renderer_release.h"
#include "app/widgets/coin3d/coin3d_stage.h"
#include "coin_stage_fixture.h"
#include "scene3d/camera.h"
#include "scene3d/gltf_loader.h"
#include "tests/support/wait.h"
#include "toolkit/base/one_shot_event.h"
#include "toolkit/base/virtual_clock.h"
#include "toolkit/core/debug_log.h"

#include <atomic>
#include <cmath>
#include <limits>

#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

namespace vaylo {
namespace {

using test::coinShowsHeads;
using test::CoinStage;

// A flick whose tier follows its strength; the field after strength is fixed at 3.0, and the
// default direction points mostly up the screen.
GestureStrength flick(double strength, GesturePoint direction = {0.1, -1.0}) {
    return {GestureKind::flick, gestureTierFor(strength), strength, 3.0, direction};
}

// Both faces are flipped on the same stage, so the second flip starts from the first one's
// revealed state.
TEST(CoinStageFlip, RunsWindupFlightEasingAndRevealsTheTicketOnItsFace) {
    CoinStage stage;
    int notifications = 0;
    stage.controller.addListener([&] { ++notifications; });
    std::vector<CoinPhase> phases;
    QObject::connect(&stage.state, &Coin3dStageState::changed, &stage.state,
                     [&] { phases.push_back(stage.state.phase()); });
    for (bool heads : {false, true}) {
        phases.clear();
        auto outcome = stage.startFlip(flick(0.6), heads, 4242);
        // The phase is already windup when startFlip returns, before any frame has been driven.
        EXPECT_EQ(stage.state.phase(), CoinPhase::windup);
        EXPECT_FALSE(stage.controller.canToss());
        stage.driveUntilDone(*outcome);
        ASSERT_TRUE(outcome->done);
        ASSERT_TRUE(outcome->value) << outcome->error;
        EXPECT_EQ(*outcome->value, heads);
        EXPECT_EQ(coinShowsHeads(stage.state), heads);
        EXPECT_EQ(stage.state.phase(), CoinPhase::revealed);
        EXPECT_TRUE(stage.controller.canToss());
        // The changed signal reports each phase exactly once, in this order; phases is cleared on
        // each pass, so it holds one flip only.
        EXPECT_EQ(phases, (std::vector<CoinPhase>{CoinPhase::windup, CoinPhase::airborne,
                                                  CoinPhase::stabilizing, CoinPhase::revealed}));
    }
    EXPECT_GE(notifications, 4);  // two flips started, two revealed
    // Flat at rest, never on its edge, and inside the room.
    const scene3d::Vec3 at = stage.state.coinNode()->worldPosition();
    // An absolute up-component of 1 means the coin's axis is vertical: either face up, never
    // tilted.
    EXPECT_NEAR(std::abs(stage.state.coinNode()->worldQuaternion().rotate({0, 1, 0}).y), 1.0, 1e-6);
    // The walls are at x = ±3.4 and the back wall at z = -2.9, as the model test checks.
    EXPECT_TRUE(at.y > 0 && std::abs(at.x) < 3.4 && std::abs(at.z) < 2.9);
}

TEST(CoinStageFlip, RefusesWhenNotReadyOrAlreadyFlippingAndChangesNothing) {
    // A controller with no stage attached refuses the flip at once.
    Coin3dController detached;
    auto none = std::make_shared<test::FlipOutcome>();
    {
        // An inline coroutine stands in for CoinStage::startFlip here, because no stage exists to
        // own this controller.
        auto t = [](Coin3dController& c, std::shared_ptr<test::FlipOutcome> o) -> QCoro::Task<> {
            try {
                auto f = c.flip(GestureStrength::tap(), {"t", true, 1}, 0);
                o->value = co_await f;
            } catch (const std::exception& e) {
                o->error = e.what();
            }
            o->done = true;
        }(detached, none);
        QCoro::waitFor(t);
    }
    EXPECT_EQ(none->error, "3D coin is not ready");

    CoinStage stage;
    auto first = stage.startFlip(flick(0.5), true, 7);
    // The second flip fails while the first is still winding up, before any frame is driven.
    auto second = stage.startFlip(flick(0.9), false, 8);
    EXPECT_TRUE(second->done);
    EXPECT_EQ(second->error, "3D coin is already flipping");
    stage.driveUntilDone(*first);
    EXPECT_EQ(first->value, std::optional<bool>(true)) << "the running flip was not disturbed";
}

TEST(CoinStageFlip, ThumbHoldsWoundUpUntilALatePlanArrivesThenStrikes) {
    CoinStage stage;
    auto release = std::make_shared<OneShotEvent>();
    // The plan is held back by an event until the test sets it, so the plan arrives late.
    stage.state.setPlanRunner(
        [release](CoinPlanRequest request,
                  std::shared_ptr<PlanCancelToken>) -> QCoro::Task<CoinFlipTrajectory> {
            co_await *release;
            co_return planCoinFlip(request.gesture, request.releaseOrientation,
                                   request.releasePosition, request.ticket);
        });
    auto outcome = stage.startFlip(flick(1.0), false, 99, 1.0);
    // Pull 1 at strength 1 (amplitude 0.5) starts at full wind-up.
    EXPECT_NEAR(stage.state.phaseTimer(), 0.1836, 1e-4);
    for (int i = 0; i < 120; ++i)  // two seconds without a plan
        stage.state.animate(1.0 / 60.0);
    EXPECT_EQ(stage.state.phase(), CoinPhase::windup);
    // While it waits for the plan, the thumb holds at its rest angle plus the amplitude, which is
    // 0.5 at strength 1.
    EXPECT_NEAR(stage.state.thumbAngle(), stage.state.thumbRestAngle() + 0.5, 1e-3);
    release->set();
    stage.driveUntilDone(*outcome);
    EXPECT_EQ(outcome->value, std::optional<bool>(false));
}

// The app's own runner, with a plan that outlasts its 4 s on the worker (a busy machine): the
// deadline stops it, the planner on the UI thread takes over and the flip lands on the ticket.
TEST(CoinStageFlip, APlanPastItsDeadlineOnTheWorkerFallsBackAndTheFlipLands) {
    CoinStage stage;
    VirtualClock clock;
    std::atomic<bool> started{false};
    std::atomic<bool> stopped{false};
    // The worker function spins until it is cancelled and then throws, so it never returns a plan;
    // only the deadline on the virtual clock can end the wait.
    stage.state.setPlanRunner(Coin3dPlanDispatch::workerRunner(
        clock, [&](const CoinPlanRequest&, const PlanCancelToken& token) -> CoinFlipTrajectory {
            started = true;
            while (!token.cancelled())
                QThread::msleep(1);
            stopped = true;
            throw PlanCancelledError();
        }));
    auto outcome = stage.startFlip(flick(0.7), true, 21);
    // The clock moves only after the worker has started, so the deadline cannot fire before the
    // plan is running.
    ASSERT_TRUE(test::waitUntil([&] { return started.load(); }));
    clock.advance(kCoinPlanDeadlineMs);
    stage.driveUntilDone(*outcome);
    ASSERT_TRUE(outcome->done) << "the flip still waits for a plan past its deadline";
    EXPECT_EQ(outcome->value, std::optional<bool>(true)) << outcome->error;
    // The worker sees the cancel that the deadline caused and ends, so no thread is left spinning.
    EXPECT_TRUE(test::waitUntil([&] { return stopped.load(); }));
}

TEST(CoinStageFlip, BothPlannersFailingStillLaysTheCoinOnTheTicketsFace) {
    CoinStage stage;
    stage.state.setPlanRunner(
        [](CoinPlanRequest, std::shared_ptr<PlanCancelToken>) -> QCoro::Task<CoinFlipTrajectory> {
            // The throw comes before co_return, so the task fails when the stage awaits it; the
            // plan function below throws as well, leaving no plan at all.
            throw std::runtime_error("worker lost");
            co_return CoinFlipTrajectory{};
        });
    stage.state.setPlanFunction(
        [](const CoinPlanRequest&) -> CoinFlipTrajectory { throw std::runtime_error("no"); });
    for (bool heads : {false, true}) {
        auto outcome = stage.startFlip(flick(0.4), heads, 5);
        stage.driveUntilDone(*outcome, 200);
        ASSERT_TRUE(outcome->value) << outcome->error;
        EXPECT_EQ(*outcome->value, heads);
        // With no plan the trajectory is a single frame, yet the face shown still matches the
        // ticket.
        EXPECT_EQ(stage.state.trajectory()->frames.size(), 1u);
        EXPECT_EQ(coinShowsHeads(stage.state), heads);
        // It stays on the launcher's pad, at rest, with the launcher in the playground.
        EXPECT_TRUE(stage.state.coinOnLauncher());
        // All four launcher bodies remain in the playground after the fallback.
        EXPECT_EQ(stage.state.launcherBodyCount(), 4u);
    }
}

TEST(CoinStageLifecycle, DisposalMidFlipFailsTheFlipOnceAndCancelsPlanning) {
    CoinStage stage;
    std::shared_ptr<PlanCancelToken> seen;
    const auto late = std::make_shared<OneShotEvent>();
    stage.state.setPlanRunner(
        [&seen, late](CoinPlanRequest,
                      std::shared_ptr<PlanCancelToken> token) -> QCoro::Task<CoinFlipTrajectory> {
            // The token is kept so the test can check that disposal cancels it.
            seen = token;
            co_await *late;  // only after the stage is gone
            co_return CoinFlipTrajectory{};
        });
    auto outcome = stage.startFlip(flick(0.5), true, 3);
    ASSERT_TRUE(seen);
    // Dispose fails the waiting flip at once, cancels the token and detaches the controller.
    stage.state.dispose();
    EXPECT_TRUE(outcome->done);
    EXPECT_EQ(outcome->error, "3D coin disposed during flip");
    EXPECT_TRUE(seen->cancelled());
    EXPECT_EQ(stage.controller.attached(), nullptr);
    stage.state.dispose();  // idempotent, fails nothing twice
    EXPECT_EQ(outcome->error, "3D coin disposed during flip");
    // The cancelled plan still ends, late, as a worker's would: nothing is left waiting.
    late->set();
    EXPECT_EQ(outcome->error, "3D coin disposed during flip");
}

TEST(CoinStageLifecycle, ReplacedControllerIsLeftWithoutAStageAndDisposalKeepsTheNewerOne) {
    CoinStage stage;
    Coin3dController newer;
    // Attaching a second controller leaves the first without a stage.
    stage.state.attach(&newer);
    EXPECT_EQ(stage.controller.attached(), nullptr);
    EXPECT_FALSE(stage.controller.canToss());
    EXPECT_EQ(newer.attached(), &stage.state);

    Coin3dStageState successor(Scheduler::system());
    successor.attach(&newer);  // a newer stage takes the controller over
    // Disposing the older stage must not detach newer from its successor.
    stage.state.dispose();
    EXPECT_EQ(newer.attached(), &successor);
}

// The release runs only once both requestRelease and markSetupSettled have happened, in either
// order, and repeated calls never run it again.
TEST(CoinStageLifecycle, ReleaseRunsOnceWhenRequestedAndSetupSettledInEitherOrder) {
    for (bool requestFirst : {true, false}) {
        int runs = 0;
        Coin3dRendererRelease release([&] { ++runs; });
        if (requestFirst)
            release.requestRelease();
        else
            release.markSetupSettled();
        EXPECT_EQ(runs, 0);
        requestFirst ? release.markSetupSettled() : release.requestRelease();
        release.requestRelease();
        release.markSetupSettled();
        EXPECT_EQ(runs, 1);
    }
}

TEST(CoinStagePlayground, ResetTossAndHeldControlsFollowThePhase) {
    CoinStage stage;
    // Held values are clamped: a bend of 2.0 becomes 1.0 and an aim of -3.0 becomes -0.6.
    stage.controller.holdBend(2.0);
    EXPECT_DOUBLE_EQ(stage.state.bendTarget(), 1.0);
    stage.controller.holdAim(-3.0);
    EXPECT_DOUBLE_EQ(stage.state.aimAngle(), -0.6);
    stage.controller.toss(flick(0.8));  // before any reveal: nothing
    EXPECT_FALSE(stage.state.hasLiveBody());

    auto outcome = stage.startFlip(GestureStrength::tap(), true, 11);
    stage.controller.reset();  // ignored during the wind-up
    EXPECT_EQ(stage.state.phase(), CoinPhase::windup);
    stage.driveUntilDone(*outcome);
    ASSERT_TRUE(stage.controller.canToss());
    // After the reveal the coin is a body that sleeps until a toss wakes it.
    EXPECT_FALSE(stage.state.liveBodyAwake());

    stage.controller.toss(flick(0.7));
    EXPECT_TRUE(stage.state.liveBodyAwake());
    // Up to 900 frames (15 s) for the tossed coin to fall asleep.
    for (int i = 0; i < 900 && stage.state.liveBodyAwake(); ++i)
        stage.state.animate(1.0 / 60.0);
    EXPECT_FALSE(stage.state.liveBodyAwake()) << "falls asleep after quiet frames";
    const scene3d::Vec3 at = stage.state.coinNode()->worldPosition();
    EXPECT_TRUE(at.y > 0 && std::abs(at.x) < 3.4 && std::abs(at.z) < 2.9);

    // Reset removes the live body, returns to idle and puts the coin back under CoinSocket.
    stage.controller.reset();
    EXPECT_EQ(stage.state.phase(), CoinPhase::idle);
    EXPECT_FALSE(stage.state.hasLiveBody());
    EXPECT_EQ(stage.state.coinNode()->parent()->name, "CoinSocket");
}

// Five hundred flips in blocks of a hundred, each block on a stage of its own, so the sanitizer
// build can run the blocks side by side.
constexpr int kFlipBlocks = 5;
constexpr int kFlipsPerBlock = 100;

// Each parameter value is one block of kFlipsPerBlock flips on its own stage.
class FlipBlocks : public ::testing::TestWithParam<int> {};

TEST_P(FlipBlocks, FlipsThroughPlannerReplayAndEaseShowTheTicketsFace) {
    // Real planner, real replay and easing; every kind of gesture, unusable values included.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<GestureStrength> gestures = {
        GestureStrength::tap(),
        flick(0.2),
        flick(0.55, {-0.4, -0.9}),
        flick(0.9, {0.3, -0.95}),
        flick(1.0),
        {GestureKind::flick, GestureTier::hard, nan, nan, {nan, nan}},
        {GestureKind::flick, GestureTier::hard, 1e300, inf, {inf, -inf}},
        {GestureKind::flick, GestureTier::medium, -inf, 0, {0, 1}},
    };
    CoinStage stage;
    int failures = 0;
    const int first = GetParam() * kFlipsPerBlock;
    for (int i = first; i < first + kFlipsPerBlock; ++i) {
        // 7919 mod 3 is 2, so the product is a multiple of 3 only when i is: two flips in every
        // three are heads.
        const bool heads = (i * 7919) % 3 != 0;
        // Seeds step down from 2147483646 by 104729 per flip; for i up to 499 they stay positive
        // and below 2147483647.
        const std::int64_t seed = (2147483646LL - 104729LL * i) % 2147483647LL;
        const GestureStrength& gesture = gestures[i % gestures.size()];
        // The pull cycles through 0, 0.25, 0.5, 0.75 and 1.0.
        auto outcome = stage.startFlip(gesture, heads, seed, (i % 5) / 4.0);
        stage.driveUntilDone(*outcome, 3000);
        const bool ok =
            outcome->value == std::optional<bool>(heads) && coinShowsHeads(stage.state) == heads;
        // Every replayed frame must stay inside the room and keep a finite orientation, even for
        // the unusable gestures.
        for (const CoinFlipFrame& f : stage.state.trajectory()->frames)
            ASSERT_TRUE(coinInsideRoom(f.position) && f.orientation.isFinite()) << i;
        if (!ok)
            ++failures;
        EXPECT_TRUE(ok) << "flip " << i << ": " << outcome->error;
    }
    EXPECT_EQ(failures, 0);
}

// Parameters 0 to 4, covering flips 0 to 499.
INSTANTIATE_TEST_SUITE_P(FiveHundredInFiveBlocks, FlipBlocks, ::testing::Range(0, kFlipBlocks));

TEST(CoinStageRules, CameraFramingAndRestHeights) {
    const struct {
        double aspect;
        double x, z;
    } homes[] = {{0.5, 0.55, 5.9}, {1.0, 0.85, 5.6}, {2.0, 0.85, 5.35}};
    for (const auto& h : homes) {
        EXPECT_DOUBLE_EQ(coinCameraHomeForAspect(h.aspect).x, h.x);
        EXPECT_DOUBLE_EQ(coinCameraHomeForAspect(h.aspect).z, h.z);
    }
    // For a coin at (3, 1, 0), with no distance given and an aspect of 2, the camera sits at x 3,
    // y 1.9, z 5.35, the same z as the aspect-2 home.
    const scene3d::Vec3 tracked = coinTrackingCameraPositionForAspect({3, 1, 0}, std::nullopt, 2);
    EXPECT_DOUBLE_EQ(tracked.x, 3);
    EXPECT_DOUBLE_EQ(tracked.y, 1.9);
    EXPECT_DOUBLE_EQ(tracked.z, 5.35);

    // Laid flat with the least turn: on the floor at 0.088; on the pad where it lies; on its edge
    // on the pad, flat on the pad, not left floating a radius up; beside the launcher's post,
    // moved off the post rather than cut into it.
    const physics::Quat onEdge = physics::Quat::axisAngle({1, 0, 0}, scene3d::kPi / 2 - 0.1);
    const struct {
        CoinPose last;
        bool launcher;
        double x, y;
    } rests[] = {
        {{{0.2f, 0.47f, 0}, onEdge}, false, 0.2, kCoinFloorRestHeight},
        {{{0, 1.4965f, 0}, {}}, true, 0.0, 1.4965},
        {{{0, 1.4125f + 0.47f, 0}, onEdge}, true, 0.0, 1.4965},
        {{{1.2f, 0.7f, 0}, onEdge}, true, 1.33 - kCoinRadius, 0.14 + kCoinHalfThickness},
    };
    for (const auto& r : rests) {
        // Each last pose is laid flat, with or without the launcher in place.
        const CoinPose rest = coinRestFrom(r.last, r.launcher);
        EXPECT_NEAR(rest.position.y, r.y, 0.006);
        // The rest x may only move to the left of the expected value, and by less than 2 cm.
        EXPECT_LE(rest.position.x, r.x + 1e-6);
        EXPECT_GT(rest.position.x, r.x - 0.02);
        // The rested coin's axis must be within 1e-5 of vertical.
        EXPECT_GT(std::abs(rotate(rest.orientation, {0, 1, 0}).y), 0.99999);
        // With the launcher, the rested coin's hull must not overlap any launcher hull; off the
        // launcher 0 is compared with 0, so nothing is checked.
        for (const auto& box : coinLauncherHulls())
            EXPECT_EQ(!r.launcher
                          ? 0.0
                          : poses::penetrationDepth(coinHull().posed(poses::toD(rest.position),
                                                                     poses::toD(rest.orientation)),
                                                    box),
                      0.0);
    }

    // Full strength winds up by 0.5, and a NaN strength falls back to 0.22.
    EXPECT_NEAR(coinWindupAmplitudeFor(1.0), 0.5, 1e-12);
    EXPECT_NEAR(coinWindupAmplitudeFor(std::nan("")), 0.22, 1e-12);
}

TEST(CoinStageRules, TheCameraNeverShowsPastTheFloorsEdge) {
    // The home view is all room; a view from far in front sees the room's edge and the void.
    EXPECT_TRUE(coinFrameStaysInRoom({{0.85, 2.25, 5.35}, {0, 1.35, 0}}, kCoinCameraFov, 16 / 9.0));
    EXPECT_FALSE(coinFrameStaysInRoom({{0, 2, 14}, {0, 1, 0}}, kCoinCameraFov, 16 / 9.0));

    // Resting places up to the walls and the front edge (a flat coin's middle stays 0.47 in).
    const scene3d::Vec3 coins[] = {{0, 0.088, 0},      {0, 0.088, 2.45}, {-2.9, 0.088, 2.45},
                                   {2.9, 0.088, 2.45}, {2.9, 1.5, 2.3},  {2.9, 0.088, -2.4},
                                   {-2.5, 0.6, 2.3}};
    for (const double aspect : {0.6, 1.0, 16 / 9.0, 2.4}) {
        for (const scene3d::Vec3& coin : coins) {
            SCOPED_TRACE(testing::Message()
                         << "aspect " << aspect << " coin " << coin.x << ", " << coin.z);
            const CoinCameraFrame tracked{coinTrackingCameraPositionForAspect(
                                              coin, coinRevealedDistanceForAspect(aspect), aspect),
                                          coin};
            const CoinCameraFrame shown = coinFrameInRoom(tracked, kCoinCameraFov, aspect);
            EXPECT_TRUE(coinFrameStaysInRoom(shown, kCoinCameraFov, aspect));
            // A centred coin at aspects up to 16:9 needs no correction, so coinFrameInRoom keeps
            // the tracked z.
            if (coin.z == 0 && aspect <= 16 / 9.0) {
                EXPECT_DOUBLE_EQ(shown.position.z, tracked.position.z) << "nothing to mend";
            }
            // The coin stays in the picture.
            scene3d::PerspectiveCamera camera(kCoinCameraFov, aspect, 0.1, 80);
            camera.position = shown.position;
            camera.lookAt(shown.target);
            camera.updateMatrixWorld();
            const scene3d::Vec3 ndc = camera.project(coin);
            EXPECT_LE(std::abs(ndc.x), 1.0);
            EXPECT_LE(std::abs(ndc.y), 1.0);
        }
    }
    // A coin at the front edge, followed as the room drew it, showed the floor's edge.
    const scene3d::Vec3 front{0, 0.088, 2.45};
    EXPECT_FALSE(coinFrameStaysInRoom(
        {coinTrackingCameraPositionForAspect(front, coinRevealedDistanceForAspect(1.0), 1.0),
         front},
        kCoinCameraFov, 1.0));
}

// Where a point shows through the stage's camera, in normalised device coordinates.
scene3d::Vec3 shownAt(Coin3dStageState& state, const scene3d::Vec3& point) {
    // Matrices are refreshed before projecting, so the result follows the camera's latest
    // position.
    state.camera()->updateMatrixWorld();
    return state.camera()->project(point);
}

// The coin's centre and rim points all lie inside [bottom, top] and across the picture.
void expectCoinInBand(Coin3dStageState& state, double bottom, double top) {
    // The centre and four rim points, a radius out along x and along z.
    const scene3d::Vec3 c = state.coinNode()->worldPosition();
    for (const scene3d::Vec3& d :
         {scene3d::Vec3{0, 0, 0}, scene3d::Vec3{kCoinRadius, 0, 0},
          scene3d::Vec3{-kCoinRadius, 0, 0}, scene3d::Vec3{0, 0, kCoinRadius},
          scene3d::Vec3{0, 0, -kCoinRadius}}) {
        const scene3d::Vec3 ndc = shownAt(state, c + d);
        EXPECT_GE(ndc.y, bottom) << "coin at " << c.x << ", " << c.y << ", " << c.z;
        EXPECT_LE(ndc.y, top) << "coin at " << c.x << ", " << c.y << ", " << c.z;
        EXPECT_LE(std::abs(ndc.x), 1.0) << "coin at " << c.x << ", " << c.y << ", " << c.z;
        // An NDC z below 1 keeps each point nearer than the far plane.
        EXPECT_LT(ndc.z, 1.0);
    }
}

TEST(CoinStageRules, TheRevealFrameKeepsTheCoinWholeAboveTheResult) {
    // Bands of a tall phone-sized and a wide window: the bar above, the result panel below.
    const struct {
        double aspect;
        CoinViewBand band;
    } views[] = {{400 / 560.0, {-0.3, 0.8}}, {1280 / 664.0, {-0.42, 0.83}}, {1.0, {}}};
    const scene3d::Vec3 coins[] = {{0, 0.088, 0},      {0, 0.088, 2.45},  {-2.9, 0.088, 2.45},
                                   {2.9, 0.088, 2.45}, {2.9, 1.5, 2.3},   {2.9, 0.088, -2.4},
                                   {-2.5, 0.6, 2.3},   {0.4, 0.088, 2.53}};
    for (const auto& view : views) {
        for (const scene3d::Vec3& coin : coins) {
            SCOPED_TRACE(testing::Message() << "aspect " << view.aspect << " coin " << coin.x
                                            << ", " << coin.y << ", " << coin.z);
            const scene3d::Vec3 from = coinTrackingCameraPositionForAspect(
                coin, coinRevealedDistanceForAspect(view.aspect), view.aspect);
            const CoinCameraFrame frame =
                coinRevealFrame(from, coin, kCoinCameraFov, view.aspect, view.band);
            const CoinOnScreen at = coinOnScreen(frame, coin, kCoinCameraFov, view.aspect);
            // The coin is always more than 2 units from the camera.
            EXPECT_GT(at.depth, 2.0) << "never close up";
            EXPECT_GE(at.y - at.radius, view.band.bottom - 1e-9);
            EXPECT_LE(at.y + at.radius, view.band.top + 1e-9);
            // The radius is divided by the aspect for the horizontal check, since it is compared
            // in vertical NDC units.
            EXPECT_LE(std::abs(at.x) + at.radius / view.aspect, 1.0 + 1e-9);
            // Only centred coins must also keep the whole view inside the room within the band.
            if (coin.z == 0) {
                EXPECT_TRUE(coinFrameStaysInRoom(frame, kCoinCameraFov, view.aspect,
                                                 view.band.bottom, view.band.top));
            }
        }
    }
}

// Camera positions frame by frame.
struct CameraTrail {
    // Distance moved on each frame, in order.
    std::vector<double> steps;
    double travel = 0;
    void add(const scene3d::Vec3& from, const scene3d::Vec3& to) {
        steps.push_back((to - from).length());
        travel += steps.back();
    }
    // Every move starts gently: no frame moves more than twice as far as the one before, and a
    // move from rest starts with a step of at most 2 mm. It ends gently: its last frame is small.
    void expectEased(const char* what) const {
        constexpr double first = 0.002;
        constexpr double still = 1e-5;
        int moves = 0;
        for (std::size_t i = 1; i < steps.size(); ++i) {
            EXPECT_LE(steps[i], std::max(2 * steps[i - 1], first) + 1e-9)
                << what << ": frame " << i << " moves " << steps[i] << " after " << steps[i - 1];
            // Counts the starts of motion: a step below 1e-5 followed by one at or above it.
            moves += steps[i - 1] < still && steps[i] >= still;
            if (steps[i - 1] >= still && steps[i] < still) {
                // A move must end gently: the last moving step before stillness is at most 5 mm.
                EXPECT_LE(steps[i - 1], 0.005) << what << ": frame " << i - 1 << " ends a move";
            }
        }
        // At least one move from rest must be found.
        EXPECT_GE(moves, 1) << what;
    }
};

TEST(CoinStageCamera, EveryMoveAfterTheRevealEasesInAndOutAndTheCoinStaysClearOfTheResult) {
    CoinStage stage;
    // A tall 400×560 view with the top 10% and bottom 35% covered: in NDC that leaves -1 + 0.7 =
    // -0.3 up to 1 - 0.2 = 0.8, the band checked below.
    stage.state.handleResize(400, 560);
    stage.state.coveredTop = 0.1;
    stage.state.coveredBottom = 0.35;
    int checked = 0;
    for (const auto& [gesture, seed] :
         std::vector<std::pair<GestureStrength, std::int64_t>>{{GestureStrength::tap(), 5},
                                                               {flick(0.6), 77},
                                                               {flick(1.0, {0.2, -1}), 901},
                                                               {flick(1.0, {-0.3, -0.9}), 4242}}) {
        // Heads when the seed is even.
        auto outcome = stage.startFlip(gesture, seed % 2 == 0, seed);
        stage.driveUntilDone(*outcome, 3000);
        ASSERT_TRUE(outcome->value) << outcome->error;
        // The reveal cuts to the close view: the coin shows whole, above the result panel.
        expectCoinInBand(stage.state, -0.3, 0.8);

        CameraTrail trail;
        scene3d::Vec3 last = stage.state.camera()->position;
        const auto frames = [&](int count) {
            for (int i = 0; i < count; ++i) {
                stage.state.animate(1.0 / 60.0);
                trail.add(last, stage.state.camera()->position);
                last = stage.state.camera()->position;
            }
        };
        frames(30);
        EXPECT_LT(trail.travel, 1e-6) << "nothing moves after the cut";
        // A toss: the camera follows the coin and comes to the reveal view when it sleeps.
        stage.controller.toss(flick(0.9, {0.5, -0.8}));
        for (int i = 0; i < 900 && stage.state.liveBodyAwake(); ++i)
            frames(1);
        EXPECT_FALSE(stage.state.liveBodyAwake());
        frames(180);
        // The toss moves the camera more than 5 cm in all.
        EXPECT_GT(trail.travel, 0.05);
        expectCoinInBand(stage.state, -0.3, 0.8);
        // Flip Again: the camera goes home.
        stage.controller.reset();
        frames(240);
        trail.expectEased("after the reveal");
        // The final step is below 1e-5, so the camera has come to rest at home.
        EXPECT_LT(trail.steps.back(), 1e-5);
        ++checked;
    }
    EXPECT_EQ(checked, 4);
}

TEST(CoinStageCamera, ReducedMotionShowsTheResultWithinASecondWithoutMovingWithTheCoin) {
    const struct {
        bool reduced;
        GestureStrength gesture;
        std::int64_t seed;
    } cases[] = {{false, flick(1.0), 901},
                 {true, flick(1.0), 901},
                 {true, flick(0.6), 77},
                 {true, GestureStrength::tap(), 5},
                 {true, flick(1.0, {-0.3, -0.9}), 4242}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "reduced " << c.reduced << " seed " << c.seed);
        CoinStage stage;
        // Reduced motion is set before the home frames and the flip.
        stage.state.reducedMotion = c.reduced;
        for (int i = 0; i < 120; ++i)
            stage.state.animate(1.0 / 60.0);  // the camera at home
        auto outcome = stage.startFlip(c.gesture, true, c.seed);
        // Release to result, and how far the camera travelled before the reveal, less its
        // longest step (reduced motion's one cut to the landing spot).
        double travel = 0;
        double longest = 0;
        int frames = 0;
        scene3d::Vec3 last = stage.state.camera()->position;
        while (!outcome->done && frames < 3000) {
            QCoreApplication::processEvents();
            stage.state.animate(1.0 / 60.0);
            ++frames;
            // Only frames before the reveal add to the travel.
            if (stage.state.phase() != CoinPhase::revealed) {
                const double step = (stage.state.camera()->position - last).length();
                travel += step;
                longest = std::max(longest, step);
            }
            last = stage.state.camera()->position;
        }
        ASSERT_TRUE(outcome->value) << outcome->error;
        // Frames are counted at the stage's own 1/60 s step, not in wall time.
        const double seconds = frames / 60.0;
        if (c.reduced) {
            // The promise is a second of the stage's own steps, however slowly frames come.
            EXPECT_LE(seconds, 1.0) << frames << " frames at the stage's step";
            // Still, but for the wind-up's faint shake and one cut.
            EXPECT_LT(travel - longest, 0.1) << "the camera moves with the coin";
        } else {
            EXPECT_GT(seconds, 1.5);
            EXPECT_GT(travel, 1.0) << "the camera follows the flight";
        }
    }
}

}  // namespace
}  // namespace vaylo

namespace vaylo {
namespace {

TEST(CoinStageLifecycle, AModelLoadThatFinishesAfterDisposalIsDroppedQuietly) {
    Coin3dController controller;
    Coin3dStageState state(Scheduler::system());
    state.attach(&controller);
    auto setting = state.setup(1.0, test::coinModelPath());
    state.dispose();  // while the file is still being parsed on the worker
    // The setup task must finish without throwing after the disposal.
    EXPECT_NO_THROW(QCoro::waitFor(setting));
    EXPECT_EQ(state.coinNode(), nullptr);
    EXPECT_EQ(state.scene()->findByName("Hand"), nullptr) << "the late model is not added";
}

TEST(CoinStageHost, ARoomThatDoesNotLoadIsOneLineWithTheLoadersReason) {
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString notAModel = folder.filePath(QStringLiteral("room.glb"));
    QFile file(notAModel);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a model");
    file.close();
    // The loader's own message for this file, which the stage's one log line must contain.
    const std::string loaderReason = scene3d::loadGlbFile(notAModel).error;
    ASSERT_FALSE(loaderReason.empty());

    ScopedDebugLogCapture log;
    Coin3dController controller;
    VirtualClock clock;
    QWidget window;
    window.resize(360, 480);
    auto* stage = new Coin3dStage(&controller, Qt::yellow, Qt::gray, {}, false, clock, &window,
                                  {.wantRenderer = false, .modelPath = notAModel});
    stage->setGeometry(window.rect());
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.setupFailed(); }, test::kHangMs));
    std::vector<std::string> coinLines;
    for (const std::string& line : log.lines()) {
        if (line.starts_with("[Coin3d]"))
            coinLines.push_back(line);
    }
    ASSERT_EQ(coinLines.size(), 1u) << ::testing::PrintToString(coinLines);
    EXPECT_NE(coinLines[0].find("vaylo_coin_room_v14.glb"), std::string::npos) << coinLines[0];
    EXPECT_NE(coinLines[0].find(loaderReason), std::string::npos) << coinLines[0];
}

// The planning deadline waits on the scheduler the stage is given.
TEST(CoinStageHost, WithoutGlTheStageRunsAWholeFlipOnTheWorkerPlanner) {
    Coin3dController controller;
    VirtualClock clock;
    QWidget window;
    window.resize(360, 480);
    auto* stage = new Coin3dStage(&controller, Qt::yellow, Qt::gray, {}, false, clock, &window,
                                  {.wantRenderer = false, .modelPath = test::coinModelPath()});
    stage->setGeometry(window.rect());
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.isReady(); }, test::kHangMs));
    EXPECT_FALSE(stage->host()->hasRenderer());

    // The pool's one thread waits on a gate, so the plan cannot end before its deadline is set:
    // a plan that is done before the flip awaits it needs no deadline at all.
    QThreadPool& pool = *QThreadPool::globalInstance();
    // The pool is limited to one thread, occupied by a task blocked on the gate, so the plan job
    // queues behind it.
    const int threads = pool.maxThreadCount();
    pool.setMaxThreadCount(1);
    QSemaphore gate;
    pool.start([&gate] { gate.acquire(); });
    // The scope guard releases the gate and restores the pool size, even when an assertion ends
    // the test early.
    auto reopen = qScopeGuard([&] {
        gate.release();
        pool.waitForDone();
        pool.setMaxThreadCount(threads);
    });

    auto outcome = std::make_shared<test::FlipOutcome>();
    auto flipping = [](Coin3dController& c, std::shared_ptr<test::FlipOutcome> o) -> QCoro::Task<> {
        try {
            auto f = c.flip({GestureKind::flick, GestureTier::medium, 0.5, 2.0, {0, -1}},
                            {"t", false, 777}, 0.0);
            o->value = co_await f;
        } catch (const std::exception& e) {
            o->error = e.what();
        }
        o->done = true;
    }(controller, outcome);
    // The flip is still waiting for its plan, so exactly one timer, the plan's deadline, is
    // pending on the virtual clock.
    EXPECT_EQ(clock.pendingTimers(), 1u) << "the plan's deadline is not on the stage's scheduler";
    gate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome->done; }, test::kHangMs));
    // Once the flip lands the deadline timer is gone.
    EXPECT_EQ(clock.pendingTimers(), 0u);
    EXPECT_EQ(outcome->value, std::optional<bool>(false)) << outcome->error;
    EXPECT_TRUE(controller.canToss());
    // The ticket said false, so the coin shows tails.
    EXPECT_FALSE(test::coinShowsHeads(*stage->state()));

    // Closing the stage leaves the controller without a stage.
    delete stage;
    EXPECT_EQ(controller.attached(), nullptr);
    EXPECT_FALSE(controller.canToss());
}

}  // namespace
}  // namespace vaylo
