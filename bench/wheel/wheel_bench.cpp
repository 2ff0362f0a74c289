// The wheel's CPU costs: painting the face picture (once per option change) for 2, 12 and 32
// options at the 1024 px side used on most screens, and the stage's work per frame (springs,
// model steps and the scene update of one frame) during a spin, reported as p50 and p99.
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/widgets/wheel3d/wheel3d_face.h"
#include "app/widgets/wheel3d/wheel3d_face_labels.h"
#include "app/widgets/wheel3d/wheel3d_stage_core.h"

namespace {

void ensureApp() {
    static int argc = 1;
    static char name[] = "wheel_bench";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}

void BM_FaceTexture(benchmark::State& state) {
    ensureApp();
    const int n = static_cast<int>(state.range(0));
    const int side = static_cast<int>(state.range(1));
    QStringList labels;
    std::vector<QColor> colours;
    for (int i = 0; i < n; ++i) {
        labels << vaylo::wheelFaceLabel(
            QStringLiteral("Visit the riverside night market %1").arg(i), n);
        colours.push_back(QColor::fromHsv((i * 47) % 360, 200, 230));
    }
    for (auto _ : state) {
        const QImage face = vaylo::paintWheelFace(colours, labels, side);
        benchmark::DoNotOptimize(face.constBits());
    }
    state.SetLabel(std::to_string(n) + " options, " + std::to_string(side) + " px");
}
BENCHMARK(BM_FaceTexture)
    ->Args({2, 1024})
    ->Args({12, 1024})
    ->Args({32, 1024})
    ->Args({12, 2048})
    ->Unit(benchmark::kMillisecond);

// One frame of the stage (no GL): springs, up to 16 model steps and the scene mapping, measured
// frame by frame through whole spins of 32 slices.
void BM_StageFrame(benchmark::State& state) {
    using namespace vaylo;
    std::vector<double> frameNs;
    frameNs.reserve(1 << 20);
    int spin = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Wheel3dController controller(32);
        Wheel3dStageParams params;
        for (int i = 0; i < 32; ++i)
            params.slices.push_back({"option-" + std::to_string(i), "x", 0xFF336699u});
        params.outcome = Wheel3dOutcome{spin % 32, "x", "wheel-1"};
        Wheel3dStageCore core(controller, params);
        core.buildScene(1280, 720);
        controller.beginDrag();
        for (int i = 0; i < 5; ++i)
            controller.dragByRadians(0.4, 0.016);
        controller.endDrag(params.outcome, 25.0);
        state.ResumeTiming();
        for (int frame = 0; frame < 2400 && controller.isMoving(); ++frame) {
            const auto t0 = std::chrono::steady_clock::now();
            core.frame(1.0 / 60);
            const auto t1 = std::chrono::steady_clock::now();
            frameNs.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
        }
        ++spin;
    }
    std::sort(frameNs.begin(), frameNs.end());
    auto pct = [&](double p) {
        return frameNs.empty() ? 0.0
                               : frameNs[std::min(frameNs.size() - 1,
                                                  static_cast<std::size_t>(p * frameNs.size()))];
    };
    state.counters["frames"] = static_cast<double>(frameNs.size());
    state.counters["p50_us"] = pct(0.50) / 1000;
    state.counters["p99_us"] = pct(0.99) / 1000;
    state.counters["max_us"] = frameNs.empty() ? 0 : frameNs.back() / 1000;
}
BENCHMARK(BM_StageFrame)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
