#include "app/widgets/coin3d/coin3d_stage_state.h"

#include "app/physics/equations/contact_equation.h"
#include "app/physics/objects/body.h"
#include "app/physics/utils/event.h"
#include "app/physics/utils/event_target.h"
#include "app/physics/world/world.h"
#include "app/tactile/plans/coin_flip_planner.h"
#include "app/tactile/plans/coin_world.h"
#include "app/tactile/plans/planning_worker.h"
#include "app/tactile/tactile_errors.h"
#include "app/widgets/coin3d/coin3d_controller.h"
#include "app/widgets/coin3d/coin3d_math.h"
#include "scene3d/gltf_loader.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/base/one_shot_event.h"
#include "toolkit/base/scheduler.h"
#include "toolkit/ui/easing.h"

#include "toolkit/core/debug_log.h"

#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>

namespace vaylo {

using scene3d::Node;
using scene3d::Quat;
using scene3d::Vec3;

struct CoinPendingFlip {
    OneShotEvent done;
    std::optional<bool> value;
    std::exception_ptr error;

    void complete(bool v) {
        if (done.isSet())
            return;
        value = v;
        done.set();
    }
    void fail(std::exception_ptr e) {
        if (done.isSet())
            return;
        error = std::move(e);
        done.set();
    }
};

namespace {

constexpr double kWindupPeak = 0.68;
// Reduced motion: the longest the replay of a flight takes, in steps of 1/60 s.
constexpr int kReducedFlightSteps = 36;
// The longest first step of a camera move from rest (room units; the camera stands about 5 away).
constexpr double kCameraFirstStep = 0.002;

// `to`, or the point that far from `from` only as far as twice the last step allows;
// `lastStep` becomes the step taken.
Vec3 limitedStep(const Vec3& from, const Vec3& to, double& lastStep) {
    Vec3 d = to - from;
    const double length = d.length();
    const double allowed = std::max(2.0 * lastStep, kCameraFirstStep);
    if (length > allowed) {
        d = d * (allowed / length);
        lastStep = allowed;
    } else {
        lastStep = length;
    }
    return from + d;
}
const std::string kCoinCollideListener = "coinStageImpact";

std::shared_ptr<Node> sharedOf(Node* node) {
    if (!node || !node->parent())
        return nullptr;
    for (const auto& child : node->parent()->children()) {
        if (child.get() == node)
            return child;
    }
    return nullptr;
}

Vec3 toVec(const physics::Vec3& v) {
    return {v.x, v.y, v.z};
}
Quat toQuat(const physics::Quat& q) {
    return {q.x, q.y, q.z, q.w};
}

void turnAboutZ(Node& node, const scene3d::Euler& rest, double angle) {
    scene3d::Euler e = rest;
    e.z = angle;
    node.setRotation(e);
}

}  // namespace

std::string toString(CoinPhase phase) {
    switch (phase) {
        case CoinPhase::idle:
            return "_CoinPhase.idle";
        case CoinPhase::windup:
            return "_CoinPhase.windup";
        case CoinPhase::airborne:
            return "_CoinPhase.airborne";
        case CoinPhase::stabilizing:
            return "_CoinPhase.stabilizing";
        case CoinPhase::revealed:
            return "_CoinPhase.revealed";
    }
    return {};
}

Coin3dStageState::Coin3dStageState(QObject* parent, Scheduler* scheduler)
    : QObject(parent),
      m_scheduler(scheduler ? *scheduler : Scheduler::system()),
      m_random(QRandomGenerator::global()->generate64()) {
    Scheduler* sched = &m_scheduler;
    m_planRunner = [sched](
                       CoinPlanRequest request,
                       std::shared_ptr<PlanCancelToken> token) -> QCoro::Task<CoinFlipTrajectory> {
        std::function<CoinFlipTrajectory(const PlanCancelToken&)> job =
            [request = std::move(request)](const PlanCancelToken& cancel) {
                return planCoinFlip(request.gesture, request.releaseOrientation,
                                    request.releasePosition, request.ticket, &cancel);
            };
        auto planning =
            runPlanOnWorker<CoinFlipTrajectory>(*sched, kCoinPlanDeadlineMs, std::move(job), token);
        co_return co_await planning;
    };
    m_planFunction = [](const CoinPlanRequest& request) {
        return planCoinFlip(request.gesture, request.releaseOrientation, request.releasePosition,
                            request.ticket);
    };
}

Coin3dStageState::~Coin3dStageState() {
    dispose();
}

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
    QPointer<Coin3dStageState> self(this);
    m_scene = std::make_shared<scene3d::Scene>();
    updateCameraFrameForAspect(aspect);
    m_camera = std::make_shared<scene3d::PerspectiveCamera>(kCoinCameraFov, m_aspect, 0.1, 80);
    placeCamera();

