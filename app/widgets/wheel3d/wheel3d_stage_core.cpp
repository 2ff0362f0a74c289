#include "app/widgets/wheel3d/wheel3d_stage_core.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vaylo {
namespace {

// Below the hub's level by more than this (radians), the pointer counts as low.
constexpr double kPointerLowBelowLevel = 15 * std::numbers::pi / 180;

double polarAngle(QPointF centre, QPointF p) {
    return std::atan2(centre.y() - p.y(), p.x() - centre.x());
}

// Whether two snapshots show the same picture: the energy reaches the scene only while the rotor
// is dragged, so its slow fading on an idle wheel changes nothing drawn.
bool drawnAlike(Wheel3dSnapshot a, Wheel3dSnapshot b) {
    if (a.phase != Wheel3dMotionPhase::dragging && b.phase != Wheel3dMotionPhase::dragging) {
        a.energy = 0;
        b.energy = 0;
    }
    return a == b;
}

void hashCombine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace

Wheel3dStageCore::Wheel3dStageCore(Wheel3dController& controller, Wheel3dStageParams params)
    : m_controller(&controller), m_params(std::move(params)) {
    attachController();
}

Wheel3dStageCore::~Wheel3dStageCore() {
    m_controller->detach(this);
}

void Wheel3dStageCore::attachController() {
    const int n = static_cast<int>(m_params.slices.size());
    if (n >= 2 && m_controller->sliceCount() != n && !m_controller->isDisposed())
        m_controller->configureSliceCount(n);
    m_controller->attach(this);
    if (m_scene)
        m_controller->setReady(true);
    const Wheel3dSnapshot snapshot = m_controller->snapshot();
    m_lastPhase = snapshot.phase;
    m_lastSelected = snapshot.selectedIndex;
    syncScene();
}

void Wheel3dStageCore::setParams(Wheel3dStageParams params) {
    // A new outcome on a wheel that presented a winner: the winner is dismissed and the wheel
    // swings home for the next spin, its pointer back at the top (below the wheel lies the
    // pointer readout, which it would stand under).
    if (params.outcome && !m_params.outcome)
        m_motion.presentationTarget = 0;
    m_params = std::move(params);
    const int n = static_cast<int>(m_params.slices.size());
    if (n >= 2 && n != m_controller->sliceCount() && !m_controller->isDisposed())
        m_controller->configureSliceCount(n);
}

void Wheel3dStageCore::setController(Wheel3dController& controller) {
    if (&controller == m_controller)
        return;
    m_controller->detach(this);
    m_controller = &controller;
    attachController();
}

std::size_t Wheel3dStageCore::visualRevision() const {
    std::size_t seed = std::hash<unsigned>()(m_params.backgroundColor.rgba());
    hashCombine(seed, std::hash<std::uint64_t>()(m_params.materialRevision));
    hashCombine(seed, m_params.slices.size());
    for (const Wheel3dSlice& slice : m_params.slices) {
        hashCombine(seed, std::hash<std::string>()(slice.id));
        hashCombine(seed, std::hash<std::string>()(slice.label));
        hashCombine(seed, std::hash<std::uint32_t>()(slice.color));
    }
    return seed;
}

void Wheel3dStageCore::buildScene(double width, double height, double clearBottom) {
    const int n = std::max(2, static_cast<int>(m_params.slices.size()));
    m_scene = std::make_unique<Wheel3dScene>(n, m_params.sliceMaterialBuilder);
    m_viewSize = QSizeF(width, height);
    m_scene->applyCameraFrame(width, height, m_controller->snapshot(), clearBottom);
    syncScene();
}

double Wheel3dStageCore::faceDiameterOnScreen() const {
    return m_scene ? m_scene->faceDiameter(m_viewSize.width(), m_viewSize.height()) : 0;
}

void Wheel3dStageCore::dropScene() {
    m_scene.reset();
}

void Wheel3dStageCore::syncScene() {
    if (m_scene)
        m_scene->sync(m_controller->snapshot(), m_controller->visualAngle(), m_motion);
}

bool Wheel3dStageCore::frame(double elapsedSeconds) {
    if (m_controller->isDisposed())
        return false;
    const Wheel3dSnapshot before = m_controller->snapshot();
    const bool restingBefore = isAtRest();
    const bool reduced = m_controller->physics().reducedMotion();
    m_motion.advanceJelly(elapsedSeconds, reduced);
    m_motion.advancePresentation(elapsedSeconds, reduced);
    m_inFrame = true;
    m_controller->advance(elapsedSeconds);
    m_inFrame = false;
    // The stage's own motion moves the scene too, whether or not the model published anything.
    syncScene();
    if (const bool low = pointerLow(); low != m_lastPointerLow) {
        m_lastPointerLow = low;
        if (const auto onLow = m_params.onPointerLowChanged)
            onLow(low);
    }
    // The view draws a frame before it advances the stage: what moved in this frame, the last
    // step into rest included (under reduced motion the whole presentation turn), shows only in
    // the next one.
    return !isAtRest() || !restingBefore || !drawnAlike(m_controller->snapshot(), before);
}

bool Wheel3dStageCore::isAtRest() const {
    // The stretch direction only shows while there is a stretch; its spring may take long to
    // come exactly to rest, so a slow one counts as resting.
    return m_controller->physics().phase() == Wheel3dMotionPhase::idle && !m_pointerId &&
           m_motion.stretch == 0 && m_motion.stretchVelocity == 0 && m_motion.stretchTarget == 0 &&
           std::abs(m_motion.directionVelocity) < 1e-4 &&
           m_motion.presentationAngle == m_motion.presentationTarget &&
           m_motion.presentationVelocity == 0;
}

bool Wheel3dStageCore::pointerLow() const {
    // The pointer hangs at the top of the turned assembly: its height about the hub is the
    // cosine of the turn. A pointer laid level (a winner presented on its side) is not low.
    return std::cos(m_motion.presentationAngle) < -std::sin(kPointerLowBelowLevel);
}

void Wheel3dStageCore::handlePhysicsResult(const Wheel3dAdvanceResult& result) {
    // Within a frame the frame syncs the scene once it has advanced everything.
    if (!m_inFrame) {
        if (m_scene)
            m_scene->sync(result.snapshot, m_controller->visualAngle(), m_motion);
        if (onFrameNeeded)
            onFrameNeeded();
    }
    // Copies: a callback may replace the parameters (the screen rebuilds on a settle).
    const auto onDetent = m_params.onDetent;
    const auto onSettled = m_params.onSettled;
    const auto onMotionChanged = m_params.onMotionChanged;
    for (const Wheel3dDetentEvent& detent : result.detents)
        if (onDetent)
            onDetent(detent);
    if (result.settled) {
        m_motion.presentationTarget = wheel3dPresentationAngleForSelection(
            result.settled->outcome.sliceIndex, m_controller->sliceCount(), result.settled->angle);
        if (onSettled)
            onSettled(*result.settled);
    } else if (result.snapshot.phase != Wheel3dMotionPhase::idle) {
        m_motion.presentationTarget = 0;
    }
    const bool phaseChanged = result.snapshot.phase != m_lastPhase;
    if (phaseChanged) {
        m_lastPhase = result.snapshot.phase;
        if (onMotionChanged)
            onMotionChanged(m_lastPhase);
    }
    const bool selectedChanged = result.snapshot.selectedIndex != m_lastSelected;
    m_lastSelected = result.snapshot.selectedIndex;
    if ((phaseChanged || selectedChanged) && onAccessibleChange)
        onAccessibleChange();
}

QString Wheel3dStageCore::selectedLabel() const {
    const int i = m_lastSelected;
    if (i < 0 || i >= static_cast<int>(m_params.slices.size()))
        return {};
    return QString::fromStdString(m_params.slices[static_cast<std::size_t>(i)].label);
}

QPointF Wheel3dStageCore::rotorCentre() const {
    if (m_scene && m_scene->cameraFrame()) {
        const Wheel3dScreenPoint p =
            m_scene->cameraFrame()->rotorCenterOnScreen(m_viewSize.width(), m_viewSize.height());
        return {p.x, p.y};
    }
    return {m_viewSize.width() / 2, m_viewSize.height() / 2};
}

void Wheel3dStageCore::pointerDown(const Wheel3dPointerEvent& event) {
    if (m_pointerId || m_viewSize.isEmpty() || m_controller->isDisposed())
        return;
    m_pointerId = event.pointerId;
    m_motion.presentationTarget = 0;
    m_mouse = event.mouse;
    const QPointF centre = rotorCentre();
    m_centre = centre;
    const QPointF d = event.position - centre;
    m_startRadius = std::hypot(d.x(), d.y());
    const double polar = polarAngle(centre, event.position);
    m_motion.directionTarget = polar;
    if (std::abs(m_motion.stretch) < 0.001)
        m_motion.direction = polar;
    m_motion.stretchTarget = 0;
    m_lastPolar = polar;
    m_lastMoveMs = event.timestampMs;
    m_downMs = event.timestampMs;
    m_travel = 0;
    m_wasMoving = m_controller->isMoving();
    m_controller->beginDrag();
}

void Wheel3dStageCore::pointerMove(const Wheel3dPointerEvent& event) {
    if (!m_pointerId || *m_pointerId != event.pointerId || !m_centre || m_controller->isDisposed())
        return;
    const QPointF centre = *m_centre;
    const QPointF d = event.position - centre;
    const double r = std::hypot(d.x(), d.y());
    const double s = std::min(m_viewSize.width(), m_viewSize.height());
    m_motion.stretchTarget = std::clamp((r - m_startRadius) / std::max(0.42 * s, 1.0), -0.2, 0.46);
    const double polar = polarAngle(centre, event.position);
    if (r > 1)
        m_motion.directionTarget = polar;
    double delta;
    if (m_lastPolar && r >= 0.12 * s) {
        delta = wheel3dWrapAngle(polar - *m_lastPolar);
        if (delta <= -std::numbers::pi)
            delta += 2 * std::numbers::pi;
    } else {
        delta = -event.delta.x() / std::max(0.12 * s, 1.0);
    }
    double elapsed = m_lastMoveMs ? (event.timestampMs - *m_lastMoveMs) / 1000.0 : 1.0 / 60.0;
    if (elapsed <= 0)
        elapsed = 1.0 / 120.0;
    m_controller->dragByRadians(delta, elapsed);
    m_travel += std::hypot(event.delta.x(), event.delta.y());
    m_lastPolar = polar;
    m_lastMoveMs = event.timestampMs;
}

void Wheel3dStageCore::pointerUp(const Wheel3dPointerEvent& event) {
    if (!m_pointerId || *m_pointerId != event.pointerId)
        return;
    if (!m_controller->isDisposed()) {
        const qint64 pressMs = m_downMs ? event.timestampMs - *m_downMs : kTapDurationMs;
        const bool tap =
            m_params.outcome && !m_wasMoving && m_travel <= kTapTravel && pressMs < kTapDurationMs;
        if (tap) {
            m_controller->flick(*m_params.outcome);
        } else {
            double v = m_controller->snapshot().velocity;
            if (m_mouse)
                v *= kMouseSpeedFactor;
            const bool fast = std::abs(v) >= (m_mouse ? kFastMouse : kFastTouch);
            if (fast)
                m_controller->endDrag(m_params.outcome, v);
            else
                m_controller->endDrag(std::nullopt, 0.0);
        }
    }
    clearGesture();
}

void Wheel3dStageCore::pointerCancel(const Wheel3dPointerEvent& event) {
    if (!m_pointerId || *m_pointerId != event.pointerId)
        return;
    if (!m_controller->isDisposed())
        m_controller->endDrag();
    clearGesture();
}

void Wheel3dStageCore::semanticsTap() {
    if (!m_params.outcome || m_controller->isDisposed() || m_controller->isMoving() ||
        m_controller->isDragging())
        return;
    m_motion.presentationTarget = 0;
    m_controller->flick(*m_params.outcome);
}

void Wheel3dStageCore::clearGesture() {
    m_pointerId.reset();
    m_centre.reset();
    m_lastPolar.reset();
    m_lastMoveMs.reset();
    m_downMs.reset();
    m_travel = 0;
    m_startRadius = 0;
    m_motion.stretchTarget = 0;
    m_wasMoving = false;
    m_mouse = false;
    syncScene();
}

}  // namespace vaylo
