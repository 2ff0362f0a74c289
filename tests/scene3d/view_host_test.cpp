// The view host inside a real window: GL surface under Xvfb, and the host without a renderer.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <optional>

#include "scene3d/geometry.h"
#include "scene3d/heap_release.h"
#include "scene3d/material.h"
#include "scene3d/mesh.h"
#include "scene3d/view_host.h"
#include "scene3d/view_quality.h"
#include "tests/support/frames.h"
#include "tests/support/wait.h"

using namespace vaylo::scene3d;

namespace {

QCoro::Task<void> redBoxScene(ViewHost& host) {
    host.scene = std::make_shared<Scene>();
    auto cam = std::make_shared<PerspectiveCamera>(
        60, double(host.width()) / std::max(1, host.height()), 0.1, 100);
    cam->position = {0, 0, 1.2};
    host.camera = cam;
    auto mat = Material::unlit(Color{1, 0, 0});
    mat->toneMapped = false;
    host.scene->add(Mesh::create(geometry::box(4, 4, 0.1), mat));
    co_return;
}

struct Probe {
    int ready = 0;
    int failed = 0;
    std::vector<double> dts;
    int once = 0;
};

std::unique_ptr<ViewHost> makeHost(bool wantRenderer, Probe& probe) {
    ViewHostOptions options;
    options.wantRenderer = wantRenderer;
    options.renderer.pixelRatio = capped3dPixelRatio();
    auto host = std::make_unique<ViewHost>(options);
    host->resize(200, 150);
    host->setSetup(&redBoxScene);
    host->setOnReady([&probe] { ++probe.ready; });
    host->setOnSetupFailed([&probe](std::exception_ptr) { ++probe.failed; });
    host->addFrameCallback([&probe](double dt) { probe.dts.push_back(dt); });
    host->setOverlayPainter(
        [](QPainter& p, QSize) { p.fillRect(0, 0, 20, 20, QColor(0, 0, 255)); });
    applyAngleFramebufferWorkaround(*host);
    return host;
}

}  // namespace

TEST(ViewHost, DrawsTheSceneThenTheOverlayAndRunsFrameCallbacks) {
    ASSERT_TRUE(ViewHost::glAvailable());
    Probe probe;
    auto host = makeHost(true, probe);
    host->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe.ready == 1 && probe.dts.size() >= 3; },
                                vaylo::test::kHangMs));
    ASSERT_TRUE(host->hasRenderer());
    host->afterNextFrame([&probe] { ++probe.once; });
    host->requestFrame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe.once > 0; }, vaylo::test::kHangMs));
    const size_t framesSoFar = probe.dts.size();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return probe.dts.size() > framesSoFar + 2; }, vaylo::test::kHangMs));
    EXPECT_EQ(probe.once, 1);  // one-shot
    EXPECT_EQ(probe.dts.front(), 0.0);
    for (size_t i = 1; i < probe.dts.size(); ++i)
        EXPECT_GT(probe.dts[i], 0.0);

    // What the display shows (QWidget::grab re-renders the GL child and misses its overlay).
    const QImage shot = host->screen()->grabWindow(host->winId()).toImage();
    if (qEnvironmentVariableIsSet("SCENE3D_DUMP"))
        shot.save(qEnvironmentVariable("SCENE3D_DUMP"));
    const QColor centre = shot.pixelColor(shot.width() / 2, shot.height() / 2);
    EXPECT_GT(centre.red(), 240);
    EXPECT_LT(centre.blue(), 20);
    const QColor corner = shot.pixelColor(5, 5);
    EXPECT_GT(corner.blue(), 240);
    EXPECT_LT(corner.red(), 20);

    host->dispose();
    host->dispose();
    EXPECT_FALSE(host->hasRenderer());
    EXPECT_FALSE(host->frameComing());
    const size_t afterDispose = probe.dts.size();
    EXPECT_TRUE(vaylo::test::staysStill(*host, [] { return true; }));
    EXPECT_EQ(probe.dts.size(), afterDispose);
}

TEST(ViewHost, RenderTargetResetForgetsCachedBindings) {
    Probe probe;
    auto host = makeHost(true, probe);
    host->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe.ready == 1; }, vaylo::test::kHangMs));
    ASSERT_TRUE(host->beforeRender());
    host->withContext([&](Renderer& r) {
        r.state().bindFramebuffer(r.defaultFramebuffer());
        r.state().viewport(1, 2, 3, 4);
        r.state().scissor(5, 6, 7, 8);
        r.setRenderTarget(RenderTarget{12345, 1, 1});
        host->beforeRender()(*host);
        EXPECT_FALSE(r.state().framebufferKnown());
        EXPECT_EQ(r.state().viewportRect(), (std::array<int, 4>{-1, -1, -1, -1}));
        EXPECT_EQ(r.state().scissorRect(), (std::array<int, 4>{-1, -1, -1, -1}));
        EXPECT_EQ(r.renderTarget().has_value(), host->renderTarget().has_value());
    });
}

