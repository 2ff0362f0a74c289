/*
 * Wraps a Wheel3dPhysics model so that each model-changing call first checks the controller isn't
 * disposed and then passes the model's result to publish(). publish() hands detent events and then
 * the settle event to copies of the listener lists, gives the result to the attached stage, and
 * notifies ChangeNotifier listeners only when snapshotChanged finds a difference. Readiness is
 * separate state that the stage sets through setReady and that detach clears, with that notice
 * deferred to the event loop. dispose() and the destructor end a LifetimeGuard, which blocks
 * further operations and silences deferred notices.
 */
#include "app/widgets/wheel3d/wheel3d_controller.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

#include "app/game/wheel3d_errors.h"

namespace vaylo {

Wheel3dController::Wheel3dController(int sliceCount, QObject* parent)
    : ChangeNotifier(parent), m_physics(sliceCount) {}

// Ending the guard invalidates any token held by a notice that detach has posted.
Wheel3dController::~Wheel3dController() {
    m_lifetime.end();
}

// Throws once dispose has run or destruction has begun; the getters skip this check.
void Wheel3dController::ensureUsable() const {
    if (m_lifetime.ended())
        throw Wheel3dStateError("Wheel3dController has been disposed");
}

void Wheel3dController::configureSliceCount(int value) {
    ensureUsable();
    m_physics.configureSliceCount(value);
    // The result carries no events and no settle, so listeners hear of it only if the snapshot
    // differs from the last one.
    publish(Wheel3dAdvanceResult{m_physics.snapshot(), {}, std::nullopt});
}

Wheel3dAdvanceResult Wheel3dController::advance(double elapsedSeconds) {
    ensureUsable();
    Wheel3dAdvanceResult result = m_physics.advance(elapsedSeconds);
    publish(result);
    return result;
}

void Wheel3dController::flick(const Wheel3dOutcome& outcome) {
    ensureUsable();
    publish(m_physics.flick(outcome, kFlickVelocity, kFlickEnergy));
}

void Wheel3dController::beginDrag() {
    ensureUsable();
    publish(m_physics.beginDrag());
}

void Wheel3dController::dragByRadians(double deltaRadians, double elapsedSeconds) {
    ensureUsable();
    publish(m_physics.dragBy(deltaRadians, elapsedSeconds));
}

void Wheel3dController::endDrag(const std::optional<Wheel3dOutcome>& outcome,
                                std::optional<double> angularVelocity) {
    ensureUsable();
    publish(m_physics.endDrag(angularVelocity, outcome));
}

void Wheel3dController::setReducedMotion(bool on) {
    ensureUsable();
    publish(m_physics.setReducedMotion(on));
}

// A second call returns at once. The stage and the listeners are dropped, and m_ready is cleared
// without a notice.
void Wheel3dController::dispose() {
    if (m_lifetime.ended())
        return;
    m_lifetime.end();
    m_ready = false;
    m_stage = nullptr;
    m_detentListeners.clear();
    m_settleListeners.clear();
}

Wheel3dController::ListenerId Wheel3dController::addDetentListener(
    std::function<void(const Wheel3dDetentEvent&)> fn) {
    // Both lists share one counter that starts at 1, so ids are unique across both kinds of
    // listener and 0 is never returned.
    m_detentListeners.push_back({++m_lastListenerId, std::move(fn)});
    return m_lastListenerId;
}

Wheel3dController::ListenerId Wheel3dController::addSettleListener(
    std::function<void(const Wheel3dSettleEvent&)> fn) {
    m_settleListeners.push_back({++m_lastListenerId, std::move(fn)});
    return m_lastListenerId;
}

// An unknown id does nothing. A removal during publish doesn't affect that round, since publish
// loops over a copy.
void Wheel3dController::removeDetentListener(ListenerId id) {
    std::erase_if(m_detentListeners, [id](const auto& e) { return e.id == id; });
}

void Wheel3dController::removeSettleListener(ListenerId id) {
    std::erase_if(m_settleListeners, [id](const auto& e) { return e.id == id; });
}

// Storing the current snapshot means the next publish is compared with the model's state at attach
// time rather than counting as a change.
void Wheel3dController::attach(Wheel3dResultSink* sink) {
    ensureUsable();
    m_stage = sink;
    m_lastSnapshot = m_physics.snapshot();
}

void Wheel3dController::detach(Wheel3dResultSink* sink) {
    // Only the attached stage can detach; a null or stale sink is ignored, so an old stage can't
    // clear its replacement.
    if (m_stage != sink || sink == nullptr)
        return;
    m_stage = nullptr;
    // m_ready is cleared at once, but listeners hear on a zero-delay timer. The notice is skipped
    // if the controller was disposed, another stage attached, or readiness came back meanwhile.
    if (m_ready && !m_lifetime.ended()) {
        m_ready = false;
        QTimer::singleShot(0, this, [this, alive = m_lifetime.token()] {
            if (alive && m_stage == nullptr && !m_ready)
                notifyListeners();
        });
    }
}

// Setting the current value, or any value after dispose, does nothing, so listeners hear only real
// changes.
void Wheel3dController::setReady(bool value) {
    if (value == m_ready || m_lifetime.ended())
        return;
    m_ready = value;
    notifyListeners();
}

void Wheel3dController::publish(const Wheel3dAdvanceResult& result) {
    if (!result.detents.empty()) {
        // The copy keeps the loop intact when a listener adds or removes listeners; each detent
        // goes to every listener before the next detent.
        const auto listeners = m_detentListeners;
        for (const Wheel3dDetentEvent& detent : result.detents)
            for (const auto& entry : listeners)
                entry.fn(detent);
    }
    if (result.settled) {
        const auto listeners = m_settleListeners;
        for (const auto& entry : listeners)
            entry.fn(*result.settled);
    }
    // The stage receives every result, whether or not it counts as a change.
    if (m_stage)
        m_stage->handlePhysicsResult(result);
    // m_lastSnapshot is updated even after dispose; only the notice is suppressed.
    const bool changed = snapshotChanged(m_lastSnapshot, result);
    m_lastSnapshot = result.snapshot;
    if (!m_lifetime.ended() && changed)
        notifyListeners();
}

bool Wheel3dController::snapshotChanged(const std::optional<Wheel3dSnapshot>& previous,
                                        const Wheel3dAdvanceResult& result) {
    // With no earlier snapshot, or with detent or settle events, the result always counts as a
    // change.
    if (!previous || !result.detents.empty() || result.settled)
        return true;
    const Wheel3dSnapshot& a = *previous;
    const Wheel3dSnapshot& b = result.snapshot;
    // NaN never compares equal, so it counts as a change.
    const double pairs[][2] = {
        {a.angle, b.angle},
        {a.velocity, b.velocity},
        {a.energy, b.energy},
        {a.pointerDeflection, b.pointerDeflection},
        {a.pointerSquash, b.pointerSquash},
        {a.tiltX, b.tiltX},
        {a.tiltY, b.tiltY},
        {a.scaleX, b.scaleX},
        {a.scaleY, b.scaleY},
        {a.scaleZ, b.scaleZ},
        {a.lift, b.lift},
        {a.pointerOffsetX, b.pointerOffsetX},
        {a.pointerOffsetY, b.pointerOffsetY},
        {a.pointerTwist, b.pointerTwist},
        {a.cameraPush, b.cameraPush},
        {a.cameraOffsetX, b.cameraOffsetX},
        {a.cameraOffsetY, b.cameraOffsetY},
        {a.glow, b.glow},
        {a.bounce, b.bounce},
    };
    // +0.0 and -0.0 compare equal, so a zero that flips sign is not a change.
    for (const auto& p : pairs)
        if (!(p[0] == p[1]))
            return true;
    return a.phase != b.phase || a.reducedMotion != b.reducedMotion;
}

}  // namespace vaylo