    auto ambient = std::make_shared<scene3d::AmbientLight>(scene3d::Color::fromHex(0xFFFFFF), 0.3);
    auto hemi = std::make_shared<scene3d::HemisphereLight>(scene3d::Color::fromHex(0x9DB4E6),
                                                           scene3d::Color::fromHex(0x241A14), 0.55);
    auto key = std::make_shared<scene3d::DirectionalLight>(scene3d::Color::fromHex(0xFFF4DF), 1.18);
    key->position = {-3.5, 7.5, 5.5};
    key->castShadow = true;
    key->shadow.mapWidth = key->shadow.mapHeight = 1024;
    key->shadow.setCameraBounds(-6, 6, 9, -2, 1, 24);
    auto fill =
        std::make_shared<scene3d::DirectionalLight>(scene3d::Color::fromHex(0x76DCCA), 0.58);
    fill->position = {5.2, 3, 1};
    auto rim = std::make_shared<scene3d::DirectionalLight>(scene3d::Color::fromHex(0xD97CFF), 0.46);
    rim->position = {-4, 2, -4.5};
    m_glow = std::make_shared<scene3d::PointLight>(scene3d::Color::fromHex(0xFFC857), 0.78, 6.5);
    m_glow->position = {0.35, 2.9, 1.1};
    for (const std::shared_ptr<Node>& light :
         {std::shared_ptr<Node>(ambient), std::shared_ptr<Node>(hemi), std::shared_ptr<Node>(key),
          std::shared_ptr<Node>(fill), std::shared_ptr<Node>(rim), std::shared_ptr<Node>(m_glow)})
        m_scene->add(light);

    m_world = buildCoinWorld();

    // The file is parsed on a worker; the result shares nothing with other loads.
    QFuture<scene3d::GltfLoadResult> loading =
        QtConcurrent::run([modelPath] { return scene3d::loadGlbFile(modelPath); });
    scene3d::GltfLoadResult loaded = co_await loading;
    if (!self || m_disposed || (stillWanted && !stillWanted()))
        co_return;  // the stage went away: the model is dropped with this frame
    if (!loaded) {
        debugPrint("[Coin3d] model load failed: " + loaded.error);
        throw TactileStateError("Could not load assets/" + kCoinRoomModel.toStdString());
    }

    loaded.root->traverse([](Node& node) {
        node.matrixAutoUpdate = true;
        const bool backdrop = node.name.find("SpaceBackdrop") != std::string::npos;
        node.castShadow = !backdrop;
        node.receiveShadow = !backdrop;
    });
    // Backdrop meshes inside a named backdrop node inherit its exemption.
    if (Node* backdrop = loaded.root->findByName("SpaceBackdrop")) {
        backdrop->traverse([](Node& node) {
            node.castShadow = false;
            node.receiveShadow = false;
        });
    }
    m_scene->add(loaded.root);

    m_hand = m_scene->findByName("Hand");
    m_thumb = m_scene->findByName("ThumbPivot");
    m_socket = m_scene->findByName("CoinSocket");
    m_coinRoot = m_scene->findByName("CoinRoot");
    m_springs = m_scene->findByName("SpringCoils");
    if (!m_hand || !m_thumb || !m_socket || !m_coinRoot)
        throw TactileStateError("Coin room is missing one or more required controls");

