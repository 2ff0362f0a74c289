/*
 * Hands out sequential ids per thread, one counter for each IdKind, starting at 0.
 */
#include "app/physics/utils/id_counters.h"

#include <array>

namespace vaylo::physics {

int IdCounters::next(IdKind kind) {
    thread_local std::array<int, 5> counters{};
    return counters[static_cast<int>(kind)]++;
}

}  // namespace vaylo::physics
