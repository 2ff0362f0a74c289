// The stage's planning on the worker: the throw planned in place, presented, and every failure (a
// planner error, the deadline) logged and turned into "no throw".
#include "app/tactile/plans/dice_roll_planner.h"
#include "app/tactile/plans/dice_table_view.h"
#include "app/tactile/plans/interactive_dice_plan.h"
#include "app/tactile/plans/planning_worker.h"
#include "app/widgets/dice3d/dice3d_stage_core.h"
#include "tests/support/wait.h"
#include "tests/tactile/planner_test_support.h"
#include "toolkit/base/virtual_clock.h"

#include "toolkit/core/debug_log.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>

namespace vaylo {
namespace {

// payloadFor builds an interactive plan payload from a fixed flick gesture (tier from strength
// 0.6), a fixed aim offset and a fixed camera view, so the only inputs a test varies are the dice
// set, the ticket and the seed. The seed goes in twice: once into the launch plan and once as the
// payload's own field.
InteractiveDicePlanPayload payloadFor(const DiceSpec& spec, const DiceRollOutcome& ticket,
                                      std::int64_t seed) {
    const GestureStrength gesture{GestureKind::flick, gestureTierFor(0.6), 0.6, 3.0, {0.2, -1.0}};
    return {DiceLaunchPlan::fromGesture(gesture, {0.1, -0.2}, seed,
                                        DiceTableView::fromCameraOffset(0.0, 14.0, 18.0)),
            seed,
            false,
            spec,
            ticket,
            std::nullopt};
}

// Outcome is shared through a shared_ptr between the test body and the collect coroutine, so the
// coroutine can write into it after the statement that started it has ended. The done flag tells
// "finished with no throw" (planned empty) apart from "not finished yet".
struct Outcome {
    std::optional<PlannedDiceThrow> planned;
    bool done = false;
};

// collect awaits the planning task and records its result. The tests start it without keeping the
// returned task, then pump events until done turns true.
QCoro::Task<> collect(QCoro::Task<std::optional<PlannedDiceThrow>> task,
                      std::shared_ptr<Outcome> outcome) {
    outcome->planned = co_await task;
    outcome->done = true;
}

// The worker path must give exactly what planning in place gives for the same payload: the same
// trajectory, and settle poses that match die by die.
TEST(DiceWorkerPlanning, StagePlannerPresentsTheFreeThrowOfThePayload) {
    const DiceSpec spec = DiceSpec::multi(DieKind::d8, 3);
    const DiceRollOutcome ticket({2, 7, 5});
    const InteractiveDicePlanPayload payload = payloadFor(spec, ticket, 4242);
    // This is the reference free throw: seed 4242 matches the payload's seed, and the ticket-face
    // search is off.
    const DiceRollTrajectory inPlace =
        planDiceRoll(payload.plan, 4242, false, spec, ticket, /*searchForTicketFace=*/false);
    EXPECT_EQ(planInteractiveDiceRoll(payload), inPlace);

    VirtualClock clock;
    ScopedDebugLogCapture log;
    auto outcome = std::make_shared<Outcome>();
    // The token is fresh and never cancelled, and this test never advances the virtual clock, so
    // the only way to finish is for the planner to complete.
    collect(workerDice3dPlanner(clock)(payload, std::make_shared<PlanCancelToken>()), outcome);
    ASSERT_TRUE(testing::processEventsUntil([&] { return outcome->done; }));
    ASSERT_TRUE(outcome->planned.has_value());
    EXPECT_EQ(outcome->planned->replay.trajectory(), inPlace);
    // presentPlannedThrow, applied here in the test to the same trajectory, gives the expected
    // settle targets; each die's position and orientation must match.
    const PlannedDiceThrow here = presentPlannedThrow(payload, inPlace);
    ASSERT_EQ(outcome->planned->settle.to.size(), here.settle.to.size());
    for (std::size_t i = 0; i < here.settle.to.size(); ++i) {
        EXPECT_EQ(outcome->planned->settle.to[i].position, here.settle.to[i].position);
        EXPECT_EQ(outcome->planned->settle.to[i].orientation, here.settle.to[i].orientation);
    }
    EXPECT_FALSE(log.contains("[Dice3d]"));
}

TEST(DiceWorkerPlanning, PlannerErrorIsLoggedAndGivesNoThrow) {
    VirtualClock clock;
    ScopedDebugLogCapture log;
    auto outcome = std::make_shared<Outcome>();
    // This planner throws at once. planDiceThrowOnWorker must catch it, log its text after
    // "trajectory worker failed: ", and resolve to an empty optional instead of rethrowing.
    InteractiveDicePlanner failing = [](const InteractiveDicePlanPayload&,
                                        const PlanCancelToken*) -> DiceRollTrajectory {
        throw std::runtime_error("the table broke");
    };
    collect(planDiceThrowOnWorker(clock, payloadFor(DiceSpec::d6(), DiceRollOutcome({4}), 1), {},
                                  failing),
            outcome);
    ASSERT_TRUE(testing::processEventsUntil([&] { return outcome->done; }));
    EXPECT_FALSE(outcome->planned.has_value());
    // The comparison against a one-element vector also fails if the failure is reported twice.
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"[Dice3d] trajectory worker failed: the table broke"});
}

TEST(DiceWorkerPlanning, DeadlineIsLoggedGivesNoThrowAndStopsThePlanner) {
    VirtualClock clock;
    ScopedDebugLogCapture log;
    auto outcome = std::make_shared<Outcome>();
    // started and sawCancel are atomics behind shared_ptr because the [=] lambda copies the
    // pointers, runs on the worker thread, and writes while the test thread reads.
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto sawCancel = std::make_shared<std::atomic<bool>>(false);
    InteractiveDicePlanner slow = [=](const InteractiveDicePlanPayload&,
                                      const PlanCancelToken* token) -> DiceRollTrajectory {
        *started = true;
        // The real-time limit of kHangMs ends the loop if the token is never cancelled. sawCancel
        // then stays false and the last expectation fails instead of the test hanging.
        QDeadlineTimer limit(test::kHangMs);
        while (!token->cancelled() && !limit.hasExpired())
            QThread::msleep(1);
        *sawCancel = token->cancelled();
        throw PlanCancelledError();
    };
    collect(
        planDiceThrowOnWorker(clock, payloadFor(DiceSpec::d6(), DiceRollOutcome({4}), 1), {}, slow),
        outcome);
    ASSERT_TRUE(testing::processEventsUntil([&] { return started->load(); }));
    // The plan must still be pending one millisecond short of kDicePlanDeadlineMs, and the last
    // millisecond then trips the deadline.
    clock.advance(kDicePlanDeadlineMs - 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(outcome->done);
    clock.advance(1);
    ASSERT_TRUE(testing::processEventsUntil([&] { return outcome->done; }));
    EXPECT_FALSE(outcome->planned.has_value());
    // The message comes from the deadline, not from the PlanCancelledError the planner throws. The
    // expected "3200 ms" therefore pins kDicePlanDeadlineMs to 3200.
    EXPECT_EQ(log.lines(), std::vector<std::string>{
                               "[Dice3d] trajectory worker failed: Timed out after 3200 ms"});
    // The deadline both resolves the plan and cancels the planner's token. The planner may see the
    // cancel only after the result is delivered, hence the separate wait.
    EXPECT_TRUE(testing::processEventsUntil([&] { return sawCancel->load(); }));
}

}  // namespace
}  // namespace vaylo
