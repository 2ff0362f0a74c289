// The coin room's logic, without GL: the scene graph with the loaded room model and the flip
// sequence (wind-up while the run is planned on a worker, strike, replay of the planned frames at
// 1/60 s, easing onto the ticket's face, reveal), then the playground, where the coin is a live
// body the user can flick around. This class is the phase machine; the launcher hand
// (Coin3dHand), the camera (Coin3dCameraRig), the playground (Coin3dPlayground) and the planning
// (Coin3dPlanDispatch) each keep their own state beside it.
//
// The value a flip returns is always the ticket's, never what the physics showed. Coin3dStage
// hosts this in a 3D view; tests drive it directly with animate().
//
// Ownership: owns its scene, camera, live world and run objects. The controller it attaches to
// must outlive it or be detached by dispose(). Threading: UI thread only; only the planner runs on
// a worker, with copies of its inputs.
#pragma once

#include "app/tactile/fixed_step_driver.h"
#include "app/tactile/gesture.h"
#include "app/tactile/outcome_ticket.h"
#include "app/tactile/plans/coin_flip_plan.h"
#include "app/tactile/plans/plan_cancel_token.h"
#include "app/tactile/poses/coin_replay.h"
#include "app/tactile/tactile_run_controller.h"
#include "app/widgets/coin3d/coin3d_camera_rig.h"
#include "app/widgets/coin3d/coin3d_hand.h"
#include "app/widgets/coin3d/coin3d_math.h"
#include "app/widgets/coin3d/coin3d_phase.h"
#include "app/widgets/coin3d/coin3d_plan_dispatch.h"
#include "app/widgets/coin3d/coin3d_playground.h"
#include "scene3d/camera.h"
#include "scene3d/light.h"
#include "scene3d/scene.h"
#include "toolkit/base/shared_pending_result.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vaylo {

class Coin3dController;
class Scheduler;

inline const QString kCoinRoomModel = QStringLiteral("coin3d/vaylo_coin_room_v14.glb");

class Coin3dStageState : public QObject {
    Q_OBJECT
public:
    using PlanRunner = Coin3dPlanDispatch::PlanRunner;
    using PlanFunction = Coin3dPlanDispatch::PlanFunction;

    // Planning deadlines run on `scheduler`.
    explicit Coin3dStageState(Scheduler& scheduler, QObject* parent = nullptr);
    ~Coin3dStageState() override;

    // The view's configuration, set on every rebuild of the stage.
    QColor headsColor = QColor(0xFFFFC857);
    QColor tailsColor = QColor(0xFF9AA3B5);
    std::function<void(QPointF)> onImpact;
    bool reducedMotion = false;
    // Shares of the view's height that the screen covers with its own controls above and below
    // (its bar, its result panel): the revealed coin is framed, whole, in the rest.
    double coveredTop = 0;
    double coveredBottom = 0;

    void setPlanRunner(PlanRunner runner) { m_plans.setRunner(std::move(runner)); }
    void setPlanFunction(PlanFunction fn) { m_plans.setFunction(std::move(fn)); }

    void attach(Coin3dController* controller);
    Coin3dController* controller() const { return m_controller; }

    // Builds the scene, camera, lights and playground world, loads the model (on a worker) and
    // looks up its controls. Throws StateError "Could not load assets/<model>: <the loader's
    // reason>" or "Coin room is missing one or more required controls" and logs nothing: the
    // stage logs its failed set-up. `stillWanted` is asked after the load: false ends the set-up
    // quietly (the stage closed meanwhile).
    QCoro::Task<> setup(double aspect, QString modelPath, std::function<bool()> stillWanted = {});
    // Set-up done: flips may start. Set by the stage's ready callback (or a test).
    void markReady();
    bool isReady() const { return m_ready; }
    // Set-up failed (no model, or one without its controls): the room never becomes ready.
    // Set by the stage's failure callback (or a test); listeners hear of it.
    void markSetupFailed();
    bool setupFailed() const { return m_setupFailed; }

    const std::shared_ptr<scene3d::Scene>& scene() const { return m_scene; }
    const std::shared_ptr<scene3d::PerspectiveCamera>& camera() const {
        return m_cameraRig.camera();
    }
    void handleResize(double width, double height);

    // One frame of the stage, dt in seconds.
    void animate(double dt);

    // The stage's operations, reached through Coin3dController.
    QCoro::Task<bool> flip(GestureStrength gesture, OutcomeTicket<bool> ticket, double pull);
    void toss(const GestureStrength& gesture);
    void holdAim(double angle);
    void holdBend(double amount);
    void resetToReady();
    bool canToss() const;

