// Everything the wheel stage does apart from drawing: it attaches to the controller, maps each
// published result onto the scene and reports detents, the settle and phase changes (in that
// order) to the screen, runs its springs and the model once per frame, and turns pointer gestures
// into drags, taps and releases of the rotor.
//
// A tap (an idle wheel, the stage has an outcome, at most 14 px of travel, under 300 ms) spins to
// the outcome; a release of at least 2.2 rad/s (0.9 rad/s for a mouse, whose speed counts 1.65
// times) spins to it at the release speed; a slower one eases onto the nearest slice without a
// winner. Without an outcome (a winner is on show) no spin can end with a winner.
//
// The widget (Wheel3dStage) owns one core and hands it its size, frames and pointer events; the
// core builds no GL objects, so tests drive it without a window.
//
// Threading: UI thread only. The controller must outlive the core or be detached first.
#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/widgets/wheel3d/wheel3d_controller.h"
#include "app/widgets/wheel3d/wheel3d_motion.h"
#include "app/widgets/wheel3d/wheel3d_scene.h"

namespace vaylo {

struct Wheel3dStageParams {
    std::vector<Wheel3dSlice> slices;
    // The slice the next spin must end on; none disables targeted spins.
    std::optional<Wheel3dOutcome> outcome;
    Wheel3dSliceMaterialBuilder sliceMaterialBuilder;
    // Identity of the materials the builder hands out: a new value means new material objects
    // (a re-sort that keeps the order still gets a new scene on the new materials).
    std::uint64_t materialRevision = 0;
    std::function<void(const Wheel3dDetentEvent&)> onDetent;
    std::function<void(const Wheel3dSettleEvent&)> onSettled;
    std::function<void(Wheel3dMotionPhase)> onMotionChanged;
    std::function<void(bool)> onReadyChanged;
    // The turn that presents a settled slice laid the pointer low (see pointerLow()), or it rose
    // again.
    std::function<void(bool low)> onPointerLowChanged;
    QString semanticLabel = QStringLiteral("Decision wheel");
    QColor backgroundColor = Qt::transparent;
};

struct Wheel3dPointerEvent {
    int pointerId = 0;
    QPointF position;        // in the view, logical pixels
    QPointF delta;           // movement since the previous event of this pointer
    qint64 timestampMs = 0;  // monotonic
    bool mouse = true;       // mouse or trackpad (speed factor and lower threshold)
};

class Wheel3dStageCore final : public Wheel3dResultSink {
public:
    static constexpr double kTapTravel = 14;
    static constexpr qint64 kTapDurationMs = 300;
    static constexpr double kMouseSpeedFactor = 1.65;
    static constexpr double kFastTouch = 2.2;
    static constexpr double kFastMouse = 0.9;

    Wheel3dStageCore(Wheel3dController& controller, Wheel3dStageParams params);
    ~Wheel3dStageCore() override;
    Wheel3dStageCore(const Wheel3dStageCore&) = delete;
    Wheel3dStageCore& operator=(const Wheel3dStageCore&) = delete;

    // New parameters for the same controller: a changed slice count is configured at once.
    void setParams(Wheel3dStageParams params);
    const Wheel3dStageParams& params() const { return m_params; }
    // Detaches from the old controller and attaches the new one.
    void setController(Wheel3dController& controller);
    Wheel3dController& controller() const { return *m_controller; }

    // Changes exactly when a slice is added, removed, reordered, relabelled or recoloured, when
    // the face materials are replaced, or when the background colour changes.
    std::size_t visualRevision() const;

    // The scene of the current view: built for a view of that size, dropped with the view; the
    // wheel is framed above the bottom `clearBottom` px, which something stands over.
    void buildScene(double width, double height, double clearBottom = 0);
    void dropScene();
    Wheel3dScene* scene() const { return m_scene.get(); }
    void setViewSize(QSizeF size) { m_viewSize = size; }
    // How many px across the face shows in the current view; 0 until a scene is built.
    double faceDiameterOnScreen() const;

    // One frame: springs, then the model, then the scene. True while the wheel still moves and
    // once more after it comes to rest, since the view draws a frame before advancing the stage:
    // the view draws another frame only then.
    bool frame(double elapsedSeconds);
    // Nothing left to move: the model is idle, no pointer holds the rotor and the springs rest.
    bool isAtRest() const;
    // The presentation turn has the pointer low: more than 15 degrees below the hub's level
    // (round the bottom of the wheel, where something standing over the bottom of the view
    // would cover it).
    bool pointerLow() const;
    void syncScene();

    void pointerDown(const Wheel3dPointerEvent& event);
    void pointerMove(const Wheel3dPointerEvent& event);
    void pointerUp(const Wheel3dPointerEvent& event);
    void pointerCancel(const Wheel3dPointerEvent& event);
    // The accessibility tap (and the keyboard's): a spin to the outcome from an idle wheel.
    void semanticsTap();
    bool followsPointer() const { return m_pointerId.has_value(); }

    Wheel3dStageMotion& motion() { return m_motion; }
    const Wheel3dStageMotion& motion() const { return m_motion; }
    // The label of the slice under the pointer (the accessibility value).
    QString selectedLabel() const;

    // Called when what the accessibility node says may have changed (phase or selected slice).
    std::function<void()> onAccessibleChange;
    // Called when the model published a result outside a frame (a tap, a drag, a release): the
    // view should draw again.
    std::function<void()> onFrameNeeded;

    void handlePhysicsResult(const Wheel3dAdvanceResult& result) override;

private:
    void attachController();
    void clearGesture();
    QPointF rotorCentre() const;

    Wheel3dController* m_controller;
    Wheel3dStageParams m_params;
    std::unique_ptr<Wheel3dScene> m_scene;
    Wheel3dStageMotion m_motion;
    QSizeF m_viewSize;
    Wheel3dMotionPhase m_lastPhase = Wheel3dMotionPhase::idle;
    int m_lastSelected = 0;
    bool m_lastPointerLow = false;

    std::optional<int> m_pointerId;
    std::optional<QPointF> m_centre;
    std::optional<double> m_lastPolar;
    std::optional<qint64> m_lastMoveMs;
    std::optional<qint64> m_downMs;
    double m_travel = 0;
    double m_startRadius = 0;
    bool m_wasMoving = false;
    bool m_mouse = false;
    bool m_inFrame = false;
};

}  // namespace vaylo
