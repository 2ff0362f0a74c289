/*
 * Shows the wheel as a scene3d view, making it only while the stage is visible at a non-zero size
 * and remaking it when the size (unless viewSizeKeepsView accepts it), the core's visual revision
 * or the clear-bottom height changes, with a spinner over it until set-up completes.
 * Wheel3dStageCore holds the wheel's state: the stage feeds it mouse and key input and asks the
 * host for a frame through wake(), and the frame callback advances the core and asks again only
 * while the core reports motion. Every deferred callback holds a lifetime token and a view-run
 * token, so a destroyed stage or a replaced view turns it into a no-op. When the host has no
 * renderer, its overlay painter draws a flat 2D wheel instead.
 */
#include "app/widgets/wheel3d/wheel3d_stage.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointingDevice>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/services/text_cut.h"
#include "app/widgets/busy_spinner.h"
#include "app/widgets/decorative_overlay.h"
#include "scene3d/view_host.h"
#include "scene3d/view_quality.h"
#include "toolkit/base/app_scope.h"
#include "toolkit/ui/reduced_motion.h"

namespace vaylo {
namespace {

// The centred progress ring shown until a view's scene is set up.
class StageSpinner : public QWidget {
public:
    // Marked decorative and transparent to the mouse, so presses pass through it to the stage
    // under it.
    explicit StageSpinner(QWidget* parent) : QWidget(parent), m_spinner(new BusySpinner(this)) {
        DecorativeOverlay::markDecorative(this);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Visibility and animation switch together, so a hidden ring is never left animating.
    void setRunning(bool running) {
        setVisible(running);
        if (running)
            m_spinner->start();
        else
            m_spinner->stop();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A 28 px square centred in the layer: a 200×100 layer gives the rect (86, 36, 28, 28).
        const double side = 28;
        m_spinner->paint(p, QRectF(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side),
                         QColor(255, 255, 255, 200), 2.5);
    }

private:
    BusySpinner* m_spinner;
};

// Converts each linear channel to sRGB and clamps it to 0..1, the range QColor::fromRgbF accepts.
QColor srgbColor(const scene3d::Color& c) {
    using scene3d::Color;
    return QColor::fromRgbF(float(std::clamp(Color::linearToSrgb(c.r), 0.0, 1.0)),
                            float(std::clamp(Color::linearToSrgb(c.g), 0.0, 1.0)),
                            float(std::clamp(Color::linearToSrgb(c.b), 0.0, 1.0)));
}

// Float components in red, green, blue, alpha order, as scene3d::Background takes them.
std::array<float, 4> rgbaOf(const QColor& c) {
    return {c.redF(), c.greenF(), c.blueF(), c.alphaF()};
}

}  // namespace

// With touch events refused, touches reach the mouse handlers, and pointerEvent tells them apart
// by device type. The core's callbacks capture this and are cleared in the destructor.
Wheel3dStage::Wheel3dStage(Wheel3dController& controller, Wheel3dStageParams params,
                           QWidget* parent)
    : Wheel3dStageView(parent),
      m_core(std::make_unique<Wheel3dStageCore>(controller, std::move(params))) {
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    m_spinnerLayer = new StageSpinner(this);
    m_core->onAccessibleChange = [this] { updateAccessibility(); };
    m_core->onFrameNeeded = [this] { wake(); };
    syncFocusPolicy();
    updateAccessibility();
    syncReducedMotion();
}

// Ending the lifetime first voids the token held by every pending timer and host callback before
// the view is disposed. Clearing the core's callbacks keeps the rest of teardown from calling back
// into the stage.
Wheel3dStage::~Wheel3dStage() {
    m_lifetime.end();
    disposeView();
    m_core->onAccessibleChange = nullptr;
    m_core->onFrameNeeded = nullptr;
}

// Order matters: the new params come first, so the focus policy reads the new outcome and
// ensureView compares the new visual revision, possibly remaking the view.
void Wheel3dStage::setParams(Wheel3dStageParams params) {
    m_core->setParams(std::move(params));
    syncFocusPolicy();
    ensureView();
    syncReducedMotion();
    updateAccessibility();
    wake();
}

void Wheel3dStage::syncFocusPolicy() {
    // Keys spin the wheel only toward an outcome: without one (a winner on show) a key would do
    // nothing, so the wheel takes no focus (a click or a drag still turns it).
    setFocusPolicy(m_core->params().outcome ? Qt::StrongFocus : Qt::NoFocus);
}

// The core detaches from the old controller and reattaches; reduced motion is then checked against
// the new controller's physics.
void Wheel3dStage::setController(Wheel3dController& controller) {
    m_core->setController(controller);
    syncReducedMotion();
    wake();
}

void Wheel3dStage::refreshPicture() {
    update();
    wake();
}

// Unchanged heights are ignored; a new one differs from m_viewClearBottom, so ensureView remakes
// the view framed above it.
void Wheel3dStage::setClearBottom(int pixels) {
    if (pixels == m_clearBottom)
        return;
    m_clearBottom = pixels;
    ensureView();
}

// Stays 0 until the current view has finished set-up.
double Wheel3dStage::faceDiameter() const {
    if (m_ready)
        return m_core->faceDiameterOnScreen();
    // The flat picture's face: the disc it paints.
    return 0;
}

// Does nothing with no host or a disposed one.
void Wheel3dStage::wake() {
    if (m_host && !m_host->isDisposed())
        m_host->requestFrame();
}

// The colours are stored even without a host, because ensureView passes them to each view it
// makes.
void Wheel3dStage::setBackdrop(const QColor& top, const QColor& bottom) {
    m_backdropTop = top;
    m_backdropBottom = bottom;
    if (m_host) {
        scene3d::Background background;
        background.kind = scene3d::Background::Kind::Gradient;
        background.top = rgbaOf(top);
        background.bottom = rgbaOf(bottom);
        m_host->setBackground(background);
    }
    update();
}

// Two nested afterNextFrame calls make fn wait two frames; the QPointer notices a host deleted in
// between. With no live host, fn goes to a zero-delay timer, so it never runs inside this call.
void Wheel3dStage::afterRendererFrames(std::function<void()> fn) {
    if (m_host && !m_host->isDisposed()) {
        QPointer<scene3d::ViewHost> host = m_host;
        host->afterNextFrame([host, fn = std::move(fn)]() mutable {
            if (host && !host->isDisposed()) {
                host->afterNextFrame(std::move(fn));
                return;
            }
            QTimer::singleShot(0, appScope(), [fn = std::move(fn)] { fn(); });
        });
        return;
    }
    QTimer::singleShot(0, appScope(), [fn = std::move(fn)] { fn(); });
}

// The spinner layer always covers the whole stage.
void Wheel3dStage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_spinnerLayer->setGeometry(rect());
    ensureView();
}

void Wheel3dStage::ensureView() {
    const QSize size(width(), height());
    // A zero size drops the view and forgets its size, so any later real size counts as new.
    if (size.width() <= 0 || size.height() <= 0) {
        disposeView();
        m_viewSize = QSize();
        return;
    }
    // A view is made for a stage on screen, at the size it is shown at.
    if (!isVisible())
        return;
    const std::size_t revision = m_core->visualRevision();
    if (m_host) {
        const bool sameSize = scene3d::viewSizeKeepsView(m_viewSize, size);
        // Kept views are re-placed at their own size, m_viewSize, not at the slightly different
        // new one.
        if (sameSize && revision == m_revision && m_clearBottom == m_viewClearBottom) {
            m_host->setGeometry(0, 0, m_viewSize.width(), m_viewSize.height());
            return;
        }
        // A view is never replaced while it is still setting up; its completion looks again.
        if (!m_ready)
            return;
    }
    // Remembered because disposeView clears m_ready.
    const bool wasReady = m_ready;
    disposeView();
    m_viewSize = size;
    m_revision = revision;
    m_viewClearBottom = m_clearBottom;
    m_ready = false;
    // disposeView ended the previous run; this token belongs only to the new view.
    const RunGuard::Token view = m_views.beginRun();
    m_core->setViewSize(QSizeF(size));
    // The controller hears "not ready" only if, on the next turn, this run is still current and
    // still setting up; a view ready within the same turn skips it.
    if (wasReady) {
        const LifetimeGuard::Token alive = m_lifetime.token();
        QTimer::singleShot(0, this, [this, alive, view] {
            if (alive && view && !m_ready && !m_core->controller().isDisposed())
                m_core->controller().setReady(false);
        });
    }

    scene3d::ViewHostOptions options;
    options.renderer.pixelRatio = scene3d::capped3dPixelRatio();
    options.renderer.alpha = true;
    options.renderer.clearAlpha = 0;
    const QColor clear = m_core->params().backgroundColor;
    // A fully transparent background clears to black; otherwise its RGB bits are used. A
    // background of 0x80FF8000 gives fromHex(0xFF8000).
    options.renderer.clearColor = clear.alpha() == 0
                                      ? scene3d::Color{0, 0, 0}
                                      : scene3d::Color::fromHex(clear.rgb() & 0xFFFFFF);
    options.renderer.premultipliedAlpha = false;
    // Frames on request only: the frame callback asks for the next one while the wheel moves.
    options.continuous = false;
    auto* host = new scene3d::ViewHost(options, this);
    host->setAttribute(Qt::WA_TransparentForMouseEvents);
    host->setGeometry(0, 0, size.width(), size.height());
    m_host = host;
    // Hands the stored backdrop to the new host.
    setBackdrop(m_backdropTop, m_backdropBottom);

    const LifetimeGuard::Token alive = m_lifetime.token();
    host->setSetup([this, alive, view](scene3d::ViewHost& host) -> QCoro::Task<void> {
        if (!alive || !view)
            co_return;
        Wheel3dStageCore& core = *m_core;
        // The scene is built at the host's size and clear height, and the host then shares its
        // scene and camera.
        core.buildScene(host.width(), host.height(), m_viewClearBottom);
        host.scene = core.scene()->scene();
        host.camera = core.scene()->camera();
        scene3d::applyAngleFramebufferWorkaround(host);
        host.addFrameCallback([this, alive, view](double elapsed) {
            if (!alive || !view)
                return;
            if (m_core->controller().isDisposed())
                return;
            // After a rest the time since the last frame is idle time, not motion: the first
            // frame of a new movement steps one frame's worth.
            if (m_resting)
                elapsed = std::min(elapsed, 1.0 / 60);
            // The core's frame returns whether anything still moves, and only then is another
            // frame requested. After three idle seconds, an elapsed time of 3.0 is cut to about
            // 0.0167.
            m_resting = !m_core->frame(elapsed);
            if (!m_resting)
                wake();
        });
        co_return;
    });
    host->setOnReady([this, alive, view] {
        if (!alive || !view)
            return;
        m_ready = true;
        static_cast<StageSpinner*>(m_spinnerLayer)->setRunning(false);
        Wheel3dController& controller = m_core->controller();
        if (!controller.isDisposed())
            controller.setReady(true);
        if (auto onReady = m_core->params().onReadyChanged)
            onReady(true);
        // Changes that arrived while the view was setting up.
        if (alive)
            ensureView();
    });
    host->setOverlayPainter([this, alive](QPainter& painter, QSize area) {
        // Paints the flat wheel only when the host has no renderer.
        if (alive && m_host && !m_host->hasRenderer())
            paintFlat(painter, area);
    });
    host->show();
    static_cast<StageSpinner*>(m_spinnerLayer)->setRunning(true);
    // The host was created after the spinner layer and would stack above it.
    m_spinnerLayer->raise();
}

void Wheel3dStage::disposeView() {
    // Ending the run first voids the old host's callbacks before its scene is dropped.
    m_views.endRun();
    m_ready = false;
    m_core->dropScene();
    if (scene3d::ViewHost* host = m_host.data()) {
        m_host = nullptr;
        host->hide();
        // Released on a later turn, outside the frame or rebuild that replaced it.
        host->deleteLater();
    }
}

// The change is applied on the next turn. m_pendingReduced keeps a second request for the same
// value from queuing another timer, and a timer whose value has since been replaced does nothing.
void Wheel3dStage::syncReducedMotion() {
    const bool reduce = reducedMotion();
    Wheel3dController& controller = m_core->controller();
    if (controller.isDisposed())
        return;
    if (reduce == controller.physics().reducedMotion() || m_pendingReduced == reduce)
        return;
    m_pendingReduced = reduce;
    const LifetimeGuard::Token alive = m_lifetime.token();
    QTimer::singleShot(0, this, [this, alive, reduce] {
        if (!alive || m_pendingReduced != reduce)
            return;
        m_pendingReduced.reset();
        Wheel3dController& c = m_core->controller();
        if (!c.isDisposed() && c.physics().reducedMotion() != reduce)
            c.setReducedMotion(reduce);
    });
}

void Wheel3dStage::updateAccessibility() {
    setAccessibleName(m_core->params().semanticLabel);
    const QString value = m_core->selectedLabel();
    // The description is "label. hint", or the hint alone when no slice label is selected.
    setAccessibleDescription(value.isEmpty() ? kHint
                                             : isolatedText(value) + QStringLiteral(". ") + kHint);
}

void Wheel3dStage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ensureView();
}