    m_thumbRestEuler = m_thumb->rotation();
    m_thumbRest = m_thumbRestEuler.z;
    m_coinRoot->position = {0, 0.08, 0};
    m_scene->updateMatrixWorld();
}

void Coin3dStageState::markReady() {
    if (m_disposed || !m_scene)
        return;
    m_ready = true;
    emit changed();
    if (m_controller)
        m_controller->notifyListeners();
}

void Coin3dStageState::markSetupFailed() {
    if (m_disposed || m_setupFailed)
        return;
    m_setupFailed = true;
    emit changed();
    if (m_controller)
        m_controller->notifyListeners();
}

void Coin3dStageState::handleResize(double width, double height) {
    updateCameraFrameForAspect(width / std::max(height, 1.0));
}

void Coin3dStageState::updateCameraFrameForAspect(double aspect) {
    m_aspect = std::isfinite(aspect) && aspect > 0 ? aspect : 1.0;
    const CoinCameraHome home = coinCameraHomeForAspect(m_aspect);
    m_homeX = home.x;
    m_homeZ = home.z;
    if (m_camera) {
        m_camera->aspect = m_aspect;
        m_camera->updateProjectionMatrix();
    }
}

void Coin3dStageState::placeCamera() {
    m_camera->position = {m_homeX, 2.25, m_homeZ};
    m_lookTarget = {0, 1.35, 0};
    m_cameraStep = 0;
    m_lookStep = 0;
    m_camera->lookAt(m_lookTarget);
    m_camera->updateMatrixWorld();
}

CoinViewBand Coin3dStageState::viewBand() const {
    const double top = std::clamp(coveredTop, 0.0, 1.0);
    const double bottom = std::clamp(coveredBottom, 0.0, 1.0);
    if (top + bottom >= 0.9)
        return {};
    return {-1.0 + 2.0 * bottom, 1.0 - 2.0 * top};
}

double Coin3dStageState::thumbAngle() const {
    return m_thumb ? m_thumb->rotation().z : 0.0;
}

void Coin3dStageState::setThumbAngle(double angle) {
    turnAboutZ(*m_thumb, m_thumbRestEuler, angle);
}

void Coin3dStageState::setHandPose(double x, double y, double roll) {
    m_hand->position.x = x;
    m_hand->position.y = y;
    m_hand->setRotation({0, 0, roll});
}

bool Coin3dStageState::canToss() const {
    return m_phase == CoinPhase::revealed && m_body != nullptr;
}

bool Coin3dStageState::liveBodyAwake() const {
    return m_body && m_body->sleepState != physics::BodySleepStates::sleeping;
}

// ----------------------------------------------------------------------------------- the flip

QCoro::Task<bool> Coin3dStageState::flip(GestureStrength gesture, OutcomeTicket<bool> ticket,
                                         double pull) {
    std::shared_ptr<CoinPendingFlip> pending = beginFlip(gesture, std::move(ticket), pull);
    co_await pending->done;
    if (pending->error)
        std::rethrow_exception(pending->error);
    co_return *pending->value;
}

std::shared_ptr<CoinPendingFlip> Coin3dStageState::beginFlip(const GestureStrength& gesture,
                                                             OutcomeTicket<bool> ticket,
                                                             double pull) {
    if (!m_ready || !m_coinRoot || m_disposed)
        throw TactileStateError("3D coin is not ready");
    if (m_phase == CoinPhase::windup || m_phase == CoinPhase::airborne ||
        m_phase == CoinPhase::stabilizing)
        throw TactileStateError("3D coin is already flipping");

    resetCoinToHand();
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
    const double heldPull = std::isnan(pull) ? 0.0 : std::clamp(pull, 0.0, 1.0);
    const double lift = std::clamp(heldPull * 0.5 / amplitude, 0.0, 1.0);
    m_phaseTimer = std::asin(lift) * (2.0 / scene3d::kPi) * peak * duration;

    m_bendTarget = 0;
    m_bend = 0;
    m_aim = 0;
    m_airborneTime = 0;
    m_strikeTimer = -1;
    m_frameIndex = 0;
    m_lastSeenIndex = -1;
    m_impactCueStep.reset();
    m_released = false;
    m_driver.reset();

    if (m_pending)
        m_pending->fail(std::make_exception_ptr(TactileStateError("3D coin flip replaced")));
    m_pending = std::make_shared<CoinPendingFlip>();

    CoinPlanRequest request;
    request.gesture = gesture;
    request.ticket = ticket;
    releasePose(request.releaseOrientation, request.releasePosition);
    startPresim(m_runId, std::move(request));
    emit changed();
    if (m_controller)
        m_controller->notifyListeners();
    return m_pending;
}

