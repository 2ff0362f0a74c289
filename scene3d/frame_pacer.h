// Pacing of ambient frames: the frames a 3D view draws while only decorative motion runs (a room's
// drifting particles, a breathing glow). They come at most at the pace's rate (30 a second unless
// the view asks for fewer), and less often when the process as a whole used more than the pace's
// share of one core since the previous one, so a view at rest stays cheap on a machine that
// renders in software.
//
// Plain class: the caller passes the process CPU time and a monotonic clock, so tests drive it
// with made-up figures. Threading: one owner, any thread.
#pragma once

#include <chrono>
#include <optional>

namespace vaylo::scene3d {

class AmbientFramePacer {
public:
    // Share of one core that ambient frames (with everything else the process does meanwhile)
    // may use, by default.
    static constexpr double kCpuBudget = 0.25;
    static constexpr std::chrono::milliseconds kShortest{34};  // at most 30 fps
    // Slow enough that a frame costing 300 ms of CPU (a lit, shadowed room drawn in software)
    // still keeps within the budget; the motion stays visible, only coarser.
    static constexpr std::chrono::milliseconds kLongest{1200};

    struct Pace {
        std::chrono::milliseconds shortest = kShortest;
        double cpuBudget = kCpuBudget;
    };

    AmbientFramePacer() = default;
    explicit AmbientFramePacer(Pace pace);
    const Pace& pace() const { return m_pace; }

    // Time to wait before the next ambient frame, given the process CPU seconds and the clock now.
    // The CPU spent since the previous call is what one ambient frame cost.
    std::chrono::milliseconds next(double cpuSeconds, double wallSeconds);
    // Frames of real motion came in between: the next call starts a fresh measurement.
    void reset() { m_last.reset(); }
    std::chrono::milliseconds interval() const { return m_interval; }

    // Process CPU time (all threads, the software rasteriser's included), in seconds.
    static double processCpuSeconds();

private:
    struct Sample {
        double cpu;
        double wall;
    };
    Pace m_pace;
    std::optional<Sample> m_last;
    std::chrono::milliseconds m_interval = kShortest;
};

}  // namespace vaylo::scene3d
