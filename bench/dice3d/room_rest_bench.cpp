// BM_DiceRoomAtRest/<width>/<height>/<pace>: the real dice stage (roll screen settings, two d6 in
// the default room) drawn with GL and left at rest with the room's particles in view, so only its
// ambient frames come. Measured over three seconds of wall time: frames drawn per second and the
// process's CPU as a share of one core (the software rasteriser's threads included), and the CPU
// per frame. <pace> 1 is the stage as it paces itself (a frame once the fastest particle in view
// has moved about a pixel, at most 20 a second, within 15 % of a core); 0 draws a frame every
// 34 ms besides, the 30 fps a room drew its particles at before it paced them by their drift.
// Run under a display: scripts/xvfb-exec.sh build/bench/dice3d_room_bench
#include <benchmark/benchmark.h>

#include "app/widgets/dice3d/dice3d_controller.h"
#include "app/widgets/dice3d/dice3d_stage.h"
#include "app/widgets/dice3d/dice3d_view.h"
#include "scene3d/frame_pacer.h"
#include "scene3d/view_host.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

namespace {

using namespace vaylo;

QApplication& app() {
    static int argc = 1;
    static char name[] = "dice3d_room_bench";
    static char* argv[] = {name, nullptr};
    static QApplication instance(argc, argv);
    return instance;
}

void BM_DiceRoomAtRest(benchmark::State& state) {
    app();
    if (!scene3d::ViewHost::glAvailable()) {
        state.SkipWithError("no GL");
        return;
    }
    Dice3dController controller;
    auto settings = Dice3dStageSettings::forRollScreen();
    settings.controller = &controller;
    settings.spec = DiceSpec::twoD6();
    bool ready = false;
    settings.onReadyChanged = [&](bool r) { ready = r; };
    Dice3dStage::Options options;
    options.renderFallback = false;
    options.modelPath = [](DieKind kind) {
        return QStringLiteral(VAYLO_SOURCE_DIR "/") + QString::fromStdString(dieModelAsset(kind));
    };
    Dice3dStage stage(settings, Scheduler::system(), options);
    stage.resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    stage.show();
    if (!QTest::qWaitFor([&] { return ready; }, 15000) ||
        !QTest::qWaitFor([&] { return !stage.isStepping(); }, 5000)) {
        state.SkipWithError("the stage did not come to rest");
        return;
    }
    scene3d::ViewHost* host = stage.view()->host();
    QTimer thirtyFps;
    thirtyFps.setInterval(34);
    QObject::connect(&thirtyFps, &QTimer::timeout, host, [host] { host->requestFrame(); });
    if (state.range(2) == 0)
        thirtyFps.start();
    QTest::qWait(500);  // the pacer settles on what a frame costs
    double fps = 0.0, share = 0.0, perFrame = 0.0;
    for (auto _ : state) {
        const quint64 frames = host->framesDrawn();
        const double cpu = scene3d::AmbientFramePacer::processCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QTest::qWait(3000);
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        const double spent = scene3d::AmbientFramePacer::processCpuSeconds() - cpu;
        const double drawn = double(host->framesDrawn() - frames);
        fps = drawn / seconds;
        share = spent / seconds;
        perFrame = drawn > 0 ? spent / drawn * 1000.0 : 0.0;
    }
    state.counters["fps"] = fps;
    state.counters["cpu_share"] = share;
    state.counters["cpu_ms_per_frame"] = perFrame;
    stage.dispose();
}

BENCHMARK(BM_DiceRoomAtRest)
    ->Args({400, 560, 0})
    ->Args({400, 560, 1})
    ->Args({1280, 720, 0})
    ->Args({1280, 720, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
