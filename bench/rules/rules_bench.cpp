// Wheel spin model: cost of one fixed step and of one whole spin. Gridlet: generation time per
// grid size with mean, p99 and max over many seeds, and the solver nodes each puzzle takes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "toolkit/core/seeded_random.h"

#include "app/game/gridlet_generator.h"
#include "app/game/wheel3d_physics.h"

namespace {

using vaylo::GridletGenerator;
using vaylo::GridletPack;
using vaylo::GridletSpec;
using vaylo::SeededRandom;
using vaylo::Wheel3dMotionPhase;
using vaylo::Wheel3dOutcome;
using vaylo::Wheel3dPhysics;

// One advance of exactly one fixed step on a wheel kept spinning (snapshot and result included).
void BM_WheelStep(benchmark::State& state) {
    Wheel3dPhysics wheel(12);
    SeededRandom random(1);
    for (auto _ : state) {
        if (wheel.phase() == Wheel3dMotionPhase::idle) {
            wheel.flick(Wheel3dOutcome{random.nextInt(12), std::nullopt, std::nullopt}, 25.0, 1.0);
        }
        benchmark::DoNotOptimize(wheel.advance(1.0 / 120.0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WheelStep);

// A full-energy spin from release to settle, driven at 60 frames per second.
void BM_WheelWholeSpin(benchmark::State& state) {
    Wheel3dPhysics wheel(12);
    SeededRandom random(2);
    std::int64_t steps = 0;
    for (auto _ : state) {
        const int slice = random.nextInt(12);
        wheel.flick(Wheel3dOutcome{slice, std::string("Option"), std::string("wheel-1")}, 30.0,
                    1.0);
        const double startClock = wheel.clock();
        bool settled = false;
        while (!settled) {
            settled = wheel.advance(1.0 / 60.0).settled.has_value();
        }
        steps += std::llround((wheel.clock() - startClock) * 120.0);
    }
    state.counters["steps_per_spin"] =
        benchmark::Counter(static_cast<double>(steps) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_WheelWholeSpin)->Unit(benchmark::kMicrosecond);

// Generates `puzzles` puzzles of one preset size and reports per-puzzle statistics.
void BM_GridletGenerate(benchmark::State& state) {
    const GridletSpec& spec = GridletSpec::presets()[static_cast<std::size_t>(state.range(0))];
    const int puzzles = static_cast<int>(state.range(1));
    std::vector<double> micros;
    std::uint64_t nodes = 0;
    std::uint64_t seed = 1;
    for (auto _ : state) {
        micros.clear();
        micros.reserve(static_cast<std::size_t>(puzzles));
        nodes = 0;
        for (int i = 0; i < puzzles; ++i) {
            GridletGenerator generator(SeededRandom(seed++));
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(generator.generate(spec, GridletPack::presets()[0]));
            const auto end = std::chrono::steady_clock::now();
            micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
            nodes += generator.solverNodes();
        }
    }
    std::sort(micros.begin(), micros.end());
    double sum = 0;
    for (const double value : micros) {
        sum += value;
    }
    const auto p99 = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    state.counters["mean_us"] = sum / static_cast<double>(micros.size());
    state.counters["p99_us"] = p99;
    state.counters["max_us"] = micros.back();
    state.counters["nodes_per_puzzle"] =
        static_cast<double>(nodes) / static_cast<double>(micros.size());
    state.SetLabel(spec.label);
}
BENCHMARK(BM_GridletGenerate)
    ->Args({0, 5000})
    ->Args({1, 2000})
    ->Args({2, 1000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