void Wheel3dStage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Reduced motion is looked up again when the theme or style changes.
    if (event->type() == QEvent::ThemeChange || event->type() == QEvent::StyleChange)
        syncReducedMotion();
}

// Every mouse event uses pointer id 0. The delta is measured from the previous event, and events
// from a touchscreen device are marked as not mouse.
Wheel3dPointerEvent Wheel3dStage::pointerEvent(QMouseEvent* event) {
    Wheel3dPointerEvent e;
    e.pointerId = 0;
    e.position = event->position();
    e.delta = event->position() - m_lastMousePos;
    e.timestampMs = static_cast<qint64>(event->timestamp());
    const QInputDevice* device = event->device();
    e.mouse = !(device && device->type() == QInputDevice::DeviceType::TouchScreen);
    m_lastMousePos = event->position();
    return e;
}

void Wheel3dStage::mousePressEvent(QMouseEvent* event) {
    // Other buttons are ignored so they propagate to the parent.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Reset before pointerEvent, so a press always carries a zero delta.
    m_lastMousePos = event->position();
    m_core->pointerDown(pointerEvent(event));
    wake();
    event->accept();
}

void Wheel3dStage::mouseMoveEvent(QMouseEvent* event) {
    // Moves count only while the core follows a pointer, that is, after an accepted press.
    if (!m_core->followsPointer())
        return;
    m_core->pointerMove(pointerEvent(event));
    wake();
}