void Coin3dStageState::releasePose(physics::Quat& orientation, physics::Vec3& position) {
    // The coin starts from where it sits at the moment of release.
    setThumbAngle(m_thumbRest - 0.1);
    m_scene->updateMatrixWorld();
    const Vec3 p = m_coinRoot->worldPosition();
    const Quat q = m_coinRoot->worldQuaternion();
    setThumbAngle(m_thumbRest);
    m_scene->updateMatrixWorld();
    orientation = physics::Quat(q.x, q.y, q.z, q.w);
    position = physics::Vec3(p.x, p.y, p.z);
}

void Coin3dStageState::startPresim(std::int64_t runId, CoinPlanRequest request) {
    if (m_planToken)
        m_planToken->cancel();
    m_planToken = std::make_shared<PlanCancelToken>();
    m_planningInFlight = true;
    fireAndForget(presim(QPointer<Coin3dStageState>(this), runId, std::move(request), m_planRunner,
                         m_planFunction, m_planToken),
                  "Coin3dPlanning");
}

QCoro::Task<> Coin3dStageState::presim(QPointer<Coin3dStageState> self, std::int64_t runId,
                                       CoinPlanRequest request, PlanRunner runner,
                                       PlanFunction fallback,
                                       std::shared_ptr<PlanCancelToken> token) {
    std::optional<CoinFlipTrajectory> trajectory;
    std::string failure;
    try {
        auto planning = runner(request, token);
        trajectory = co_await planning;
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "unknown error";
    }
    if (!self || self->m_disposed || token->cancelled())
        co_return;  // a late result of a stage that closed or a newer flip: dropped
    if (!trajectory) {
        debugPrint("[Coin3d] trajectory worker failed: " + failure);
        try {
            trajectory = fallback(request);
        } catch (const std::exception& error) {
            debugPrint(std::string("[Coin3d] trajectory fallback failed: ") + error.what());
        }
    }
    if (!trajectory) {
        // Both planners failed: straight from the release pose to the easing.
        CoinFlipTrajectory still;
        still.plan = CoinLaunchPlan::fromGesture(request.gesture, request.ticket.presentationSeed);
        still.frames.push_back({request.releasePosition, request.releaseOrientation});
        trajectory = std::move(still);
    }
    self->acceptTrajectory(runId, std::move(*trajectory));
}

void Coin3dStageState::acceptTrajectory(std::int64_t runId, CoinFlipTrajectory trajectory) {
    if (runId != m_runId || m_disposed)
        return;
    m_planningInFlight = false;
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
    if (m_disposed || !m_scene || !m_coinRoot)
        return;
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
    if (m_disposed)
        return;
    syncSpringToPlank();
    animateCamera();
}

void Coin3dStageState::animateIdle() {
    if (m_glow)
        m_glow->intensity = 0.72 + 0.08 * std::sin(2.1 * m_clock);
    applyHeldBend();
}

void Coin3dStageState::animateWindup(double dt) {
    if (!m_plan || !m_thumb)
        return;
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
    setThumbAngle(m_thumbRest + coinWindupAmplitudeFor(m_plan->strength) * lift);
    if (!reducedMotion)
        setHandPose(m_hand->position.x, -0.035 * lift, -0.035 * lift);
    m_scene->updateMatrixWorld();
    // Until the plan arrives the thumb holds at full wind-up.
    if (!m_released && t >= peak && m_trajectory)
        m_strikeTimer = 0;
}

