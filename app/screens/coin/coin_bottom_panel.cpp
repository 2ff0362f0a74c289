/*
 * Paints a vertical gradient from clear at the top to black at alpha 153 at the bottom.
 */
#include "app/screens/coin/coin_bottom_panel.h"

#include <QLinearGradient>
#include <QPainter>

namespace vaylo {

void CoinBottomPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0, 0, 0, 0));
    g.setColorAt(1, QColor(0, 0, 0, 153));
    p.fillRect(rect(), g);
}

}  // namespace vaylo
