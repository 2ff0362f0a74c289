/*
 * Runs the dice stage's roll from entry to the start of its replay, and handles set changes, die
 * placement and scene readiness. roll() checks the stage's state, clears the previous roll's
 * replay and settle state, and starts a shared pending result. In the flat view it then plans the
 * throw on the spot and reveals it from a timer; otherwise it launches prepareRoll, which awaits
 * the planner on a worker and then either begins the replay or lays the dice at rest. Work that
 * resumes later checks both the lifetime token and the run token, so a disposed core or a newer
 * roll is left alone. spawnDice rebuilds the poses in m_dice for the current set and tells the
 * view through onMeshesChanged.
 */
#include "app/widgets/dice3d/dice3d_stage_core.h"

#include "app/tactile/die_kind.h"
#include "app/tactile/plans/dice_roll_planner.h"
#include "app/tactile/plans/dice_sizing.h"
#include "app/tactile/plans/planning_worker.h"
#include "app/tactile/tactile_errors.h"
#include "toolkit/base/fire_and_forget.h"

#include "toolkit/core/debug_log.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vaylo {

// Builds the replay on the ticket's faces, then plans the settle from each die's pose at the
// replay's last step. The settle is given the ticket's faces only when the trajectory's
// matchesTicket is false.
PlannedDiceThrow presentPlannedThrow(const InteractiveDicePlanPayload& payload,
                                     DiceRollTrajectory trajectory) {
    PlannedDiceThrow planned;
    const std::vector<int>& faces = payload.ticketOutcome.faces();
    planned.replay = DiceReplay(payload.spec, std::move(trajectory), &faces);
    const DiceReplay& replay = planned.replay;
    // With fewer replayed dice than the set, or no steps, the throw comes back with an empty
    // settleFrom and a default settle.
    if (replay.dieCount() < payload.spec.dieCount() || replay.trajectory().stepCount() == 0)
        return planned;
    for (int i = 0; i < replay.dieCount(); ++i)
        planned.settleFrom.push_back(replay.pose(i, replay.lastStep(), replay.lastStep(), 0.0));
    std::vector<double> heights;
    // Rest heights are computed directly here, not through the stage's cache, because this may run
    // off the UI thread.
    for (int i = 0; i < payload.spec.dieCount(); ++i)
        heights.push_back(dieRestHeight(payload.spec, i));
    planned.settle = planDiceSettle(payload.spec, planned.settleFrom,
                                    replay.trajectory().matchesTicket ? nullptr : &faces, heights,
                                    payload.cameraAzimuth);
    return planned;
}

// The job owns moved copies of the payload and the planner, so it can run on the worker after this
// coroutine suspends. Any throw from starting or awaiting the plan, the deadline included, becomes
// a log line and nullopt.
QCoro::Task<std::optional<PlannedDiceThrow>> planDiceThrowOnWorker(
    Scheduler& scheduler, InteractiveDicePlanPayload payload,
    std::shared_ptr<PlanCancelToken> cancel, InteractiveDicePlanner planner) {
    std::function<PlannedDiceThrow(const PlanCancelToken&)> job =
        [payload = std::move(payload), planner = std::move(planner)](const PlanCancelToken& token) {
            return presentPlannedThrow(payload, planner(payload, &token));
        };
    std::string failure;
    try {
        auto planning = runPlanOnWorker<PlannedDiceThrow>(scheduler, kDicePlanDeadlineMs,
                                                          std::move(job), std::move(cancel));
        co_return co_await planning;
    } catch (...) {
        // Only the text is kept in the handler; it is logged after the try block, which is reached
        // only on failure.
        failure = describe(std::current_exception());
    }
    debugPrint("[Dice3d] trajectory worker failed: " + failure);
    co_return std::nullopt;
}

// Captures the scheduler by reference, so it must outlive every call of the returned planner. The
// default planner argument, planInteractiveDiceRoll, is used.
Dice3dPlanner workerDice3dPlanner(Scheduler& scheduler) {
    return
        [&scheduler](InteractiveDicePlanPayload payload, std::shared_ptr<PlanCancelToken> cancel) {
            return planDiceThrowOnWorker(scheduler, std::move(payload), std::move(cancel));
        };
}

// m_scheduler and m_settings are declared before m_planner and m_currentSpec, so both are already
// set when those initializers read them. With a distance scale of 1 the camera starts at (0, 10.5,
// 17). The controller is attached last, once the core is fully built.
Dice3dStageCore::Dice3dStageCore(Dice3dStageSettings settings, Scheduler& scheduler,
                                 Options options)
    : m_settings(std::move(settings)),
      m_scheduler(scheduler),
      m_planner(options.planner ? std::move(options.planner) : workerDice3dPlanner(m_scheduler)),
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

