#include "scene3d/frame_pacer.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace vaylo::scene3d {

AmbientFramePacer::AmbientFramePacer(Pace pace)
    : m_pace{std::clamp(pace.shortest, std::chrono::milliseconds(1), kLongest),
             pace.cpuBudget > 0.0 ? pace.cpuBudget : kCpuBudget},
      m_interval(m_pace.shortest) {}

std::chrono::milliseconds AmbientFramePacer::next(double cpuSeconds, double wallSeconds) {
    const Sample now{cpuSeconds, wallSeconds};
    if (m_last && wallSeconds > m_last->wall && cpuSeconds >= m_last->cpu) {
        // Waiting cost / budget between frames keeps the average use at the budget.
        const double needed = (cpuSeconds - m_last->cpu) / m_pace.cpuBudget * 1000.0;
        // Half way towards it each frame: one slow frame (a page fault, a busy neighbour) does
        // not halve the rate at once.
        const double blended = 0.5 * double(m_interval.count()) + 0.5 * needed;
        const double clamped =
            std::clamp(blended, double(m_pace.shortest.count()), double(kLongest.count()));
        m_interval = std::chrono::milliseconds(static_cast<long>(std::lround(clamped)));
    }
    m_last = now;
    return m_interval;
}

double AmbientFramePacer::processCpuSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

}  // namespace vaylo::scene3d
