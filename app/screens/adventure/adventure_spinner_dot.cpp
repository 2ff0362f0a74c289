/*
 * Draws a BusySpinner arc inset two pixels inside a fixed square; it is shown and started
 * together, and hidden and stopped together.
 */
#include "app/screens/adventure/adventure_spinner_dot.h"

#include "app/widgets/busy_spinner.h"

#include <QPainter>

namespace vaylo {

SpinnerDot::SpinnerDot(QColor color, int size, QWidget* parent)
    : QWidget(parent), m_color(color), m_spinner(new BusySpinner(this)) {
    setFixedSize(size, size);
    // Clicks pass through to the field or button underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SpinnerDot::setRunning(bool running) {
    setVisible(running);
    if (running)
        m_spinner->start();
    else
        m_spinner->stop();
}

void SpinnerDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    m_spinner->paint(p, QRectF(rect()).adjusted(2, 2, -2, -2), m_color, 2);
}

}  // namespace vaylo