    // Ends everything: not ready, detached, run cancelled, planning cancelled, live body removed,
    // a waiting flip failed with "3D coin disposed during flip". Idempotent.
    void dispose();
    bool isDisposed() const { return m_lifetime.ended(); }

    // Where the coin is on screen: x and y in -1..1, y down; the centre without a coin.
    QPointF coinScreenAlignment();

    // For tests and the flat view.
    CoinPhase phase() const { return m_phase; }
    const std::optional<CoinFlipTrajectory>& trajectory() const { return m_trajectory; }
    // The shown poses of the current flip (from the release on) and where the replay shows it:
    // between frames a and b at share u.
    const std::optional<CoinReplay>& replay() const { return m_replay; }
    struct ReplayPosition {
        int a = 0, b = 0;
        double u = 0.0;
    };
    ReplayPosition replayPosition() const { return m_replayPosition; }
    const std::optional<CoinLaunchPlan>& plan() const { return m_plan; }
    scene3d::Node* coinNode() const { return m_coinRoot; }
    scene3d::Node* handNode() const { return m_hand.node(); }
    scene3d::Node* thumbNode() const { return m_hand.thumb(); }
    double thumbRestAngle() const { return m_hand.thumbRest(); }
    double phaseTimer() const { return m_phaseTimer; }
    double aimAngle() const { return m_aim; }
    double bendTarget() const { return m_hand.bendTarget(); }
    bool coinOnLauncher() const { return m_coinOnLauncher; }
    bool hasLiveBody() const { return m_playground.hasCoin(); }
    bool liveBodyAwake() const { return m_playground.coinAwake(); }
    std::size_t launcherBodyCount() const { return m_playground.launcherBodyCount(); }
    double thumbAngle() const { return m_hand.thumbAngle(); }

signals:
    // Phase changes, set-up, reveal: what the controller's listeners follow.
    void changed();

private:
    // Starts the flip (or throws) and returns the wait for its value.
    QCoro::Task<bool> beginFlip(const GestureStrength& gesture, OutcomeTicket<bool> ticket,
                                double pull);
    // The current run's planned frames.
    void acceptTrajectory(CoinFlipTrajectory trajectory);
    void releasePose(physics::Quat& orientation, physics::Vec3& position);

    void animateIdle();
    void animateWindup(double dt);
    void animateStrike(double dt);
    void releaseCoin();
    void animateAirborne(double dt);
    void beginStabilizing();
    void animateStabilizing(double dt);
    void finishFlip();
    void enterPlayground();
    void animateRevealed(double dt);
    void syncCoinVisual(const scene3d::Vec3& position, const scene3d::Quat& orientation);
    void resetCoinToHand();
    void followWithCamera(bool immediate = false);
    void failPending(const std::string& message);

    Scheduler& m_scheduler;
    QPointer<Coin3dController> m_controller;
    Coin3dPlanDispatch m_plans;

    std::shared_ptr<scene3d::Scene> m_scene;
    Coin3dCameraRig m_cameraRig;
    std::shared_ptr<scene3d::PointLight> m_glow;
    Coin3dHand m_hand;
    Coin3dPlayground m_playground;
    scene3d::Node* m_socket = nullptr;
    scene3d::Node* m_coinRoot = nullptr;
    double m_clock = 0;
    bool m_ready = false;
    bool m_setupFailed = false;
    LifetimeGuard m_lifetime;  // ended by dispose(), the destructor's first step

    CoinPhase m_phase = CoinPhase::idle;
    std::optional<CoinLaunchPlan> m_plan;
    std::optional<CoinFlipTrajectory> m_trajectory;
    std::optional<OutcomeTicket<bool>> m_ticket;
    // The current run's id, passed to the run controller's steps; the planning's late delivery
    // checks the run's token (m_run.currentRun()).
    std::int64_t m_runId = 0;
    TactileRunController<bool> m_run;
    // Steps the replay of the planned frames.
    FixedStepDriver m_driver;
    double m_phaseTimer = 0;
    double m_strikeTimer = -1;
    bool m_released = false;
    double m_airborneTime = 0;
    int m_frameIndex = 0;
    int m_lastSeenIndex = -1;
    std::optional<int> m_impactCueStep;
    bool m_coinOnLauncher = false;
    std::optional<CoinReplay> m_replay;
    ReplayPosition m_replayPosition;
    bool m_revealedValue = true;
    double m_aim = 0;
    SharedPendingResult<bool> m_pending;
};

}  // namespace vaylo
