// Steps per second of a whole dice throw on the planners' table, our engine and Bullet side by
// side in one process. Counters: engine_steps_per_s; bullet_steps_per_s with Bullet's default 10
// solver iterations and bullet30_steps_per_s with the 30 our solver may run; engine_vs_bullet
// and engine_vs_bullet30, engine steps per second over Bullet's (above 1 means faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/physics/bullet_scene.h"
#include "bench/physics/throw_scene.h"

namespace {

using namespace vaylo::physics;
using vaylo::physics::fixtures::Die;
using Clock = std::chrono::steady_clock;

std::vector<Die> diceFor(int kind, int count) {
    if (kind == 4) {
        return {Die::d6, Die::d8, Die::d12, Die::d20, Die::d6, Die::d20};
    }
    return std::vector<Die>(count, static_cast<Die>(kind));
}

void BM_DiceTable(benchmark::State& state) {
    const auto dice = diceFor(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const auto launches = bench::makeThrow(dice, 20261214);
    double engineSeconds = 0.0, bulletSeconds = 0.0, bullet30Seconds = 0.0;
    long long steps = 0;
    for (auto _ : state) {
        {
            auto scene = bench::buildEngineScene(launches);
            const auto t0 = Clock::now();
            for (int i = 0; i < bench::kStepsPerThrow; ++i) {
                scene.world->internalStep(bench::kStep);
                scene.world->time += bench::kStep;
            }
            engineSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
            benchmark::DoNotOptimize(scene.dice.front()->position.y);
        }
        for (int iterations : {10, 30}) {
            bench::BulletScene scene(launches, iterations);
            const auto t0 = Clock::now();
            for (int i = 0; i < bench::kStepsPerThrow; ++i) {
                scene.step(bench::kStep);
            }
            const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
            (iterations == 10 ? bulletSeconds : bullet30Seconds) += seconds;
            benchmark::DoNotOptimize(scene.dieHeight(0));
        }
        steps += bench::kStepsPerThrow;
    }
    const double engineRate = steps / engineSeconds;
    const double bulletRate = steps / bulletSeconds;
    state.counters["engine_steps_per_s"] = engineRate;
    state.counters["bullet_steps_per_s"] = bulletRate;
    state.counters["engine_vs_bullet"] = engineRate / bulletRate;
    state.counters["bullet30_steps_per_s"] = steps / bullet30Seconds;
    state.counters["engine_vs_bullet30"] = engineSeconds > 0 ? bullet30Seconds / engineSeconds : 0;
}

void diceArguments(benchmark::internal::Benchmark* b) {
    b->ArgNames({"kind", "dice"});
    for (int kind = 0; kind < 4; ++kind) {
        b->Args({kind, 1});
        b->Args({kind, 6});
    }
    b->Args({4, 6});  // the mixed six: d6, d8, d12, d20, d6, d20
}

BENCHMARK(BM_DiceTable)->Apply(diceArguments)->Unit(benchmark::kMillisecond);

}  // namespace
