// Frame cost of the decorative overlays: one burst frame, one confetti frame and one step of the
// celebration confetti, each at a phone-sized overlay. A frame must stay well under the 16 ms of
// a 60 Hz display.
#include "app/widgets/confetti_simulation.h"
#include "app/widgets/impact_burst.h"
#include "app/widgets/juice_confetti.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

// Every benchmark in this file paints into or confines its pieces to this 420 by 900 pixel area.
constexpr QSize kOverlay(420, 900);

void BM_ImpactBurstFrame(benchmark::State& state) {
    QImage image(kOverlay, QImage::Format_ARGB32_Premultiplied);
    // The argument is divided by 100: 10, 30 and 70 become t = 0.1, 0.3 and 0.7, three points in
    // the burst's timeline.
    const double t = static_cast<double>(state.range(0)) / 100.0;
    for (auto _ : state) {
        // The image is cleared before every paint, so each iteration draws onto the same
        // background. The painter ends at the close of each iteration.
        image.fill(Qt::black);
        QPainter p(&image);
        vaylo::ImpactBurst::paintFrame(p, kOverlay, t, QColor(0xFF40C4FF), {0, 0},
                                       vaylo::ImpactBurst::seedForTrigger(3));
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ImpactBurstFrame)->Arg(10)->Arg(30)->Arg(70)->Unit(benchmark::kMicrosecond);

void BM_JuiceConfettiFrame(benchmark::State& state) {
    QImage image(kOverlay, QImage::Format_ARGB32_Premultiplied);
    // Spawned once, outside the loop, so only painting at t = 0.4 is timed and not particle
    // creation.
    const auto particles = vaylo::JuiceConfetti::spawn(vaylo::JuiceConfetti::seedForTrigger(1),
                                                       {Qt::cyan, Qt::magenta});
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter p(&image);
        vaylo::JuiceConfetti::paintFrame(p, kOverlay, 0.4, particles, {0, -0.15});
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_JuiceConfettiFrame)->Unit(benchmark::kMicrosecond);

void BM_ConfettiSimulationStep(benchmark::State& state) {
    vaylo::ConfettiEmitterSettings settings;
    // The argument sets the particles per emission (45 or 400). Gravity and both blast forces are
    // zero, and one batch is emitted before timing starts.
    settings.particlesPerEmission = static_cast<int>(state.range(0));
    settings.gravity = 0;
    settings.minBlastForce = settings.maxBlastForce = 0;
    vaylo::ConfettiSimulation sim(settings, 1);
    sim.emitBatch({210, 0});
    for (auto _ : state)
        sim.step({210, 0}, false, QSizeF(kOverlay));
    state.counters["pieces"] = static_cast<double>(sim.pieces().size());
}
BENCHMARK(BM_ConfettiSimulationStep)->Arg(45)->Arg(400)->Unit(benchmark::kMicrosecond);

}  // namespace
