/*
 * Runs the coin room's phase machine one frame at a time. setup builds the scene and loads the
 * model on a worker, and flip starts the wind-up while the planner computes a trajectory. animate
 * then sends each frame to the current phase's step: idle, wind-up and strike, airborne replay,
 * stabilizing or revealed. The flip's pending result is completed in finishFlip with the value the
 * run controller reveals, or failed when a new flip replaces it or on disposal. The steps share
 * the ticket, plan, trajectory, replay and frame members, which beginFlip and resetCoinToHand
 * reset, and listeners are told through the controller after each phase change.
 */
#include "app/widgets/coin3d/coin3d_stage_state.h"

#include "app/tactile/plans/coin_world.h"
#include "app/tactile/tactile_errors.h"
#include "app/widgets/coin3d/coin3d_controller.h"
#include "app/widgets/coin3d/coin3d_math.h"
#include "app/widgets/coin3d/coin3d_room.h"
#include "scene3d/gltf_loader.h"
#include "toolkit/base/scheduler.h"
#include "toolkit/ui/easing.h"

#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>

namespace vaylo {

using scene3d::Node;
using scene3d::Quat;
using scene3d::Vec3;

namespace {

// Share of the wind-up's duration at which the thumb reaches full lift (sin of u·π/2 hits 1). The
// strike may begin only once t has reached this share.
constexpr double kWindupPeak = 0.68;
// Reduced motion: the result shows well within a second of the release, however slowly frames
// come. The flight is shown in this much wall time (not in clamped fixed steps, which a slow
// machine would stretch), the strike is the release itself and the coin settles this fast.
constexpr double kReducedFlightSeconds = 0.2;
// beginStabilizing passes exactly this as dt under reduced motion, so the settle reaches v = 1 and
// the flip finishes in the frame the coin lands.
constexpr double kReducedSettleSeconds = 0.06;

// Nodes are handed out as raw pointers, and re-parenting needs the owning shared_ptr, which is
// found among the parent's children. A node without a parent yields null, and the callers then
// leave the coin where it is.
std::shared_ptr<Node> sharedOf(Node* node) {
    if (!node || !node->parent())
        return nullptr;
    for (const auto& child : node->parent()->children()) {
        if (child.get() == node)
            return child;
    }
    return nullptr;
}

// Component-wise copies from the physics types into the scene types; the quaternion keeps x, y, z,
// w order.
Vec3 toVec(const physics::Vec3& v) {
    return {v.x, v.y, v.z};
}
Quat toQuat(const physics::Quat& q) {
    return {q.x, q.y, q.z, q.w};
}

}  // namespace

// The playground gets a fresh random 64-bit seed. Its impact callback reads onImpact when it
// fires, so a callback assigned later still applies.
Coin3dStageState::Coin3dStageState(Scheduler& scheduler, QObject* parent)
    : QObject(parent),
      m_scheduler(scheduler),
      m_plans(m_scheduler),
      m_playground(QRandomGenerator::global()->generate64(), [this] {
          if (onImpact)
              onImpact(coinScreenAlignment());
      }) {}

// dispose() is idempotent, so an earlier explicit dispose makes this a no-op.
Coin3dStageState::~Coin3dStageState() {
    dispose();
}

// Re-attaching the same controller does nothing; a different one takes over only after the old one
// has been detached.
void Coin3dStageState::attach(Coin3dController* controller) {
    if (m_controller == controller)
        return;
    if (m_controller)
        m_controller->detach(this);
    m_controller = controller;
    if (m_controller)
        m_controller->attach(this);
}

QCoro::Task<> Coin3dStageState::setup(double aspect, QString modelPath,
                                      std::function<bool()> stillWanted) {
    // Taken before the await so a dispose during the load can be seen when the coroutine resumes.
    const LifetimeGuard::Token alive = m_lifetime.token();
    // Scene, camera, lights and playground world are built before the load, so they exist even
    // when the load then fails.
    m_scene = std::make_shared<scene3d::Scene>();
    m_cameraRig.create(aspect);
    m_glow = addCoinRoomLights(*m_scene);
    m_playground.buildWorld();

    // The file is parsed on a worker; the result shares nothing with other loads.
    QFuture<scene3d::GltfLoadResult> loading =
        QtConcurrent::run([modelPath] { return scene3d::loadGlbFile(modelPath); });
    scene3d::GltfLoadResult loaded = co_await loading;
    // Checked before the scene is touched: disposal or a false stillWanted ends the set-up without
    // an error.
    if (!alive || (stillWanted && !stillWanted()))
        co_return;  // the stage went away: the model is dropped with this frame
    if (!loaded) {
        // Passed on with the loader's reason: the stage logs its failed set-up.
        throw TactileStateError("Could not load assets/" + kCoinRoomModel.toStdString() + ": " +
                                loaded.error);
    }
    addCoinRoomModel(*m_scene, loaded.root);

    // SpringCoils is optional: it is not in the required check below and may reach the hand as
    // null.
    Node* hand = m_scene->findByName("Hand");
    Node* thumb = m_scene->findByName("ThumbPivot");
    m_socket = m_scene->findByName("CoinSocket");
    m_coinRoot = m_scene->findByName("CoinRoot");
    Node* springs = m_scene->findByName("SpringCoils");
    if (!hand || !thumb || !m_socket || !m_coinRoot)
        throw TactileStateError("Coin room is missing one or more required controls");

    m_hand.bind(hand, thumb, springs);
    // Same offset resetCoinToHand gives the coin in the socket.
    m_coinRoot->position = {0, 0.08, 0};
    m_scene->updateMatrixWorld();
}

// Ignored after disposal or when setup never created a scene.
void Coin3dStageState::markReady() {
    if (m_lifetime.ended() || !m_scene)
        return;
    m_ready = true;
    emit changed();
    if (m_controller)
        m_controller->notifyListeners();
}

// Only the first call reports, so listeners hear of a failure once.
void Coin3dStageState::markSetupFailed() {
    if (m_lifetime.ended() || m_setupFailed)
        return;
    m_setupFailed = true;
    emit changed();
    if (m_controller)
        m_controller->notifyListeners();
}

void Coin3dStageState::handleResize(double width, double height) {
    // Height is floored at 1, so a zero-height view gives no division by zero: 800 × 0 gives
    // aspect 800.
    m_cameraRig.setAspect(width / std::max(height, 1.0));
}

bool Coin3dStageState::canToss() const {
    return m_phase == CoinPhase::revealed && m_playground.hasCoin();
}

// ----------------------------------------------------------------------------------- the flip

QCoro::Task<bool> Coin3dStageState::flip(GestureStrength gesture, OutcomeTicket<bool> ticket,
                                         double pull) {
    // beginFlip has no co_await, so its checks and state changes happen during this call, and any
    // throw ends this coroutine with that error.
    auto flipping = beginFlip(gesture, std::move(ticket), pull);
    co_return co_await std::move(flipping);
}

QCoro::Task<bool> Coin3dStageState::beginFlip(const GestureStrength& gesture,
                                              OutcomeTicket<bool> ticket, double pull) {
    // Refused before markReady, after dispose, or when the model lacked its coin.
    if (!m_ready || !m_coinRoot || m_lifetime.ended())
        throw TactileStateError("3D coin is not ready");
    // idle and revealed may flip again; resetCoinToHand takes the coin back out of the playground.
    if (m_phase == CoinPhase::windup || m_phase == CoinPhase::airborne ||
        m_phase == CoinPhase::stabilizing)
        throw TactileStateError("3D coin is already flipping");

    resetCoinToHand();
    // The launch plan depends only on the gesture and the ticket's seed.
    const std::int64_t seed = ticket.presentationSeed;
    m_ticket = ticket;
    m_trajectory.reset();
    m_plan = CoinLaunchPlan::fromGesture(gesture, seed);
    m_runId = m_run.begin(ticket);
    m_phase = CoinPhase::windup;

    // Start the wind-up where the held thumb already is.
    const double amplitude = coinWindupAmplitudeFor(gesture.strength);
    const double duration = reducedMotion ? 0.12 : 0.27;
    const double peak = reducedMotion ? 0.62 : kWindupPeak;
    // A NaN pull counts as no pull; the clamped pull is halved and scaled by the amplitude into
    // the lift already shown.
    const double heldPull = std::isnan(pull) ? 0.0 : std::clamp(pull, 0.0, 1.0);
    const double lift = std::clamp(heldPull * 0.5 / amplitude, 0.0, 1.0);
    // Inverts animateWindup's lift curve. Example: pull 0.5 with amplitude 0.5 gives lift 0.5 and
    // asin 0.5 = π/6, which makes ⅓ · 0.68 · 0.27 ≈ 0.061 s. animateWindup then gets t ≈ 0.227 and
    // u ≈ 0.333, so sin(π/6) = 0.5, the same lift.
    m_phaseTimer = std::asin(lift) * (2.0 / scene3d::kPi) * peak * duration;

    m_hand.clearBend();
    m_aim = 0;
    m_airborneTime = 0;
    m_strikeTimer = -1;
    m_frameIndex = 0;
    // -1 makes the first airborne frame count as new.
    m_lastSeenIndex = -1;
    m_impactCueStep.reset();
    m_released = false;
    m_driver.reset();

    // Any earlier result still waiting is failed before the new wait starts, so no waiter is left
    // hanging.
    m_pending.fail(std::make_exception_ptr(TactileStateError("3D coin flip replaced")));
    auto flipping = m_pending.start();

    CoinPlanRequest request;
    request.gesture = gesture;
    request.ticket = ticket;
    // The release pose is read now, before planning, so the planner starts from where the coin
    // will leave the thumb.
    releasePose(request.releaseOrientation, request.releasePosition);
    // The run token captured here no longer tests true once the run is cancelled or replaced, and
    // a late trajectory is then dropped.
    m_plans.start(std::move(request), m_lifetime.token(),
                  [this, run = m_run.currentRun()](CoinFlipTrajectory trajectory) {
                      if (run)
                          acceptTrajectory(std::move(trajectory));
                  });
    emit changed();
    if (m_controller)
        m_controller->notifyListeners();
    return flipping;
}

// Moves the thumb 0.1 below rest, refreshes world matrices to read the coin's world pose there,
// then puts the thumb back at rest and refreshes again.
void Coin3dStageState::releasePose(physics::Quat& orientation, physics::Vec3& position) {
    // The coin starts from where it sits at the moment of release.
    m_hand.setThumbAngle(m_hand.thumbRest() - 0.1);
    m_scene->updateMatrixWorld();
    const Vec3 p = m_coinRoot->worldPosition();
    const Quat q = m_coinRoot->worldQuaternion();
    m_hand.setThumbAngle(m_hand.thumbRest());
    m_scene->updateMatrixWorld();
    orientation = physics::Quat(q.x, q.y, q.z, q.w);
    position = physics::Vec3(p.x, p.y, p.z);
}

void Coin3dStageState::acceptTrajectory(CoinFlipTrajectory trajectory) {
    // An empty plan becomes one frame at the release pose, so the replay always has a last frame
    // to settle on.
    if (trajectory.frames.empty()) {
        physics::Quat q;
        physics::Vec3 p;
        releasePose(q, p);
        trajectory.frames.push_back({p, q});
    }
    m_plan = trajectory.plan;
    m_trajectory = std::move(trajectory);
}

void Coin3dStageState::animate(double dt) {
    if (m_lifetime.ended() || !m_scene || !m_coinRoot)
        return;
    // Negative or non-finite dt counts as zero; the frame still runs, without advancing time.
    if (!std::isfinite(dt) || dt < 0)
        dt = 0;
    m_clock += dt;
    switch (m_phase) {
        case CoinPhase::idle:
            animateIdle();
            break;
        case CoinPhase::windup:
            animateWindup(dt);
            break;
        case CoinPhase::airborne:
            animateAirborne(dt);
            break;
        case CoinPhase::stabilizing:
            animateStabilizing(dt);
            break;
        case CoinPhase::revealed:
            animateRevealed(dt);
            break;
    }
    // A step may call onImpact, which can dispose the stage; nothing else is touched then.
    if (m_lifetime.ended())
        return;
    m_hand.syncSprings();
    followWithCamera();
}

void Coin3dStageState::animateIdle() {
    // Breathes between 0.64 and 0.80 at 2.1 rad/s of stage clock.
    if (m_glow)
        m_glow->intensity = 0.72 + 0.08 * std::sin(2.1 * m_clock);
    if (!m_hand.isBound())
        return;
    m_hand.applyHeldBend();
    m_scene->updateMatrixWorld();
}

void Coin3dStageState::animateWindup(double dt) {
    if (!m_plan || !m_hand.isBound())
        return;
    // m_strikeTimer ≥ 0 means the strike is under way and the wind-up curve no longer drives the
    // thumb.
    if (m_strikeTimer >= 0) {
        animateStrike(dt);
        return;
    }
    const double duration = reducedMotion ? 0.12 : 0.27;
    const double peak = reducedMotion ? 0.62 : kWindupPeak;
    m_phaseTimer += dt;
    const double t = std::clamp(m_phaseTimer / duration, 0.0, 1.0);
    const double u = std::min(t / peak, 1.0);
    const double lift = std::sin(u * scene3d::kPi / 2);
    m_hand.windUp(lift, coinWindupAmplitudeFor(m_plan->strength), reducedMotion);
    m_scene->updateMatrixWorld();
    // Until the plan arrives the thumb holds at full wind-up.
    if (!m_released && t >= peak && m_trajectory) {
        m_strikeTimer = 0;
        if (reducedMotion)
            animateStrike(0);
    }
}

void Coin3dStageState::animateStrike(double dt) {
    m_strikeTimer += dt;
    // A full strike takes 0.067 s, so the coin leaves after about 0.04 s. Under reduced motion
    // release, the final thumb angle and the switch to airborne all happen in one call.
    const double v = reducedMotion ? 1.0 : std::clamp(m_strikeTimer / 0.067, 0.0, 1.0);
    // The coin leaves at 0.6 of the strike.
    if (v >= 0.6 && !m_released)
        releaseCoin();
    m_hand.setThumbAngle(m_hand.strikeAngle(v, m_plan->strength));
    m_scene->updateMatrixWorld();
    if (v >= 1.0) {
        m_strikeTimer = -1;
        m_phase = CoinPhase::airborne;
        m_phaseTimer = 0;
        m_airborneTime = 0;
        emit changed();
    }
}

void Coin3dStageState::releaseCoin() {
    // Release needs both the plan's frames and the ticket; without them the strike ends with the
    // coin still held.
    if (!m_coinRoot || !m_trajectory || !m_ticket)
        return;
    m_released = true;
    m_hand.hideSprings();
    // The coin moves from the socket to the scene, so the planned poses are applied as its own
    // pose there.
    if (auto coin = sharedOf(m_coinRoot))
        m_scene->add(coin);
    m_frameIndex = 0;
    m_lastSeenIndex = 0;
    m_impactCueStep.reset();
    // Only the first impact faster than 1.15 cues onImpact; later ones stay silent.
    for (const CoinFlipImpact& impact : m_trajectory->impacts) {
        if (impact.speed > 1.15) {
            m_impactCueStep = impact.step;
            break;
        }
    }
    // Decides whether the hand stays put: a coin ending above kCoinOnLauncherAbove lies on the
    // launcher, and the hand must not leave from under it.
    m_coinOnLauncher = m_trajectory->frames.back().position.y > kCoinOnLauncherAbove;
    // The coin shows the ticket's face from here on (its faces swapped when the plan lands on
    // the other one), lifted out of what the plan's contacts cut into.
    m_replay.emplace(*m_trajectory, m_ticket->value, m_coinOnLauncher);
    m_replayPosition = {0, 0, 0.0};
    const CoinPose first = m_replay->pose(0, 0, 0.0);
    syncCoinVisual(toVec(first.position), toQuat(first.orientation));
    m_run.launch(m_runId);
}

void Coin3dStageState::animateAirborne(double dt) {
    if (!m_trajectory || !m_plan)
        return;
    m_airborneTime += dt;
    // The hand recoils for 0.25 s and then leaves, unless the coin is to end on the launcher.
    if (m_airborneTime > 0.25 && !m_coinOnLauncher) {
        m_hand.leave(dt, reducedMotion);
    } else {
        m_hand.recoil(reducedMotion, m_airborneTime, m_plan->strength);
        m_scene->updateMatrixWorld();
    }

    const int last = static_cast<int>(m_trajectory->frames.size()) - 1;
    double alpha = 0;
    if (reducedMotion) {
        // The same planned flight, through in kReducedFlightSeconds.
        const double at = std::min(m_airborneTime / kReducedFlightSeconds, 1.0) * last;
        m_frameIndex = std::min(static_cast<int>(at), last);
        alpha = at - m_frameIndex;
    } else {
        // Each fixed step of the driver advances one planned frame, capped at the last; alpha
        // blends toward the next.
        m_driver.advance([this, last](double) { m_frameIndex = std::min(m_frameIndex + 1, last); },
                         dt);
        alpha = m_driver.interpolationAlpha();
    }
    // The impact cue is checked only when the frame index changes, and it is cleared once fired.
    if (m_frameIndex != m_lastSeenIndex) {
        m_lastSeenIndex = m_frameIndex;
        if (m_impactCueStep && m_frameIndex >= *m_impactCueStep) {
            m_impactCueStep.reset();
            if (onImpact)
                onImpact(coinScreenAlignment());
            if (m_lifetime.ended())
                return;
        }
    }
    const int next = std::min(m_frameIndex + 1, last);
    // At the last frame there is nothing to blend toward.
    if (m_frameIndex >= last)
        alpha = 0.0;
    m_replayPosition = {m_frameIndex, next, alpha};
    // Without a replay (release skipped) the raw planned frame is shown.
    const CoinPose shown = m_replay ? m_replay->pose(m_frameIndex, next, alpha)
                                    : CoinPose{m_trajectory->frames[m_frameIndex].position,
                                               m_trajectory->frames[m_frameIndex].orientation};
    syncCoinVisual(toVec(shown.position), toQuat(shown.orientation));
    if (m_frameIndex >= last)
        beginStabilizing();
}

void Coin3dStageState::syncCoinVisual(const Vec3& position, const Quat& orientation) {
    m_coinRoot->position = position;
    m_coinRoot->quaternion = orientation;
    m_coinRoot->updateWorldMatrix(true, true);
    // The glow rides 0.45 above and 0.45 in front of the coin.
    if (m_glow)
        m_glow->position = position + Vec3{0, 0.45, 0.45};
}

void Coin3dStageState::beginStabilizing() {
    if (!m_trajectory || !m_ticket)
        return;
    m_run.settle(m_runId);
    m_phase = CoinPhase::stabilizing;
    m_phaseTimer = 0;
    // The replay is built here if the release never built it.
    if (!m_replay)
        m_replay.emplace(*m_trajectory, m_ticket->value, m_coinOnLauncher);
    m_replayPosition = {m_replay->lastStep(), m_replay->lastStep(), 0.0};
    emit changed();
    // Under reduced motion the coin lies down on its face in the frame it lands.
    if (reducedMotion)
        animateStabilizing(kReducedSettleSeconds);
}

void Coin3dStageState::animateStabilizing(double dt) {
    if (!m_coinOnLauncher)
        m_hand.leave(dt, reducedMotion);
    m_phaseTimer += dt;
    // Ease-out cubic over 0.32 s, or kReducedSettleSeconds under reduced motion.
    const double v =
        std::clamp(m_phaseTimer / (reducedMotion ? kReducedSettleSeconds : 0.32), 0.0, 1.0);
    const double e = transformCurve(Curve::easeOutCubic, v);
    // Laid flat on the face it shows, on what it landed on, clear of the launcher.
    const CoinPose pose = m_replay->stabilizePose(e);
    m_coinRoot->position = toVec(pose.position);
    m_coinRoot->quaternion = toQuat(pose.orientation);
    m_coinRoot->scale = {1, 1, 1};
    m_coinRoot->updateWorldMatrix(true, true);
    if (m_glow)
        m_glow->position = m_coinRoot->position + Vec3{0, 0.45, 0.45};
    // finishFlip runs on every frame the settle is complete; only the first one that gets a value
    // from reveal changes the phase.
    if (v >= 1.0)
        finishFlip();
}

void Coin3dStageState::finishFlip() {
    m_run.settled(m_runId);
    if (!m_ticket)
        return;
    // The value comes from the run controller, never from the physics; with no value the phase and
    // the waiting result stay as they are.
    const std::optional<bool> value = m_run.reveal(m_runId);
    if (!value)
        return;
    m_revealedValue = *value;
    m_phase = CoinPhase::revealed;
    m_coinRoot->scale = {1, 1, 1};
    followWithCamera(true);
    if (m_glow) {
        const QColor c = *value ? headsColor : tailsColor;
        // Masked to its RGB bits; the glow takes the revealed face's colour.
        m_glow->color = scene3d::Color::fromHex(c.rgb() & 0xFFFFFF);
        m_glow->intensity = 1.6;
    }
    enterPlayground();
    m_pending.complete(*value);
    emit changed();
    if (m_controller)
        m_controller->notifyListeners();
}

void Coin3dStageState::enterPlayground() {
    // The playground starts only with a plan and a built world, from the coin's settled world
    // pose.
    if (!m_coinRoot || !m_plan || !m_playground.hasWorld())
        return;
    const Vec3 p = m_coinRoot->worldPosition();
    const Quat q = m_coinRoot->worldQuaternion();
    m_playground.enter(physics::Quat(q.x, q.y, q.z, q.w), physics::Vec3(p.x, p.y, p.z),
                       m_plan->strength, m_coinOnLauncher);
}

void Coin3dStageState::animateRevealed(double dt) {
    if (!m_coinOnLauncher)
        m_hand.leave(dt, reducedMotion);
    if (m_glow)
        m_glow->intensity = 1.35 + 0.14 * std::sin(2.1 * m_clock);
    // Physics advances only while the playground coin is awake, and sleepWhenQuiet may then stop
    // it.
    if (!m_playground.coinAwake() || !m_coinRoot)
        return;
    m_playground.advance(dt, m_clock);
    // advance can reach onImpact through the playground callback and so dispose the stage.
    if (m_lifetime.ended() || !m_playground.hasCoin())
        return;
    syncCoinVisual(toVec(m_playground.coinPosition()), toQuat(m_playground.coinOrientation()));
    m_playground.sleepWhenQuiet();
}

void Coin3dStageState::toss(const GestureStrength& gesture) {
    // Ignored unless revealed and the playground holds a live coin.
    if (m_phase != CoinPhase::revealed || !m_playground.hasCoin() || !m_coinRoot)
        return;
    const Vec3 p = m_coinRoot->position;
    const Quat q = m_coinRoot->quaternion;
    m_playground.toss(gesture, physics::Vec3(p.x, p.y, p.z), physics::Quat(q.x, q.y, q.z, q.w));
}

void Coin3dStageState::holdAim(double angle) {
    // NaN counts as straight ahead; otherwise clamped to −0.6..0.6.
    m_aim = std::isnan(angle) ? 0.0 : std::clamp(angle, -0.6, 0.6);
}

void Coin3dStageState::holdBend(double amount) {
    // Bending is only taken while idle and ready, never mid-flip.
    if (m_phase != CoinPhase::idle || !m_ready)
        return;
    m_hand.holdBend(amount);
}

void Coin3dStageState::resetToReady() {
    // Ignored mid-flip or before ready; otherwise the run is cancelled and ticket, trajectory and
    // plan are dropped.
    if (m_phase == CoinPhase::windup || m_phase == CoinPhase::airborne ||
        m_phase == CoinPhase::stabilizing || !m_ready)
        return;
    m_run.cancel();
    m_ticket.reset();
    m_trajectory.reset();
    m_plan.reset();
    resetCoinToHand();
    m_phase = CoinPhase::idle;
    emit changed();
    if (m_controller)
        m_controller->notifyListeners();
}

void Coin3dStageState::resetCoinToHand() {
    m_playground.removeCoin();
    m_trajectory.reset();
    m_replay.reset();
    // Without a coin or socket only the playground body, trajectory and replay are cleared; the
    // launcher flag and hand are left as they were.
    if (m_coinRoot && m_socket) {
        if (auto coin = sharedOf(m_coinRoot))
            m_socket->add(coin);
        m_coinRoot->position = {0, 0.08, 0};
        m_coinRoot->quaternion = {};
        m_coinRoot->scale = {1, 1, 1};
        m_coinOnLauncher = false;
        m_hand.resetToRest();
        // The glow goes back to its resting colour, brightness and place.
        if (m_glow) {
            m_glow->color = scene3d::Color::fromHex(0xFFC857);
            m_glow->intensity = 0.78;
            m_glow->position = {0.35, 2.9, 1.1};
        }
        m_scene->updateMatrixWorld();
    }
}

// --------------------------------------------------------------------------------- the camera

void Coin3dStageState::followWithCamera(bool immediate) {
    CoinCameraCue cue;
    cue.phase = m_phase;
    if (m_coinRoot)
        cue.coin = m_coinRoot->worldPosition();
    cue.coinAwake = m_playground.coinAwake();
    // Wind-up energy feeds the camera only during the wind-up.
    cue.windupEnergy = m_phase == CoinPhase::windup && m_plan ? m_plan->energy : 0.0;
    cue.aim = m_aim;
    cue.clock = m_clock;
    cue.reducedMotion = reducedMotion;
    // While airborne or settling, the camera is told where the coin will come to lie.
    if (m_replay && (m_phase == CoinPhase::airborne || m_phase == CoinPhase::stabilizing))
        cue.landing = toVec(m_replay->stabilizePose(1.0).position);
    // The framing band comes from the covered shares set by the stage.
    cue.band = coinViewBandFor(coveredTop, coveredBottom);
    m_cameraRig.follow(cue, immediate);
}

QPointF Coin3dStageState::coinScreenAlignment() {
    return m_cameraRig.screenAlignment(m_coinRoot);
}

// -------------------------------------------------------------------------------- disposal

void Coin3dStageState::failPending(const std::string& message) {
    m_pending.fail(std::make_exception_ptr(TactileStateError(message)));
}

void Coin3dStageState::dispose() {
    if (m_lifetime.ended())
        return;
    // The lifetime ends first, so callbacks running during the later steps see the stage as ended.
    m_lifetime.end();
    m_ready = false;
    if (m_controller) {
        m_controller->detach(this);
        m_controller = nullptr;
    }
    m_run.cancel();
    m_plans.cancel();
    m_playground.removeCoin();
    // Failing the waiting result comes last, after run, planning and body are gone.
    failPending("3D coin disposed during flip");
}

}  // namespace vaylo