// Ending the lifetime first makes repeat calls return at once and silences notify(). It also makes
// tokens taken earlier test false, so resumed planning and timers do nothing. Timer ids are zeroed
// after they are cancelled. Every caller awaiting the roll receives kDiceDisposedDuringRollError.
void Dice3dStageCore::dispose() {
    if (m_lifetime.ended())
        return;
    m_lifetime.end();
    if (m_settings.controller)
        m_settings.controller->detach(this);
    m_scheduler.cancel(m_replayWatchdog);
    m_scheduler.cancel(m_fallbackTimer);
    m_replayWatchdog = m_fallbackTimer = 0;
    if (m_planCancel)
        m_planCancel->cancel();
    m_runController.cancel();
    failPending(kDiceDisposedDuringRollError);
}

// ---- results ---------------------------------------------------------------------------------

void Dice3dStageCore::failPending(const std::string& message) {
    // Every caller joined to the pending roll receives the same TactileStateError.
    m_pending.fail(std::make_exception_ptr(TactileStateError(message)));
}

void Dice3dStageCore::notify() {
    if (!m_lifetime.ended() && m_settings.controller)
        m_settings.controller->notify();
}

// Runs the task detached. task() is called inside the try, so a throw while creating the task is
// logged under the label just like one while awaiting it.
void Dice3dStageCore::launchGuarded(const char* label, std::function<QCoro::Task<>()> task) {
    fireAndForget(
        [label, task = std::move(task)]() -> QCoro::Task<> {
            try {
                auto running = task();
                co_await running;
            } catch (...) {
                debugPrint(std::string("[Dice3d] ") + label +
                           " failed: " + describe(std::current_exception()));
            }
        },
        "Dice3d");
}

// ---- roll entry ------------------------------------------------------------------------------

QCoro::Task<DiceRollOutcome> Dice3dStageCore::roll(const DiceSpec& spec,
                                                   const GestureStrength& gesture,
                                                   bool reducedMotion,
                                                   OutcomeTicket<DiceRollOutcome> ticket) {
    // roll returns its task with plain return rather than co_return, so these checks throw
    // straight at the caller instead of through the task.
    if (m_lifetime.ended())
        throw TactileStateError(kDiceNotMountedError);
    if (!m_sceneReady)
        throw TactileStateError(kDiceStillLoadingError);
    // A caller throwing the same set awaits the running roll's outcome; a different set gets a
    // task that fails at once, and the running roll goes on.
    if (isBusy(m_phase) && m_pending.isPending()) {
        // Joining hands out the roll in progress only when it throws the same set.
        if (!(m_pendingSpec == spec)) {
            SharedPendingResult<DiceRollOutcome> refused;
            auto refusal = refused.start();
            refused.fail(std::make_exception_ptr(TactileStateError(kDiceOtherSetRollingError)));
            return refusal;
        }
        return m_pending.join();
    }
    // Motion is reduced when either the caller or the settings ask for it.
    const bool reduced = reducedMotion || m_settings.reducedMotion;
    m_runId = m_runController.begin(ticket);

    // A die held in pickup throws from where it is held; otherwise the gesture starts from the
    // origin.
    const QPointF held = m_pickupHolding ? m_pickupOffset : QPointF(0, 0);
    DiceLaunchPlan plan = DiceLaunchPlan::fromGesture(gesture, GesturePoint{held.x(), held.y()},
                                                      ticket.presentationSeed, tableView());
    m_launchPlan = plan;
    // Clears every piece of the previous roll's replay and settle state, so none of it leaks into
    // this one. A last applied step of -1 means no step has been applied yet.
    m_replay.reset();
    m_settle.reset();
    m_plannedSettle.reset();
    m_plannedSettleFrom.clear();
    m_trajectoryBounds.reset();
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
    m_pendingSpec = spec;
    auto result = m_pending.start();
    // The phase becomes presim before changeSpec runs: changeSpec refuses only while rolling or
    // settling, so the new set is still placed here.
    setPhase(DicePhase::presim);
    changeSpec(spec);

    if (m_renderFallback) {
        finishFallbackRoll(ticket, reduced);
        return result;
    }

    // Cancels any earlier plan that is still running before a fresh token goes to this one.
    if (m_planCancel)
        m_planCancel->cancel();
    m_planCancel = std::make_shared<PlanCancelToken>();
    InteractiveDicePlanPayload payload{plan,         ticket.presentationSeed, reduced, spec,
                                       ticket.value, tableView().azimuth};
    // The current run's token travels with the task, so prepareRoll can tell whether a newer roll
    // or a dispose replaced this one.
    launchGuarded("roll preparation",
                  [this, spec, run = m_runController.currentRun(), payload = std::move(payload)] {
                      return prepareRoll(spec, run, payload);
                  });
    return result;
}