void Wheel3dStage::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_core->pointerUp(pointerEvent(event));
    wake();
}

void Wheel3dStage::keyPressEvent(QKeyEvent* event) {
    // Space, Return and Enter spin like the accessibility tap; other keys go to QWidget for focus
    // navigation.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        m_core->semanticsTap();
        wake();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Wheel3dStage::paintEvent(QPaintEvent*) {
    // Everything is drawn by the view; the stage itself has no background of its own.
}

void Wheel3dStage::paintFlat(QPainter& p, QSize area) {
    Wheel3dStageCore& core = *m_core;
    // At least two wedges, as buildScene uses. In a 400×300 area, side is 300, radius 126 and the
    // dark backing disc 136.08.
    const int n = std::max(2, static_cast<int>(core.params().slices.size()));
    const double side = std::min(area.width(), area.height());
    if (side <= 0)
        return;
    const double radius = 0.42 * side;
    const QPointF centre(area.width() / 2.0, area.height() / 2.0);
    // The presentation angle turns the whole assembly, pointer included; the visual angle turns
    // only the face.
    const double presentation = core.motion().presentationAngle;
    const double angle = core.controller().visualAngle();
    constexpr double kPi = std::numbers::pi;

    // The face picture from the first slice material's texture, else plain colours.
    std::shared_ptr<scene3d::Texture> texture;
    std::vector<QColor> colours;
    if (core.params().sliceMaterialBuilder) {
        for (int i = 0; i < n; ++i) {
            // Each slice's material is built. The first one with a map supplies the texture, and
            // every material adds its colour.
            auto material = core.params().sliceMaterialBuilder(Wheel3dSliceMaterialContext{i});
            if (!material)
                continue;
            if (!texture && material->map)
                texture = material->map;
            colours.push_back(srgbColor(material->color));
        }
    }
    if (texture) {
        // An id of 2 and a version of 5 give the key 2000011. copy() gives the image its own
        // pixels, since a QImage made over a buffer does not copy it.
        const std::uint64_t key = texture->id() * 1000003u + texture->version();
        if (key != m_flatFaceKey) {
            m_flatFace = QImage(texture->pixels().data(), texture->width(), texture->height(),
                                QImage::Format_RGBA8888)
                             .copy();
            m_flatFaceKey = key;
        }
    }

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(centre);
    p.rotate(-presentation * 180 / kPi);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x29, 0x30));
    p.drawEllipse(QPointF(0, 0), radius * 1.08, radius * 1.08);
    p.save();
    p.rotate(-angle * 180 / kPi);
    const QRectF disc(-radius, -radius, 2 * radius, 2 * radius);
    if (texture && !m_flatFace.isNull()) {
        QPainterPath clip;
        clip.addEllipse(disc);
        p.setClipPath(clip);
        p.drawImage(disc, m_flatFace);
        p.setClipping(false);
    } else {
        const double a = 360.0 / n;
        for (int i = 0; i < n; ++i) {
            QPainterPath wedge;
            wedge.moveTo(0, 0);
            // Each wedge spans a = 360/n degrees, with wedge 0 centred at the top: for n = 4,
            // wedge 0 spans 45°..135°.
            wedge.arcTo(disc, 90 - a / 2 + i * a, a);
            wedge.closeSubpath();
            // Colours repeat when there are fewer than wedges; grey is used when there are none.
            p.fillPath(wedge, colours.empty()
                                  ? QColor(0x80, 0x88, 0x90)
                                  : colours[static_cast<std::size_t>(i) % colours.size()]);
        }
    }
    p.restore();
    QPen rim(QColor(0xD2, 0xA5, 0x4C));
    // The rim is 5% of the radius wide, but never under 3 px.
    rim.setWidthF(std::max(3.0, radius * 0.05));
    p.setPen(rim);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(0, 0), radius, radius);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE5, 0xC1, 0x6E));
    p.drawEllipse(QPointF(0, 0), radius * 0.18, radius * 0.18);
    // The pointer at the top, tip down onto the face.
    QPainterPath pointer;
    // The tip sits at 0.9 radius above the centre and the base at 1.16. Drawn after the inner
    // restore, the pointer turns with the presentation but not with the face.
    const double tipY = -radius * 0.9;
    pointer.moveTo(0, tipY);
    pointer.lineTo(-radius * 0.1, -radius * 1.16);
    pointer.lineTo(radius * 0.1, -radius * 1.16);
    pointer.closeSubpath();
    p.fillPath(pointer, QColor(0xF1, 0x49, 0x5B));
    p.restore();
}

}  // namespace vaylo
