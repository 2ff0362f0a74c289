// Turns variable frame times into whole fixed simulation steps, so a replay or a live world
// advances the same way at any frame rate. A frame counts for at most maxFrame: a long frame plays
// back in slow motion instead of jumping.
//
// Threading: UI thread; the step callback runs synchronously inside advance().
#pragma once

#include <functional>

namespace vaylo {

class FixedStepDriver {
public:
    static constexpr double kStep = 1.0 / 60.0;
    static constexpr double kMaxFrame = 0.1;
    static constexpr int kMaxSteps = 8;

    // Runs the callback once per whole step (with the step length) and returns the step count.
    // A frame time that is not a finite number above 0 runs nothing.
    int advance(const std::function<void(double)>& onStep, double frameSeconds);

    // How far the simulation has moved toward the next, not yet run, step (0..1).
    double interpolationAlpha() const;

    void reset() { m_accumulator = 0.0; }

    double step() const { return kStep; }
    double accumulator() const { return m_accumulator; }

private:
    double m_accumulator = 0.0;
};

}  // namespace vaylo
