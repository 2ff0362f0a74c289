// The handle a wheel screen holds on its wheel: one spin model, the operations that start and
// steer a spin, and the publication of every model result to its listeners and to the one stage
// that draws it. Listeners of the notifier hear of a result only when its snapshot differs from
// the last one or carries events, so a wheel at rest costs nothing.
//
// Threading: UI thread only. Ownership: the screen owns the controller; a stage attaches to it and
// detaches before it goes. After dispose() every operation that changes the model throws
// Wheel3dStateError("Wheel3dController has been disposed"); the getters keep answering.
#pragma once

#include <functional>
#include <optional>

#include "app/game/wheel3d_physics.h"
#include "toolkit/base/change_notifier.h"
#include "toolkit/base/lifetime_guard.h"

namespace vaylo {

// What an attached stage receives of every published result.
class Wheel3dResultSink {
public:
    virtual ~Wheel3dResultSink() = default;
    virtual void handlePhysicsResult(const Wheel3dAdvanceResult& result) = 0;
};

class Wheel3dController : public ChangeNotifier {
    Q_OBJECT
public:
    // A tap's release: raised by the model to its minimum targeted speed.
    static constexpr double kFlickVelocity = 1.0;
    static constexpr double kFlickEnergy = 0.24;

    explicit Wheel3dController(int sliceCount, QObject* parent = nullptr);
    ~Wheel3dController() override;

    Wheel3dSnapshot snapshot() const { return m_physics.snapshot(); }
    int selectedIndex() const { return snapshot().selectedIndex; }
    bool isDragging() const { return m_physics.phase() == Wheel3dMotionPhase::dragging; }
    bool isMoving() const {
        return m_physics.phase() == Wheel3dMotionPhase::coasting ||
               m_physics.phase() == Wheel3dMotionPhase::settling;
    }
    int sliceCount() const { return m_physics.sliceCount(); }
    double visualAngle() const { return m_physics.visualAngle(); }
    bool isReady() const { return m_ready; }
    bool isDisposed() const { return m_lifetime.ended(); }
    const Wheel3dPhysics& physics() const { return m_physics; }

    void configureSliceCount(int value);
    Wheel3dAdvanceResult advance(double elapsedSeconds);
    // A short spin toward `outcome` at the model's minimum targeted speed.
    void flick(const Wheel3dOutcome& outcome);
    void beginDrag();
    void dragByRadians(double deltaRadians, double elapsedSeconds);
    void endDrag(const std::optional<Wheel3dOutcome>& outcome = std::nullopt,
                 std::optional<double> angularVelocity = std::nullopt);
    void setReducedMotion(bool on);
    void dispose();

    using ListenerId = quint64;
    ListenerId addDetentListener(std::function<void(const Wheel3dDetentEvent&)> fn);
    ListenerId addSettleListener(std::function<void(const Wheel3dSettleEvent&)> fn);
    void removeDetentListener(ListenerId id);
    void removeSettleListener(ListenerId id);

    // Stage side. attach() makes `sink` the one stage that draws this controller.
    void attach(Wheel3dResultSink* sink);
    // Forgets `sink` when it is the attached one; a ready controller then becomes not ready and
    // tells its listeners on a later turn of the event loop (detaching happens mid-rebuild).
    void detach(Wheel3dResultSink* sink);
    void setReady(bool value);
    Wheel3dResultSink* attachedStage() const { return m_stage; }

private:
    void ensureUsable() const;
    void publish(const Wheel3dAdvanceResult& result);
    static bool snapshotChanged(const std::optional<Wheel3dSnapshot>& previous,
                                const Wheel3dAdvanceResult& result);

    template <class Fn>
    struct Entry {
        ListenerId id;
        Fn fn;
    };

    Wheel3dPhysics m_physics;
    std::vector<Entry<std::function<void(const Wheel3dDetentEvent&)>>> m_detentListeners;
    std::vector<Entry<std::function<void(const Wheel3dSettleEvent&)>>> m_settleListeners;
    ListenerId m_lastListenerId = 0;
    Wheel3dResultSink* m_stage = nullptr;
    std::optional<Wheel3dSnapshot> m_lastSnapshot;
    bool m_ready = false;
    // Ended by dispose(): a notice posted before it finds the controller gone.
    LifetimeGuard m_lifetime;
};

}  // namespace vaylo
