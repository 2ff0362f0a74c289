// Coin stage benchmarks. The frame step is timed alone (planning happens when a flip starts and
// is not frame work); each benchmark reports the p50, p99 and worst frame in microseconds. The
// draw benchmark renders the room through the stage's camera offscreen and reports draw calls
// and state changes per frame.
#include "app/tactile/plans/coin_flip_planner.h"
#include "app/widgets/coin3d/coin3d_controller.h"
#include "app/widgets/coin3d/coin3d_stage_state.h"
#include "scene3d/renderer.h"
#include "toolkit/base/scheduler.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

using namespace vaylo;

namespace {

// Builds the process's one QGuiApplication on first call; argc and argv are static because Qt
// keeps referring to them, so they must outlive the application object.
QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "coin_stage_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication instance(argc, argv);
    return instance;
}

// Plan runner that runs the real coin planner on the calling thread, with nothing to await before
// co_return, so the planning cost falls inside flip(), which the replay benchmark pauses timing
// around. The token stays alive in the coroutine frame for the whole planner call.
QCoro::Task<CoinFlipTrajectory> planInline(CoinPlanRequest request,
                                           std::shared_ptr<PlanCancelToken> token) {
    co_return planCoinFlip(request.gesture, request.releaseOrientation, request.releasePosition,
                           request.ticket, token.get());
}

// A ready coin stage: the application, the controller attachment and the plan runner must all be
// in place before setup loads the room.
struct Stage {
    Stage() {
        app();
        state.attach(&controller);
        state.setPlanRunner(&planInline);
        auto setting = state.setup(
            16.0 / 9.0, QStringLiteral(VAYLO_SOURCE_ASSETS "/coin3d/vaylo_coin_room_v14.glb"));
        // Blocks until the room has loaded, so every benchmark starts from a built scene and
        // camera.
        QCoro::waitFor(setting);
        state.markReady();
    }
    // Even n asks for true and odd n for false. The seed 1000 + 7919 n gives each flip its own
    // ticket (n = 2 gives 16838). The task is kept in `pending` so that it lives while the flip
    // plays.
    void flip(int n) {
        const GestureStrength gesture{
            GestureKind::flick, GestureTier::hard, 0.85, 3.0, {0.2, -1.0}};
        pending =
            controller.flip(gesture, OutcomeTicket<bool>{"b", n % 2 == 0, 1000 + 7919LL * n}, 0.0);
    }
    Coin3dController controller;
    Coin3dStageState state{Scheduler::system()};
    std::optional<QCoro::Task<bool>> pending;
};

// Sorts the samples and picks each quantile by nearest rank: index floor(q * size), clamped to the
// last sample. With 200 samples, p99 reads index 198. An empty vector adds no counters.
void report(benchmark::State& bench, std::vector<double>& micros) {
    if (micros.empty())
        return;
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double q) {
        return micros[std::min(micros.size() - 1, size_t(q * micros.size()))];
    };
    bench.counters["p50_us"] = at(0.50);
    bench.counters["p99_us"] = at(0.99);
    bench.counters["max_us"] = micros.back();
}

template <class Fn>
double timed(Fn&& fn) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
        .count();
}

void BM_CoinReplayFrame(benchmark::State& bench) {
    Stage stage;
    std::vector<double> micros;
    int flips = 0;
    for (auto _ : bench) {
        // A new flip starts from idle or after a reveal. Its start, including planning, stays out
        // of the timed region.
        if (stage.state.phase() == CoinPhase::idle || stage.state.phase() == CoinPhase::revealed) {
            bench.PauseTiming();
            stage.flip(flips++);
            bench.ResumeTiming();
        }
        const double us = timed([&] { stage.state.animate(1.0 / 60.0); });
        // The phase is read after the step, so the frame that leaves stabilizing for revealed is
        // not recorded. Idle and revealed frames are dropped as well.
        if (stage.state.phase() == CoinPhase::airborne ||
            stage.state.phase() == CoinPhase::stabilizing)
            micros.push_back(us);
    }
    bench.counters["flips"] = flips;
    report(bench, micros);
}
BENCHMARK(BM_CoinReplayFrame)->Iterations(20000);

// The first flip plays out until the reveal, up to 3000 frames (50 s at 60 Hz). After that, only
// free tosses run, one every 90 frames (1.5 s at 60 Hz), and every frame is timed.
void BM_CoinPlaygroundFrame(benchmark::State& bench) {
    Stage stage;
    stage.flip(0);
    for (int i = 0; i < 3000 && stage.state.phase() != CoinPhase::revealed; ++i)
        stage.state.animate(1.0 / 60.0);
    const GestureStrength toss{GestureKind::flick, GestureTier::hard, 0.9, 3.0, {0.3, -1.0}};
    std::vector<double> micros;
    int frame = 0;
    for (auto _ : bench) {
        if (frame++ % 90 == 0)
            stage.controller.toss(toss);  // keep the body awake and bouncing
        micros.push_back(timed([&] { stage.state.animate(1.0 / 60.0); }));
    }
    report(bench, micros);
}
BENCHMARK(BM_CoinPlaygroundFrame)->Iterations(20000);

void BM_CoinRoomDraw(benchmark::State& bench) {
    Stage stage;
    const int width = 1280, height = 720;
    QOpenGLContext context;
    // Desktop GL asks for a 3.3 core profile. Other module types keep the default format.
    if (QOpenGLContext::openGLModuleType() == QOpenGLContext::LibGL) {
        QSurfaceFormat fmt;
        fmt.setVersion(3, 3);
        fmt.setProfile(QSurfaceFormat::CoreProfile);
        context.setFormat(fmt);
    }
    QOffscreenSurface surface;
    if (!context.create()) {
        bench.SkipWithError("no GL context");
        return;
    }
    // The surface takes the format the context actually received, which may differ from the one
    // requested.
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface) || !scene3d::Renderer::supports(&context)) {
        bench.SkipWithError("GL 3.3 / ES 3.0 not available");
        return;
    }
    {
        QOpenGLFramebufferObjectFormat ff;
        ff.setAttachment(QOpenGLFramebufferObject::Depth);
        QOpenGLFramebufferObject target(width, height, ff);
        scene3d::Renderer renderer(&context);
        renderer.shadowMapEnabled = true;
        renderer.toneMapping = scene3d::ToneMapping::AcesFilmic;
        renderer.setRenderTarget(scene3d::RenderTarget{target.handle(), width, height});
        // Three untimed warm-up renders, then glFinish, keep one-time GPU setup out of the
        // measured frames.
        for (int i = 0; i < 3; ++i)
            renderer.render(*stage.state.scene(), *stage.state.camera());
        context.extraFunctions()->glFinish();
        for (auto _ : bench) {
            stage.state.animate(1.0 / 60.0);
            renderer.render(*stage.state.scene(), *stage.state.camera());
            // glFinish makes each iteration wait for the GPU, so the frame's rendering work counts
            // inside it.
            context.extraFunctions()->glFinish();
        }
        bench.counters["draw_calls"] = renderer.stats().drawCalls;
        bench.counters["shadow_draw_calls"] = renderer.stats().shadowDrawCalls;
        bench.counters["state_changes"] = renderer.stats().stateChanges;
        bench.counters["program_switches"] = renderer.stats().programSwitches;
        bench.counters["triangles"] = renderer.stats().triangles;
        renderer.dispose();
    }
    context.doneCurrent();
}
// CPU time of the whole process: a software rasteriser draws on threads of its own.
BENCHMARK(BM_CoinRoomDraw)->Unit(benchmark::kMillisecond)->Iterations(60)->MeasureProcessCPUTime();

}  // namespace
