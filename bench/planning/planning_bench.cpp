// Wall time of planned throws, one plan at a time on one core.
//
// BM_DicePlan/<set>/<strength>/<search>: the dice planner over many seeds. search 0 is the
// interactive throw that runs on the planning worker under its 3200 ms deadline; search 1 is the
// full search of up to 36 runs. Counters: plans per second, p50/p99/max milliseconds, plans over
// the deadline, and on_ticket, the share of plans that end on the ticket's faces by themselves
// (a replay of the others is blended onto the ticket); p50_frames, max_frames and us_per_frame
// tell how long the kept runs are and what a frame of them cost.
//
// BM_CoinPlan/<strength>: planCoinFlip over many tickets, against its 4 s deadline; on_ticket is
// the share that land flat on the ticket's face. BM_CoinFullSearch/<strength>: every one of the
// 24 tries run as the search runs them when none matches, the worst case of a coin plan.
#include <benchmark/benchmark.h>

#include "app/tactile/plans/coin_flip_planner.h"
#include "app/tactile/plans/dice_roll_planner.h"
#include "app/tactile/plans/dice_table_view.h"
#include "app/tactile/plans/planning_worker.h"
#include "app/tactile/plans/throw_search.h"
#include "bench/percentile.h"

#include "toolkit/core/seeded_random.h"

#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace vaylo;

const std::vector<DiceSpec>& diceSets() {
    static const std::vector<DiceSpec> sets = [] {
        std::vector<DiceSpec> list;
        for (DieKind kind : kDieKinds) {
            list.push_back(DiceSpec::single(kind));
            list.push_back(DiceSpec::multi(kind, 3));
            list.push_back(DiceSpec::multi(kind, 6));
        }
        list.push_back(DiceSpec::mixed(
            {DieKind::d6, DieKind::d6, DieKind::d8, DieKind::d12, DieKind::d20, DieKind::d20}));
        return list;
    }();
    return sets;
}

constexpr double kDiceStrengths[] = {0.15, 0.55, 0.95};
constexpr double kCoinStrengths[] = {-1.0, 0.3, 0.6, 1.0};  // -1: a tap

GestureStrength gestureOf(double strength, double sideways) {
    if (strength < 0.0)
        return GestureStrength::tap();
    const double length = std::sqrt(1.0 + sideways * sideways);
    return {GestureKind::flick,
            gestureTierFor(strength),
            strength,
            3.0,
            {sideways / length, -1.0 / length}};
}

double millisSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

using vaylo::bench::percentile;

void reportTimes(benchmark::State& state, const std::vector<double>& millis, int onTicket,
                 double deadlineMs) {
    double total = 0.0;
    int late = 0;
    for (double ms : millis) {
        total += ms;
        late += ms > deadlineMs ? 1 : 0;
    }
    const double n = static_cast<double>(millis.size());
    state.counters["plans"] = n;
    state.counters["plans_per_s"] = total > 0.0 ? n / (total / 1000.0) : 0.0;
    state.counters["p50_ms"] = percentile(millis, 0.5);
    state.counters["p99_ms"] = percentile(millis, 0.99);
    state.counters["max_ms"] = percentile(millis, 1.0);
    state.counters["deadline_ms"] = deadlineMs;
    state.counters["over_deadline"] = late;
    state.counters["on_ticket"] = n > 0 ? onTicket / n : 0.0;
}

