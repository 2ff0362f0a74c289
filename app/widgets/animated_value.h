// An implicitly animated number: setting a new target animates from wherever the value is now to
// the target over a fixed duration along a curve (like a scale that eases to 0.94 while a button
// is held and back when it is released). The owner is told through `onChange` and repaints.
//
// Threading: UI thread only. Stopped in the destructor (its controller is a child).
#pragma once

#include "toolkit/ui/animation_controller.h"

#include <QObject>
#include <QWidget>

#include <chrono>
#include <functional>

namespace vaylo {

class AnimatedValue : public QObject {
    Q_OBJECT
public:
    // `owner` is the widget whose visibility mutes the ticker and which parents this object.
    AnimatedValue(QWidget* owner, double initial, std::chrono::milliseconds duration, Curve curve,
                  std::function<void()> onChange);

    double value() const { return m_value; }
    double target() const { return m_to; }
    bool isAnimating() const { return m_controller->isAnimating(); }

    // Animates to `target`; no-op when that is already the target.
    void animateTo(double target);
    // Jumps to `value` at once, stopping any run.
    void jumpTo(double value);

private:
    AnimationController* m_controller;
    Curve m_curve;
    double m_from;
    double m_to;
    double m_value;
    std::function<void()> m_onChange;
};

}  // namespace vaylo
