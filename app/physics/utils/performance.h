// Wall clock of a world, in whole milliseconds since it was started.
#pragma once

#include <chrono>
#include <cstdint>

namespace vaylo::physics {

class Performance {
public:
    Performance() : m_start(std::chrono::steady_clock::now()) {}
    std::int64_t now() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - m_start)
            .count();
    }

private:
    std::chrono::steady_clock::time_point m_start;
};

}  // namespace vaylo::physics
