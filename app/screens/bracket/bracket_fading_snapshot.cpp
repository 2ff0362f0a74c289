/*
 * Shows a still picture over its parent and fades it from full opacity to none over 250 ms. Each
 * step repaints, and once opacity reaches zero the overlay schedules its own deletion.
 */
#include "app/screens/bracket/bracket_fading_snapshot.h"

#include "app/widgets/animated_value.h"

#include <QPainter>

namespace vaylo {

FadingSnapshot::FadingSnapshot(QPixmap picture, QPoint at, QWidget* parent)
    : DecorativeOverlay(parent),
      m_picture(std::move(picture)),
      m_at(at),
      m_opacity(new AnimatedValue(this, 1.0, std::chrono::milliseconds(250), Curve::easeOut,
                                  [this] { onStep(); })) {
    m_opacity->animateTo(0.0);
}

void FadingSnapshot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setOpacity(m_opacity->value());
    p.drawPixmap(m_at, m_picture);
}

void FadingSnapshot::onStep() {
    update();
    if (m_opacity->value() <= 0.0)
        deleteLater();
}

}  // namespace vaylo
