/*
 * Wraps an AnimationController so that a double eases from its current value to a target; the
 * value is recomputed on each controller tick and every change is reported through onChange.
 */
#include "app/widgets/animated_value.h"

namespace vaylo {

AnimatedValue::AnimatedValue(QWidget* owner, double initial, std::chrono::milliseconds duration,
                             Curve curve, std::function<void()> onChange)
    : QObject(owner),
      m_controller(new AnimationController(owner, duration, this)),
      m_curve(curve),
      m_from(initial),
      m_to(initial),
      m_value(initial),
      m_onChange(std::move(onChange)) {
    connect(m_controller, &AnimationController::valueChanged, this, [this](double t) {
        // Maps progress t through the curve and interpolates; for example, going from 1.0 to 0.94
        // at a curved progress of 0.5 gives 0.97.
        m_value = m_from + (m_to - m_from) * transformCurve(m_curve, t);
        if (m_onChange)
            m_onChange();
    });
}

void AnimatedValue::animateTo(double target) {
    if (target == m_to)
        return;
    // Restarting from m_value makes a change of target mid-run continue from where the value is,
    // not from the old start.
    m_controller->stop();
    m_from = m_value;
    m_to = target;
    m_controller->forward(0.0);
}

void AnimatedValue::jumpTo(double value) {
    m_controller->stop();
    m_from = m_to = m_value = value;
    if (m_onChange)
        m_onChange();
}

}  // namespace vaylo