void Coin3dStageState::animateStrike(double dt) {
    m_strikeTimer += dt;
    const double v = std::clamp(m_strikeTimer / (reducedMotion ? 0.034 : 0.067), 0.0, 1.0);
    const double r = m_thumbRest;
    const double s = m_plan->strength;
    const double a = coinWindupAmplitudeFor(s);
    double angle;
    if (v < 0.6) {
        const double h = v / 0.6;
        angle = (r + a) + ((r - 0.1) - (r + a)) * h * h;
    } else {
        if (!m_released)
            releaseCoin();
        angle = (r - 0.1) + ((r - 0.28 - 0.18 * s) - (r - 0.1)) *
                                transformCurve(Curve::easeOutCubic, (v - 0.6) / 0.4);
    }
    setThumbAngle(angle);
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
    if (!m_coinRoot || !m_trajectory || !m_ticket)
        return;
    m_released = true;
    if (m_springs)
        m_springs->visible = false;
    if (auto coin = sharedOf(m_coinRoot))
        m_scene->add(coin);
    m_frameIndex = 0;
    m_lastSeenIndex = 0;
    m_impactCueStep.reset();
    for (const CoinFlipImpact& impact : m_trajectory->impacts) {
        if (impact.speed > 1.15) {
            m_impactCueStep = impact.step;
            break;
        }
    }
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
    if (m_airborneTime > 0.25 && !m_coinOnLauncher)
        animateHandExit(dt);
    else
        animateHandRecoil();

    const int last = static_cast<int>(m_trajectory->frames.size()) - 1;
    // Reduced motion shows the same planned flight, through in at most kReducedFlightSteps
    // steps, however long the plan.
    const int perStep =
        reducedMotion ? std::max(4, (last + kReducedFlightSteps - 1) / kReducedFlightSteps) : 1;
    m_driver.advance(
        [this, last, perStep](double) { m_frameIndex = std::min(m_frameIndex + perStep, last); },
        dt);
    if (m_frameIndex != m_lastSeenIndex) {
        m_lastSeenIndex = m_frameIndex;
        if (m_impactCueStep && m_frameIndex >= *m_impactCueStep) {
            m_impactCueStep.reset();
            if (onImpact)
                onImpact(coinScreenAlignment());
            if (m_disposed)
                return;
        }
    }
    const int next = std::min(m_frameIndex + 1, last);
    const double alpha = m_frameIndex >= last ? 0.0 : m_driver.interpolationAlpha();
    m_replayPosition = {m_frameIndex, next, alpha};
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
    if (m_glow)
        m_glow->position = position + Vec3{0, 0.45, 0.45};
}

void Coin3dStageState::animateHandRecoil() {
    const CoinLauncherRecoil recoil =
        coinLauncherRecoil(reducedMotion, m_airborneTime, m_plan->strength);
    setThumbAngle(m_thumbRest + recoil.thumbOffset);
    setHandPose(m_hand->position.x, recoil.bob, recoil.handRoll);
    m_scene->updateMatrixWorld();
}

void Coin3dStageState::animateHandExit(double dt) {
    if (!m_hand || m_handExit >= 1.0 || m_coinOnLauncher)
        return;
    m_handExit = std::clamp(m_handExit + dt / (reducedMotion ? 0.01 : 0.35), 0.0, 1.0);
    const double e = transformCurve(Curve::easeOutCubic, m_handExit);
    setHandPose(3.6 * e, -1.6 * e, -0.35 * e);
    m_hand->updateWorldMatrix(true, true);
    if (m_handExit >= 1.0)
        m_hand->visible = false;
}

void Coin3dStageState::beginStabilizing() {
    if (!m_trajectory || !m_ticket)
        return;
    m_run.settle(m_runId);
    m_phase = CoinPhase::stabilizing;
    m_phaseTimer = 0;
    if (!m_replay)
        m_replay.emplace(*m_trajectory, m_ticket->value, m_coinOnLauncher);
    m_replayPosition = {m_replay->lastStep(), m_replay->lastStep(), 0.0};
    emit changed();
}

