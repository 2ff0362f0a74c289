// BM_DiceStageFrame/<dice>: the stage core's work for one frame while a planned throw of that
// many mixed dice is replayed on its ticket's faces, settled and revealed, with the camera
// framed and shaken every frame. No GL: this is what the stage's timer costs the UI thread.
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

QCoro::Task<std::optional<DiceRollTrajectory>> planNow(InteractiveDicePlanPayload payload) {
    co_return planInteractiveDiceRoll(payload);
}

using vaylo::bench::percentile;

void BM_DiceStageFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<DieKind> dice;
    for (int i = 0; i < count; ++i)
        dice.push_back(kDieKinds[static_cast<std::size_t>(i % 4)]);
    const DiceSpec spec = count == 1 ? DiceSpec::d20() : DiceSpec::mixed(dice);
    std::vector<double> micros;
    for (auto _ : state) {
        micros.clear();
        for (int roll = 0; roll < 20; ++roll) {
            VirtualClock clock;
            Dice3dStageSettings settings;
            settings.spec = spec;
            Dice3dStageCore::Options options;
            options.scheduler = &clock;
            options.planner = [](InteractiveDicePlanPayload payload,
                                 std::shared_ptr<PlanCancelToken>) {
                return planNow(std::move(payload));
            };
            Dice3dStageCore core(settings, std::move(options));
            core.setSceneReady(true);
            std::vector<int> faces;
            for (DieKind kind : spec.dice())
                faces.push_back(1 + (roll * 7) % dieSides(kind));
            auto task = core.roll(
                spec, GestureStrength{GestureKind::flick, GestureTier::hard, 0.8, 2.0, {0.2, -1.0}},
                false, {"bench", DiceRollOutcome(faces), 1000 + roll});
            // The replay has begun (the planner answered at once); time every frame to the end.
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
BENCHMARK(BM_DiceStageFrame)->Arg(1)->Arg(6)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
