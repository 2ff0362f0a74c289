/*
 * Paints a 2-pixel, mostly opaque white rounded outline, 6 pixels in from the sides and bottom and
 * just below the bar.
 */
#include "app/screens/coin/coin_room_ring.h"

#include <QPainter>

namespace vaylo {

void CoinRoomRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 200), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(6, kCoinBarHeight + 2, -6, -6), 18, 18);
}

}  // namespace vaylo