void Coin3dStageState::animateStabilizing(double dt) {
    animateHandExit(dt);
    m_phaseTimer += dt;
    const double v = std::clamp(m_phaseTimer / (reducedMotion ? 0.12 : 0.32), 0.0, 1.0);
    const double e = transformCurve(Curve::easeOutCubic, v);
    // Laid flat on the face it shows, on what it landed on, clear of the launcher.
    const CoinPose pose = m_replay->stabilizePose(e);
    m_coinRoot->position = toVec(pose.position);
    m_coinRoot->quaternion = toQuat(pose.orientation);
    m_coinRoot->scale = {1, 1, 1};
    m_coinRoot->updateWorldMatrix(true, true);
    if (m_glow)
        m_glow->position = m_coinRoot->position + Vec3{0, 0.45, 0.45};
    if (v >= 1.0)
        finishFlip();
}

void Coin3dStageState::finishFlip() {
    m_run.settled(m_runId);
    if (!m_ticket)
        return;
    const std::optional<bool> value = m_run.reveal(m_runId);
    if (!value)
        return;
    m_revealedValue = *value;
    m_phase = CoinPhase::revealed;
    m_coinRoot->scale = {1, 1, 1};
    animateCamera(true);
    if (m_glow) {
        const QColor c = *value ? headsColor : tailsColor;
        m_glow->color = scene3d::Color::fromHex(c.rgb() & 0xFFFFFF);
        m_glow->intensity = 1.6;
    }
    enterPlayground();
    if (m_pending) {
        auto pending = std::move(m_pending);
        pending->complete(*value);
    }
    emit changed();
    if (m_controller)
        m_controller->notifyListeners();
}

void Coin3dStageState::enterPlayground() {
    if (!m_coinRoot || !m_plan || !m_world)
        return;
    removeCoinBody();
    for (const auto& body : m_launcherBodies)
        m_world->removeBody(body.get());
    m_launcherBodies.clear();
    if (m_coinOnLauncher)
        m_launcherBodies = addCoinLauncherColliders(*m_world);
    const Vec3 p = m_coinRoot->worldPosition();
    const Quat q = m_coinRoot->worldQuaternion();
    m_body = buildCoinBody(physics::Quat(q.x, q.y, q.z, q.w), physics::Vec3(p.x, p.y, p.z),
                           m_plan->strength);
    m_body->addEventListener(
        "collide", physics::EventListener(this, kCoinCollideListener,
                                          [this](physics::Event& e) { onCoinCollision(e); }));
    m_world->addBody(m_body);
    m_body->sleep();
    m_bodyInWorld = true;
    m_quietFrames = 0;
    m_driver.reset();
}

void Coin3dStageState::animateRevealed(double dt) {
    animateHandExit(dt);
    if (m_glow)
        m_glow->intensity = 1.35 + 0.14 * std::sin(2.1 * m_clock);
    if (!m_body || !liveBodyAwake() || !m_coinRoot)
        return;
    m_driver.advance([this](double step) { m_world->step(step); }, dt);
    if (m_disposed || !m_body)
        return;
    syncCoinVisual(
        {m_body->position.x, m_body->position.y, m_body->position.z},
        {m_body->quaternion.x, m_body->quaternion.y, m_body->quaternion.z, m_body->quaternion.w});
    const bool quiet = m_body->velocity.length() < 0.48 && m_body->angularVelocity.length() < 0.72;
    m_quietFrames = quiet ? m_quietFrames + 1 : 0;
    if (m_quietFrames >= 14) {
        m_quietFrames = 0;
        m_body->sleep();
    }
}

void Coin3dStageState::onCoinCollision(physics::Event& event) {
    if (event.type != "collide")
        return;
    const auto& collide = static_cast<const physics::CollideEvent&>(event);
    const double speed =
        collide.contact ? std::abs(collide.contact->getImpactVelocityAlongNormal()) : 0.0;
    if (speed >= 0.9 && m_clock - m_lastImpactTime >= 0.18) {
        m_lastImpactTime = m_clock;
        if (onImpact)
            onImpact(coinScreenAlignment());
    }
}

