// Planned throws pinned bit for bit. A hash here changes whenever a planner's launch, step loop,
// kicks, tuning or settled test changes anything a replay would show: every frame, every impact
// and the run's verdict. The rows are chosen so that together they take every branch of both run
// loops (tilt fix, rescue until the rescues run out, landing nudge and climb brake, escape, the
// coin's edge nudge and sleep, the launcher leaving). Intended changes update the pins.
#include "app/tactile/plans/coin_flip_planner.h"
#include "app/tactile/plans/dice_roll_planner.h"
#include "app/tactile/plans/dice_table_view.h"
#include "app/tactile/plans/throw_search.h"
#include "tests/tactile/planner_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace vaylo {
namespace {

using testing::diceFlick;

using K = DieKind;

// FNV-1a over the bytes of every value, floats as their bit patterns.
class TrajectoryHash {
public:
    template <class T>
    void add(const T& value) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (unsigned char b : bytes) {
            m_hash ^= b;
            m_hash *= 1099511628211ull;
        }
    }
    void add(const physics::Vec3& v) { add(v.x), add(v.y), add(v.z); }
    void add(const physics::Quat& q) { add(q.x), add(q.y), add(q.z), add(q.w); }
    std::uint64_t value() const { return m_hash; }

private:
    std::uint64_t m_hash = 1469598103934665603ull;
};

std::uint64_t hashOf(const DiceRollRun& run) {
    TrajectoryHash h;
    for (const auto& dieFrames : run.frames) {
        h.add(dieFrames.size());
        for (const DiceBodyFrame& f : dieFrames)
            h.add(f.position), h.add(f.orientation);
    }
    for (const DiceImpactEvent& i : run.impacts)
        h.add(i.step), h.add(i.speed), h.add(i.x), h.add(i.z);
    for (int face : run.finalFaces)
        h.add(face);
    h.add(run.landed), h.add(run.settled);
    return h.value();
}

std::uint64_t hashOf(const CoinFlipRun& run) {
    TrajectoryHash h;
    h.add(run.frames.size());
    for (const CoinFlipFrame& f : run.frames)
        h.add(f.position), h.add(f.orientation);
    for (const CoinFlipImpact& i : run.impacts)
        h.add(i.step), h.add(i.speed);
    h.add(run.heads), h.add(run.flat), h.add(run.escaped);
    return h.value();
}

// tryIndex -1 is the interactive single run; 0..35 a search try as the search runs it.
struct DiceRow {
    const char* name;
    DiceSpec spec;
    double strength;
    std::int64_t seed;
    int tryIndex;
    bool reducedMotion;
    std::uint64_t pin;
};

DiceRollRun simulateRow(const DiceRow& row) {
    const DiceLaunchPlan gesturePlan =
        DiceLaunchPlan::fromGesture(diceFlick(row.strength), {0.1, -0.2}, row.seed,
                                    DiceTableView::fromCameraOffset(0.0, 14.0, 18.0));
    const DiceLaunchPlan plan = row.reducedMotion ? reducedMotionPlan(gesturePlan) : gesturePlan;
    std::vector<int> faces;
    for (std::size_t i = 0; i < row.spec.dice().size(); ++i)
        faces.push_back(1 + static_cast<int>(i) % 6);
    if (row.tryIndex < 0) {
        SeededRandom random(static_cast<std::uint64_t>(row.seed));
        return simulateRoll(true, false, std::nullopt, plan, random, row.reducedMotion, 1.0,
                            row.spec);
    }
    const DiceTryConfig config = diceTryConfig(row.tryIndex);
    SeededRandom random(static_cast<std::uint64_t>(throwTrySeed(row.seed, row.tryIndex)));
    return simulateRoll(false, config.gentleDrop,
                        config.startOnTicketFaces ? std::optional(faces) : std::nullopt, plan,
                        random, row.reducedMotion, config.spinScale, row.spec);
}