void BM_DicePlan(benchmark::State& state) {
    const DiceSpec& spec = diceSets()[static_cast<std::size_t>(state.range(0))];
    const double strength = kDiceStrengths[state.range(1)];
    const bool search = state.range(2) != 0;
    const int seeds = search ? 12 : 150;
    state.SetLabel(spec.label() + " strength " + std::to_string(strength).substr(0, 4) +
                   (search ? " search" : " interactive"));

    std::vector<double> millis, frames;
    int onTicket = 0;
    for (auto _ : state) {
        millis.clear();
        frames.clear();
        onTicket = 0;
        for (int k = 0; k < seeds; ++k) {
            const std::int64_t seed = 1'000'003LL * (k + 1) + state.range(0) * 7 + state.range(1);
            SeededRandom random(static_cast<std::uint64_t>(seed));
            std::vector<int> faces;
            for (DieKind kind : spec.dice())
                faces.push_back(1 + static_cast<int>(random.nextBelow(
                                        static_cast<std::uint64_t>(dieSides(kind)))));
            const DiceLaunchPlan plan = DiceLaunchPlan::fromGesture(
                gestureOf(strength, random.nextDouble() - 0.5),
                {random.nextDouble() * 2 - 1, random.nextDouble() * 2 - 1}, seed,
                DiceTableView::fromCameraOffset(0.0, 14.0, 18.0));
            const auto start = std::chrono::steady_clock::now();
            const DiceRollTrajectory t =
                planDiceRoll(plan, seed, false, spec, DiceRollOutcome(faces), search);
            millis.push_back(millisSince(start));
            frames.push_back(static_cast<double>(t.stepCount()));
            onTicket += t.matchesTicket ? 1 : 0;
            benchmark::DoNotOptimize(t.frames.data());
        }
    }
    reportTimes(state, millis, onTicket, static_cast<double>(kDicePlanDeadlineMs));
    // How long the kept run is (frames of 1/60 s), and the time per kept frame: the interactive
    // plan's time follows its length.
    double totalMs = 0.0, totalFrames = 0.0;
    for (std::size_t i = 0; i < millis.size(); ++i) {
        totalMs += millis[i];
        totalFrames += frames[i];
    }
    state.counters["p50_frames"] = percentile(frames, 0.5);
    state.counters["max_frames"] = percentile(frames, 1.0);
    state.counters["us_per_frame"] = totalFrames > 0.0 ? 1000.0 * totalMs / totalFrames : 0.0;
}

void diceArguments(benchmark::internal::Benchmark* b) {
    for (int search = 0; search <= 1; ++search) {
        for (int set = 0; set < static_cast<int>(diceSets().size()); ++set) {
            for (int strength = 0; strength < 3; ++strength)
                b->Args({set, strength, search});
        }
    }
}
BENCHMARK(BM_DicePlan)->Apply(diceArguments)->Iterations(1)->Unit(benchmark::kMillisecond);

// The full search with its tries side by side on the thread pool against the same search run
// one try after another: six d20 (free runs rarely end on the ticket, so most searches run many
// tries), the same seeds for both. Counters as BM_DicePlan, plus same_result (1 when every
// parallel plan equalled the serial one).
void BM_DiceFullSearch(benchmark::State& state) {
    const bool parallel = state.range(0) != 0;
    const DiceSpec spec = DiceSpec::multi(DieKind::d20, 6);
    constexpr int kSeeds = 10;
    state.SetLabel(parallel ? "parallel tries" : "serial tries");
    std::vector<double> millis;
    int onTicket = 0;
    bool same = true;
    for (auto _ : state) {
        millis.clear();
        onTicket = 0;
        for (int k = 0; k < kSeeds; ++k) {
            const std::int64_t seed = 7'000'001LL * (k + 1);
            SeededRandom random(static_cast<std::uint64_t>(seed));
            std::vector<int> faces;
            for (DieKind kind : spec.dice())
                faces.push_back(1 + static_cast<int>(random.nextBelow(
                                        static_cast<std::uint64_t>(dieSides(kind)))));
            const DiceLaunchPlan plan =
                DiceLaunchPlan::fromGesture(gestureOf(0.95, random.nextDouble() - 0.5), {0, 0},
                                            seed, DiceTableView::fromCameraOffset(0.0, 14.0, 18.0));
            const DiceRollOutcome ticket(faces);
            const auto start = std::chrono::steady_clock::now();
            const DiceRollTrajectory t =
                planDiceRoll(plan, seed, false, spec, ticket, true, nullptr,
                             parallel ? DiceSearchMode::parallel : DiceSearchMode::serial);
            millis.push_back(millisSince(start));
            onTicket += t.matchesTicket ? 1 : 0;
            if (parallel) {
                same = same && t == planDiceRoll(plan, seed, false, spec, ticket, true, nullptr,
                                                 DiceSearchMode::serial);
            }
        }
    }
    reportTimes(state, millis, onTicket, static_cast<double>(kDicePlanDeadlineMs));
    state.counters["same_result"] = same ? 1 : 0;
    // The threads the tries can spread over (the pool follows the process's CPU affinity).
    state.counters["pool_threads"] = QThreadPool::globalInstance()->maxThreadCount();
}
BENCHMARK(BM_DiceFullSearch)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// On top of the launcher, face up: where the coin stage releases the coin.
const physics::Vec3 kRelease(0.0, 1.4965, 0.0);

