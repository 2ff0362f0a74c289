/*
 * Each start cancels the previous run's token and launches a detached coroutine, plan, which
 * awaits the runner (by default the worker job that workerRunner wraps through planOnWorker). If
 * the owner still lives and the token is not cancelled, a failed run falls back to the synchronous
 * function and then to a one-frame trajectory before deliver is called. The dispatcher holds only
 * the newest token while each coroutine holds its own, so a newer start or a cancel marks the
 * earlier run stale without touching the newer one.
 */
#include "app/widgets/coin3d/coin3d_plan_dispatch.h"

#include "app/tactile/plans/coin_flip_planner.h"
#include "app/tactile/plans/planning_worker.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/base/scheduler.h"

#include "toolkit/core/debug_log.h"

#include <optional>
#include <string>

namespace vaylo {

namespace {

// A coroutine of its own, not the runner's lambda: what it uses lives in its frame.
QCoro::Task<CoinFlipTrajectory> planOnWorker(Scheduler& scheduler,
                                             Coin3dPlanDispatch::WorkerPlan plan,
                                             CoinPlanRequest request,
                                             std::shared_ptr<PlanCancelToken> token) {
    // The job captures plan and request by value, so the work handed to runPlanOnWorker uses
    // copies held in this coroutine's frame, not the caller's objects.
    std::function<CoinFlipTrajectory(const PlanCancelToken&)> job =
        [plan = std::move(plan), request = std::move(request)](const PlanCancelToken& cancel) {
            return plan(request, cancel);
        };
    auto planning = runPlanOnWorker<CoinFlipTrajectory>(scheduler, kCoinPlanDeadlineMs,
                                                        std::move(job), std::move(token));
    co_return co_await planning;
}

// The real planner over a request; the fallback runs it without a token.
CoinFlipTrajectory planRequest(const CoinPlanRequest& request,
                               const PlanCancelToken* cancel = nullptr) {
    // The fallback passes a null cancel pointer, so that run cannot be stopped by any token.
    return planCoinFlip(request.gesture, request.releaseOrientation, request.releasePosition,
                        request.ticket, cancel);
}

}  // namespace

Coin3dPlanDispatch::PlanRunner Coin3dPlanDispatch::workerRunner(Scheduler& scheduler,
                                                                WorkerPlan plan) {
    // The scheduler is captured by reference, so it must outlive every runner returned here and
    // every await those runners start.
    return [&scheduler, plan = std::move(plan)](CoinPlanRequest request,
                                                std::shared_ptr<PlanCancelToken> token) {
        return planOnWorker(scheduler, plan, std::move(request), std::move(token));
    };
}

// The worker runner and the fallback both end in planRequest; only the worker path gets a token.
Coin3dPlanDispatch::Coin3dPlanDispatch(Scheduler& scheduler) {
    m_runner =
        workerRunner(scheduler, [](const CoinPlanRequest& request, const PlanCancelToken& cancel) {
            return planRequest(request, &cancel);
        });
    m_function = [](const CoinPlanRequest& request) { return planRequest(request); };
}

Coin3dPlanDispatch::~Coin3dPlanDispatch() {
    // Cancelling on destruction turns any run still in flight into a dropped result.
    cancel();
}

void Coin3dPlanDispatch::cancel() {
    if (m_token)
        m_token->cancel();
}

void Coin3dPlanDispatch::start(CoinPlanRequest request, LifetimeGuard::Token owner,
                               Delivery deliver) {
    if (m_token)
        m_token->cancel();
    // A fresh token per start: the coroutine keeps its own copy, so a later cancel of this one
    // leaves the next run's token unmarked.
    m_token = std::make_shared<PlanCancelToken>();
    fireAndForget(plan(std::move(owner), std::move(request), m_runner, m_function, m_token,
                       std::move(deliver)),
                  "Coin3dPlanning");
}

QCoro::Task<> Coin3dPlanDispatch::plan(LifetimeGuard::Token owner, CoinPlanRequest request,
                                       PlanRunner runner, PlanFunction fallback,
                                       std::shared_ptr<PlanCancelToken> token, Delivery deliver) {
    std::optional<CoinFlipTrajectory> trajectory;
    std::string failure;
    try {
        auto planning = runner(request, token);
        trajectory = co_await planning;
    } catch (...) {
        failure = describe(std::current_exception());
    }
    // The check comes after the await and before the fallback, so a stale run neither spends UI
    // time on the fallback nor delivers.
    if (!owner || token->cancelled())
        co_return;  // a late result of a stage that closed or a newer flip: dropped
    if (!trajectory) {
        debugPrint("[Coin3d] trajectory worker failed: " + failure);
        try {
            trajectory = fallback(request);
        } catch (const std::exception&) {
            debugPrint("[Coin3d] trajectory fallback failed: " +
                       describe(std::current_exception()));
        }
    }
    if (!trajectory) {
        // Both planners failed: straight from the release pose to the easing.
        CoinFlipTrajectory still;
        // The still trajectory carries a plan derived from the gesture and the ticket's
        // presentation seed plus a single frame at the release pose.
        still.plan = CoinLaunchPlan::fromGesture(request.gesture, request.ticket.presentationSeed);
        still.frames.push_back({request.releasePosition, request.releaseOrientation});
        trajectory = std::move(still);
    }
    deliver(std::move(*trajectory));
}

}  // namespace vaylo
