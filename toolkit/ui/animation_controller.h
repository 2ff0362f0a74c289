// An animation controller: a value from 0 to 1 driven over a duration by a ticker, forward,
// in reverse or repeating, with an easing curve for readers that want the eased value.
//
// Animation and painting stay apart: connect valueChanged to a slot that stores what it needs
// and calls update(). An interrupted run is well defined: starting a new one stops the old run
// where it is and continues from the current value. Stopped in the destructor.
//
// Threading: UI thread only.
#pragma once

#include "toolkit/ui/easing.h"
#include "toolkit/ui/ticker.h"

#include <QObject>

#include <chrono>
#include <optional>

namespace vaylo {

class AnimationController : public QObject {
    Q_OBJECT
public:
    enum class Status { dismissed, forward, reverse, completed };
    Q_ENUM(Status)

    // `owner` (may be null) is the widget whose visibility mutes the controller's ticker.
    AnimationController(QWidget* owner, std::chrono::milliseconds duration,
                        QObject* parent = nullptr);
    ~AnimationController() override;

    void setDuration(std::chrono::milliseconds duration) { m_duration = duration; }

    void setCurve(Curve curve) { m_curve = curve; }

    // The linear value in [0, 1], and the same value through the curve.
    double value() const { return m_value; }
    double curvedValue() const { return transformCurve(m_curve, m_value); }
    // Stops any run and jumps to `value` (clamped); the status follows the value.
    void setValue(double value);

    Status status() const { return m_status; }
    bool isAnimating() const { return m_ticker.isActive(); }

    // Run to 1 (or to 0), optionally starting from `from`. The run takes the part of the
    // duration that is left to cover.
    void forward(std::optional<double> from = std::nullopt);
    void reverse(std::optional<double> from = std::nullopt);
    // Loops 0 -> 1 for ever; with `pingPong` it runs back and forth.
    void repeat(bool pingPong = false);
    // Stops where it is; the value and status stay.
    void stop();

signals:
    void valueChanged(double value);
    void statusChanged(vaylo::AnimationController::Status status);

private:
    void runTo(double target, Status runStatus);
    void onTick(std::chrono::milliseconds elapsed);
    void setStatus(Status status);
    void applyValue(double value);

    Ticker m_ticker;
    std::chrono::milliseconds m_duration;
    Curve m_curve = Curve::linear;
    double m_value = 0.0;
    Status m_status = Status::dismissed;

    // The current run.
    double m_from = 0.0;
    double m_target = 1.0;
    double m_runMs = 0.0;
    bool m_repeat = false;
    bool m_pingPong = false;
};

}  // namespace vaylo
