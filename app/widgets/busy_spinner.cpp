/*
 * Advances a spinner's rotation from its owner's Ticker and draws a 270-degree arc at that
 * rotation; the owner calls paint from its own paint code.
 */
#include "app/widgets/busy_spinner.h"

#include <QPen>
#include <QWidget>

#include <cmath>

namespace vaylo {

BusySpinner::BusySpinner(QWidget* owner)
    : QObject(owner),
      m_owner(owner),
      m_ticker(new Ticker(
          owner,
          [this](std::chrono::milliseconds elapsed) {
              // The fractional second of the elapsed time is the turn, one revolution per second;
              // for example, 2500 ms gives 0.5.
              m_turn = std::fmod(static_cast<double>(elapsed.count()) / 1000.0, 1.0);
              m_owner->update();
          },
          this)) {}

BusySpinner::~BusySpinner() {
    // Stops the ticker before it is destroyed as a child of this object.
    m_ticker->stop();
}

void BusySpinner::start() {
    // start is passed on only to an inactive ticker, so repeated calls do not restart it.
    if (!m_ticker->isActive())
        m_ticker->start();
}

void BusySpinner::stop() {
    m_ticker->stop();
}

void BusySpinner::paint(QPainter& painter, const QRectF& box, const QColor& color,
                        double stroke) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Insetting by half the stroke keeps the whole pen width inside box.
    const QRectF arc = box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    // Qt angles are in 1/16 degree, counter-clockwise; the arc turns clockwise.
    const int start = static_cast<int>(std::lround(-m_turn * 360.0 * 16));
    painter.drawArc(arc, start, 270 * 16);
    painter.restore();
}

}  // namespace vaylo