QCoro::Task<> Dice3dStageCore::prepareRoll(DiceSpec spec, RunGuard::Token run,
                                           InteractiveDicePlanPayload payload) {
    // The lifetime token is taken before the await, so it can be checked once planning resumes.
    const LifetimeGuard::Token alive = m_lifetime.token();
    std::optional<PlannedDiceThrow> planned;
    try {
        auto planning = m_planner(std::move(payload), m_planCancel);
        planned = co_await planning;
    } catch (const std::exception&) {
        debugPrint("[Dice3d] trajectory worker failed: " + describe(std::current_exception()));
    }
    // A dispose, a newer run or a phase that has moved on makes this plan stale, and it is
    // dropped.
    if (!alive || !run || m_phase != DicePhase::presim)
        co_return;
    // A plan without frames for every die of the set cannot show the throw: the dice then lie at
    // rest on the ticket like a plan that failed.
    const auto framesEveryDie = [&spec](const DiceRollTrajectory& t) {
        // For example, a three-die set needs at least three frame lists, none of them empty, and
        // at least one step.
        if (t.stepCount() == 0 || static_cast<int>(t.frames.size()) < spec.dieCount())
            return false;
        return std::none_of(t.frames.begin(), t.frames.end(),
                            [](const auto& frames) { return frames.empty(); });
    };
    if (!planned || !framesEveryDie(planned->replay.trajectory())) {
        finishWithoutTrajectory();
        co_return;
    }
    // The meshes are poses placed synchronously; a set that is not in place yet is placed now.
    if (!(m_currentSpec == spec) || !meshesCurrent())
        syncMeshesToSpec();
    // This is checked again after the sync, so a set that still could not be placed ends at rest
    // rather than replaying onto the wrong dice.
    if (m_currentSpec == spec && meshesCurrent())
        beginReplay(std::move(*planned));
    else
        finishWithoutTrajectory();
}

// The throw is planned on the UI thread, and only its outcome is used.
void Dice3dStageCore::finishFallbackRoll(const OutcomeTicket<DiceRollOutcome>& ticket,
                                         bool reducedMotion) {
    // The search keeps a run that lands on the ticket where one exists; nothing is drawn of it.
    m_replay.emplace(m_currentSpec,
                     planDiceRoll(*m_launchPlan, ticket.presentationSeed, reducedMotion,
                                  m_currentSpec, ticket.value, /*searchForTicketFace=*/true),
                     nullptr);
    m_runController.launch(m_runId);
    m_scheduler.cancel(m_fallbackTimer);
    // The reveal comes after 60 ms with reduced motion, 240 ms otherwise. The timer id is zeroed
    // inside the callback, so a later dispose does not cancel an id that has already fired.
    m_fallbackTimer = m_scheduler.scheduleAfter(
        reducedMotion ? 60 : 240,
        [this, alive = m_lifetime.token(), run = m_runController.currentRun()] {
            if (!alive || !run)
                return;
            m_fallbackTimer = 0;
            m_runController.settle(m_runId);
            m_runController.settled(m_runId);
            // Dice without a ticket lie showing face 1.
            placeDiceAtRest(m_runController.ticket() ? &m_runController.ticket()->value.faces()
                                                     : nullptr);
            reveal(m_runId);
        });
}

// ---- phase and set ---------------------------------------------------------------------------

