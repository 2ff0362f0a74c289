#include "app/tactile/fixed_step_driver.h"
#include "app/tactile/tactile_run_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace vaylo {
namespace {

TEST(FixedStepDriver, TurnsFrameTimesIntoWholeSteps) {
    struct Case {
        std::vector<double> frames;
        int lastSteps;
        int totalSteps;
        double alpha;
    };
    const Case cases[] = {
        {{0.01}, 0, 0, 0.6},
        {{0.04}, 2, 2, 0.4},
        {{0.04, 0.001}, 0, 2, 0.46},
        // A long frame counts for 0.1 s at most: six steps, nothing left over.
        {{5.0}, 6, 6, 0.0},
        // Frames that are not finite and positive run nothing and leave the accumulator alone.
        {{0.01, 0.0}, 0, 0, 0.6},
        {{0.01, -1.0}, 0, 0, 0.6},
        {{0.01, std::nan("")}, 0, 0, 0.6},
        {{0.01, std::numeric_limits<double>::infinity()}, 0, 0, 0.6},
    };
    for (const auto& c : cases) {
        FixedStepDriver driver;
        int total = 0;
        int last = -1;
        for (double frame : c.frames) {
            last = driver.advance(
                [&](double dt) {
                    EXPECT_DOUBLE_EQ(dt, 1.0 / 60.0);
                    ++total;
                },
                frame);
        }
        EXPECT_EQ(last, c.lastSteps) << c.frames.back();
        EXPECT_EQ(total, c.totalSteps) << c.frames.back();
        EXPECT_NEAR(driver.interpolationAlpha(), c.alpha, 1e-9) << c.frames.back();
    }
}

TEST(FixedStepDriver, CarriesTheFractionAcrossLongFramesAndResets) {
    FixedStepDriver driver;
    int steps = 0;
    const auto count = [&](double) { ++steps; };
    EXPECT_EQ(driver.advance(count, 0.01), 0);
    // 0.01 left over plus a clamped 0.1: six steps, 0.01 s still owed.
    EXPECT_EQ(driver.advance(count, 0.5), 6);
    EXPECT_NEAR(driver.interpolationAlpha(), 0.6, 1e-9);
    driver.reset();
    EXPECT_EQ(driver.interpolationAlpha(), 0.0);
    EXPECT_EQ(driver.advance(count, 0.01), 0);
    EXPECT_EQ(steps, 6);
}

struct Recorder {
    explicit Recorder(ChangeNotifier& n) {
        n.addListener([this] { ++notifications; });
    }
    int notifications = 0;
};

OutcomeTicket<bool> ticket(bool heads, std::int64_t seed) {
    return {"1-1-" + std::to_string(seed), heads, seed};
}

TEST(TactileRunController, OnlyTheCurrentRunMovesAndRevealsOnce) {
    TactileRunController<bool> runs;
    Recorder rec(runs);
    EXPECT_EQ(runs.runId(), 0);
    EXPECT_FALSE(runs.launch(0));  // no ticket held yet
    EXPECT_EQ(rec.notifications, 0);

    EXPECT_EQ(runs.begin(ticket(true, 1)), 1);
    EXPECT_EQ(runs.begin(ticket(false, 2)), 2);
    EXPECT_EQ(rec.notifications, 2);

    // The first run is stale: every step is refused without a notification.
    EXPECT_FALSE(runs.launch(1));
    EXPECT_FALSE(runs.settle(1));
    EXPECT_FALSE(runs.settled(1));
    EXPECT_EQ(runs.reveal(1), std::nullopt);
    EXPECT_EQ(rec.notifications, 2);

    EXPECT_TRUE(runs.launch(2));
    EXPECT_TRUE(runs.settle(2));
    EXPECT_TRUE(runs.settled(2));
    EXPECT_EQ(runs.reveal(2), std::optional<bool>(false));
    EXPECT_TRUE(runs.revealed());
    EXPECT_EQ(runs.reveal(2), std::nullopt);
    EXPECT_EQ(rec.notifications, 6);
}

TEST(TactileRunController, CancelMakesTheLastIdStale) {
    TactileRunController<bool> runs;
    const auto id = runs.begin(ticket(true, 9));
    Recorder rec(runs);
    runs.cancel();
    EXPECT_EQ(rec.notifications, 1);
    EXPECT_EQ(runs.runId(), id + 1);
    EXPECT_FALSE(runs.ticket().has_value());
    EXPECT_FALSE(runs.launch(id));
    EXPECT_FALSE(runs.settle(id));
    EXPECT_FALSE(runs.settled(id));
    EXPECT_EQ(runs.reveal(id), std::nullopt);
    // Nor does the id that cancel moved to hold a run.
    EXPECT_FALSE(runs.launch(runs.runId()));
    EXPECT_EQ(rec.notifications, 1);
    // A new run after a revealed one starts unrevealed.
    const auto next = runs.begin(ticket(false, 3));
    EXPECT_EQ(next, id + 2);
    EXPECT_FALSE(runs.revealed());
}

// The token that late work carries lapses exactly when the run's id stops being current.
TEST(TactileRunController, ARunsTokenLapsesWithItsRun) {
    auto runs = std::make_unique<TactileRunController<bool>>();
    EXPECT_FALSE(runs->currentRun());  // no run before the first begin
    runs->begin(ticket(true, 1));
    const RunGuard::Token first = runs->currentRun();
    EXPECT_TRUE(first);
    EXPECT_EQ(runs->reveal(runs->runId()), std::optional<bool>(true));
    EXPECT_TRUE(first);  // a revealed run is still the current one
    runs->begin(ticket(false, 2));
    EXPECT_FALSE(first);
    const RunGuard::Token second = runs->currentRun();
    EXPECT_TRUE(second);
    runs->cancel();
    EXPECT_FALSE(second);
    EXPECT_FALSE(runs->currentRun());
    runs->begin(ticket(true, 3));
    const RunGuard::Token third = runs->currentRun();
    runs.reset();
    EXPECT_FALSE(third);  // checked safely after the controller is gone
}

TEST(TactilePhase, PrintsWithItsTypeName) {
    EXPECT_EQ(toString(TactilePhase::settling), "TactilePhase.settling");
}

}  // namespace
}  // namespace vaylo
