#include "scene3d/view_host.h"

#include "scene3d/heap_release.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QPainter>
#include <QResizeEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace vaylo::scene3d {

// The 3D picture is drawn offscreen, in a context of the host's own, and handed to the widget as
// an image. A QOpenGLWidget would switch its top-level window to GL composition the first time one
// appears: Qt destroys the native window and makes it anew, and the window stays black while the
// compositor starts (seconds under software rendering). Drawn this way the window keeps its
// raster surface, the first 3D screen opens like any later one, and a small repaint elsewhere in
// the window never recomposes the whole window through GL.
struct GlSurface {
    QOpenGLContext context;
    QOffscreenSurface surface;
    // The view's own framebuffer: what "the default framebuffer" means to the renderer.
    std::unique_ptr<QOpenGLFramebufferObject> target;
    bool created = false;
    bool failed = false;

    bool makeCurrent() { return created && context.makeCurrent(&surface); }
    void doneCurrent() {
        if (created)
            context.doneCurrent();
    }
};

bool ViewHost::headless() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal") ||
           !glAvailable();
}

bool ViewHost::glAvailable() {
    static const bool available = [] {
        QOpenGLContext ctx;
        if (!ctx.create())
            return false;
        QOffscreenSurface surface;
        surface.setFormat(ctx.format());
        surface.create();
        if (!surface.isValid() || !ctx.makeCurrent(&surface))
            return false;
        const bool ok = Renderer::supports(&ctx);
        ctx.doneCurrent();
        return ok;
    }();
    return available;
}

ViewHost::ViewHost(ViewHostOptions options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)) {
    fixHeapThresholds();
    m_clock.start();
    m_ticker.setTimerType(Qt::PreciseTimer);
    m_ticker.setInterval(16);
    connect(&m_ticker, &QTimer::timeout, this, [this] { requestFrame(); });
    m_scheduled.setSingleShot(true);
    m_scheduled.setTimerType(Qt::PreciseTimer);
    connect(&m_scheduled, &QTimer::timeout, this, [this] { requestFrame(); });
    if (m_options.wantRenderer && glAvailable()) {
        // The context is made when the host is first shown (or painted).
        m_surface = std::make_unique<GlSurface>();
        setAttribute(Qt::WA_OpaquePaintEvent, !m_options.renderer.alpha);
    } else {
        QTimer::singleShot(0, this, [this] { onNoRenderer(); });
    }
}

ViewHost::~ViewHost() {
    dispose();
    const bool hadGl = m_surface && m_surface->created;
    m_surface.reset();
    // The driver's copies of our framebuffers and textures went with the context: give the pages
    // back instead of letting the allocator keep them for the next open.
    if (hadGl)
        releaseFreedHeapSoon();
}

void ViewHost::onRendererCreated(std::unique_ptr<Renderer> renderer) {
    if (m_lifetime.ended()) {
        renderer->dispose();
        return;
    }
    m_renderer = std::move(renderer);
    m_renderer->settings = m_options.renderer;
    // A new context (the widget moved to another window): the old environment map's texture
    // went with the old context.
    if (scene)
        scene->environment.reset();
    startSetup();
}

void ViewHost::onNoRenderer() {
    // GL exists but is too old for the renderer (or failed): the host paints without it.
    m_surface.reset();
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    startSetup();
}

void ViewHost::startSetup() {
    if (m_setupStarted || m_lifetime.ended())
        return;
    m_setupStarted = true;
    if (m_options.continuous)
        m_ticker.start();
    // Outside initializeGL: the set-up may await loads and take several event-loop turns.
    QTimer::singleShot(0, this, [this] { runSetup(); });
}

QCoro::Task<void> ViewHost::runSetup() {
    const LifetimeGuard::Token alive = m_lifetime.token();
    std::exception_ptr error;
    try {
        if (m_setup)
            co_await m_setup(*this);
    } catch (...) {
        error = std::current_exception();
    }
    if (!alive)
        co_return;  // a failure too: its owner let the view go and listens no more
    if (error) {
        if (m_onSetupFailed)
            m_onSetupFailed(error);
        co_return;
    }
    m_ready = true;
    if (m_onReady)
        m_onReady();
    requestFrame();
}

void ViewHost::setBackground(const Background& background) {
    if (m_renderer)
        m_renderer->background = background;
    m_background = background;
    requestFrame();
}

int ViewHost::addFrameCallback(std::function<void(double)> fn) {
    const int id = m_nextCallbackId++;
    m_frameCallbacks.emplace(id, std::move(fn));
    return id;
}