TEST(ViewHost, WithoutARendererRunsTheSameSequence) {
    Probe probe;
    auto host = makeHost(false, probe);
    host->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe.ready == 1 && probe.dts.size() >= 2; },
                                vaylo::test::kHangMs));
    EXPECT_FALSE(host->hasRenderer());
    // The reset hook is installed and harmless.
    ASSERT_TRUE(host->beforeRender());
    host->beforeRender()(*host);
    const QImage shot = host->screen()->grabWindow(host->winId()).toImage();
    EXPECT_GT(shot.pixelColor(5, 5).blue(), 240);
    host->dispose();
}

TEST(ViewHost, FailedSetupReportsAndDisposalFromACallbackIsSafe) {
    Probe probe;
    ViewHostOptions options;
    auto host = std::make_unique<ViewHost>(options);
    host->resize(100, 100);
    host->setSetup([](ViewHost&) -> QCoro::Task<void> {
        throw std::runtime_error("model missing");
        co_return;
    });
    host->setOnReady([&] { ++probe.ready; });
    host->setOnSetupFailed([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::runtime_error& err) {
            EXPECT_STREQ(err.what(), "model missing");
            ++probe.failed;
        }
    });
    host->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe.failed == 1; }, vaylo::test::kHangMs));
    EXPECT_EQ(probe.ready, 0);
    EXPECT_FALSE(host->isReady());

    // Release after the next frame, the way stages dispose of their hosts.
    bool disposed = false;
    host->afterNextFrame([&] {
        host->dispose();
        disposed = true;
    });
    host->requestFrame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return disposed; }, vaylo::test::kHangMs));
    EXPECT_TRUE(host->isDisposed());
}

TEST(ViewHost, PaintsAGradientBackgroundInTheGlPassAndReportsResizes) {
    ViewHostOptions options;
    auto host = std::make_unique<ViewHost>(options);
    host->resize(120, 200);
    Background bg;
    bg.kind = Background::Kind::Gradient;
    bg.top = {1, 0, 0, 1};
    bg.bottom = {0, 0, 1, 1};
    host->setBackground(bg);
    std::vector<QSize> sizes;
    host->setOnResize([&](QSize s) { sizes.push_back(s); });
    bool ready = false;
    host->setOnReady([&] { ready = true; });
    host->show();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return ready && host->framesDrawn() > 2; }, vaylo::test::kHangMs));
    ASSERT_TRUE(host->hasRenderer());
    const QImage shot = host->screen()->grabWindow(host->winId()).toImage();
    const QColor top = shot.pixelColor(shot.width() / 2, 1);
    const QColor bottom = shot.pixelColor(shot.width() / 2, shot.height() - 2);
    EXPECT_GT(top.red(), 240);
    EXPECT_LT(top.blue(), 15);
    EXPECT_GT(bottom.blue(), 240);
    EXPECT_LT(bottom.red(), 15);

    host->resize(160, 90);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sizes.empty() && sizes.back() == QSize(160, 90); },
                                vaylo::test::kHangMs));
}

// Closing views gives the driver's freed buffers back to the system: once per burst of closes
// (a screen with two views costs one trim), and not at all for views that never drew with GL.
TEST(ViewHost, ClosedGlViewsReleaseTheFreedHeapOncePerBurst) {
    ASSERT_TRUE(ViewHost::glAvailable());
    Probe first, second, flat;
    auto page = std::make_unique<QWidget>();
    page->resize(420, 160);
    auto a = makeHost(true, first);
    auto b = makeHost(true, second);
    a->setParent(page.get());
    b->setParent(page.get());
    b->move(210, 0);
    page->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.ready && second.ready; }, vaylo::test::kHangMs));
    // Whatever earlier tests asked for has run.
    ASSERT_TRUE(vaylo::test::waitUntil([] { return !freedHeapReleasePending(); }));
    const int before = freedHeapReleases();
    a.release();  // owned by the page from here on
    b.release();
    page.reset();
    QElapsedTimer sinceClose;
    sinceClose.start();
    EXPECT_TRUE(freedHeapReleasePending());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return freedHeapReleases() > before; }, vaylo::test::kHangMs));
    // The release waits for the burst to end (a coarse timer may fire up to 5% early).
    EXPECT_GE(sinceClose.elapsed(), kFreedHeapReleaseDelayMs * 9 / 10);
    ASSERT_TRUE(vaylo::test::waitUntil([] { return !freedHeapReleasePending(); }));
    EXPECT_EQ(freedHeapReleases(), before + 1);

    auto noGl = makeHost(false, flat);
    noGl->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return flat.ready == 1; }, vaylo::test::kHangMs));
    noGl.reset();
    EXPECT_FALSE(freedHeapReleasePending());
    EXPECT_EQ(freedHeapReleases(), before + 1);
}

