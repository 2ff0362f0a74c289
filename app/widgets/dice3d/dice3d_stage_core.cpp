#include "app/widgets/dice3d/dice3d_stage_core.h"

#include "app/tactile/die_kind.h"
#include "app/tactile/plans/dice_roll_planner.h"
#include "app/tactile/plans/dice_sizing.h"
#include "app/tactile/plans/die_shape_data.h"
#include "app/tactile/tactile_errors.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/ui/easing.h"

#include <vaylo/debug_log.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace vaylo {

namespace {

constexpr double kFrameStep = 1.0 / 60.0;
constexpr double kReplayCapSeconds = 5.5;
constexpr double kEscapeLimit = 18.5;

struct Q {
    double x, y, z, w;
};

Q toQ(const DiceQuat& q) {
    return {q.x, q.y, q.z, q.w};
}
DiceQuat fromQ(const Q& q) {
    return DiceQuat(q.x, q.y, q.z, q.w);
}

Q mul(const Q& a, const Q& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Q conj(const Q& q) {
    return {-q.x, -q.y, -q.z, q.w};
}

Q normalised(const Q& q) {
    const double len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (!(len > 0.0) || !std::isfinite(len))
        return {0, 0, 0, 1};
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

Q nlerp(const Q& p, Q r, double u) {
    if (p.x * r.x + p.y * r.y + p.z * r.z + p.w * r.w < 0.0)
        r = {-r.x, -r.y, -r.z, -r.w};
    return normalised({(1 - u) * p.x + u * r.x, (1 - u) * p.y + u * r.y, (1 - u) * p.z + u * r.z,
                       (1 - u) * p.w + u * r.w});
}

Q axisAngleQ(double ax, double ay, double az, double angle) {
    const double s = std::sin(angle / 2.0);
    return {ax * s, ay * s, az * s, std::cos(angle / 2.0)};
}

// Rounding of halves away from zero, as the blend's step arithmetic uses.
int roundHalfAway(double v) {
    return static_cast<int>(std::round(v));
}

bool hasFace(DieKind kind, int face) {
    for (const auto& entry : dieTopology(kind))
        if (entry.value == face)
            return true;
    return false;
}

double kindRadiusFactor(DieKind kind) {
    switch (kind) {
        case DieKind::d8:
            return 0.48;
        case DieKind::d20:
            return 0.5;
        case DieKind::d6:
        case DieKind::d12:
            return 0.44;
    }
    return 0.44;
}

bool poseEscaped(const DiePose& pose, double ceiling) {
    const auto& p = pose.position;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        return true;
    return p.y < -0.5 || p.y > ceiling || std::abs(p.x) > kEscapeLimit ||
           std::abs(p.z) > kEscapeLimit;
}

}  // namespace

DiceQuat orientationForFace(DieKind kind, int face, double yaw) {
    const auto& topology = dieTopology(kind);
    const DiceFaceTopology* entry = &topology.front();
    for (const auto& candidate : topology) {
        if (candidate.value == face) {
            entry = &candidate;
            break;
        }
    }
    // A face the kind does not have (a stale outcome of another set) shows face 1.
    if (entry->value != face) {
        for (const auto& candidate : topology)
            if (candidate.value == 1)
                entry = &candidate;
    }
    const double nx = entry->normal.x, ny = entry->normal.y, nz = entry->normal.z;
    // axis = n x (0, 1, 0)
    double ax = -nz, ay = 0.0, az = nx;
    const double c = std::clamp(ny, -1.0, 1.0);
    Q q{0, 0, 0, 1};
    const double len2 = ax * ax + ay * ay + az * az;
    if (len2 >= 1e-12) {
        const double len = std::sqrt(len2);
        ax /= len, ay /= len, az /= len;
        q = axisAngleQ(ax, ay, az, std::acos(c));
    } else if (c < 0.0) {
        q = axisAngleQ(1, 0, 0, std::numbers::pi);
    }
    return fromQ(mul(axisAngleQ(0, 1, 0, yaw), q));
}

double diceCameraRadiusForBounds(double maxX, double maxY, double maxZ, double minX, double minY,
                                 double minZ, double cx, double cy, double cz) {
    const double hx = std::max(std::abs(minX - cx), std::abs(maxX - cx));
    const double hy = std::max(std::abs(minY - cy), std::abs(maxY - cy));
    const double hz = std::max(std::abs(minZ - cz), std::abs(maxZ - cz));
    return std::sqrt(hx * hx + hy * hy + hz * hz);
}

double diceCameraFollowAlpha(double dt, double rate) {
    if (!std::isfinite(dt) || dt <= 0.0 || rate <= 0.0)
        return 0.0;
    return std::clamp(1.0 - std::exp(-rate * std::min(dt, 0.05)), 0.0, 1.0);
}

double dieVisualRadius(const DiceSpec& spec) {
    double r = 0.0;
    for (int i = 0; i < spec.dieCount(); ++i)
        r = std::max(r, diceScaleForSpecAt(spec, i) * kindRadiusFactor(spec.dice()[i]));
    return r;
}

Dice3dPlanner workerDice3dPlanner(Scheduler& scheduler) {
    return
        [&scheduler](InteractiveDicePlanPayload payload, std::shared_ptr<PlanCancelToken> cancel) {
            return planInteractiveDiceRollOnWorker(scheduler, std::move(payload),
                                                   planInteractiveDiceRoll, std::move(cancel));
        };
}

Dice3dStageCore::Dice3dStageCore(Dice3dStageSettings settings, Options options)
    : m_settings(std::move(settings)),
      m_scheduler(options.scheduler ? options.scheduler : &Scheduler::system()),
      m_planner(options.planner ? std::move(options.planner) : workerDice3dPlanner(*m_scheduler)),
      m_renderFallback(options.renderFallback),
      m_currentSpec(m_settings.spec) {
    m_camera.position =
        DiceVec3(0, 10.5 * m_settings.cameraDistanceScale, 17 * m_settings.cameraDistanceScale);
    m_camera.target = DiceVec3(0, m_settings.cameraTargetHeight, 0);
    if (m_settings.controller)
        m_settings.controller->attach(this);
}

Dice3dStageCore::~Dice3dStageCore() {
    dispose();
}

void Dice3dStageCore::dispose() {
    if (m_disposed)
        return;
    m_disposed = true;
    *m_alive = false;
    if (m_settings.controller)
        m_settings.controller->detach(this);
    m_scheduler->cancel(m_replayWatchdog);
    m_scheduler->cancel(m_fallbackTimer);
    m_replayWatchdog = m_fallbackTimer = 0;
    if (m_planCancel)
        m_planCancel->cancel();
    m_runController.cancel();
    failPending(kDiceDisposedDuringRollError);
}

// ---- results ---------------------------------------------------------------------------------

QCoro::Task<DiceRollOutcome> Dice3dStageCore::awaitPending(std::shared_ptr<PendingRoll> pending) {
    co_await pending->done;
    if (pending->error)
        std::rethrow_exception(pending->error);
    DiceRollOutcome copy = *pending->value;
    co_return copy;
}

void Dice3dStageCore::completePending(const DiceRollOutcome& value) {
    if (auto pending = std::exchange(m_pending, nullptr)) {
        pending->value = value;
        pending->done.set();
    }
}

void Dice3dStageCore::failPending(const std::string& message) {
    if (auto pending = std::exchange(m_pending, nullptr)) {
        pending->error = std::make_exception_ptr(TactileStateError(message));
        pending->done.set();
    }
}

void Dice3dStageCore::notify() {
    if (!m_disposed && m_settings.controller)
        m_settings.controller->notify();
}

void Dice3dStageCore::launchGuarded(const char* label, std::function<QCoro::Task<>()> task) {
    fireAndForget(
        [label, task = std::move(task)]() -> QCoro::Task<> {
            try {
                auto running = task();
                co_await running;
            } catch (const std::exception& error) {
                debugPrint(std::string("[Dice3d] ") + label + " failed: " + error.what());
            } catch (...) {
                debugPrint(std::string("[Dice3d] ") + label + " failed: unknown error");
            }
        },
        "Dice3d");
}

// ---- roll entry ------------------------------------------------------------------------------

QCoro::Task<DiceRollOutcome> Dice3dStageCore::roll(const DiceSpec& spec,
                                                   const GestureStrength& gesture,
                                                   bool reducedMotion,
                                                   OutcomeTicket<DiceRollOutcome> ticket) {
    if (m_disposed)
        throw TactileStateError(kDiceNotMountedError);
    if (!m_sceneReady)
        throw TactileStateError(kDiceStillLoadingError);
    if (isBusy(m_phase) && m_pending) {
        // Joining hands out the roll in progress only when it throws the same set.
        if (!(m_pending->spec == spec)) {
            auto refused = std::make_shared<PendingRoll>(spec);
            refused->error = std::make_exception_ptr(TactileStateError(kDiceOtherSetRollingError));
            refused->done.set();
            return awaitPending(std::move(refused));
        }
        return awaitPending(m_pending);
    }
    const bool reduced = reducedMotion || m_settings.reducedMotion;
    m_runId = m_runController.begin(ticket);

    const QPointF held = m_pickupHolding ? m_pickupOffset : QPointF(0, 0);
    DiceLaunchPlan plan = DiceLaunchPlan::fromGesture(gesture, GesturePoint{held.x(), held.y()},
                                                      ticket.presentationSeed, tableView());
    m_launchPlan = plan;
    m_trajectory.reset();
    m_trajectoryBounds.reset();
    m_ticketCorrections.reset();
    m_replayStep = 0;
    m_lastAppliedStep = -1;
    m_nextImpactIndex = 0;
    m_replayElapsed = 0.0;
    m_settleElapsed = 0.0;
    m_shakeEnergy = 0.0;

    if (m_pickupHolding) {
        releasePickupForRoll();
    } else {
        m_pickupReleased = true;
        m_pickupOffset = m_previousPickupOffset = QPointF(0, -0.16);
    }

    m_stepDriver.reset();
    failPending(kDiceDisposedDuringRollError);  // none can be pending here; keep it tidy
    m_pending = std::make_shared<PendingRoll>(spec);
    auto result = awaitPending(m_pending);
    setPhase(DicePhase::presim);
    changeSpec(spec);

    if (m_renderFallback) {
        finishFallbackRoll(ticket, reduced);
        return result;
    }

    if (m_planCancel)
        m_planCancel->cancel();
    m_planCancel = std::make_shared<PlanCancelToken>();
    InteractiveDicePlanPayload payload{plan, ticket.presentationSeed, reduced, spec, ticket.value};
    const std::int64_t runId = m_runId;
    launchGuarded("roll preparation", [this, spec, runId, payload = std::move(payload)] {
        return prepareRoll(spec, runId, payload);
    });
    return result;
}

QCoro::Task<> Dice3dStageCore::prepareRoll(DiceSpec spec, std::int64_t runId,
                                           InteractiveDicePlanPayload payload) {
    auto alive = m_alive;
    std::optional<DiceRollTrajectory> trajectory;
    try {
        auto planning = m_planner(std::move(payload), m_planCancel);
        trajectory = co_await planning;
    } catch (const std::exception& error) {
        debugPrint(std::string("[Dice3d] trajectory worker failed: ") + error.what());
    }
    if (!*alive || !runIsPreparing(runId))
        co_return;
    // A plan without frames for every die of the set cannot show the throw: the dice then lie at
    // rest on the ticket like a plan that failed.
    const auto framesEveryDie = [&spec](const DiceRollTrajectory& t) {
        if (t.stepCount() == 0 || static_cast<int>(t.frames.size()) < spec.dieCount())
            return false;
        return std::none_of(t.frames.begin(), t.frames.end(),
                            [](const auto& frames) { return frames.empty(); });
    };
    if (!trajectory || !framesEveryDie(*trajectory)) {
        finishWithoutTrajectory();
        co_return;
    }
    // The meshes are poses placed synchronously; a set that is not in place yet is placed now.
    if (!(m_currentSpec == spec) || !meshesCurrent())
        syncMeshesToSpec();
    if (m_currentSpec == spec && meshesCurrent())
        beginReplay(std::move(*trajectory));
    else
        finishWithoutTrajectory();
}

bool Dice3dStageCore::runIsPreparing(std::int64_t runId) const {
    return !m_disposed && runId == m_runId && runId == m_runController.runId() &&
           m_phase == DicePhase::presim;
}

void Dice3dStageCore::finishFallbackRoll(const OutcomeTicket<DiceRollOutcome>& ticket,
                                         bool reducedMotion) {
    // The search keeps a run that lands on the ticket where one exists; nothing is drawn of it.
    m_trajectory = planDiceRoll(*m_launchPlan, ticket.presentationSeed, reducedMotion,
                                m_currentSpec, ticket.value, /*searchForTicketFace=*/true);
    m_runController.launch(m_runId);
    m_scheduler->cancel(m_fallbackTimer);
    const std::int64_t runId = m_runId;
    auto alive = m_alive;
    m_fallbackTimer = m_scheduler->scheduleAfter(reducedMotion ? 60 : 240, [this, alive, runId] {
        if (!*alive || runId != m_runId)
            return;
        m_fallbackTimer = 0;
        m_runController.settle(runId);
        m_runController.settled(runId);
        placeDiceAtRest(m_runController.ticket() ? &m_runController.ticket()->value.faces()
                                                 : nullptr);
        reveal(runId);
    });
}

// ---- phase and set ---------------------------------------------------------------------------

void Dice3dStageCore::setPhase(DicePhase phase) {
    const bool wasBusy = isBusy(m_phase);
    m_phase = phase;
    const bool busyNow = isBusy(phase);
    if (wasBusy != busyNow && m_settings.onRollingChanged)
        m_settings.onRollingChanged(busyNow);
    notify();
}

void Dice3dStageCore::show(const DiceSpec& spec) {
    if (m_phase == DicePhase::presim) {
        // Switching now would swap the dice under the roll being planned for them.
        m_specAfterReveal = spec;
        return;
    }
    changeSpec(spec);
}

void Dice3dStageCore::changeSpec(const DiceSpec& spec) {
    if (spec == m_currentSpec)
        return;
    if (m_phase == DicePhase::rolling || m_phase == DicePhase::settling)
        return;
    m_pickupHolding = false;
    m_pickupReleased = false;
    m_currentSpec = spec;
    if (m_sceneReady) {
        spawnDice();
        frameCamera(0.0, /*immediate=*/true, /*preserveOrbit=*/true);
    }
}

int Dice3dStageCore::poseCount() const {
    return std::min(static_cast<int>(m_dice.size()), m_currentSpec.dieCount());
}

bool Dice3dStageCore::meshesCurrent() const {
    return m_meshSpec && *m_meshSpec == m_currentSpec &&
           static_cast<int>(m_dice.size()) == m_currentSpec.dieCount();
}

void Dice3dStageCore::spawnDice() {
    const DiceSpec spec = m_currentSpec;
    const std::vector<int>* faces = m_lastOutcome ? &m_lastOutcome->faces() : nullptr;
    m_dice.assign(static_cast<std::size_t>(spec.dieCount()), DiePose{});
    for (int k = 0; k < spec.dieCount(); ++k) {
        const int face = faces && static_cast<int>(faces->size()) == spec.dieCount()
                             ? (*faces)[static_cast<std::size_t>(k)]
                             : 1;
        m_dice[static_cast<std::size_t>(k)] = restPose(spec, k, face);
    }
    m_meshSpec = spec;
    if (onMeshesChanged)
        onMeshesChanged();
}

void Dice3dStageCore::syncMeshesToSpec() {
    if (meshesCurrent())
        return;
    spawnDice();
}

double Dice3dStageCore::restHeight(const DiceSpec& spec, int index) {
    const RestKey key{index, spec};
    if (auto it = m_restHeights.find(key); it != m_restHeights.end())
        return it->second;
    const DieKind kind = spec.dice()[static_cast<std::size_t>(index)];
    const DieShapeData shape = dieShapeData(kind, diceScaleForSpecAt(spec, index));
    double lowest;
    if (shape.type == DieShapeData::Type::box) {
        lowest = -shape.halfExtent;
    } else {
        lowest = std::numeric_limits<double>::infinity();
        for (const auto& v : shape.vertices)
            lowest = std::min(lowest, static_cast<double>(v.y));
    }
    const double height = std::isfinite(lowest) ? -lowest + 0.02 : 2.0;
    m_restHeights.emplace(key, height);
    return height;
}

DiePose Dice3dStageCore::restPose(const DiceSpec& spec, int index, int face) {
    const DieKind kind = spec.dice()[static_cast<std::size_t>(index)];
    if (!hasFace(kind, face))
        face = 1;
    const auto offset = diceClusterOffset(spec, index);
    DiePose pose;
    pose.position = DiceVec3(offset.x, restHeight(spec, index), offset.z);
    pose.orientation = orientationForFace(kind, face, 0.7 * index);
    return pose;
}

void Dice3dStageCore::placeDiceAtRest(const std::vector<int>* faces) {
    const int count = poseCount();
    for (int i = 0; i < count; ++i) {
        const int face = faces && static_cast<int>(faces->size()) > i
                             ? (*faces)[static_cast<std::size_t>(i)]
                             : 1;
        m_dice[static_cast<std::size_t>(i)] = restPose(m_currentSpec, i, face);
    }
}

bool Dice3dStageCore::updateSettings(Dice3dStageSettings settings) {
    Dice3dStageSettings old = std::exchange(m_settings, std::move(settings));
    if (old.controller != m_settings.controller) {
        if (old.controller)
            old.controller->detach(this);
        if (m_settings.controller)
            m_settings.controller->attach(this);
    }
    if (!(m_settings.spec == old.spec) && !(m_settings.spec == m_currentSpec)) {
        if (m_phase == DicePhase::idle || m_phase == DicePhase::revealed)
            changeSpec(m_settings.spec);
        else if (m_phase == DicePhase::presim)
            m_specAfterReveal = m_settings.spec;
    }
    if (old.centerFraming != m_settings.centerFraming ||
        old.cameraDistanceScale != m_settings.cameraDistanceScale ||
        old.cameraTargetHeight != m_settings.cameraTargetHeight ||
        old.cameraElevationDegrees != m_settings.cameraElevationDegrees)
        resetView();
    return old.tableColor != m_settings.tableColor ||
           old.backdropColor != m_settings.backdropColor ||
           old.accentColor != m_settings.accentColor || old.rimColor != m_settings.rimColor ||
           old.lookKey != m_settings.lookKey ||
           !dieColorMapsEqual(old.dieColors, m_settings.dieColors);
}

void Dice3dStageCore::setSceneReady(bool ready, bool tellOwner) {
    if (m_disposed || ready == m_sceneReady)
        return;
    m_sceneReady = ready;
    if (ready) {
        // A new view that comes up while a roll is under way shows the roll's own poses: laid at
        // rest now, a settling roll would keep the last outcome's faces through its reveal.
        const bool keepRollPoses = isBusy(m_phase) && meshesCurrent();
        if (!keepRollPoses)
            spawnDice();
        else if (onMeshesChanged)
            onMeshesChanged();
        if (!m_renderFallback) {
            m_cameraFramed = false;
            frameCamera(0.0, /*immediate=*/true, /*preserveOrbit=*/false);
            if (onCameraReset)
                onCameraReset();
        }
    }
    if (!tellOwner)
        return;
    if (m_settings.onReadyChanged)
        m_settings.onReadyChanged(ready);
    notify();
}

void Dice3dStageCore::reportSceneLoading() {
    if (m_disposed || m_sceneReady)
        return;
    if (m_settings.onReadyChanged)
        m_settings.onReadyChanged(false);
    notify();
}

bool Dice3dStageCore::semanticsTap() {
    Dice3dController* controller = m_settings.controller;
    if (m_disposed || !m_sceneReady || isBusy(m_phase) || !controller)
        return false;
    const DiceSpec spec = m_currentSpec;
    launchGuarded("semantic roll", [controller, spec]() -> QCoro::Task<> {
        auto rolling = controller->roll(spec);
        co_await rolling;
    });
    return true;
}

void Dice3dStageCore::resetCameraState() {
    m_cameraFramed = false;
    m_shakeOffset = DiceVec3();
}

// ---- replay ----------------------------------------------------------------------------------

double Dice3dStageCore::replayPlaybackRate() const {
    if (m_settings.reducedMotion)
        return 1.0;
    if (!m_launchPlan)
        return 0.82;
    return 0.82 - 0.12 * m_launchPlan->strength;
}

void Dice3dStageCore::beginReplay(DiceRollTrajectory trajectory) {
    m_pickupReleased = false;
    DiceTrajectoryBounds bounds{
        std::numeric_limits<double>::infinity(),  std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::infinity(),  -std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (const auto& die : trajectory.frames) {
        for (const auto& frame : die) {
            const auto& p = frame.position;
            // A frame that is not finite would poison the framing box; it is left out.
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                continue;
            bounds.minX = std::min(bounds.minX, double(p.x));
            bounds.minY = std::min(bounds.minY, double(p.y));
            bounds.minZ = std::min(bounds.minZ, double(p.z));
            bounds.maxX = std::max(bounds.maxX, double(p.x));
            bounds.maxY = std::max(bounds.maxY, double(p.y));
            bounds.maxZ = std::max(bounds.maxZ, double(p.z));
        }
    }
    m_trajectory = std::move(trajectory);
    if (std::isfinite(bounds.minX))
        m_trajectoryBounds = bounds;
    else
        m_trajectoryBounds.reset();
    configureTicketBlend(*m_trajectory);
    m_replayStep = 0;
    m_lastAppliedStep = -1;
    m_nextImpactIndex = 0;
    m_replayElapsed = 0.0;
    syncMeshesToSpec();
    applyReplayBlend(0, 0, 0.0);
    setPhase(DicePhase::rolling);
    m_runController.launch(m_runId);

    const int steps = m_trajectory->stepCount();
    const double rate = m_settings.reducedMotion ? 4.0 : replayPlaybackRate();
    const double seconds = std::min(steps / 60.0 / rate, kReplayCapSeconds) + 0.25;
    m_scheduler->cancel(m_replayWatchdog);
    auto alive = m_alive;
    m_replayWatchdog = m_scheduler->scheduleAfter(
        static_cast<qint64>(std::llround(seconds * 1000.0)), [this, alive] {
            if (!*alive)
                return;
            m_replayWatchdog = 0;
            if (m_phase == DicePhase::rolling)
                finishReplayAtRest();
        });
}

void Dice3dStageCore::configureTicketBlend(const DiceRollTrajectory& trajectory) {
    const auto& ticket = m_runController.ticket();
    if (trajectory.matchesTicket || !ticket) {
        m_ticketCorrections.reset();
        return;
    }
    const int n = std::max(0, trajectory.stepCount() - 1);
    const int f = trajectory.impacts.empty()
                      ? roundHalfAway(0.42 * n)
                      : std::clamp(trajectory.impacts.front().step, 1, std::max(1, n));
    const int k = std::min(36, std::max(8, n / 5));
    const int L = std::max(1, n - k);
    m_blendStartStep = std::min(std::max(1, roundHalfAway(0.1 * n)), std::max(1, L - 1));
    const int lo = m_blendStartStep + 1;
    const int hi = std::max(m_blendStartStep + 1, L);
    m_blendEndStep = std::clamp(std::min(roundHalfAway(0.58 * n), f + 18), lo, hi);

    std::vector<DiceQuat> corrections;
    const auto& faces = ticket->value.faces();
    const int dice = std::min(m_currentSpec.dieCount(), static_cast<int>(trajectory.frames.size()));
    corrections.reserve(static_cast<std::size_t>(dice));
    for (int i = 0; i < dice; ++i) {
        const auto& frames = trajectory.frames[static_cast<std::size_t>(i)];
        if (frames.empty()) {
            corrections.emplace_back();
            continue;
        }
        const int face =
            static_cast<int>(faces.size()) > i ? faces[static_cast<std::size_t>(i)] : 1;
        const double yaw = static_cast<double>((ticket->presentationSeed + 97LL * i) % 360) *
                           std::numbers::pi / 180.0;
        const Q target =
            toQ(orientationForFace(m_currentSpec.dice()[static_cast<std::size_t>(i)], face, yaw));
        const auto& lastOrientation = frames.back().orientation;
        const Q last{lastOrientation.x, lastOrientation.y, lastOrientation.z, lastOrientation.w};
        corrections.push_back(fromQ(mul(target, conj(normalised(last)))));
    }
    m_ticketCorrections = std::move(corrections);
}

void Dice3dStageCore::applyReplayBlend(int a, int b, double u) {
    if (!m_trajectory)
        return;
    const int dice = std::min(poseCount(), static_cast<int>(m_trajectory->frames.size()));
    const double span = std::max(m_blendEndStep - m_blendStartStep, 1);
    for (int i = 0; i < dice; ++i) {
        const auto& frames = m_trajectory->frames[static_cast<std::size_t>(i)];
        if (frames.empty())
            continue;
        const int last = static_cast<int>(frames.size()) - 1;
        const auto& fa = frames[static_cast<std::size_t>(std::clamp(a, 0, last))];
        const auto& fb = frames[static_cast<std::size_t>(std::clamp(b, 0, last))];
        DiePose& pose = m_dice[static_cast<std::size_t>(i)];
        pose.position = DiceVec3(fa.position.x + (fb.position.x - fa.position.x) * u,
                                 fa.position.y + (fb.position.y - fa.position.y) * u,
                                 fa.position.z + (fb.position.z - fa.position.z) * u);
        Q q = nlerp({fa.orientation.x, fa.orientation.y, fa.orientation.z, fa.orientation.w},
                    {fb.orientation.x, fb.orientation.y, fb.orientation.z, fb.orientation.w}, u);
        if (m_ticketCorrections && i < static_cast<int>(m_ticketCorrections->size())) {
            const double s = a + (b - a) * u;
            if (s >= m_blendStartStep) {
                const double w = transformCurve(
                    Curve::easeInOutCubic, std::clamp((s - m_blendStartStep) / span, 0.0, 1.0));
                const Q correction = toQ((*m_ticketCorrections)[static_cast<std::size_t>(i)]);
                q = normalised(mul(nlerp({0, 0, 0, 1}, correction, w), q));
            }
        }
        pose.orientation = fromQ(q);
    }
}

void Dice3dStageCore::tick(double dt) {
    if (m_disposed)
        return;
    if (!std::isfinite(dt) || dt < 0.0)
        dt = 0.0;
    m_sceneClock += dt;
    if (m_phase == DicePhase::rolling)
        advanceReplay(dt);
    else if (m_phase == DicePhase::settling)
        advanceSettle(dt);
    if (m_pickupHolding || m_pickupReleased)
        animatePickup(dt);
    frameCamera(dt, false, true);
    animateCameraShake(dt);
}

void Dice3dStageCore::advanceReplay(double dt) {
    if (!m_trajectory)
        return;
    m_replayElapsed += dt;
    const int last = std::max(0, m_trajectory->stepCount() - 1);
    const int perStep = m_settings.reducedMotion ? 4 : 1;
    m_stepDriver.advance(
        [this, last, perStep](double) { m_replayStep = std::min(m_replayStep + perStep, last); },
        dt * replayPlaybackRate());
    if (m_settings.reducedMotion ? m_replayElapsed > 0.5 : m_replayElapsed >= kReplayCapSeconds)
        m_replayStep = last;

    if (m_replayStep != m_lastAppliedStep) {
        m_lastAppliedStep = m_replayStep;
        const auto& impacts = m_trajectory->impacts;
        while (m_nextImpactIndex < impacts.size() &&
               impacts[m_nextImpactIndex].step <= m_replayStep) {
            const DiceImpactEvent impact = impacts[m_nextImpactIndex++];
            const double energy = m_launchPlan ? m_launchPlan->energy : 0.0;
            m_shakeEnergy = std::min(1.0, m_shakeEnergy + impact.speed / 60.0 * energy);
            if (m_settings.onImpact)
                m_settings.onImpact(impact);
            if (m_phase != DicePhase::rolling || !m_trajectory)
                return;  // the owner's callback ended the roll
        }
    }
    const int b = std::min(m_replayStep + perStep, last);
    const double fraction =
        b == m_replayStep ? 0.0 : std::clamp(m_stepDriver.accumulator() / kFrameStep, 0.0, 1.0);
    applyReplayBlend(m_replayStep, b, fraction);
    if (m_replayStep >= last)
        beginSettle();
}

void Dice3dStageCore::beginSettle() {
    if (!m_trajectory || !m_runController.ticket())
        return;
    m_scheduler->cancel(m_replayWatchdog);
    m_replayWatchdog = 0;
    m_settleElapsed = 0.0;
    recoverEscapedDice();
    setPhase(DicePhase::settling);
    m_runController.settle(m_runId);
}

void Dice3dStageCore::advanceSettle(double dt) {
    m_settleElapsed += dt;
    if (m_settleElapsed >= (m_settings.reducedMotion ? 0.08 : 0.18)) {
        m_runController.settled(m_runId);
        reveal(m_runId);
    }
}

void Dice3dStageCore::finishReplayAtRest() {
    if (m_trajectory && m_trajectory->stepCount() > 0) {
        const int last = m_trajectory->stepCount() - 1;
        m_replayStep = m_lastAppliedStep = last;
        applyReplayBlend(last, last, 0.0);
    }
    beginSettle();
}

void Dice3dStageCore::recoverEscapedDice() {
    const int count = m_currentSpec.dieCount();
    double ceiling = -std::numeric_limits<double>::infinity();
    for (int i = 0; i < count; ++i)
        ceiling = std::max(ceiling, restHeight(m_currentSpec, i));
    ceiling += 1.5;
    bool escaped = static_cast<int>(m_dice.size()) != count;
    for (int i = 0; i < poseCount() && !escaped; ++i)
        escaped = poseEscaped(m_dice[static_cast<std::size_t>(i)], ceiling);
    if (!escaped)
        return;
    const auto& ticket = m_runController.ticket();
    placeDiceAtRest(ticket ? &ticket->value.faces() : nullptr);
}

void Dice3dStageCore::finishWithoutTrajectory() {
    m_pickupReleased = false;
    syncMeshesToSpec();
    const auto& ticket = m_runController.ticket();
    placeDiceAtRest(ticket ? &ticket->value.faces() : nullptr);
    m_runController.launch(m_runId);
    m_runController.settle(m_runId);
    m_runController.settled(m_runId);
    reveal(m_runId);
}

void Dice3dStageCore::reveal(std::int64_t runId) {
    const auto value = m_runController.reveal(runId);
    if (!value)
        return;
    m_lastOutcome = *value;
    setPhase(DicePhase::revealed);
    if (auto next = std::exchange(m_specAfterReveal, std::nullopt))
        changeSpec(*next);
    frameCamera(0.0, /*immediate=*/true, /*preserveOrbit=*/true);
    completePending(*value);
    if (m_settings.onResult)
        m_settings.onResult(*value);
    notify();
}

// ---- pickup ----------------------------------------------------------------------------------

namespace {
QPointF clampPickup(QPointF p) {
    const auto c = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -1.0, 1.0); };
    return {c(p.x()), c(p.y())};
}
}  // namespace

void Dice3dStageCore::beginPickup(QPointF offset) {
    if (!m_sceneReady || isBusy(m_phase))
        return;
    m_pickupHolding = true;
    m_pickupReleased = false;
    m_pickupOffset = m_previousPickupOffset = clampPickup(offset);
    notify();
}

void Dice3dStageCore::movePickup(QPointF offset) {
    if (!m_pickupHolding || isBusy(m_phase))
        return;
    const QPointF p = clampPickup(offset);
    const QPointF delta = p - m_previousPickupOffset;
    m_pickupOffset = m_previousPickupOffset = p;
    if (delta.isNull())
        return;
    const Q tumble =
        mul(mul(axisAngleQ(1, 0, 0, -1.8 * delta.y()), axisAngleQ(0, 1, 0, 1.25 * delta.x())),
            axisAngleQ(0, 0, 1, 1.55 * delta.x()));
    for (int i = 0; i < poseCount(); ++i) {
        auto& pose = m_dice[static_cast<std::size_t>(i)];
        pose.orientation = fromQ(normalised(mul(toQ(pose.orientation), tumble)));
    }
}

void Dice3dStageCore::releasePickupForRoll() {
    if (!m_pickupHolding)
        return;
    m_pickupHolding = false;
    m_pickupReleased = true;
    notify();
}

void Dice3dStageCore::cancelPickup() {
    if (!m_pickupHolding && !m_pickupReleased)
        return;
    m_pickupHolding = false;
    m_pickupReleased = false;
    placeDiceAtRest(m_lastOutcome ? &m_lastOutcome->faces() : nullptr);
    notify();
}

void Dice3dStageCore::animatePickup(double dt) {
    if (m_dice.empty())
        return;
    const double k = 1.0 - std::exp(-dt * (m_pickupHolding ? 18.0 : 9.0));
    const double lift = std::max(0.0, -m_pickupOffset.y());
    for (int i = 0; i < poseCount(); ++i) {
        auto& pose = m_dice[static_cast<std::size_t>(i)];
        const auto c = diceClusterOffset(m_currentSpec, i);
        const double h = restHeight(m_currentSpec, i);
        const double tx = c.x + 3.8 * m_pickupOffset.x();
        const double ty = 2.2 * lift + 1.55 + h;
        const double tz = c.z + 1.35 * m_pickupOffset.y();
        pose.position = DiceVec3(pose.position.x + (tx - pose.position.x) * k,
                                 pose.position.y + (ty - pose.position.y) * k,
                                 pose.position.z + (tz - pose.position.z) * k);
        if (m_pickupReleased) {
            const double zSpin = (i % 2 == 0 ? 1.35 : -1.35) * dt;
            const Q spin = mul(axisAngleQ(1, 0, 0, 1.8 * dt), axisAngleQ(0, 0, 1, zSpin));
            pose.orientation = fromQ(normalised(mul(toQ(pose.orientation), spin)));
        }
    }
}

// ---- camera ----------------------------------------------------------------------------------

DiceVec3 Dice3dStageCore::cameraDirection() const {
    const double e = m_settings.cameraElevationDegrees * std::numbers::pi / 180.0;
    return DiceVec3(0.0, std::sin(e), std::cos(e));
}

DiceTableView Dice3dStageCore::tableView() const {
    if (m_renderFallback) {
        const auto d = cameraDirection();
        return DiceTableView::fromCameraOffset(d.x, d.y, d.z);
    }
    return DiceTableView::fromCameraOffset(
        double(m_camera.position.x) - m_shakeOffset.x - m_camera.target.x,
        double(m_camera.position.y) - m_shakeOffset.y - m_camera.target.y,
        double(m_camera.position.z) - m_shakeOffset.z - m_camera.target.z);
}

DiceCameraFrame Dice3dStageCore::cameraFrame() const {
    const double inf = std::numeric_limits<double>::infinity();
    const double r = dieVisualRadius(m_currentSpec);
    double minX = inf, minY = inf, minZ = inf, maxX = -inf, maxY = -inf, maxZ = -inf;
    for (int i = 0; i < poseCount(); ++i) {
        const auto& p = m_dice[static_cast<std::size_t>(i)].position;
        // A die in a non-finite place would throw the whole camera off; it is skipped.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            continue;
        minX = std::min(minX, p.x - r), maxX = std::max(maxX, p.x + r);
        minY = std::min(minY, p.y - r), maxY = std::max(maxY, p.y + r);
        minZ = std::min(minZ, p.z - r), maxZ = std::max(maxZ, p.z + r);
    }
    const bool rolling = m_phase == DicePhase::rolling;
    if (rolling && m_trajectoryBounds) {
        const auto& b = *m_trajectoryBounds;
        minX = std::min(minX, b.minX - r), maxX = std::max(maxX, b.maxX + r);
        minY = std::min(minY, b.minY - 0.35 * r), maxY = std::max(maxY, b.maxY + 0.55 * r);
        minZ = std::min(minZ, b.minZ - r), maxZ = std::max(maxZ, b.maxZ + r);
    }
    if (rolling && !m_settings.centerFraming) {
        minX = std::min(minX, -7.5), maxX = std::max(maxX, 7.5);
        minZ = std::min(minZ, -7.5), maxZ = std::max(maxZ, 7.5);
    }
    if (!std::isfinite(minX)) {
        // No die with a usable place: frame the table's middle.
        minX = minZ = -r, maxX = maxZ = r, minY = 0, maxY = 2 * r;
    }
    minY = std::min(minY, -0.7);
    const double bias = rolling ? 0.58 : 1.0;
    const double cx = m_settings.centerFraming ? 0.0 : (minX + maxX) / 2.0 * bias;
    const double cz = m_settings.centerFraming ? 0.0 : (minZ + maxZ) / 2.0 * bias;
    const double cy = std::max(m_settings.cameraTargetHeight, (minY + maxY) / 2.0);
    const double radius =
        std::max(6.0, diceCameraRadiusForBounds(maxX, maxY, maxZ, minX, minY, minZ, cx, cy, cz));
    const double v = m_camera.fovDegrees * std::numbers::pi / 180.0;
    const double aspect = std::max(0.1, m_camera.aspect);
    const double h = 2.0 * std::atan(std::tan(v / 2.0) * aspect);
    const double half = std::max(0.1, std::min(v, h) / 2.0);
    double distance = radius / std::sin(half) * m_settings.cameraDistanceScale * 1.1;
    if (rolling)
        distance *= 1.08 + 0.14 * (m_launchPlan ? m_launchPlan->strength : 0.0);
    return {DiceVec3(cx, cy, cz), distance};
}

void Dice3dStageCore::frameCamera(double delta, bool immediate, bool preserveOrbit) {
    if (m_dice.empty() || m_renderFallback)
        return;
    m_camera.position = DiceVec3(double(m_camera.position.x) - m_shakeOffset.x,
                                 double(m_camera.position.y) - m_shakeOffset.y,
                                 double(m_camera.position.z) - m_shakeOffset.z);
    m_shakeOffset = DiceVec3();
    const DiceCameraFrame frame = cameraFrame();
    DiceVec3 direction = cameraDirection();
    if (preserveOrbit && m_cameraFramed) {
        DiceVec3 d(double(m_camera.position.x) - m_camera.target.x,
                   double(m_camera.position.y) - m_camera.target.y,
                   double(m_camera.position.z) - m_camera.target.z);
        if (d.normalize() > 0.0 && d.isFinite())
            direction = d;
    }
    const double rate = m_phase == DicePhase::rolling    ? 8.4
                        : m_phase == DicePhase::settling ? 7.0
                                                         : 9.2;
    const double alpha = (immediate || !m_cameraFramed) ? 1.0 : diceCameraFollowAlpha(delta, rate);
    const auto lerp = [alpha](double a, double b) { return a + (b - a) * alpha; };
    const double px = frame.center.x + direction.x * frame.distance;
    const double py = frame.center.y + direction.y * frame.distance;
    const double pz = frame.center.z + direction.z * frame.distance;
    m_camera.target =
        DiceVec3(lerp(m_camera.target.x, frame.center.x), lerp(m_camera.target.y, frame.center.y),
                 lerp(m_camera.target.z, frame.center.z));
    m_camera.position = DiceVec3(lerp(m_camera.position.x, px), lerp(m_camera.position.y, py),
                                 lerp(m_camera.position.z, pz));
    m_cameraFramed = true;
}

void Dice3dStageCore::animateCameraShake(double dt) {
    m_shakeEnergy *= std::exp(-4.0 * dt);
    if (m_settings.reducedMotion || m_shakeEnergy < 0.003 || m_renderFallback)
        return;
    const double a = m_shakeEnergy * (m_launchPlan ? m_launchPlan->energy : 0.0) * 0.35;
    const double t = m_sceneClock;
    m_shakeOffset = DiceVec3(a * std::sin(41 * t), 0.6 * a * std::sin(53 * t + 1.1),
                             0.18 * a * std::sin(37 * t + 0.4));
    m_camera.position = DiceVec3(double(m_camera.position.x) + m_shakeOffset.x,
                                 double(m_camera.position.y) + m_shakeOffset.y,
                                 double(m_camera.position.z) + m_shakeOffset.z);
}

void Dice3dStageCore::resetView() {
    if (m_renderFallback || !m_sceneReady)
        return;
    m_cameraFramed = false;
    m_shakeOffset = DiceVec3();
    if (!m_dice.empty()) {
        frameCamera(0.0, true, false);
    } else {
        m_camera.target = DiceVec3(0, m_settings.cameraTargetHeight, 0);
        m_camera.position =
            DiceVec3(0, 10.5 * m_settings.cameraDistanceScale, 17 * m_settings.cameraDistanceScale);
        m_cameraFramed = true;
    }
    if (onCameraReset)
        onCameraReset();
}

}  // namespace vaylo
