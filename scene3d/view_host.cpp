#include "scene3d/view_host.h"

#include "scene3d/heap_release.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLWidget>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <cmath>

namespace vaylo::scene3d {

class GlSurface : public QOpenGLWidget {
public:
    GlSurface(ViewHost* host, int samples) : QOpenGLWidget(host), m_host(host) {
        QSurfaceFormat fmt = format();
        // The host resolves multisampling itself so it can also scale the picture.
        fmt.setSamples(0);
        fmt.setDepthBufferSize(24);
        setFormat(fmt);
        Q_UNUSED(samples);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void initializeGL() override {
        QOpenGLContext* ctx = context();
        if (!Renderer::supports(ctx)) {
            m_host->onNoRenderer();
            return;
        }
        connect(ctx, &QOpenGLContext::aboutToBeDestroyed, this, [this] {
            // The context is going: free our objects while it can still be made current.
            if (m_host)
                m_host->releaseGl();
        });
        m_host->onRendererCreated(std::make_unique<Renderer>(ctx));
    }
    void paintGL() override {
        if (!m_host)
            return;
        m_host->paintFrame(nullptr);
    }

private:
    QPointer<ViewHost> m_host;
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
    if (m_options.wantRenderer && glAvailable()) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_surface = new GlSurface(this, m_options.samples);
        layout->addWidget(m_surface);
    } else {
        QTimer::singleShot(0, this, [this] { onNoRenderer(); });
    }
}

ViewHost::~ViewHost() {
    dispose();
    // Destroy the GL child while this is still a ViewHost: its context's teardown calls back.
    const bool hadGl = m_surface != nullptr;
    delete m_surface.data();
    // The driver's copies of our framebuffers and textures went with the context: give the pages
    // back instead of letting the allocator keep them for the next open.
    if (hadGl)
        releaseFreedHeapSoon();
}

void ViewHost::onRendererCreated(std::unique_ptr<Renderer> renderer) {
    if (m_disposed) {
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
    if (m_surface) {
        // GL exists but is too old for the renderer: paint the host ourselves.
        m_surface->hide();
        m_surface->deleteLater();
        m_surface = nullptr;
    }
    startSetup();
}

void ViewHost::startSetup() {
    if (m_setupStarted || m_disposed)
        return;
    m_setupStarted = true;
    if (m_options.continuous)
        m_ticker.start();
    // Outside initializeGL: the set-up may await loads and take several event-loop turns.
    QTimer::singleShot(0, this, [this] { runSetup(); });
}

QCoro::Task<void> ViewHost::runSetup() {
    QPointer<ViewHost> self(this);
    std::exception_ptr error;
    try {
        if (m_setup)
            co_await m_setup(*this);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || m_disposed)
        co_return;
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
    if (m_disposed)
        return;
    m_afterNext.push_back(std::move(fn));
}

void ViewHost::requestFrame() {
    if (m_disposed)
        return;
    if (m_surface) {
        m_surface->update();
    } else {
        update();
    }
}

QSize ViewHost::drawingBufferSize() const {
    const double ratio = std::min(m_options.renderer.pixelRatio, devicePixelRatioF());
    return {std::max(1, int(std::lround(width() * ratio))),
            std::max(1, int(std::lround(height() * ratio)))};
}

void ViewHost::withContext(const std::function<void(Renderer&)>& fn) {
    if (!m_renderer || !m_surface || m_disposed)
        return;
    m_surface->makeCurrent();
    fn(*m_renderer);
    m_surface->doneCurrent();
}

std::shared_ptr<EnvironmentMap> ViewHost::prefilterEnvironment(Scene& envScene, int size) {
    std::shared_ptr<EnvironmentMap> map;
    withContext([&](Renderer& r) { map = r.prefilterEnvironment(envScene, size); });
    return map;
}

void ViewHost::paintFrame(QPainter*) {
    if (m_disposed)
        return;
    if (m_renderer && m_surface) {
        auto* f = m_surface->context()->extraFunctions();
        Renderer& r = *m_renderer;
        r.state().reset();
        r.background = m_background;
        const GLuint viewFbo = m_surface->defaultFramebufferObject();
        const double dpr = m_surface->devicePixelRatioF();
        const QSize device(std::max(1, int(std::lround(width() * dpr))),
                           std::max(1, int(std::lround(height() * dpr))));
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
        if (m_disposed)
            return;
        if (scene && camera) {
            r.render(*scene, *camera);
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
        if (m_overlay) {
            // Hand a clean state to Qt's paint engine.
            f->glBindVertexArray(0);
            f->glUseProgram(0);
            f->glDisable(GL_DEPTH_TEST);
            f->glDisable(GL_CULL_FACE);
            f->glBindFramebuffer(GL_FRAMEBUFFER, viewFbo);
            QPainter painter(m_surface);
            painter.setRenderHint(QPainter::Antialiasing);
            m_overlay(painter, size());
        }
        r.state().reset();
    } else {
        if (m_beforeRender)
            m_beforeRender(*this);
        if (m_disposed)
            return;
        QPainter painter(this);
        if (m_background.kind != Background::Kind::None) {
            auto toColor = [](const std::array<float, 4>& c) {
                return QColor::fromRgbF(c[0], c[1], c[2], c[3]);
            };
            QLinearGradient g(0, 0, 0, height());
            g.setColorAt(0, toColor(m_background.top));
            g.setColorAt(
                1, toColor(m_background.kind == Background::Kind::Solid ? m_background.top
                                                                        : m_background.bottom));
            painter.fillRect(rect(), g);
        }
        if (m_overlay) {
            painter.setRenderHint(QPainter::Antialiasing);
            m_overlay(painter, size());
        }
    }
    ++m_frames;
    if (!m_frameQueued) {
        m_frameQueued = true;
        // Callbacks run after the frame is handed over, outside paintGL: they may change the scene
        // or dispose of the host.
        QTimer::singleShot(0, this, [this] { afterFrame(); });
    }
}

void ViewHost::afterFrame() {
    m_frameQueued = false;
    if (m_disposed)
        return;
    const qint64 now = m_clock.nsecsElapsed();
    const double dt = m_lastFrameNs < 0 ? 0.0 : double(now - m_lastFrameNs) / 1e9;
    m_lastFrameNs = now;
    std::vector<int> ids;
    ids.reserve(m_frameCallbacks.size());
    for (const auto& [id, fn] : m_frameCallbacks)
        ids.push_back(id);
    QPointer<ViewHost> self(this);
    for (int id : ids) {
        if (!self || m_disposed)
            return;
        auto it = m_frameCallbacks.find(id);
        if (it == m_frameCallbacks.end())
            continue;
        auto fn = it->second;  // the callback may remove itself
        fn(dt);
    }
    if (!self || m_disposed)
        return;
    std::vector<std::function<void()>> once;
    once.swap(m_afterNext);
    for (auto& fn : once) {
        if (!self || m_disposed)
            return;
        fn();
    }
}

void ViewHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_disposed)
        return;
    if (m_onResize)
        m_onResize(event->size());
    requestFrame();
}

void ViewHost::paintEvent(QPaintEvent*) {
    if (!m_surface)
        paintFrame(nullptr);
}

void ViewHost::releaseGl() {
    if (!m_renderer)
        return;
    if (m_surface && m_surface->context())
        m_surface->makeCurrent();
    m_scaled.reset();
    m_resolve.reset();
    m_ownTarget.reset();
    m_renderer->dispose();
    m_renderer.reset();
    if (m_surface && m_surface->context())
        m_surface->doneCurrent();
    releaseFreedHeapSoon();
}

void ViewHost::dispose() {
    if (m_disposed)
        return;
    m_disposed = true;
    m_ready = false;
    m_ticker.stop();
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
