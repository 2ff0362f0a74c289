/*
 * Drives a child control's pulse from one AnimationController: on every frame it re-checks whether
 * pulsing is still allowed, reports the eased scale outward through scaleChanged and repaints a
 * circular glow behind the child. syncAnimation is the one place that starts or stops the
 * controller; it runs on show, on setActive, on theme changes and from the frame handler, and it
 * always ends by reporting the scale and repainting. The child stays laid out in the contents
 * rect; only the painted glow and the reported scale move.
 */
#include "app/widgets/pulse_glow.h"

#include "app/widgets/soft_shadow.h"
#include "toolkit/ui/easing.h"
#include "toolkit/ui/reduced_motion.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vaylo {

PulseGlow::PulseGlow(QWidget* child, QColor color, bool active, double minScale, double maxScale,
                     std::chrono::milliseconds period, QWidget* parent)
    : QWidget(parent),
      m_color(std::move(color)),
      m_active(active),
      m_minScale(minScale),
      m_maxScale(maxScale),
      m_controller(new AnimationController(this, period, this)) {
    // The glow's room: the child's box is the contents rect.
    setContentsMargins(kGlowMargin, kGlowMargin, kGlowMargin, kGlowMargin);
    // The frame handler re-checks the pulse state on every tick, so reduced motion turned on
    // without a theme event still stops the loop on the next frame and reports scale 1.
    connect(m_controller, &AnimationController::valueChanged, this, [this] {
        if (!isPulsing()) {
            syncAnimation();  // reduced motion was turned on mid-pulse
            return;
        }
        reportScale();
        update();
    });
    setChild(child);
}

PulseGlow::~PulseGlow() {
    // Ends the repeat loop while the widget is still whole.
    m_controller->stop();
}

void PulseGlow::setChild(QWidget* child) {
    if (child == m_child)
        return;
    // deleteLater rather than delete, so a child replaced during its own event handling is not
    // destroyed under itself.
    if (m_child)
        m_child->deleteLater();
    m_child = child;
    if (m_child) {
        m_child->setParent(this);
        m_child->show();
        layoutChild();
    }
    updateGeometry();
}

void PulseGlow::setColor(const QColor& color) {
    m_color = color;
    update();
}

void PulseGlow::setActive(bool active) {
    m_active = active;
    syncAnimation();
}

bool PulseGlow::isPulsing() const {
    return m_active && !reducedMotion();
}

double PulseGlow::pulseValue() const {
    return isPulsing() ? transformCurve(Curve::easeInOut, m_controller->value()) : 0.0;
}

double PulseGlow::currentScale() const {
    if (!isPulsing())
        return 1.0;
    // With minScale 0.96, maxScale 1.04 and e = 0.25, the scale is 0.96 + 0.08 * 0.25 = 0.98.
    return m_minScale + (m_maxScale - m_minScale) * pulseValue();
}

double PulseGlow::glowOpacity() const {
    // Opacity runs from 0.16 at rest to 0.41 at the peak, the same formula paintEvent uses for the
    // glow's alpha.
    return isPulsing() ? 0.16 + 0.25 * pulseValue() : 0.0;
}

void PulseGlow::syncAnimation() {
    const bool pulsing = isPulsing();
    // Only transitions touch the controller, so repeated syncs leave a running swing alone;
    // stopping also resets the value to 0 so the next start begins there.
    if (pulsing && !m_controller->isAnimating()) {
        m_controller->repeat(true);
    } else if (!pulsing && m_controller->isAnimating()) {
        m_controller->stop();
        m_controller->setValue(0.0);
    }
    reportScale();
    update();
}

void PulseGlow::reportScale() {
    const double scale = currentScale();
    // Exact comparison suffices because the values come from one formula, and the constant 1.0
    // when not pulsing means a stopped pulse emits 1 only once.
    if (scale == m_reportedScale)
        return;
    m_reportedScale = scale;
    emit scaleChanged(scale);
}

QRectF PulseGlow::childBox() const {
    return QRectF(contentsRect());
}

void PulseGlow::layoutChild() {
    if (!m_child)
        return;
    // The box as laid out; the pulse's scale reaches the child as a paint transform.
    m_child->setGeometry(childBox().toRect());
}

QSize PulseGlow::sizeHint() const {
    const QSize inner = m_child ? m_child->sizeHint().expandedTo(QSize(0, 0)) : QSize(0, 0);
    return inner + QSize(2 * kGlowMargin, 2 * kGlowMargin);
}

QSize PulseGlow::minimumSizeHint() const {
    const QSize inner = m_child ? m_child->minimumSizeHint().expandedTo(QSize(0, 0)) : QSize(0, 0);
    return inner + QSize(2 * kGlowMargin, 2 * kGlowMargin);
}

void PulseGlow::paintEvent(QPaintEvent*) {
    if (!isPulsing())
        return;
    const double e = pulseValue();
    const double scale = currentScale();
    const QRectF box = childBox();
    // A circle box takes the shorter side of the child's box.
    const double diameter = std::min(box.width(), box.height()) * scale;
    QPainterPath circle;
    circle.addEllipse(box.center(), diameter / 2, diameter / 2);
    QColor glow = m_color;
    glow.setAlphaF(static_cast<float>(std::clamp(0.16 + 0.25 * e, 0.0, 1.0)));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // As e goes from 0 to 1, the two shadow parameters grow from 14 to 34 and from 1 to 6.
    paintBoxShadow(p, circle, glow, 14 + 20 * e, 1 + 5 * e);
}

void PulseGlow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The base class handles the resize first; then the child is re-fitted inside the glow
    // margins.
    layoutChild();
}

void PulseGlow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    syncAnimation();
}

bool PulseGlow::event(QEvent* event) {
    // Qt delivers platform setting changes (Windows' animation switch among them) as theme
    // changes.
    if (event->type() == QEvent::ThemeChange)
        syncAnimation();
    return QWidget::event(event);
}

}  // namespace vaylo
