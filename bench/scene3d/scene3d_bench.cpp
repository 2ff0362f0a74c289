// Frame time of the 3D demo scene at 1280 x 720 (shadow map, ACES tone mapping, 4x MSAA
// resolved like the view host does), with draw calls and GL state changes per frame.
// Run under a display: scripts/xvfb-exec.sh build/bench/scene3d_bench
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>

#include "scene3d/renderer.h"
#include "tests/scene3d/demo_scene.h"

using namespace vaylo::scene3d;

namespace {

QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "scene3d_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication instance(argc, argv);
    return instance;
}

void BM_DemoSceneFrame(benchmark::State& state) {
    app();
    const int width = 1280, height = 720;
    const int samples = static_cast<int>(state.range(0));
    QSurfaceFormat fmt;
    if (QOpenGLContext::openGLModuleType() == QOpenGLContext::LibGL) {
        fmt.setVersion(3, 3);
        fmt.setProfile(QSurfaceFormat::CoreProfile);
    }
    QOpenGLContext context;
    context.setFormat(fmt);
    QOffscreenSurface surface;
    if (!context.create()) {
        state.SkipWithError("no GL context");
        return;
    }
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface) || !Renderer::supports(&context)) {
        state.SkipWithError("GL 3.3 / ES 3.0 not available");
        return;
    }
    {
        QOpenGLFramebufferObjectFormat ff;
        ff.setAttachment(QOpenGLFramebufferObject::Depth);
        ff.setSamples(samples);
        QOpenGLFramebufferObject target(width, height, ff);
        QOpenGLFramebufferObject resolved(width, height);
        Renderer renderer(&context);
        renderer.shadowMapEnabled = true;
        renderer.toneMapping = ToneMapping::AcesFilmic;
        renderer.setRenderTarget(RenderTarget{target.handle(), width, height});
        DemoScene demo(double(width) / height);
        auto* f = context.extraFunctions();
        // Warm up: shader compilation and first uploads are not frame time.
        for (int i = 0; i < 3; ++i)
            renderer.render(*demo.scene, *demo.camera);
        f->glFinish();
        double t = 0;
        for (auto _ : state) {
            // Something moves every frame, as in a stage.
            t += 1.0 / 60;
            demo.die->setRotation({t, 0.7 * t, 0});
            renderer.render(*demo.scene, *demo.camera);
            if (samples > 0)
                QOpenGLFramebufferObject::blitFramebuffer(&resolved, &target);
            f->glFinish();
        }
        state.counters["draw_calls"] = renderer.stats().drawCalls;
        state.counters["state_changes"] = renderer.stats().stateChanges;
        state.counters["program_switches"] = renderer.stats().programSwitches;
        state.counters["triangles"] = renderer.stats().triangles;
        state.counters["fps"] =
            benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
        renderer.dispose();
    }
    context.doneCurrent();
}

BENCHMARK(BM_DemoSceneFrame)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
