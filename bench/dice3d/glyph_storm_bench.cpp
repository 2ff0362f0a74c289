// BM_GlyphStormFrame/<jackpot>/<still>: one frame of the dice glyph storm at a full storm
// (intensity 1, cyber room) over a desktop-sized stage, without (0) and with (1) the jackpot ring
// and its blurred glow oval; with still 1 every frame paints the same phases (every glyph picture
// comes from the cache), with 0 the phases run as in an animation. BM_JackpotGlowOval: the blurred
// oval alone, at its largest. Glyph pictures come from the shared cache after the first frame, so
// this is the steady cost per painted frame; it must stay well under the 16 ms of a 60 Hz display.
#include "app/widgets/dice3d/dice_glyph_storm.h"
#include "app/widgets/soft_shadow.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <benchmark/benchmark.h>

namespace {

void BM_GlyphStormFrame(benchmark::State& state) {
    const QSize size(900, 620);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    vaylo::DiceGlyphStormPainter storm;
    storm.intensity = 1.0;
    storm.environmentId = QStringLiteral("cyber_rolls");
    storm.colors = {QColor(0xFF42EF96), QColor(0xFF3CF2FF), QColor(0xFFB8FFDF)};
    storm.seed = 17;
    storm.jackpotActive = state.range(0) != 0;
    int frame = 0;
    for (auto _ : state) {
        // Phases move like a running animation; sizes and opacities quantise onto the cache.
        storm.rollPhase = state.range(1) ? 0.3 : (frame % 90) / 90.0;
        storm.jackpotPhase = state.range(1) ? 0.5 : (frame % 105) / 105.0;
        ++frame;
        image.fill(Qt::black);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        storm.paint(p, QSizeF(size));
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_GlyphStormFrame)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_JackpotGlowOval(benchmark::State& state) {
    const QSize size(900, 620);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainterPath oval;
    oval.addEllipse(QPointF(450, 279), 666 * 1.2 / 2, 297.6 * 1.2 / 2);
    QPainterPathStroker stroker;
    stroker.setWidth(8);
    const QPainterPath ring = stroker.createStroke(oval);
    for (auto _ : state) {
        image.fill(Qt::black);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        vaylo::paintBlurredFill(p, ring, QColor(255, 226, 116, 184), 6.0);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_JackpotGlowOval)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
