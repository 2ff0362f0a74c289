// The die area's pointer: a press picks the die up, a drag aims and powers the toss, a release
// throws it (a tap when it never moved), a second press or a cancel puts it down.
#include "app/screens/games/dazod_avuzod/lucky_ladder_race_screen.h"

#include "app/widgets/haptic_feedback.h"
#include "toolkit/base/fire_and_forget.h"

#include <algorithm>
#include <cmath>

namespace vaylo {

namespace {

// Wraps a Qt position as the GesturePoint that PointerGrab takes, with x and y unchanged.
GesturePoint ladderPoint(QPointF position) {
    return {position.x(), position.y()};
}

}  // namespace

// A primary press starts a grab only when no round is rolling and either the race is over or the
// die is available. After a finish the grab is taken but the die is not picked up, so the release
// is handled as a tap, which starts a new race. Before a finish the press holds the die and resets
// power to its resting 0.18.
void LuckyLadderRaceScreen::diePointerDown(int pointer, QPointF position, qint64 timeMs,
                                           bool primary) {
    if (!m_race.rolling() && primary && (m_race.finished() || dieAvailable())) {
        if (m_grab.press(pointer, ladderPoint(position), std::chrono::milliseconds(timeMs)) ==
            PointerGrab::Press::cancelled) {
            // A second press cancels the hold.
            m_die->cancelPickup();
            clearDiePointer();
            return;
        }
        m_diePower = 0.18;
        if (!m_race.finished()) {
            m_dieHolding = true;
            m_die->beginPickup(normalizedDiePoint(position));
            haptics::selectionClick();
        }
        refresh();
        return;
    }
    // A press that cannot grab does nothing after a finish or while the cached readiness flag is
    // set.
    if (m_race.finished() || m_dieReady)
        return;
    if (!m_die->isReady() && !m_race.rolling()) {
        m_race.rollRound(false);  // only sets the charging status
        refresh();
    }
}

// Only the pointer that owns the grab moves the die, and only before a finish. The power shown by
// the overlay follows the strength resolved at each position.
void LuckyLadderRaceScreen::diePointerMove(int pointer, QPointF position, qint64 timeMs) {
    if (!m_grab.owns(pointer) || m_race.finished())
        return;
    m_grab.move(ladderPoint(position), std::chrono::milliseconds(timeMs));
    m_die->movePickup(normalizedDiePoint(position));
    m_diePower = resolvedToss(position).strength;
    refresh();
}

// After a finish, a release clears the hold and goes to handleDieTap, which starts a new race
// unless a round is rolling.
void LuckyLadderRaceScreen::diePointerUp(int pointer, QPointF position, qint64 timeMs) {
    if (!m_grab.owns(pointer))
        return;
    if (m_race.finished()) {
        clearDiePointer();
        handleDieTap();
        return;
    }
    m_grab.release(ladderPoint(position), std::chrono::milliseconds(timeMs));
    // Everything the throw needs is read before the hold is cleared.
    const LadderToss toss = resolvedToss(position);
    // clearDiePointer empties the grab, so the toss, start point and drag flag must all be taken
    // from it before that call.
    const std::optional<GesturePoint> downAt = m_grab.start();
    const bool dragged = m_grab.dragged();
    m_die->releasePickupForRoll();
    clearDiePointer();
    // The pickup is still let go and the hold cleared when no throw follows: while rolling, when
    // the die is unavailable, or when the grab kept no start point.
    if (m_race.rolling() || !dieAvailable() || !downAt)
        return;
    // A release under the grab's 8 px move threshold counts as a tap throw.
    if (!dragged) {
        fireAndForget(rollRound(tapGesture()), "LuckyLadderRaceScreen");
        return;
    }
    // The tail's direction, else the whole travel's, else up the screen.
    GesturePoint direction{0.0, -1.0};
    // A squared length of 0.001 or less means a tail shorter than about 0.032, which is treated as
    // no direction. For a travel of (30, -40), the length is 50 and the direction becomes (0.6,
    // -0.8).
    const double squared =
        toss.direction.x * toss.direction.x + toss.direction.y * toss.direction.y;
    if (squared > 0.001) {
        direction = toss.direction;
    } else {
        const QPointF travel = position - QPointF(downAt->x, downAt->y);
        const double length = std::hypot(travel.x(), travel.y());
        if (length > 0)
            direction = {travel.x() / length, travel.y() / length};
    }
    const GestureStrength gesture = PointerGrab::throwOf(
        {.direction = toss.direction, .energy = toss.strength, .speed = toss.speed}, direction);
    fireAndForget(rollRound(gesture), "LuckyLadderRaceScreen");
}

// A cancel puts the die down without a throw.
void LuckyLadderRaceScreen::diePointerCancel(int pointer) {
    if (!m_grab.owns(pointer))
        return;
    m_die->cancelPickup();
    clearDiePointer();
}

// Resets the grab and the power to 0.18. It refreshes only when it actually ends a hold.
void LuckyLadderRaceScreen::clearDiePointer() {
    m_grab.clear();
    m_diePower = 0.18;
    if (m_dieHolding) {
        m_dieHolding = false;
        refresh();
    }
}

// Before the die area has its laid-out size, the toss is resolved against a 320 × 190 area. The
// grab's energy becomes the toss strength.
LadderToss LuckyLadderRaceScreen::resolvedToss(QPointF position) const {
    const QSizeF size = m_dieLaidOut ? QSizeF(m_dieBox->size()) : QSizeF(320, 190);
    const PointerGrab::Toss toss =
        m_grab.resolve(ladderPoint(position), {size.width(), size.height()});
    return {.direction = toss.direction, .strength = toss.energy, .speed = toss.speed};
}

// Maps a position to the -1..1 range across the die area. For a width of 200, x = 150 gives 150 /
// 200 * 2 - 1 = 0.5. std::max(1, …) keeps an empty area from dividing by zero, and before layout
// every point maps to the centre.
QPointF LuckyLadderRaceScreen::normalizedDiePoint(QPointF position) const {
    if (!m_dieLaidOut)
        return {0, 0};
    return {position.x() / std::max(1, m_dieBox->width()) * 2 - 1,
            position.y() / std::max(1, m_dieBox->height()) * 2 - 1};
}

}  // namespace vaylo