void ViewHost::removeFrameCallback(int id) {
    m_frameCallbacks.erase(id);
}

void ViewHost::afterNextFrame(std::function<void()> fn) {
    if (m_lifetime.ended())
        return;
    m_afterNext.push_back(std::move(fn));
}

void ViewHost::requestFrame() {
    if (m_lifetime.ended())
        return;
    m_needsRender = true;
    update();
}

bool ViewHost::ensureGl() {
    if (!m_surface || m_lifetime.ended())
        return false;
    GlSurface& gl = *m_surface;
    if (gl.created)
        return true;
    if (gl.failed)
        return false;
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    // The host resolves multisampling itself so it can also scale the picture.
    format.setSamples(0);
    format.setDepthBufferSize(24);
    gl.context.setFormat(format);
    gl.surface.setFormat(format);
    gl.surface.create();
    gl.created = gl.context.create() && gl.surface.isValid() && gl.context.makeCurrent(&gl.surface);
    if (!gl.created || !Renderer::supports(&gl.context)) {
        if (gl.created)
            gl.context.doneCurrent();
        gl.created = false;
        gl.failed = true;
        // Outside the paint or show that found out.
        QTimer::singleShot(0, this, [this] { onNoRenderer(); });
        return false;
    }
    onRendererCreated(std::make_unique<Renderer>(&gl.context));
    gl.context.doneCurrent();
    return m_renderer != nullptr;
}

namespace {
constexpr int kMotionFrameMs = 16;
}  // namespace

bool ViewHost::isOnScreen() const {
    if (!isVisible())
        return false;
    const QWidget* top = window();
    if (top->windowState() & Qt::WindowMinimized)
        return false;
    const QWindow* handle = top->windowHandle();
    return !handle || handle->isExposed();
}

void ViewHost::scheduleFrame(FrameKind kind, std::chrono::milliseconds notSooner) {
    if (m_lifetime.ended())
        return;
    const qint64 sinceLast =
        m_lastFrameNs < 0 ? kMotionFrameMs : (m_clock.nsecsElapsed() - m_lastFrameNs) / 1000000;
    if (kind == FrameKind::motion) {
        // What the motion frames cost is not what an ambient frame costs.
        m_pacer.reset();
        const int wait = int(std::clamp<qint64>(kMotionFrameMs - sinceLast, 0, kMotionFrameMs));
        if (m_scheduled.isActive() && m_scheduledKind == FrameKind::motion &&
            m_scheduled.remainingTime() <= wait)
            return;
        m_scheduledKind = FrameKind::motion;
        m_scheduled.start(wait);
        return;
    }
    if (m_scheduled.isActive())
        return;  // a frame is coming anyway; its owner asks again after it
    if (!isOnScreen()) {
        // Decorative motion nobody sees waits until the view is back.
        watchWindowForReturn();
        return;
    }
    const auto interval = std::max(notSooner, m_pacer.next(AmbientFramePacer::processCpuSeconds(),
                                                           double(m_clock.nsecsElapsed()) / 1e9));
    m_scheduledKind = FrameKind::ambient;
    m_scheduled.start(int(std::max<qint64>(0, interval.count() - sinceLast)));
}

bool ViewHost::frameComing() const {
    if (m_lifetime.ended())
        return false;
    return (m_needsRender && isOnScreen()) || m_frameQueued || m_scheduled.isActive() ||
           m_ticker.isActive();
}

std::optional<int> ViewHost::scheduledFrameInMs() const {
    if (!m_scheduled.isActive())
        return std::nullopt;
    return m_scheduled.remainingTime();
}

void ViewHost::watchWindowForReturn() {
    m_resumeWhenShown = true;
    QWidget* top = window();
    if (m_watchedWindow == top)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top;
    if (top != this)
        top->installEventFilter(this);
}

bool ViewHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_watchedWindow && m_resumeWhenShown) {
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::WindowStateChange:
            case QEvent::Expose:
            case QEvent::UpdateRequest:
                // Ask on the next turn: the window's state is settled by then.
                QTimer::singleShot(0, this, [this] {
                    if (m_resumeWhenShown && isOnScreen()) {
                        m_resumeWhenShown = false;
                        requestFrame();
                    }
                });
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ViewHost::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_surface && !m_renderer)
        ensureGl();
    if (m_resumeWhenShown && !m_lifetime.ended()) {
        m_resumeWhenShown = false;
        requestFrame();
    }
}

