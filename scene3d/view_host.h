// The 3D view inside the widget tree. A ViewHost owns a renderer (when the machine offers
// OpenGL ES 3.0 / OpenGL 3.3), the scene and camera that its set-up routine creates, and the
// per-frame machinery around them:
//   set-up (asynchronous) -> ready callback -> frames: before-render hook, clear and draw,
//   2D overlay, then per-frame callbacks with the frame time and the after-next-frame one-shots.
// A host without a renderer runs the same sequence without drawing 3D (background and overlay
// only), so stages can keep their logic on machines without GL.
//
// Frames are drawn when asked for. A host in `continuous` mode asks itself every 16 ms; the stages
// that know when they move ask with scheduleFrame(): motion frames at the display's pace while
// something moves, ambient frames (decorative motion only) at the host's ambient pace (at most
// 30 fps, slower when the process spends more than a quarter of a core, unless the owner sets a
// slower pace), and none while the host is hidden or its window minimised.
//
// Threading: UI thread only. Lifetime: dispose() frees the GPU objects with the context current
// and stops all callbacks; it is idempotent, runs from the destructor too, and may be called from
// inside a frame callback.
#pragma once

#include <qcoro/qcorotask.h>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "scene3d/camera.h"
#include "scene3d/frame_pacer.h"
#include "scene3d/renderer.h"
#include "scene3d/scene.h"
#include "toolkit/base/lifetime_guard.h"

class QOpenGLFramebufferObject;
class QPainter;

namespace vaylo::scene3d {

struct GlSurface;

struct ViewHostOptions {
    RendererSettings renderer;
    // Ask for a renderer; without GL the host runs without one anyway.
    bool wantRenderer = true;
    // Multisample count of the view's framebuffer (0 = none).
    int samples = 0;
    // Draw a frame every 16 ms whatever happens (hosts whose owners do not schedule their
    // frames); otherwise only on requestFrame() and scheduleFrame().
    bool continuous = true;
};

// Why a further frame is wanted: something moves, or only decorative (ambient) motion runs.
enum class FrameKind { motion, ambient };

class ViewHost : public QWidget {
    Q_OBJECT
public:
    using Setup = std::function<QCoro::Task<void>(ViewHost&)>;

    explicit ViewHost(ViewHostOptions options, QWidget* parent = nullptr);
    ~ViewHost() override;

    // Whether this machine can give us a context the renderer supports (probed once).
    static bool glAvailable();
    // True when this process cannot show a 3D surface: a display-less platform (offscreen or
    // minimal, as under the test host) or no usable GL context. Stages then draw their flat view.
    static bool headless();

    // Call before the host is shown. The set-up runs once, after the renderer exists (or at once
    // on a host without one); ready follows when it completes, setupFailed when it throws.
    void setSetup(Setup setup) { m_setup = std::move(setup); }
    void setOnReady(std::function<void()> fn) { m_onReady = std::move(fn); }
    void setOnSetupFailed(std::function<void(std::exception_ptr)> fn) {
        m_onSetupFailed = std::move(fn);
    }
    // Logical size in pixels after every resize.
    void setOnResize(std::function<void(QSize)> fn) { m_onResize = std::move(fn); }

    // Called after each drawn frame with the seconds since the previous frame (0 for the first).
    int addFrameCallback(std::function<void(double)> fn);
    void removeFrameCallback(int id);
    // Runs once after the next drawn frame.
    void afterNextFrame(std::function<void()> fn);
    void requestFrame();
    // One further frame, paced by its kind (see above); an ambient one also waits at least
    // `notSooner` after the last frame (its owner's own pace). A later, more urgent request
    // overrides a waiting ambient one. An ambient frame asked for while the host is not on screen
    // is drawn when it is shown again.
    void scheduleFrame(FrameKind kind, std::chrono::milliseconds notSooner = {});
    // How fast and how costly ambient frames may be (default: 30 fps, a quarter of a core).
    void setAmbientPace(AmbientFramePacer::Pace pace) { m_pacer = AmbientFramePacer(pace); }
    // Time until the waiting scheduled frame; none when no frame is scheduled.
    std::optional<int> scheduledFrameInMs() const;
    // True when the host is shown, its window is not minimised and is exposed.
    bool isOnScreen() const;
    // Whether a frame is on its way without anyone asking again: one asked for and not drawn yet
    // (on screen), one scheduled, the continuous ticker, or a drawn frame whose callbacks have
    // not run. False: the host draws nothing more until asked (a disposed host never does).
    bool frameComing() const;
    // Scales the drawn picture about its centre (a pulse of the view's owner), leaving the
    // widget's geometry and the camera alone.
    void setPictureScale(double scale);
    double pictureScale() const { return m_pictureScale; }
    // Runs before each frame is cleared and drawn; replaces any earlier hook.
    void setBeforeRender(std::function<void(ViewHost&)> hook) { m_beforeRender = std::move(hook); }
    const std::function<void(ViewHost&)>& beforeRender() const { return m_beforeRender; }
    // Painted with QPainter above the 3D pass, in logical pixels.
    void setOverlayPainter(std::function<void(QPainter&, QSize)> painter) {
        m_overlay = std::move(painter);
    }
    void setBackground(const Background& background);

