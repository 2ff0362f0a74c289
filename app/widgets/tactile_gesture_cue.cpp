/*
 * Drives the idle hint's life cycle from the watched area's events and from controller directives.
 * Pointer presses, hovers, scrolls and trackpad gestures hide the cue, and once no pointer is held
 * they restart a one-shot idle timer on the scheduler whose expiry shows it. showCue and hideCue
 * keep m_visible, the widget's visibility and the looping AnimationController in step. canPresent
 * gates showing on the environment having been read, the enabled option and the area being shown.
 * Controller directives arrive through a listener and are applied only when the controller's
 * revision has moved past the last one seen.
 */
#include "app/widgets/tactile_gesture_cue.h"

#include "toolkit/ui/animation_controller.h"
#include "toolkit/ui/reduced_motion.h"
#include "toolkit/ui/ticker.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTouchEvent>

namespace vaylo {
namespace {

// The mouse and the trackpad gesture (kMousePointer - 1) use negative ids, so they share
// m_pointers with touch points without clashing.
constexpr int kMousePointer = -1;  // touch points use their own ids (0 and up)

}  // namespace

// The loop controller is parented to the cue and dies with it. The controller is attached before
// refreshEnvironment, whose first call marks the environment read and arms the idle timer.
TactileGestureCue::TactileGestureCue(QWidget* area, TactileGestureCueOptions options,
                                     Scheduler& scheduler, TactileGestureCueController* controller)
    : DecorativeOverlay(area),
      m_area(area),
      m_options(std::move(options)),
      m_scheduler(scheduler),
      m_animation(new AnimationController(this, m_options.loopPeriod, this)) {
    // Starts hidden; only showCue makes it visible.
    setVisible(false);
    connect(m_animation, &AnimationController::valueChanged, this, [this] {
        // An idle hint is ambient motion: a capped frame rate draws its slow loop smoothly and
        // repaints the stage beneath less often than the display's pace would.
        const auto now = FrameClock::instance().now();
        // Frames closer than minFrameInterval to the last drawn one are skipped. For example, with
        // 33 ms, ticks at 0, 16 and 33 ms draw only at 0 and 33. A clock that reads earlier than
        // the last frame always draws.
        if (m_lastFrameAt && now >= *m_lastFrameAt &&
            now - *m_lastFrameAt < m_options.minFrameInterval)
            return;
        m_lastFrameAt = now;
        // Only the hint's square (and its glow's spill) changes; the stage beneath repaints as
        // little as that.
        const QRectF box = surfaceRect();
        // The repaint box grows by a fifth of the square's side on each side to cover the glow, so
        // a 120 px square repaints 168 px.
        const double spill = 0.2 * box.width();
        update(box.adjusted(-spill, -spill, spill, spill).toAlignedRect());
    });
    // A controller passed in is borrowed. For a null one the cue creates its own, parents it to
    // itself and deletes it on detach.
    if (controller)
        attachController(controller, false);
    else
        attachController(new TactileGestureCueController(this), true);
    if (m_area) {
        // Hover needs the area's move events without a button held.
        m_area->setAttribute(Qt::WA_Hover);
        m_area->setMouseTracking(true);
    }
    refreshEnvironment();
}

// The idle timer is cancelled and the controller detached (an owned one deleted) before the loop
// stops, so neither a timer callback nor a directive arrives during destruction.
TactileGestureCue::~TactileGestureCue() {
    cancelIdleTimer();
    detachController();
    m_animation->stop();
}

bool TactileGestureCue::canPresent() const {
    return m_environmentRead && m_options.enabled && m_tickerEnabled;
}

// Id 0 marks no pending timer. Clearing the id after cancelling makes a second call do nothing.
void TactileGestureCue::cancelIdleTimer() {
    if (m_idleTimer != 0) {
        m_scheduler.cancel(m_idleTimer);
        m_idleTimer = 0;
    }
}

void TactileGestureCue::scheduleIdleTimer() {
    cancelIdleTimer();
    // Every call first cancels the previous timer, so the delay always counts from the latest
    // call. No new timer is armed while the cue cannot present, is already shown or any pointer is
    // held.
    if (!canPresent() || m_visible || !m_pointers.empty())
        return;
    m_idleTimer = m_scheduler.scheduleAfter(
        m_options.idleDelay.count(),
        [this] {
            // The id is cleared because the timer has fired, so the cancel inside showCue does
            // nothing.
            m_idleTimer = 0;
            showCue();
        },
        this);
}

void TactileGestureCue::showCue() {
    // A held pointer wins over both showNow and the idle timer: the cue stays hidden.
    if (!canPresent() || !m_pointers.empty())
        return;
    cancelIdleTimer();
    if (!m_visible) {
        m_visible = true;
        raise();
        setVisible(true);
    }
    // Restarts the loop from phase 0 on every call, even when the cue was already visible.
    syncAnimation(true);
}

void TactileGestureCue::hideCue() {
    cancelIdleTimer();
    // The phase is reset to 0 even when the cue is already hidden, so the next show starts at the
    // loop's beginning; setValue is called only when the value is not 0 already.
    m_animation->stop();
    if (m_animation->value() != 0.0)
        m_animation->setValue(0.0);
    if (!m_visible)
        return;
    m_visible = false;
    setVisible(false);
}

void TactileGestureCue::syncAnimation(bool restart) {
    // Loops only while visible, with motion allowed and the area shown; otherwise the animation
    // stops.
    if (m_visible && !m_reduceMotion && m_tickerEnabled) {
        if (restart)
            m_animation->setValue(0.0);
        m_animation->setDuration(m_options.loopPeriod);
        // Without restart, a running loop keeps its phase and only a stopped one is started again.
        if (restart || !m_animation->isAnimating())
            m_animation->repeat();
    } else {
        m_animation->stop();
    }
    update();
}

void TactileGestureCue::attachController(TactileGestureCueController* controller, bool owns) {
    m_controller = controller;
    m_ownsController = owns;
    m_observedRevision = controller->revision();  // a directive sent before is not replayed
    // The listener id is kept so that detachController can remove it.
    m_listener = controller->addListener([this] { handleDirective(); });
}

void TactileGestureCue::detachController() {
    // m_controller is a QPointer, so a controller deleted elsewhere reads as null here and nothing
    // is removed.
    if (!m_controller)
        return;
    m_controller->removeListener(m_listener);
    // Only a controller the cue created is deleted; a borrowed one keeps living and just loses the
    // listener.
    if (m_ownsController)
        delete m_controller.data();
    m_controller = nullptr;
    m_ownsController = false;
}

void TactileGestureCue::handleDirective() {
    // A listener call without a new revision is ignored, so each revision is handled once.
    if (!m_controller || m_controller->revision() == m_observedRevision)
        return;
    m_observedRevision = m_controller->revision();
    const auto directive = m_controller->directive();
    if (!directive)
        return;
    switch (*directive) {
        case TactileGestureCueController::Directive::pause:
            hideCue();
            break;
        // resume and interaction hide the cue and start a fresh idle delay. pause only hides it
        // and arms no timer, so the cue stays away until a later directive, hover or pointer
        // release arms the timer again.
        case TactileGestureCueController::Directive::resume:
        case TactileGestureCueController::Directive::interaction:
            hideCue();
            scheduleIdleTimer();
            break;
        case TactileGestureCueController::Directive::showNow:
            showCue();
            break;
    }
}

// The first call only marks the environment read and arms the timer. Later calls react to changes:
// the area being hidden hides the cue, the area being shown again rearms the timer, and a
// reduced-motion change while shown restarts or stops the loop.
void TactileGestureCue::refreshEnvironment() {
    const bool oldReduce = m_reduceMotion;
    const bool oldTicker = m_tickerEnabled;
    m_reduceMotion = reducedMotion();
    // Without an area the cue counts as shown.
    m_tickerEnabled = m_area ? m_area->isVisible() : true;
    if (!m_environmentRead) {
        m_environmentRead = true;
        scheduleIdleTimer();
        return;
    }
    if (oldTicker && !m_tickerEnabled) {
        hideCue();
        return;
    }
    if (!oldTicker && m_tickerEnabled && !m_visible)
        scheduleIdleTimer();
    if (oldReduce != m_reduceMotion && m_visible)
        syncAnimation(!m_reduceMotion);
}

void TactileGestureCue::setCueEnabled(bool enabled) {
    // A repeated value does nothing, so a rebuild that passes the same flag keeps a shown cue and
    // its timer.
    if (enabled == m_options.enabled)
        return;
    m_options.enabled = enabled;
    if (canPresent())
        scheduleIdleTimer();
    else
        hideCue();
}

void TactileGestureCue::setColor(const QColor& color) {
    // The colour is read at paint time, so a repaint is enough.
    m_options.color = color;
    update();
}

void TactileGestureCue::setController(TactileGestureCueController* controller) {
    // Passing the attached controller again, or null while the cue already owns one, changes
    // nothing. Otherwise the cue is hidden, the old controller is detached and the idle delay
    // starts over.
    if (controller && controller == m_controller)
        return;
    if (!controller && m_ownsController)
        return;
    hideCue();
    detachController();
    if (controller)
        attachController(controller, false);
    else
        attachController(new TactileGestureCueController(this), true);
    scheduleIdleTimer();
}

std::optional<double> TactileGestureCue::phase() const {
    if (m_reduceMotion)
        return std::nullopt;
    return m_animation->value();
}

bool TactileGestureCue::isLooping() const {
    return m_animation->isAnimating();
}

void TactileGestureCue::pointerDown(int id) {
    // A set, so a press seen twice for one id needs only one release.
    m_pointers.insert(id);
    hideCue();
}

void TactileGestureCue::pointerUp(int id) {
    m_pointers.erase(id);
    // The idle delay restarts only when the last pointer lifts.
    if (m_pointers.empty())
        scheduleIdleTimer();
}

void TactileGestureCue::hover() {
    hideCue();
    scheduleIdleTimer();
}

bool TactileGestureCue::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_area) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                pointerDown(kMousePointer);
                break;
            case QEvent::MouseButtonRelease:
                // Releasing one of several held buttons keeps the mouse counted as down until no
                // button remains.
                if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton)
                    pointerUp(kMousePointer);
                break;
            case QEvent::MouseMove:
                // A drag with a button held is not hover. Plain moves arrive because the
                // constructor turned on mouse tracking.
                if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton)
                    hover();
                break;
            case QEvent::HoverMove:
                // A hover move while a pointer is held is ignored, so a touch or gesture keeps the
                // cue away.
                if (m_pointers.empty())
                    hover();
                break;
            case QEvent::Wheel:
                hover();
                break;
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
                // Each touch point is tracked by its own id; moved and stationary points change
                // nothing.
                for (const QEventPoint& point : static_cast<QTouchEvent*>(event)->points()) {
                    if (point.state() == QEventPoint::Pressed)
                        pointerDown(point.id());
                    else if (point.state() == QEventPoint::Released)
                        pointerUp(point.id());
                }
                break;
            case QEvent::TouchCancel: {
                // The ids are copied out first because pointerUp erases from m_pointers, which
                // would otherwise be iterated while it changes. The mouse's id stays held.
                std::set<int> touches;
                for (int id : m_pointers) {
                    if (id != kMousePointer)
                        touches.insert(id);
                }
                for (int id : touches)
                    pointerUp(id);
                break;
            }
            case QEvent::NativeGesture:
                // Trackpad pan and zoom count as a pointer held down until the gesture ends.
                if (static_cast<QNativeGestureEvent*>(event)->gestureType() ==
                    Qt::BeginNativeGesture)
                    pointerDown(kMousePointer - 1);
                else if (static_cast<QNativeGestureEvent*>(event)->gestureType() ==
                         Qt::EndNativeGesture)
                    pointerUp(kMousePointer - 1);
                break;
            case QEvent::Show:
            case QEvent::Hide:
                // The area's show and hide events feed refreshEnvironment.
                refreshEnvironment();
                break;
            default:
                break;
        }
    }
    // Every event is handed on to the base filter; this filter only observes.
    return DecorativeOverlay::eventFilter(watched, event);
}

QRectF TactileGestureCue::surfaceRect() const {
    QSizeF screenSize;
    if (const QScreen* s = screen())
        screenSize = s->size();
    const double side = gestureCueExtent(size(), screenSize);
    if (side <= 0.0)
        return {};
    // An alignment of -1..1 maps from the left edge to the right edge. With width 400 and side
    // 124, alignment 1 gives x 276 (flush right) and alignment 0 gives 138 (centred), before the
    // offset is added.
    const double x =
        (width() - side) / 2.0 * (1.0 + m_options.alignment.x()) + m_options.offset.x();
    const double y =
        (height() - side) / 2.0 * (1.0 + m_options.alignment.y()) + m_options.offset.y();
    return {x, y, side, side};
}

void TactileGestureCue::paintEvent(QPaintEvent*) {
    // Nothing is painted while the cue is hidden.
    if (!m_visible)
        return;
    const QRectF box = surfaceRect();
    if (box.isEmpty())
        return;
    QPainter painter(this);
    painter.translate(box.topLeft());
    // The painter is moved to the square's corner, and the figure fills a box the size of the
    // square.
    paintGestureCue(painter, box.size(), m_options.mode, m_options.color, phase());
}

}  // namespace vaylo
