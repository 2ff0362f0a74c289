/*
 * Draws the die area as a dark rounded box with a focus-dependent outline, clips the widget to
 * that rounded shape on every resize, and turns Enter, Return or Space into a call to the stored
 * activation callback.
 */
#include "app/screens/games/dazod_avuzod/race_die_box.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace vaylo {

RaceDieBox::RaceDieBox(std::function<void()> onActivate, QWidget* parent)
    : QWidget(parent), m_onActivate(std::move(onActivate)) {
    // Strong focus lets the box take focus by tab and by click, so key presses reach keyPressEvent
    // and the brighter, thicker focus outline can show.
    setFocusPolicy(Qt::StrongFocus);
}

void RaceDieBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Insetting by half a pixel keeps the stroke inside the widget, so the mask set in resizeEvent
    // does not cut off its outer half.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
    p.fillPath(path, QColor(0x0B, 0x0E, 0x14));
    p.setPen(QPen(hasFocus() ? QColor(255, 255, 255, 200) : QColor(255, 255, 255, 40),
                  hasFocus() ? 2 : 1));
    p.drawPath(path);
}

void RaceDieBox::resizeEvent(QResizeEvent*) {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 20, 20);
    // The rounded path becomes a polygon mask, so the box and every child inside it are clipped to
    // the rounded corners.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void RaceDieBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        // Activation keys are consumed after the callback and not passed on; all other keys go to
        // the base handler.
        m_onActivate();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace vaylo
