// Plans the coin stage's flips: each on the worker pool under the 4 s deadline (or a runner a test
// sets), a newer flip or the stage's end cancelling the one before. A failed plan falls back to
// the planner on the UI thread and, when that fails too, to a still trajectory (the release pose
// alone), so every flip that is still wanted gets a trajectory.
//
// No GL. Owns the runner, the fallback and the current run's cancel token. Threading: UI thread;
// only the runner's work leaves it, with copies of its inputs.
#pragma once

#include "app/tactile/gesture.h"
#include "app/tactile/outcome_ticket.h"
#include "app/tactile/plans/coin_flip_plan.h"
#include "app/tactile/plans/plan_cancel_token.h"
#include "toolkit/base/lifetime_guard.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace vaylo {

class Scheduler;

// What planning gets: copies of the gesture, release pose and ticket.
struct CoinPlanRequest {
    GestureStrength gesture;
    physics::Quat releaseOrientation;
    physics::Vec3 releasePosition;
    OutcomeTicket<bool> ticket;
};

class Coin3dPlanDispatch {
public:
    // Plans one flip; throws on failure or cancellation. The default runs planCoinFlip on the
    // worker pool under the 4 s deadline.
    using PlanRunner = std::function<QCoro::Task<CoinFlipTrajectory>(
        CoinPlanRequest, std::shared_ptr<PlanCancelToken>)>;
    // The fallback on the UI thread (planCoinFlip by default).
    using PlanFunction = std::function<CoinFlipTrajectory(const CoinPlanRequest&)>;
    // Receives the trajectory on the UI thread.
    using Delivery = std::function<void(CoinFlipTrajectory)>;
    // A planner for the worker: it checks the token once per simulated step.
    using WorkerPlan =
        std::function<CoinFlipTrajectory(const CoinPlanRequest&, const PlanCancelToken&)>;

    // Runs `plan` on the worker pool under the 4 s deadline, timed by `scheduler` (which must
    // outlive the await). The default runner is this with planCoinFlip.
    static PlanRunner workerRunner(Scheduler& scheduler, WorkerPlan plan);

    explicit Coin3dPlanDispatch(Scheduler& scheduler);
    ~Coin3dPlanDispatch();
    Coin3dPlanDispatch(const Coin3dPlanDispatch&) = delete;
    Coin3dPlanDispatch& operator=(const Coin3dPlanDispatch&) = delete;

    void setRunner(PlanRunner runner) { m_runner = std::move(runner); }
    void setFunction(PlanFunction fn) { m_function = std::move(fn); }

    // Cancels the run before and plans `request`; `deliver` gets the trajectory unless the run
    // is cancelled or `owner`'s lifetime has ended by then (a late result is dropped).
    void start(CoinPlanRequest request, LifetimeGuard::Token owner, Delivery deliver);
    // Cancels the current run, if any.
    void cancel();

private:
    static QCoro::Task<> plan(LifetimeGuard::Token owner, CoinPlanRequest request,
                              PlanRunner runner, PlanFunction fallback,
                              std::shared_ptr<PlanCancelToken> token, Delivery deliver);

    PlanRunner m_runner;
    PlanFunction m_function;
    std::shared_ptr<PlanCancelToken> m_token;
};

}  // namespace vaylo
