// A thousand planned throws of mixed sets, replayed and blended by the stage core without
// rendering: every die at rest shows its ticket face, lies flat and stays inside the table.
#include "stage_support.h"

#include "app/tactile/die_kind.h"
#include "app/tactile/plans/interactive_dice_plan.h"
#include "toolkit/base/virtual_clock.h"

#include "toolkit/core/seeded_random.h"

#include <gtest/gtest.h>
#include <QtConcurrent/QtConcurrentMap>

#include <cmath>
#include <numbers>

using namespace vaylo;
using namespace vaylo::test;

namespace {

struct PlannedThrow {
    DiceSpec spec = DiceSpec::d6();
    OutcomeTicket<DiceRollOutcome> ticket;
    GestureStrength gesture;
};

PlannedThrow makeThrow(int index) {
    SeededRandom random(static_cast<std::uint64_t>(9001 + index));
    std::vector<DieKind> dice;
    const int count = 1 + random.nextInt(6);
    for (int i = 0; i < count; ++i)
        dice.push_back(kDieKinds[static_cast<std::size_t>(random.nextInt(4))]);
    std::map<DieKind, int> counts;
    for (DieKind kind : dice)
        ++counts[kind];
    PlannedThrow t;
    t.spec = DiceSpec::fromCounts(counts);
    std::vector<int> faces;
    for (DieKind kind : t.spec.dice())
        faces.push_back(1 + random.nextInt(dieSides(kind)));
    t.ticket = {"t" + std::to_string(index), DiceRollOutcome(faces),
                static_cast<std::int64_t>(random.nextInt(2147483646))};
    if (random.nextInt(4) == 0) {
        t.gesture = GestureStrength::tap();
    } else {
        const double s = random.nextDouble();
        const double a = 2 * std::numbers::pi * random.nextDouble();
        t.gesture = {GestureKind::flick, gestureTierFor(s), s, 3 * s, {std::cos(a), std::sin(a)}};
    }
    return t;
}

struct Verdict {
    int index = 0;
    std::string failure;  // empty when the throw ended as it must
};

Verdict replay(int index) {
    const PlannedThrow t = makeThrow(index);
    VirtualClock clock;
    Dice3dStageSettings settings;
    settings.spec = t.spec;
    settings.reducedMotion = index % 10 == 0;
    Dice3dStageCore::Options options;
    options.planner = [](InteractiveDicePlanPayload payload, std::shared_ptr<PlanCancelToken>) {
        return planHere(std::move(payload));
    };
    Dice3dStageCore core(settings, clock, std::move(options));
    core.setSceneReady(true);
    auto result = capture(core.roll(t.spec, t.gesture, false, t.ticket));
    for (int frame = 0; frame < 2000 && !result->done; ++frame) {
        clock.advance(16);
        core.tick(1.0 / 60.0);
    }
    Verdict v{index, {}};
    if (!result->value)
        return {index, "no result: " + result->error};
    if (!(result->value->faces() == t.ticket.value.faces()))
        return {index, "result is not the ticket"};
    const auto& poses = core.diePoses();
    if (static_cast<int>(poses.size()) != t.spec.dieCount())
        return {index, "die count"};
    for (int i = 0; i < t.spec.dieCount(); ++i) {
        const DieKind kind = t.spec.dice()[static_cast<std::size_t>(i)];
        const auto& p = poses[static_cast<std::size_t>(i)];
        const physics::Quat q(p.orientation.x, p.orientation.y, p.orientation.z, p.orientation.w);
        const int up = dieFaceUp(kind, q);
        if (up != t.ticket.value.faces()[static_cast<std::size_t>(i)])
            return {index, "die " + std::to_string(i) + " shows " + std::to_string(up)};
        // Cocked: the top face more than 3 degrees off up.
        if (dieFlatness(kind, q) < std::cos(3.0 * std::numbers::pi / 180.0))
            return {index, "die " + std::to_string(i) + " rests cocked"};
        if (!p.position.isFinite() || std::abs(p.position.x) > 12.4 ||
            std::abs(p.position.z) > 12.4)
            return {index, "die " + std::to_string(i) + " rests off the table"};
    }
    return v;
}

// The thousand throws in ten blocks of a hundred, cases of their own, so that a sanitizer build's
// shards share them out.
constexpr int kThrows = 1000;
constexpr int kBlocks = 10;

class PlannedThrows : public ::testing::TestWithParam<int> {};

TEST_P(PlannedThrows, AHundredMixedThrowsRestOnTheirTickets) {
    std::vector<int> indices(kThrows / kBlocks);
    std::iota(indices.begin(), indices.end(), GetParam() * (kThrows / kBlocks));
    // Each throw has its own core, clock and world; the planner is a pure function.
    const QList<Verdict> verdicts = QtConcurrent::blockingMapped<QList<Verdict>>(indices, replay);
    int failures = 0;
    for (const auto& v : verdicts) {
        if (!v.failure.empty() && ++failures <= 10)
            ADD_FAILURE() << "throw " << v.index << ": " << v.failure;
    }
    EXPECT_EQ(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(AThousandInTenBlocks, PlannedThrows, ::testing::Range(0, kBlocks));

}  // namespace