// A 3D view joining a window that is already on screen leaves the window's native surface alone:
// no new native window, no frame of the window without its content while the view starts.
TEST(ViewHost, JoiningAShownWindowKeepsItsSurfaceAndNeverBlanksIt) {
    ASSERT_TRUE(ViewHost::glAvailable());
    QWidget window;
    window.resize(360, 240);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0, 160, 0));
    window.setPalette(palette);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, vaylo::test::kHangMs));
    const WId native = window.winId();
    const auto surface = window.windowHandle()->surfaceType();

    Probe probe;
    auto host = makeHost(true, probe);
    host->setParent(&window);
    host->setGeometry(120, 60, 200, 150);
    host->show();
    int blank = 0, samples = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
            ++samples;
            // The window's own green stays where the view is not.
            const QColor c = shot.pixelColor(20, 20);
            blank += c.green() < 100 ? 1 : 0;
            return probe.ready == 1 && probe.dts.size() >= 2;
        },
        vaylo::test::kHangMs));
    EXPECT_GT(samples, 0);
    EXPECT_EQ(blank, 0);
    EXPECT_EQ(window.winId(), native);
    EXPECT_EQ(window.windowHandle()->surfaceType(), surface);
    const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
    EXPECT_GT(shot.pixelColor(220, 135).red(), 240);  // the view's red box
    host->dispose();
}

// Frames come only when asked: motion frames at the display's pace, ambient frames at most 30 a
// second, and an ambient frame asked for while hidden only once the view is back.
TEST(ViewHost, ScheduledFramesFollowTheirKind) {
    ASSERT_TRUE(ViewHost::glAvailable());
    ViewHostOptions options;
    options.continuous = false;
    ViewHost host(options);
    host.resize(160, 120);
    host.setSetup(&redBoxScene);
    bool ready = false;
    host.setOnReady([&] { ready = true; });
    std::optional<FrameKind> again;
    host.addFrameCallback([&](double) {
        if (again)
            host.scheduleFrame(*again);
    });
    host.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready; }, vaylo::test::kHangMs));
    const auto always = [] { return true; };
    ASSERT_TRUE(vaylo::test::waitForStill(host, always));
    EXPECT_TRUE(vaylo::test::staysStill(host, always));  // nothing asked, nothing drawn

    // `count` more frames, and how long they took.
    const auto timeFrames = [&](quint64 count) {
        const quint64 before = host.framesDrawn();
        QElapsedTimer span;
        span.start();
        EXPECT_TRUE(vaylo::test::waitUntil([&] { return host.framesDrawn() >= before + count; }));
        return span.elapsed();
    };
    // Motion frames at the display's pace: never more than one each 15 ms.
    again = FrameKind::motion;
    host.scheduleFrame(FrameKind::motion);
    const qint64 motionMs = timeFrames(12);
    EXPECT_LE(12, motionMs / 15 + 2) << "12 motion frames in " << motionMs << " ms";

    // Ambient frames at most 30 a second (once the motion frame on its way has been drawn).
    again = FrameKind::ambient;
    timeFrames(1);
    const qint64 ambientMs = timeFrames(8);
    EXPECT_LE(8, ambientMs / 33 + 2) << "8 ambient frames in " << ambientMs << " ms";

    host.hide();
    ASSERT_TRUE(vaylo::test::waitForStill(host, always));
    EXPECT_TRUE(vaylo::test::staysStill(host, always));
    again.reset();
    host.scheduleFrame(FrameKind::ambient);
    EXPECT_FALSE(host.scheduledFrameInMs());
    const quint64 hidden = host.framesDrawn();
    host.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.framesDrawn() > hidden; }, vaylo::test::kHangMs));
    ASSERT_TRUE(vaylo::test::waitForStill(host, always));
    EXPECT_LE(host.framesDrawn() - hidden, 2u);
    host.dispose();
}
