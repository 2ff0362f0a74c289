// The idle gesture hint over a tool's interactive area. Once the user has left the area alone for
// `idleDelay`, it draws the gesture the area expects (see tactile_gesture_cue_painter.h); the
// hint vanishes the moment a pointer goes down, hovers or scrolls over the area, and comes back
// `idleDelay` after every pointer is up again. It never takes input (the area beneath gets every
// event) and is hidden from accessibility.
//
// The cue watches the area's own events, so the area must receive them: children that should
// not swallow pointers are transparent for the mouse (the coin stage is).
//
// An optional controller lets the owning screen show the hint at once, pause it or report an
// interaction. Without one the cue makes and owns its own; a controller passed in stays the
// owner's.
//
// Threading: UI thread only. Timers run on the owner's scheduler and die with the cue.
#pragma once

#include "app/widgets/decorative_overlay.h"
#include "app/widgets/tactile_gesture_cue_painter.h"
#include "toolkit/base/change_notifier.h"
#include "toolkit/base/scheduler.h"

#include <QColor>
#include <QPointF>
#include <QPointer>

#include <chrono>
#include <optional>
#include <set>

namespace vaylo {

class AnimationController;

class TactileGestureCueController : public ChangeNotifier {
    Q_OBJECT
public:
    enum class Directive { pause, resume, interaction, showNow };

    explicit TactileGestureCueController(QObject* parent = nullptr) : ChangeNotifier(parent) {}

    int revision() const { return m_revision; }
    std::optional<Directive> directive() const { return m_directive; }

    void pause() { dispatch(Directive::pause); }
    void resume() { dispatch(Directive::resume); }
    void noteInteraction() { dispatch(Directive::interaction); }
    void showNow() { dispatch(Directive::showNow); }

private:
    void dispatch(Directive directive) {
        m_directive = directive;
        ++m_revision;
        notifyListeners();
    }

    int m_revision = 0;
    std::optional<Directive> m_directive;
};

struct TactileGestureCueOptions {
    TactileGestureCueMode mode = TactileGestureCueMode::upwardFlick;
    bool enabled = true;
    std::chrono::milliseconds idleDelay{4000};
    std::chrono::milliseconds loopPeriod{3000};
    QPointF alignment{0, 0};  // each axis -1..1 inside the area
    QPointF offset{0, 0};     // logical pixels from the aligned place
    QColor color = Qt::white;
    // Shortest time between two drawn frames of the loop. The hint is ambient motion, usually
    // over a 3D stage whose every frame recomposes the window: 30 frames a second are enough.
    std::chrono::milliseconds minFrameInterval{33};
};

class TactileGestureCue : public DecorativeOverlay {
    Q_OBJECT
public:
    // `area` is the parent the cue covers and watches; its timers run on `scheduler`.
    // `controller` null: the cue's own.
    TactileGestureCue(QWidget* area, TactileGestureCueOptions options, Scheduler& scheduler,
                      TactileGestureCueController* controller = nullptr);
    ~TactileGestureCue() override;

    // The owner's rebuild with new values.
    void setCueEnabled(bool enabled);
    void setColor(const QColor& color);
    // Null: a controller of the cue's own.
    void setController(TactileGestureCueController* controller);

    // Re-reads reduced motion and whether the area is shown (done on show and hide by itself).
    void refreshEnvironment();

    const TactileGestureCueOptions& options() const { return m_options; }
    TactileGestureCueController* controller() const { return m_controller; }
    bool ownsController() const { return m_ownsController; }
    bool isCueVisible() const { return m_visible; }
    // The loop's phase, or none when motion is reduced (the still frame is drawn).
    std::optional<double> phase() const;
    bool isLooping() const;
    // The square the figure is drawn in, in the cue's coordinates.
    QRectF surfaceRect() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool canPresent() const;
    void scheduleIdleTimer();
    void cancelIdleTimer();
    void showCue();
    void hideCue();
    void syncAnimation(bool restart);
    void attachController(TactileGestureCueController* controller, bool owns);
    void detachController();
    void handleDirective();
    void pointerDown(int id);
    void pointerUp(int id);
    void hover();

    QPointer<QWidget> m_area;
    TactileGestureCueOptions m_options;
    Scheduler& m_scheduler;
    AnimationController* m_animation;
    std::optional<std::chrono::milliseconds> m_lastFrameAt;
    QPointer<TactileGestureCueController> m_controller;
    bool m_ownsController = false;
    ChangeNotifier::ListenerId m_listener = 0;
    int m_observedRevision = 0;
    std::set<int> m_pointers;
    Scheduler::TimerId m_idleTimer = 0;
    bool m_environmentRead = false;
    bool m_reduceMotion = false;
    bool m_tickerEnabled = true;
    bool m_visible = false;
};

}  // namespace vaylo