void Dice3dStageCore::setPhase(DicePhase phase) {
    // onRollingChanged fires only when isBusy flips, not on every phase change. Any phase other
    // than revealed drops the framing over resting dice.
    const bool wasBusy = isBusy(m_phase);
    m_phase = phase;
    if (phase != DicePhase::revealed)
        endRestFraming();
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

// A set equal to the one shown is ignored, and while the dice roll or settle the new set is
// dropped. Before the scene is ready only m_currentSpec changes; setSceneReady places the dice
// later.
void Dice3dStageCore::changeSpec(const DiceSpec& spec) {
    if (spec == m_currentSpec)
        return;
    if (m_phase == DicePhase::rolling || m_phase == DicePhase::settling)
        return;
    m_pickupHolding = false;
    m_pickupReleased = false;
    m_currentSpec = spec;
    endRestFraming();
    if (m_sceneReady) {
        spawnDice();
        frameCamera(0.0, /*immediate=*/true, /*preserveOrbit=*/true);
    }
}

int Dice3dStageCore::poseCount() const {
    // The min protects against m_dice being shorter than the set, for example before the dice are
    // placed for it.
    return std::min(static_cast<int>(m_dice.size()), m_currentSpec.dieCount());
}

bool Dice3dStageCore::meshesCurrent() const {
    return m_meshSpec && *m_meshSpec == m_currentSpec &&
           static_cast<int>(m_dice.size()) == m_currentSpec.dieCount();
}

void Dice3dStageCore::spawnDice() {
    const DiceSpec spec = m_currentSpec;
    // The last outcome's faces are reused only when their count matches the new set; for example,
    // two faces for a set of three dice leave every die on face 1.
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
    // Cached per die index and set. Entries are never removed.
    const RestKey key{index, spec};
    if (auto it = m_restHeights.find(key); it != m_restHeights.end())
        return it->second;
    const double height = dieRestHeight(spec, index);
    m_restHeights.emplace(key, height);
    return height;
}

DiePose Dice3dStageCore::restPose(const DiceSpec& spec, int index, int face) {
    return dieRestPose(spec, index, face, restHeight(spec, index));
}

void Dice3dStageCore::placeDiceAtRest(const std::vector<int>* faces) {
    const int count = poseCount();
    for (int i = 0; i < count; ++i) {
        // Unlike spawnDice, a short face list still supplies the leading dice; the rest show face
        // 1.
        const int face = faces && static_cast<int>(faces->size()) > i
                             ? (*faces)[static_cast<std::size_t>(i)]
                             : 1;
        m_dice[static_cast<std::size_t>(i)] = restPose(m_currentSpec, i, face);
    }
}

bool Dice3dStageCore::updateSettings(Dice3dStageSettings settings) {
    // Swaps in the new settings. When the controller changed, the old one is detached before the
    // new one is attached.
    Dice3dStageSettings old = std::exchange(m_settings, std::move(settings));
    if (old.controller != m_settings.controller) {
        if (old.controller)
            old.controller->detach(this);
        if (m_settings.controller)
            m_settings.controller->attach(this);
    }
    // Only a spec that changed in the settings and differs from the shown set applies. Idle or
    // revealed stages switch at once, presim defers the switch to the reveal, and rolling or
    // settling drops it.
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
    // Camera changes only reset the view; only look changes ask for a new 3D view.
    return old.tableColor != m_settings.tableColor ||
           old.backdropColor != m_settings.backdropColor ||
           old.accentColor != m_settings.accentColor || old.rimColor != m_settings.rimColor ||
           old.lookKey != m_settings.lookKey ||
           !dieColorMapsEqual(old.dieColors, m_settings.dieColors);
}

void Dice3dStageCore::setSceneReady(bool ready, bool tellOwner) {
    // Repeated reports of the same readiness do nothing.
    if (m_lifetime.ended() || ready == m_sceneReady)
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
        // The flat view has no 3D camera to frame.
        if (!m_renderFallback) {
            m_cameraFramed = false;
            frameCamera(0.0, /*immediate=*/true, /*preserveOrbit=*/false);
            // A new view over a shown result looks down on it straight away.
            if (m_phase == DicePhase::revealed)
                tiltOverRestingDice(/*eased=*/false);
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
    // Says nothing when the scene has already become ready.
    if (m_lifetime.ended() || m_sceneReady)
        return;
    if (m_settings.onReadyChanged)
        m_settings.onReadyChanged(false);
    notify();
}

bool Dice3dStageCore::semanticsTap() {
    Dice3dController* controller = m_settings.controller;
    // Returns false without rolling when the stage is disposed, the scene is not ready, a roll is
    // busy or no controller is attached.
    if (m_lifetime.ended() || !m_sceneReady || isBusy(m_phase) || !controller)
        return false;
    const DiceSpec spec = m_currentSpec;
    // The controller pointer and the set are captured by value, so a later set change does not
    // alter this roll. The roll goes through the controller rather than straight into roll().
    launchGuarded("semantic roll", [controller, spec]() -> QCoro::Task<> {
        auto rolling = controller->roll(spec);
        co_await rolling;
    });
    return true;
}

void Dice3dStageCore::resetCameraState() {
    // Drops the rest framing and the shake offset, and marks the camera unframed so the next
    // framing places it afresh.
    endRestFraming();
    m_cameraFramed = false;
    m_shakeOffset = DiceVec3();
}

}  // namespace vaylo
