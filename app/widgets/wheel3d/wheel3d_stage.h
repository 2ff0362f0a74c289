// The decision wheel on screen. Wheel3dStageView is what a wheel screen holds (tests put a fake
// behind it); Wheel3dStage is the real one: a 3D view of the wheel (scene3d), rebuilt when its
// size changes by 4 px or more or when the slices or face materials change, with a progress ring
// until the new scene is set up. It draws only while something moves (a spin, a drag, a spring)
// or changes; a wheel at rest draws nothing. On machines without a usable GL context the same view
// paints a flat wheel from the face picture instead.
//
// Pointer input (mouse, trackpad, touch) drags, taps and flicks the rotor; Space or Enter spins
// it like the accessibility tap. Without an outcome (a winner on show) it takes no focus. Reduced
// motion follows the platform's setting at the end of the frame in which it changed.
//
// Threading: UI thread only. Ownership: the controller must outlive the stage; the stage detaches
// from it when it goes. An old view is released on a later turn of the event loop, never inside
// the frame that replaced it.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/widgets/wheel3d/wheel3d_stage_core.h"
#include "scene3d/view_host.h"
#include "toolkit/base/lifetime_guard.h"

namespace vaylo {

class Wheel3dStageView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void setParams(Wheel3dStageParams params) = 0;
    // Runs `fn` once the renderer has drawn two more frames (on a later turn of the event loop
    // when nothing is drawing), so GPU resources it releases are no longer in use.
    virtual void afterRendererFrames(std::function<void()> fn) = 0;
    // The colours painted under the transparent wheel, top to bottom.
    virtual void setBackdrop(const QColor& top, const QColor& bottom) = 0;
    // Something the wheel shows changed outside its parameters (a new face texture): draw again.
    virtual void refreshPicture() { update(); }
    // How many px across the face shows once the view is set up (0 before, or unknown): the
    // face's labels are sized to read at that size.
    virtual double faceDiameter() const { return 0; }
    // The bottom `pixels` of the stage have something standing over them (a readout): the wheel
    // is framed above them.
    virtual void setClearBottom(int pixels) { Q_UNUSED(pixels); }
};

class Wheel3dStage : public Wheel3dStageView {
    Q_OBJECT
public:
    static inline const QString kHint =
        QStringLiteral("Tap to spin, drag around the rim, or pull outward to stretch");

    Wheel3dStage(Wheel3dController& controller, Wheel3dStageParams params,
                 QWidget* parent = nullptr);
    ~Wheel3dStage() override;

    void setParams(Wheel3dStageParams params) override;
    void setController(Wheel3dController& controller);
    void afterRendererFrames(std::function<void()> fn) override;
    void setBackdrop(const QColor& top, const QColor& bottom) override;
    void refreshPicture() override;
    double faceDiameter() const override;
    void setClearBottom(int pixels) override;

    Wheel3dStageCore& core() { return *m_core; }
    bool isReady() const { return m_ready; }
    scene3d::ViewHost* viewHost() const { return m_host; }
    // The accessibility value: the label of the slice under the pointer.
    QString accessibleValue() const { return m_core->selectedLabel(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ensureView();
    void disposeView();
    void syncReducedMotion();
    void updateAccessibility();
    void syncFocusPolicy();
    void paintFlat(QPainter& painter, QSize size);
    Wheel3dPointerEvent pointerEvent(QMouseEvent* event);
    // Asks the view for a frame; frames go on only while the wheel moves.
    void wake();

    std::unique_ptr<Wheel3dStageCore> m_core;
    QPointer<scene3d::ViewHost> m_host;
    QWidget* m_spinnerLayer = nullptr;
    QSize m_viewSize;
    int m_clearBottom = 0;
    int m_viewClearBottom = 0;
    std::size_t m_revision = 0;
    // The current view's run: set-up, completion, frame and deferred callbacks of a replaced or
    // discarded view find their token invalid and do nothing.
    // Ended first thing in the destructor; runs lapse with it.
    LifetimeGuard m_lifetime;
    RunGuard m_views{m_lifetime};
    bool m_ready = false;
    // The last frame found the wheel at rest: no frame is pending.
    bool m_resting = true;
    std::optional<bool> m_pendingReduced;
    QPointF m_lastMousePos;
    QColor m_backdropTop = Qt::transparent;
    QColor m_backdropBottom = Qt::transparent;
    // Flat view: the face picture of the last texture drawn.
    QImage m_flatFace;
    std::uint64_t m_flatFaceKey = 0;
};

}  // namespace vaylo