void ViewHost::setPictureScale(double scale) {
    if (!std::isfinite(scale) || scale <= 0)
        scale = 1.0;
    if (scale == m_pictureScale)
        return;
    m_pictureScale = scale;
    requestFrame();
}

QSize ViewHost::drawingBufferSize() const {
    const double ratio = std::min(m_options.renderer.pixelRatio, devicePixelRatioF());
    return {std::max(1, int(std::lround(width() * ratio))),
            std::max(1, int(std::lround(height() * ratio)))};
}

void ViewHost::withContext(const std::function<void(Renderer&)>& fn) {
    if (!m_renderer || !m_surface || m_lifetime.ended() || !m_surface->makeCurrent())
        return;
    fn(*m_renderer);
    m_surface->doneCurrent();
}

std::shared_ptr<EnvironmentMap> ViewHost::prefilterEnvironment(Scene& envScene, int size) {
    std::shared_ptr<EnvironmentMap> map;
    withContext([&](Renderer& r) { map = r.prefilterEnvironment(envScene, size); });
    return map;
}

void ViewHost::paintFrame(QPainter*) {
    if (m_lifetime.ended())
        return;
    if (m_renderer && m_surface) {
        const double dpr = devicePixelRatioF();
        const QSize device(std::max(1, int(std::lround(width() * dpr))),
                           std::max(1, int(std::lround(height() * dpr))));
        // A repaint that no frame asked for (a sibling drawn over the view, an expose) shows the
        // last picture again.
        const bool render = m_needsRender || m_picture.size() != device;
        if (render) {
            m_needsRender = false;
            if (!renderPicture(device) || m_lifetime.ended())
                return;
        }
        QPainter painter(this);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size())), m_picture);
        if (m_overlay) {
            painter.setRenderHint(QPainter::Antialiasing);
            m_overlay(painter, size());
        }
        if (!render)
            return;
    } else {
        m_needsRender = false;
        paintWithoutRenderer();
        if (m_lifetime.ended())
            return;
    }
    ++m_frames;
    if (!m_frameQueued) {
        m_frameQueued = true;
        // Callbacks run after the frame is handed over, outside the paint: they may change the
        // scene or dispose of the host.
        QTimer::singleShot(0, this, [this] { afterFrame(); });
    }
}

bool ViewHost::renderPicture(QSize device) {
    if (!m_surface->makeCurrent())
        return false;
    const double dpr = devicePixelRatioF();
    {
        auto* f = m_surface->context.extraFunctions();
        Renderer& r = *m_renderer;
        r.state().reset();
        r.background = m_background;
        if (!m_surface->target || m_surface->target->size() != device) {
            QOpenGLFramebufferObjectFormat viewFormat;
            viewFormat.setAttachment(QOpenGLFramebufferObject::Depth);
            m_surface->target = std::make_unique<QOpenGLFramebufferObject>(device, viewFormat);
        }
        const GLuint viewFbo = m_surface->target->handle();
        const QSize drawing = drawingBufferSize();
        const bool scaled = drawing != device;
        const int samples = std::max(0, m_options.samples);
        if (scaled || samples > 0) {
            if (!m_scaled || m_scaled->size() != drawing) {
                QOpenGLFramebufferObjectFormat fmt;
                fmt.setAttachment(QOpenGLFramebufferObject::Depth);
                fmt.setSamples(samples);
                m_scaled = std::make_unique<QOpenGLFramebufferObject>(drawing, fmt);
                m_resolve.reset();
                if (samples > 0 && scaled)
                    m_resolve = std::make_unique<QOpenGLFramebufferObject>(drawing);
            }
            m_ownTarget = RenderTarget{m_scaled->handle(), drawing.width(), drawing.height()};
        } else {
            m_scaled.reset();
            m_resolve.reset();
            m_ownTarget.reset();
        }
        r.setDefaultFramebuffer(viewFbo);
        r.setDrawingBufferSize(device.width(), device.height());
        r.setRenderTarget(m_ownTarget);
        if (m_beforeRender)
            m_beforeRender(*this);
        if (m_lifetime.ended()) {
            m_surface->doneCurrent();
            return false;
        }
        if (scene && camera) {
            if (m_pictureScale != 1.0) {
                // The pulse scales the picture in clip space: about the view's centre, whatever
                // the camera does.
                const Mat4 projection = camera->projectionMatrix;
                Mat4 scale;
                scale.at(0, 0) = scale.at(1, 1) = m_pictureScale;
                camera->projectionMatrix = scale * projection;
                r.render(*scene, *camera);
                camera->projectionMatrix = projection;
            } else {
                r.render(*scene, *camera);
            }
        } else {
            Scene empty;
            PerspectiveCamera cam;
            r.render(empty, cam);
        }
        if (m_ownTarget) {
            GLuint source = m_scaled->handle();
            if (m_resolve) {
                f->glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
                f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_resolve->handle());
                f->glBlitFramebuffer(0, 0, drawing.width(), drawing.height(), 0, 0, drawing.width(),
                                     drawing.height(), GL_COLOR_BUFFER_BIT, GL_NEAREST);
                source = m_resolve->handle();
            }
            f->glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
            f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, viewFbo);
            f->glBlitFramebuffer(0, 0, drawing.width(), drawing.height(), 0, 0, device.width(),
                                 device.height(), GL_COLOR_BUFFER_BIT,
                                 scaled ? GL_LINEAR : GL_NEAREST);
            f->glBindFramebuffer(GL_FRAMEBUFFER, viewFbo);
        }
        r.state().reset();
        // Read back as premultiplied ARGB, the way the picture would have been composed.
        m_picture = m_surface->target->toImage(true);
        m_surface->doneCurrent();
        m_picture.setDevicePixelRatio(dpr);
    }
    return true;
}

