// BM_DiceStageFrame/<set>: the stage core's work on the UI thread for one frame of a planned
// throw of six dice of one kind (0-3: d6, d8, d12, d20; 4: one d20; 5: six mixed dice), from the
// roll's start (its launch and the replay taking over) through the replay on its ticket's faces,
// the settle and the reveal, with the camera framed and shaken every frame. The planner's own work
// (the plan, its replay and settle) belongs to the planning worker and is left out. No GL: this is
// what the stage's timer costs the UI thread.
// Counters: frames measured, p50/p99/max microseconds per frame.
#include <benchmark/benchmark.h>

#include "app/tactile/plans/interactive_dice_plan.h"
#include "app/widgets/dice3d/dice3d_stage_core.h"
#include "bench/percentile.h"
#include "toolkit/base/virtual_clock.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

using namespace vaylo;

// Plans at once, on this thread, and adds the time it took to `spent`.
QCoro::Task<std::optional<PlannedDiceThrow>> planNow(InteractiveDicePlanPayload payload,
                                                     double* spent) {
    const auto start = std::chrono::steady_clock::now();
    PlannedDiceThrow planned = presentPlannedThrow(payload, planInteractiveDiceRoll(payload));
    *spent +=
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    co_return planned;
}

using vaylo::bench::percentile;

void BM_DiceStageFrame(benchmark::State& state) {
    const int set = static_cast<int>(state.range(0));
    std::vector<DieKind> dice;
    for (int i = 0; i < 6; ++i)
        dice.push_back(set < 4 ? kDieKinds[static_cast<std::size_t>(set)]
                               : kDieKinds[static_cast<std::size_t>(i % 4)]);
    const DiceSpec spec = set == 4  ? DiceSpec::d20()
                          : set < 4 ? DiceSpec::multi(dice.front(), 6)
                                    : DiceSpec::mixed(dice);
    std::vector<double> micros;
    for (auto _ : state) {
        micros.clear();
        for (int roll = 0; roll < 20; ++roll) {
            VirtualClock clock;
            Dice3dStageSettings settings;
            settings.spec = spec;
            Dice3dStageCore::Options options;
            double planning = 0.0;
            options.planner = [&planning](InteractiveDicePlanPayload payload,
                                          std::shared_ptr<PlanCancelToken>) {
                return planNow(std::move(payload), &planning);
            };
            Dice3dStageCore core(settings, clock, std::move(options));
            core.setSceneReady(true);
            std::vector<int> faces;
            for (DieKind kind : spec.dice())
                faces.push_back(1 + (roll * 7) % dieSides(kind));
            const auto rollStart = std::chrono::steady_clock::now();
            auto task = core.roll(
                spec, GestureStrength{GestureKind::flick, GestureTier::hard, 0.8, 2.0, {0.2, -1.0}},
                false, {"bench", DiceRollOutcome(faces), 1000 + roll});
            // The roll's start and the replay taking over (the planner answered at once), less
            // the planner's own work; then every frame to the end.
            micros.push_back(std::chrono::duration<double, std::micro>(
                                 std::chrono::steady_clock::now() - rollStart)
                                 .count() -
                             planning);
            for (int frame = 0; frame < 600 && core.phase() != DicePhase::revealed; ++frame) {
                const auto start = std::chrono::steady_clock::now();
                core.tick(1.0 / 60.0);
                micros.push_back(std::chrono::duration<double, std::micro>(
                                     std::chrono::steady_clock::now() - start)
                                     .count());
                clock.advance(16);
            }
        }
    }
    state.counters["frames"] = static_cast<double>(micros.size());
    state.counters["p50_us"] = percentile(micros, 0.5);
    state.counters["p99_us"] = percentile(micros, 0.99);
    state.counters["max_us"] = percentile(micros, 1.0);
}
BENCHMARK(BM_DiceStageFrame)->DenseRange(0, 5)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