void Coin3dStageState::toss(const GestureStrength& gesture) {
    if (m_phase != CoinPhase::revealed || !m_body || !m_coinRoot)
        return;
    m_quietFrames = 0;
    const Vec3 p = m_coinRoot->position;
    const Quat q = m_coinRoot->quaternion;
    m_body->position.set(p.x, p.y, p.z);
    m_body->quaternion.set(q.x, q.y, q.z, q.w);
    const CoinTossImpulse impulse = sandboxCoinToss(gesture, m_random);
    m_body->wakeUp();
    m_body->velocity.set(impulse.linear.x, impulse.linear.y, impulse.linear.z);
    m_body->angularVelocity.set(impulse.angular.x, impulse.angular.y, impulse.angular.z);
}

void Coin3dStageState::holdAim(double angle) {
    m_aim = std::isnan(angle) ? 0.0 : std::clamp(angle, -0.6, 0.6);
}

void Coin3dStageState::holdBend(double amount) {
    if (m_phase != CoinPhase::idle || !m_ready)
        return;
    m_bendTarget = std::isnan(amount) ? 0.0 : std::clamp(amount, 0.0, 1.0);
}

void Coin3dStageState::applyHeldBend() {
    if (!m_thumb)
        return;
    m_bend += (m_bendTarget - m_bend) * 0.45;
    if (std::abs(m_bendTarget - m_bend) < 0.002)
        m_bend = m_bendTarget;
    setThumbAngle(m_thumbRest + 0.5 * m_bend);
    m_scene->updateMatrixWorld();
}

void Coin3dStageState::syncSpringToPlank() {
    if (!m_springs || !m_thumb)
        return;
    const double d = (thumbAngle() - m_thumbRest) / 0.5;
    m_springs->scale = {
        1, d >= 0 ? 1 - 0.47 * std::clamp(d, 0.0, 1.0) : 1 + 0.25 * std::clamp(-d, 0.0, 0.4), 1};
    m_springs->updateWorldMatrix(true, true);
}

void Coin3dStageState::resetToReady() {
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
    removeCoinBody();
    m_trajectory.reset();
    m_replay.reset();
    if (m_coinRoot && m_socket) {
        if (auto coin = sharedOf(m_coinRoot))
            m_socket->add(coin);
        m_coinRoot->position = {0, 0.08, 0};
        m_coinRoot->quaternion = {};
        m_coinRoot->scale = {1, 1, 1};
        m_handExit = 0;
        m_coinOnLauncher = false;
        if (m_springs) {
            m_springs->visible = true;
            m_springs->scale = {1, 1, 1};
        }
        m_hand->visible = true;
        m_hand->position = {0, 0, 0};
        m_hand->quaternion = {};
        setThumbAngle(m_thumbRest);
        if (m_glow) {
            m_glow->color = scene3d::Color::fromHex(0xFFC857);
            m_glow->intensity = 0.78;
            m_glow->position = {0.35, 2.9, 1.1};
        }
        m_scene->updateMatrixWorld();
    }
}

void Coin3dStageState::removeCoinBody() {
    if (!m_body)
        return;
    m_body->removeEventListener(
        "collide", physics::EventListener(this, kCoinCollideListener, [](physics::Event&) {}));
    if (m_bodyInWorld && m_world)
        m_world->removeBody(m_body.get());
    m_bodyInWorld = false;
    m_body.reset();
}

// --------------------------------------------------------------------------------- the camera