void ViewHost::paintWithoutRenderer() {
    if (m_beforeRender)
        m_beforeRender(*this);
    if (m_lifetime.ended())
        return;
    QPainter painter(this);
    if (m_background.kind != Background::Kind::None) {
        auto toColor = [](const std::array<float, 4>& c) {
            return QColor::fromRgbF(c[0], c[1], c[2], c[3]);
        };
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, toColor(m_background.top));
        g.setColorAt(1,
                     toColor(m_background.kind == Background::Kind::Solid ? m_background.top
                                                                          : m_background.bottom));
        painter.fillRect(rect(), g);
    }
    if (m_overlay) {
        painter.setRenderHint(QPainter::Antialiasing);
        m_overlay(painter, size());
    }
}

void ViewHost::afterFrame() {
    m_frameQueued = false;
    if (m_lifetime.ended())
        return;
    const qint64 now = m_clock.nsecsElapsed();
    const double dt = m_lastFrameNs < 0 ? 0.0 : double(now - m_lastFrameNs) / 1e9;
    m_lastFrameNs = now;
    std::vector<int> ids;
    ids.reserve(m_frameCallbacks.size());
    for (const auto& [id, fn] : m_frameCallbacks)
        ids.push_back(id);
    // A callback may dispose of the host, or delete it.
    const LifetimeGuard::Token alive = m_lifetime.token();
    for (int id : ids) {
        if (!alive)
            return;
        auto it = m_frameCallbacks.find(id);
        if (it == m_frameCallbacks.end())
            continue;
        auto fn = it->second;  // the callback may remove itself
        fn(dt);
    }
    if (!alive)
        return;
    std::vector<std::function<void()>> once;
    once.swap(m_afterNext);
    for (auto& fn : once) {
        if (!alive)
            return;
        fn();
    }
}

void ViewHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_lifetime.ended())
        return;
    if (m_onResize)
        m_onResize(event->size());
    requestFrame();
}

void ViewHost::paintEvent(QPaintEvent*) {
    if (m_surface && !m_renderer && !ensureGl() && m_surface)
        return;  // the context could not be made: the flat host takes over on the next turn
    paintFrame(nullptr);
}

void ViewHost::releaseGl() {
    if (!m_renderer || !m_surface)
        return;
    const bool current = m_surface->makeCurrent();
    m_scaled.reset();
    m_resolve.reset();
    m_ownTarget.reset();
    m_surface->target.reset();
    m_renderer->dispose();
    m_renderer.reset();
    if (current)
        m_surface->doneCurrent();
    releaseFreedHeapSoon();
}

void ViewHost::dispose() {
    if (m_lifetime.ended())
        return;
    m_lifetime.end();
    m_ready = false;
    m_ticker.stop();
    m_scheduled.stop();
    m_resumeWhenShown = false;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_frameCallbacks.clear();
    m_afterNext.clear();
    m_beforeRender = nullptr;
    m_overlay = nullptr;
    m_onReady = nullptr;
    m_onResize = nullptr;
    m_onSetupFailed = nullptr;
    // Drop the scene first: its environment map queues its texture, which releaseGl() frees.
    scene.reset();
    camera.reset();
    releaseGl();
}

}  // namespace vaylo::scene3d