    bool hasRenderer() const { return m_renderer != nullptr; }
    Renderer* renderer() const { return m_renderer.get(); }
    // Runs fn with the renderer's context current (no-op without a renderer).
    void withContext(const std::function<void(Renderer&)>& fn);
    std::shared_ptr<EnvironmentMap> prefilterEnvironment(Scene& envScene, int size = 128);

    std::shared_ptr<Scene> scene;
    std::shared_ptr<Camera> camera;

    // The host's own offscreen target: set when the renderer draws at a lower pixel ratio than
    // the display and the host scales the picture up; none when it draws straight into the view.
    std::optional<RenderTarget> renderTarget() const { return m_ownTarget; }
    // Size of the 3D picture in device pixels.
    QSize drawingBufferSize() const;

    bool isReady() const { return m_ready; }
    bool isDisposed() const { return m_lifetime.ended(); }
    quint64 framesDrawn() const { return m_frames; }
    void dispose();

    // Frame step used by the GL surface and the renderer-less host.
    void paintFrame(QPainter* overlayPainter);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend struct GlSurface;
    void onRendererCreated(std::unique_ptr<Renderer> renderer);
    void onNoRenderer();
    void startSetup();
    QCoro::Task<void> runSetup();
    void afterFrame();
    void releaseGl();
    // Makes the host's offscreen context and the renderer when they do not exist yet.
    bool ensureGl();
    // Draws the scene offscreen into m_picture; false when the host went meanwhile.
    bool renderPicture(QSize device);
    void paintWithoutRenderer();
    void watchWindowForReturn();

    ViewHostOptions m_options;
    std::unique_ptr<GlSurface> m_surface;
    std::unique_ptr<Renderer> m_renderer;
    std::unique_ptr<QOpenGLFramebufferObject> m_scaled;
    std::unique_ptr<QOpenGLFramebufferObject> m_resolve;
    Background m_background;
    std::optional<RenderTarget> m_ownTarget;
    Setup m_setup;
    std::function<void()> m_onReady;
    std::function<void(std::exception_ptr)> m_onSetupFailed;
    std::function<void(QSize)> m_onResize;
    std::function<void(ViewHost&)> m_beforeRender;
    std::function<void(QPainter&, QSize)> m_overlay;
    std::map<int, std::function<void(double)>> m_frameCallbacks;
    std::vector<std::function<void()>> m_afterNext;
    int m_nextCallbackId = 1;
    bool m_setupStarted = false;
    bool m_ready = false;
    // Ended by dispose(), the destructor's first step: a set-up or frame callback that resumes
    // later, or that disposes of or deletes the host, leaves it alone.
    LifetimeGuard m_lifetime;
    bool m_frameQueued = false;
    quint64 m_frames = 0;
    QElapsedTimer m_clock;
    qint64 m_lastFrameNs = -1;
    QTimer m_ticker;
    // The one scheduled frame: motion or ambient, whichever comes first.
    QTimer m_scheduled;
    FrameKind m_scheduledKind = FrameKind::ambient;
    AmbientFramePacer m_pacer;
    bool m_resumeWhenShown = false;
    QPointer<QWidget> m_watchedWindow;
    double m_pictureScale = 1.0;
    // The last picture drawn, shown again by repaints that no frame asked for.
    QImage m_picture;
    bool m_needsRender = true;
};

}  // namespace vaylo::scene3d