void Coin3dStageState::animateCamera(bool immediate) {
    if (!m_camera)
        return;
    const bool revealed = m_phase == CoinPhase::revealed;
    // Under reduced motion the camera does not chase a flip: it stays home until the reveal.
    const bool inFlight = m_phase == CoinPhase::airborne || m_phase == CoinPhase::stabilizing;
    Vec3 goal;
    Vec3 look;
    double factor;
    if (m_coinRoot && ((inFlight && !reducedMotion) || (revealed && m_body && liveBodyAwake()))) {
        const Vec3 coin = m_coinRoot->worldPosition();
        const CoinCameraFrame frame = coinFrameInRoom(
            {coinTrackingCameraPositionForAspect(
                 coin,
                 revealed ? std::optional<double>(coinRevealedDistanceForAspect(m_aspect))
                          : std::nullopt,
                 m_aspect),
             coin},
            kCoinCameraFov, m_aspect);
        goal = frame.position;
        look = frame.target;
        // Placed where it follows the coin, within its step limit.
        factor = 1.0;
    } else {
        const Vec3 coin = m_coinRoot ? m_coinRoot->worldPosition() : Vec3{0, 1.35, 0};
        if (revealed) {
            const Vec3 v = Vec3{m_homeX, 2.25, m_homeZ} - coin;
            const double n = v.length();
            const double f = n > 0.001 ? coinRevealedDistanceForAspect(m_aspect) / n : 0.0;
            goal = {std::clamp(coin.x + v.x * f, -2.6, 2.6),
                    std::clamp(std::max(coin.y + v.y * f, coin.y + 1.05), 0.8, 4.3),
                    coin.z + v.z * f};
        } else {
            const double e = m_phase == CoinPhase::windup && m_plan ? m_plan->energy : 0.0;
            const double k = e * (reducedMotion ? 0.12 : 1.0);
            const double t = m_clock;
            // Reduced motion keeps the wind-up's push toward the launcher as small as its shake.
            goal = {m_homeX + 0.08 * k * std::sin(29 * t),
                    2.25 + 0.055 * k * std::sin(37 * t + 1.2), m_homeZ - 0.28 * k};
            if (m_phase == CoinPhase::idle) {
                const double a = m_aim;
                goal = {goal.x * std::cos(a) + goal.z * std::sin(a), goal.y,
                        -goal.x * std::sin(a) + goal.z * std::cos(a)};
            }
        }
        factor = immediate ? 1.0 : reducedMotion ? 0.32 : revealed ? 0.1 : 0.18;
        if (revealed && !immediate) {
            const double far = std::clamp(0.1 + 0.09 * (coin - m_lookTarget).length(), 0.1, 0.42);
            factor = std::max(factor, far);
        }
        look = revealed ? coin : Vec3{0, 1.35, 0};
        if (revealed) {
            // The coin whole and clear of the screen's result panel and bar.
            const CoinCameraFrame frame =
                coinRevealFrame(goal, coin, kCoinCameraFov, m_aspect, viewBand());
            goal = frame.position;
            look = frame.target;
        }
    }
    if (immediate) {
        m_camera->position = goal;
        m_lookTarget = look;
        m_cameraStep = 0;
        m_lookStep = 0;
    } else {
        // Eased out by the blend, eased in by the step limit: no frame moves the camera or its
        // look target more than twice as far as the one before (a move from rest starts with a
        // step of kCameraFirstStep at most).
        m_camera->position = limitedStep(
            m_camera->position, Vec3::lerp(m_camera->position, goal, factor), m_cameraStep);
        m_lookTarget =
            limitedStep(m_lookTarget, Vec3::lerp(m_lookTarget, look, factor), m_lookStep);
    }
    m_camera->lookAt(m_lookTarget);
    m_camera->updateMatrixWorld();
}

QPointF Coin3dStageState::coinScreenAlignment() {
    if (!m_coinRoot || !m_camera)
        return {0, 0};
    const Vec3 ndc = m_camera->project(m_coinRoot->worldPosition());
    const auto clamp1 = [](double v) { return std::isfinite(v) ? std::clamp(v, -1.0, 1.0) : 0.0; };
    return {clamp1(ndc.x), clamp1(-ndc.y)};
}

// -------------------------------------------------------------------------------- disposal

void Coin3dStageState::failPending(const std::string& message) {
    if (!m_pending)
        return;
    auto pending = std::move(m_pending);
    pending->fail(std::make_exception_ptr(TactileStateError(message)));
}

void Coin3dStageState::dispose() {
    if (m_disposed)
        return;
    m_disposed = true;
    m_ready = false;
    if (m_controller) {
        m_controller->detach(this);
        m_controller = nullptr;
    }
    m_run.cancel();
    ++m_runId;
    if (m_planToken)
        m_planToken->cancel();
    m_planningInFlight = false;
    removeCoinBody();
    failPending("3D coin disposed during flip");
}

}  // namespace vaylo