void BM_CoinPlan(benchmark::State& state) {
    const double strength = kCoinStrengths[state.range(0)];
    constexpr int kTickets = 60;
    state.SetLabel(strength < 0 ? "tap" : "strength " + std::to_string(strength).substr(0, 3));
    std::vector<double> millis, frames;
    int onTicket = 0;
    for (auto _ : state) {
        millis.clear();
        frames.clear();
        onTicket = 0;
        for (int k = 0; k < kTickets; ++k) {
            SeededRandom random(static_cast<std::uint64_t>(k * 31 + state.range(0)));
            const OutcomeTicket<bool> ticket{
                "bench", random.nextBool(),
                static_cast<std::int64_t>(random.nextBelow(2147483647ULL))};
            const GestureStrength gesture = gestureOf(strength, random.nextDouble() - 0.5);
            const auto start = std::chrono::steady_clock::now();
            const CoinFlipTrajectory t = planCoinFlip(gesture, physics::Quat(), kRelease, ticket);
            millis.push_back(millisSince(start));
            const physics::Quat last = t.frames.back().orientation;
            const bool flat = std::abs(rotate(last, {0.0, 1.0, 0.0}).y) > 0.94;
            onTicket += flat && coinFaceIsHeads(last) == ticket.value ? 1 : 0;
        }
    }
    reportTimes(state, millis, onTicket, static_cast<double>(kCoinPlanDeadlineMs));
}
BENCHMARK(BM_CoinPlan)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);

// Every try of a search that never matches: each simulated once, and again with the launcher
// leaving early when the coin came down on the floor.
void BM_CoinFullSearch(benchmark::State& state) {
    const double strength = kCoinStrengths[state.range(0)];
    constexpr int kSeeds = 12;
    state.SetLabel(strength < 0 ? "tap" : "strength " + std::to_string(strength).substr(0, 3));
    std::vector<double> millis;
    for (auto _ : state) {
        millis.clear();
        for (int k = 0; k < kSeeds; ++k) {
            const std::int64_t seed = 2147483646LL - 104729LL * k;
            const GestureStrength gesture = gestureOf(strength, 0.1 * (k % 5) - 0.2);
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kCoinSearchTries; ++i) {
                const CoinTryConfig config = coinTryConfig(seed, i);
                const CoinLaunchPlan plan = CoinLaunchPlan::fromGesture(gesture, config.seed);
                CoinFlipRun run = simulateFlip(plan, physics::Quat(), kRelease, config.spinSign,
                                               config.spinScale);
                if (run.frames.back().position.y <= 0.6f) {
                    run = simulateFlip(plan, physics::Quat(), kRelease, config.spinSign,
                                       config.spinScale, 15);
                }
                benchmark::DoNotOptimize(run.frames.data());
            }
            millis.push_back(millisSince(start));
        }
    }
    reportTimes(state, millis, 0, static_cast<double>(kCoinPlanDeadlineMs));
}
BENCHMARK(BM_CoinFullSearch)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
