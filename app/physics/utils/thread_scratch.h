// Per-thread scratch buffers of one kind: the collision routines reuse them so that a step
// allocates nothing once they have grown, and worlds on different threads share none.
#pragma once

namespace vaylo::physics {

template <typename Buffers>
Buffers& threadScratch() {
    thread_local Buffers buffers;
    return buffers;
}

}  // namespace vaylo::physics
