// Everything the dice stage decides, without a window or GL: the roll entry, the phase machine,
// the replay of a planned throw shown on the ticket's faces, settle and reveal, pickup, and the
// camera framing and shake. The poses of the replay and the settle come from the pose pipeline
// (app/tactile/poses); the core times them. The stage widget owns one core, drives it from its own
// timer (so a hidden window still finishes its roll) and draws the die poses and the camera it
// holds; tests drive it with a virtual clock and a scripted planner.
//
// The "meshes" of the core are die poses: one per die of the set they were placed for. A view
// that draws them asks for the poses after each tick.
//
// Threading: UI thread only; the planner runs its work on a pool thread and is awaited here.
// Lifetime: dispose() (idempotent, also run by the destructor) detaches from the controller,
// cancels timers and the planning in flight, and fails a pending roll.
#pragma once

#include "app/physics/math/quat.h"
#include "app/physics/math/vec3.h"
#include "app/tactile/fixed_step_driver.h"
#include "app/tactile/plans/dice_launch_plan.h"
#include "app/tactile/plans/dice_roll_trajectory.h"
#include "app/tactile/plans/interactive_dice_plan.h"
#include "app/tactile/plans/plan_cancel_token.h"
#include "app/tactile/poses/dice_replay.h"
#include "app/tactile/poses/dice_settle.h"
#include "app/tactile/poses/die_rest.h"
#include "app/tactile/tactile_run_controller.h"
#include "app/widgets/dice3d/dice3d_controller.h"
#include "toolkit/base/lifetime_guard.h"
#include "toolkit/base/scheduler.h"
#include "toolkit/base/shared_pending_result.h"

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vaylo {

using DiceVec3 = physics::Vec3;
using DiceQuat = physics::Quat;

// The camera the core frames; the view copies it into its 3D camera and back after the user
// orbits.
struct DiceCameraRig {
    DiceVec3 position;
    DiceVec3 target;
    double fovDegrees = 52.0;
    double aspect = 1.0;
    // Height of the drawn view in logical pixels; 0 while nothing draws it (then the dice's
    // size on screen is unknown and resting dice are never framed closer).
    double viewportHeight = 0.0;
    // Logical pixels along each edge of the view that the owner's overlays (badge, buttons, hint)
    // cover: resting dice are framed inside what they leave free.
    double insetTop = 0.0, insetRight = 0.0, insetBottom = 0.0, insetLeft = 0.0;
};

struct DiceCameraFrame {
    DiceVec3 center;
    double distance = 0.0;
};

struct DiceTrajectoryBounds {
    double minX, minY, minZ, maxX, maxY, maxZ;
};

// A planned throw made ready to show: its replay on the ticket's faces, and the settle from the
// replay's last frame. Built with the plan, off the UI thread: a replay of six dice costs a few
// milliseconds, more than a frame may spend.
struct PlannedDiceThrow {
    DiceReplay replay;
    // The settle from `settleFrom` (the replay's last frame); the stage plans its own when the
    // dice it settles stand anywhere else.
    std::vector<DiePose> settleFrom;
    DiceSettle settle;
};

// The replay and settle of a trajectory planned for payload. Any thread.
PlannedDiceThrow presentPlannedThrow(const InteractiveDicePlanPayload& payload,
                                     DiceRollTrajectory trajectory);

// Plans one interactive throw off the UI thread and makes it ready to show; none when it failed
// (already logged). The token is cancelled when the stage ends mid-roll.
using Dice3dPlanner = std::function<QCoro::Task<std::optional<PlannedDiceThrow>>(
    InteractiveDicePlanPayload payload, std::shared_ptr<PlanCancelToken> cancel)>;

// Runs the planner on the planning worker under the 3200 ms dice deadline and presents its
// trajectory there. A planner failure or the deadline is written to the debug log as
// "[Dice3d] trajectory worker failed: <error>" and gives no throw; the stage then lays the dice at
// rest on the ticket's faces. A stage that closes cancels the token and the plan stops at its
// next step. Awaited on the UI thread; the scheduler must outlive the await.
QCoro::Task<std::optional<PlannedDiceThrow>> planDiceThrowOnWorker(
    Scheduler& scheduler, InteractiveDicePlanPayload payload,
    std::shared_ptr<PlanCancelToken> cancel = {},
    InteractiveDicePlanner planner = planInteractiveDiceRoll);

// planDiceThrowOnWorker of the real planner.
Dice3dPlanner workerDice3dPlanner(Scheduler& scheduler);

class Dice3dStageCore final : public Dice3dStageBinding {
public:
    struct Options {
        Dice3dPlanner planner;        // workerDice3dPlanner when empty
        bool renderFallback = false;  // flat view: rolls are planned here and revealed by timer
    };

    // The scheduler times the planning deadline, the replay's watchdog and the flat view's
    // reveal; it must outlive the core.
    Dice3dStageCore(Dice3dStageSettings settings, Scheduler& scheduler, Options options);
    ~Dice3dStageCore() override;
    Dice3dStageCore(const Dice3dStageCore&) = delete;
    Dice3dStageCore& operator=(const Dice3dStageCore&) = delete;

    // Dice3dStageBinding
    QCoro::Task<DiceRollOutcome> roll(const DiceSpec& spec, const GestureStrength& gesture,
                                      bool reducedMotion,
                                      OutcomeTicket<DiceRollOutcome> ticket) override;
    // While a roll is being planned the new set waits for the reveal; while the dice roll or
    // settle it is dropped.
    void show(const DiceSpec& spec) override;
    void resetView() override;
    void beginPickup(QPointF offset) override;
    void movePickup(QPointF offset) override;
    void releasePickupForRoll() override;
    void cancelPickup() override;
    bool sceneReady() const override { return m_sceneReady; }
    DicePhase phase() const override { return m_phase; }
    DiceSpec currentSpec() const override { return m_currentSpec; }
    std::optional<DiceRollOutcome> lastOutcome() const override { return m_lastOutcome; }
    bool pickupHolding() const override { return m_pickupHolding; }
    bool pickupReleased() const override { return m_pickupReleased; }

    // Owner rebuilt the stage. Returns true when the 3D view must be recreated (look changed).
    bool updateSettings(Dice3dStageSettings settings);
    const Dice3dStageSettings& settings() const { return m_settings; }

    // The view's scene became ready (true) or a new one started loading (false). Readiness
    // places the dice of the current set and frames the camera. With tellOwner false the owner's
    // readiness callback and the controller's listeners are not told (a new view reports its
    // loading a turn later, outside the layout pass that made it: reportSceneLoading).
    void setSceneReady(bool ready, bool tellOwner = true);
    // Tells the owner and the listeners that the scene is loading, when it still is.
    void reportSceneLoading();
    // The accessibility tap: throws the current set with the tap gesture when the scene is ready
    // and no roll is under way. Returns whether a roll started; its errors are only logged.
    bool semanticsTap();
    // A new 3D view: the camera is placed afresh at the next framing.
    void resetCameraState();

    // One step of the stage's clock: replay, settle, pickup, shadows' inputs, framing, shake.
    void tick(double dt);

    void dispose();
    bool isDisposed() const { return m_lifetime.ended(); }

    // Read by the view and by tests.
    const std::vector<DiePose>& diePoses() const { return m_dice; }
    const std::optional<DiceSpec>& meshSpec() const { return m_meshSpec; }
    DiceCameraRig& camera() { return m_camera; }
    const DiceCameraRig& camera() const { return m_camera; }
    double sceneClock() const { return m_sceneClock; }
    double shakeEnergy() const { return m_shakeEnergy; }
    int replayStep() const { return m_replayStep; }
    // The frames the poses were last taken between, and the share of the way from a to b.
    struct ReplayPosition {
        int a = 0, b = 0;
        double u = 0.0;
    };
    ReplayPosition replayPosition() const { return m_replayPosition; }
    double settleElapsed() const { return m_settleElapsed; }
    // The replay of the current throw (trajectory, face swaps, shown poses); none before a
    // replay and after a roll finished without one.
    const std::optional<DiceReplay>& replay() const { return m_replay; }
    const DiceRollTrajectory* trajectory() const {
        return m_replay ? &m_replay->trajectory() : nullptr;
    }
    QPointF pickupOffset() const { return m_pickupOffset; }
    bool renderFallback() const { return m_renderFallback; }
    // Rest height of die i of spec (centre above the table), cached.
    double restHeight(const DiceSpec& spec, int index);
    DiceTableView tableView() const;
    // The frame the camera is pulled to, seen along its present direction.
    DiceCameraFrame cameraFrame() const;
    // Resting dice drawn too small to read are framed closer until the next throw, grab, change
    // of set or reset.
    bool framingRestingDiceCloser() const { return m_restCloseUp; }
    double replayPlaybackRate() const;
    // The rate the replay plays at now: the playback rate, or faster where the rest of the plan
    // would otherwise run past the replay cap.
    double replayRateNow() const;

    // Rest pose of die i of spec showing face (face 1 when the die has no such face).
    DiePose restPose(const DiceSpec& spec, int index, int face);

    // Called after the dice were (re)placed for a set, so the view can rebuild its die objects.
    std::function<void()> onMeshesChanged;
    // Called when the camera must be written to the view's controls (reset or first placement).
    std::function<void()> onCameraReset;

private:
    void failPending(const std::string& message);

    void setPhase(DicePhase phase);
    void changeSpec(const DiceSpec& spec);
    void spawnDice();
    void syncMeshesToSpec();
    bool meshesCurrent() const;
    void launchGuarded(const char* label, std::function<QCoro::Task<>()> task);

    QCoro::Task<> prepareRoll(DiceSpec spec, RunGuard::Token run,
                              InteractiveDicePlanPayload payload);
    void finishFallbackRoll(const OutcomeTicket<DiceRollOutcome>& ticket, bool reducedMotion);
    void beginReplay(PlannedDiceThrow planned);
    void applyReplayBlend(int a, int b, double u);
    void advanceReplay(double dt);
    void advanceSettle(double dt);
    void finishReplayAtRest();
    void beginSettle();
    void placeDiceAtRest(const std::vector<int>* faces);
    void finishWithoutTrajectory();
    void reveal(std::int64_t runId);

    void animatePickup(double dt);
    void frameCamera(double delta, bool immediate, bool preserveOrbit);
    // The camera at once at frame seen along `direction`, standing still.
    void placeCamera(const DiceCameraFrame& frame, const DiceVec3& direction);
    // Dice have come to rest in view: the camera eases up over them (at once when `eased` is
    // false), unless it already looks down that steeply, and closer where they would be drawn
    // too small to read.
    void tiltOverRestingDice(bool eased);
    // The frame of the dice (and, while rolling, of their flight) with the camera looking along
    // `direction` (unit, from the target to the camera); closer over resting dice when
    // m_restCloseUp.
    DiceCameraFrame cameraFrameAlong(const DiceVec3& direction) const;
    // The frame for every phase before any close-up.
    DiceCameraFrame baseCameraFrame() const;
    // The distance at which the resting dice fill the view with a margin, inside the part the
    // overlays leave free: when framing closer, no nearer than a die reads comfortably and no
    // farther than `frame` unless the free part needs it; otherwise `frame`'s distance or the
    // farther one the free part needs.
    double closeUpDistance(const DiceCameraFrame& frame, const DiceVec3& direction) const;
    // Whether some die, seen from `frame` along `direction`, is drawn smaller than it reads.
    bool restingDiceTooSmall(const DiceCameraFrame& frame, const DiceVec3& direction) const;
    // What the framing needs of a resting die: its sphere, and the top numeral of a d8-d20.
    struct RestingLook {
        DieKind kind = DieKind::d6;
        poses::Vec3d centre;
        double radius = 0.0;
        bool numeral = false;
        poses::Vec3d numeralFoot, numeralTop;
    };
    std::vector<RestingLook> restingLooks() const;
    // The smallest share, over the dice, of its readable size that a die is drawn at with the
    // camera `distance` from `center` along `direction`: the length of its top numeral over
    // diceReadableNumeralPixels(), or for a d6 its size across over diceReadableAcross().
    double restingReadableShare(const std::vector<RestingLook>& looks, const DiceVec3& center,
                                const DiceVec3& direction, double distance) const;
    // Drops the close-up and any ease over resting dice.
    void endRestFraming();
    void animateCameraShake(double dt);
    DiceVec3 cameraDirection() const;
    // Unit vector from the orbit target to the camera; the default direction when they meet.
    DiceVec3 viewDirection() const;
    void notify();
    int poseCount() const;

    Dice3dStageSettings m_settings;
    Scheduler& m_scheduler;
    Dice3dPlanner m_planner;
    bool m_renderFallback;
    // Ended by dispose(), the destructor's first step: planning and timers that resume later
    // leave a disposed core alone.
    LifetimeGuard m_lifetime;

    DicePhase m_phase = DicePhase::idle;
    TactileRunController<DiceRollOutcome> m_runController;
    // The current run's id, passed to the run controller's steps; work that resumes later checks
    // the run's token (m_runController.currentRun()).
    std::int64_t m_runId = 0;
    // The roll in progress, awaited by every caller that throws the same set.
    SharedPendingResult<DiceRollOutcome> m_pending;
    DiceSpec m_pendingSpec = DiceSpec::d6();
    std::optional<DiceRollOutcome> m_lastOutcome;
    std::shared_ptr<PlanCancelToken> m_planCancel;

    DiceSpec m_currentSpec = DiceSpec::d6();
    std::optional<DiceSpec> m_specAfterReveal;
    std::optional<DiceSpec> m_meshSpec;
    std::vector<DiePose> m_dice;
    struct RestKey {
        int index;
        DiceSpec spec;
        bool operator==(const RestKey&) const = default;
    };
    struct RestKeyHash {
        std::size_t operator()(const RestKey& k) const {
            return k.spec.hash() * 31u + static_cast<std::size_t>(k.index);
        }
    };
    std::unordered_map<RestKey, double, RestKeyHash> m_restHeights;
    bool m_sceneReady = false;

    FixedStepDriver m_stepDriver;
    std::optional<DiceLaunchPlan> m_launchPlan;
    std::optional<DiceReplay> m_replay;
    std::optional<DiceSettle> m_settle;
    // The settle planned with the throw, and the poses it starts from.
    std::optional<DiceSettle> m_plannedSettle;
    std::vector<DiePose> m_plannedSettleFrom;
    std::vector<DiePose> m_settlePoses;
    std::optional<DiceTrajectoryBounds> m_trajectoryBounds;
    int m_replayStep = 0;
    ReplayPosition m_replayPosition;
    int m_lastAppliedStep = -1;
    std::size_t m_nextImpactIndex = 0;
    double m_replayElapsed = 0.0;
    double m_settleElapsed = 0.0;
    Scheduler::TimerId m_replayWatchdog = 0;
    Scheduler::TimerId m_fallbackTimer = 0;

    DiceCameraRig m_camera;
    double m_sceneClock = 0.0;
    double m_shakeEnergy = 0.0;
    DiceVec3 m_shakeOffset;
    bool m_cameraFramed = false;
    // The camera moves on critically damped springs (orbit target, distance and elevation, each
    // with its speed), so every move starts from the speed the camera has, eases in and eases out,
    // and stops exactly once it is within a hair of its goal: a still view draws nothing.
    struct CameraMotion {
        double target[3] = {0.0, 0.0, 0.0};
        double distance = 0.0;
        double elevation = 0.0;
    };
    CameraMotion m_cameraSpeed;
    // The elevation the camera goes to over resting dice (radians); none once it has arrived,
    // and the user's orbit rules again.
    std::optional<double> m_restElevation;
    bool m_restCloseUp = false;
    std::optional<double> m_throwElevation;  // the elevation before the rest tilt, radians
    // How far (0..1) the move over resting dice has brought its goal from where the camera was
    // headed before it, and the elevation it started from: the goal moves in eased so the camera,
    // still moving from the settle, picks the new move up gently.
    double m_restGoalShare = 1.0;
    double m_restFromElevation = 0.0;

    bool m_pickupHolding = false;
    bool m_pickupReleased = false;
    QPointF m_pickupOffset;
    QPointF m_previousPickupOffset;
};

// Radius of the sphere around (cx, cy, cz) that holds the box.
double diceCameraRadiusForBounds(double maxX, double maxY, double maxZ, double minX, double minY,
                                 double minZ, double cx, double cy, double cz);
// Share of the way the camera moves in one frame: never more than one 50 ms step would move it.
double diceCameraFollowAlpha(double dt, double rate);
// The camera's elevation over the table (radians) that framing eases to once the dice rest, and
// the longest that ease takes (seconds of frame time) before the camera stands still.
double diceRestCameraElevation();
double diceRestTiltSeconds();
// Size on screen (logical pixels across its circumscribed sphere) below which a resting die's top
// face does not read, and past which a close-up brings it no nearer.
double diceReadableAcross(DieKind kind);
// Length on screen (logical pixels) from which a resting d8, d12 or d20's top numeral reads.
double diceReadableNumeralPixels();
// Share of each half of the view kept clear around resting dice framed closer.
double diceRestFrameMargin();
// Radius of the sphere through a die's corners at scale 1 (its model is as large).
double dieCircumradius(DieKind kind);
// Largest visual radius over the set's dice.
double dieVisualRadius(const DiceSpec& spec);

}  // namespace vaylo