TEST(PlannerPins, DiceRunsArePinned) {
    const DiceRow rows[] = {
        {"1d20 interactive", DiceSpec::d20(), 0.5, 11, -1, false, 0xbe90e1bf54350bcbull},
        {"3d6 interactive", DiceSpec::multi(K::d6, 3), 0.9, 12, -1, false, 0xfbc8f7dc3288c7c4ull},
        {"6d8 interactive", DiceSpec::multi(K::d8, 6), 0.3, 13, -1, false, 0xb3da0a16ca8354faull},
        {"3d12 interactive reduced", DiceSpec::multi(K::d12, 3), 0.7, 14, -1, true,
         0x8c9cfc519b81a502ull},
        {"2d20 free try", DiceSpec::multi(K::d20, 2), 0.6, 15, 4, false, 0x265b7977679f24e0ull},
        {"6d12 free try", DiceSpec::multi(K::d12, 6), 0.95, 16, 17, false, 0x46eb0e935b4ba4f6ull},
        {"mixed ticket try", DiceSpec::mixed({K::d6, K::d8, K::d12, K::d20}), 0.4, 17, 20, false,
         0x8b2f26a1bb296d21ull},
        {"4d6 gentle try", DiceSpec::multi(K::d6, 4), 0.2, 18, 30, false, 0xc11052505c0b5d3bull},
    };
    for (const DiceRow& row : rows) {
        const std::uint64_t hash = hashOf(simulateRow(row));
        EXPECT_EQ(hash, row.pin) << row.name << ": 0x" << std::hex << hash;
    }
}

TEST(PlannerPins, DiceRunsFlyingHighOrOffTheTableArePinned) {
    // Thrown far too high for the table, the dice are still rising when the assist starts and
    // hang near their peak once it is well on: the climb brake and the nudge. Thrown far too
    // fast, they leave the table.
    struct Row {
        const char* name;
        double upSpeed;
        double speed;
        std::uint64_t pin;
    };
    const Row rows[] = {{"high", 1400.0, 4.0, 0x6da841d838f2d37cull},
                        {"fast", 30.0, 900.0, 0x564f4a133761f401ull}};
    for (const Row& row : rows) {
        DiceLaunchPlan plan;
        plan.strength = 0.3;
        plan.lift = 6.0;
        plan.speed = row.speed;
        plan.upSpeed = row.upSpeed;
        plan.spin = 6.0;
        plan.angle = 0.8;
        plan.bounces = 2;
        SeededRandom random(905);
        const DiceRollRun run =
            simulateRoll(true, false, std::nullopt, plan, random, false, 1.0, DiceSpec::twoD6());
        const std::uint64_t hash = hashOf(run);
        EXPECT_EQ(hash, row.pin) << row.name << ": 0x" << std::hex << hash;
    }
}

TEST(PlannerPins, CoinFlipsArePinned) {
    const physics::Vec3 release(0.0, 1.4965, 0.0);
    struct Row {
        const char* name;
        double strength;  // -1: a tap
        std::int64_t seed;
        std::optional<int> launcherExitStep;
        std::uint64_t pin;
    };
    const Row rows[] = {
        {"tap", -1.0, 101, std::nullopt, 0x91f54fb1a20e5a97ull},
        {"soft", 0.2, 102, std::nullopt, 0xe529c77d6fddb620ull},
        {"hard, launcher leaves", 0.9, 103, 15, 0xaf1e5eaaa976d4bfull},
        {"medium, launcher leaves", 0.5, 104, 15, 0xa8ad9ea176f616e1ull},
    };
    for (const Row& row : rows) {
        const CoinLaunchPlan plan = CoinLaunchPlan::fromGesture(diceFlick(row.strength), row.seed);
        const int spinSign = row.seed % 2 != 0 ? -1 : 1;
        const CoinFlipRun run =
            simulateFlip(plan, physics::Quat(), release, spinSign, 1.0, row.launcherExitStep);
        const std::uint64_t hash = hashOf(run);
        EXPECT_EQ(hash, row.pin) << row.name << ": 0x" << std::hex << hash;
    }

    // Still on its rim: nudged, then given up. Laid flat and still: asleep at once.
    CoinLaunchPlan still;
    still.bounces = 1;
    const physics::Quat onEdge = axisAngle({1.0, 0.0, 0.0}, std::numbers::pi / 2);
    const std::uint64_t edge = hashOf(simulateFlip(still, onEdge, {-2.0, 0.47, 0.0}, 1, 1.0));
    EXPECT_EQ(edge, 0x141b619e31ed80cfull) << "on its edge: 0x" << std::hex << edge;
    const std::uint64_t flat =
        hashOf(simulateFlip(still, physics::Quat(), {-2.0, 0.09, 0.0}, 1, 1.0));
    EXPECT_EQ(flat, 0x29fa50f902cf2b8eull) << "laid flat: 0x" << std::hex << flat;
}

}  // namespace
}  // namespace vaylo
