/*
 * Turns input over the coin room into gesture calls on CoinFlipScreen. A left mouse press, move
 * and release become gesture 0. Space, Return or Enter start and finish gesture 1 at the area's
 * centre in one go. A child CoinRoomRing, hidden at first, marks keyboard focus and is resized
 * whenever it is shown.
 */
#include "app/screens/coin/coin_area.h"

#include "app/screens/coin/coin_flip_screen.h"
#include "app/screens/coin/coin_room_ring.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace vaylo {

CoinArea::CoinArea(CoinFlipScreen* screen) : QWidget(screen), m_screen(screen) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // The ring is a child of the area, so placeRing can size it to rect() and raise it above the
    // stage and the burst.
    m_ring = new CoinRoomRing(this);
    m_ring->hide();
}

void CoinArea::placeRing() {
    m_ring->setGeometry(rect());
    m_ring->raise();
}

void CoinArea::mousePressEvent(QMouseEvent* event) {
    // The ring marks keyboard focus; with the mouse in use it goes.
    showRing(false);
    if (event->button() == Qt::LeftButton)
        m_screen->startGesture(0, event->position());
}

void CoinArea::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        m_screen->updateGesture(0, event->position(), size());
}

void CoinArea::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_screen->finishGesture(0, event->position(), size());
}

void CoinArea::keyPressEvent(QKeyEvent* event) {
    // Auto-repeats are ignored, so holding a key gives one gesture. Start and finish come at the
    // same point with no samples between them, which amounts to a tap at the centre.
    if (!event->isAutoRepeat() &&
        (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
         event->key() == Qt::Key_Enter)) {
        const QPointF centre(width() / 2.0, height() / 2.0);
        m_screen->startGesture(1, centre);
        m_screen->finishGesture(1, centre, size());
        return;
    }
    QWidget::keyPressEvent(event);
}

void CoinArea::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The room is the stop for Space and Enter; a ring shows it when the keyboard got here.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
        reason == Qt::ShortcutFocusReason)
        showRing(true);
}

void CoinArea::focusOutEvent(QFocusEvent* event) {
    showRing(false);
    QWidget::focusOutEvent(event);
}

void CoinArea::hideEvent(QHideEvent* event) {
    // Only gesture 0 can still be open when the area hides, since a key gesture starts and
    // finishes in one call.
    m_screen->cancelGesture(0);
    QWidget::hideEvent(event);
}

void CoinArea::showRing(bool shown) {
    // The ring is placed before it is shown, so it matches the area's current size and sits on
    // top.
    if (shown)
        placeRing();
    m_ring->setVisible(shown);
}

}  // namespace vaylo
