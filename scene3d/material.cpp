/*
 * Material numbers come from one atomic counter, starting at 1.
 */
#include "scene3d/material.h"

#include <atomic>

namespace vaylo::scene3d {

std::uint64_t MaterialId::next() {
    static std::atomic<std::uint64_t> counter{1};
    return counter++;
}

}  // namespace vaylo::scene3d
