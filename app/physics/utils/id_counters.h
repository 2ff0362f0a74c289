// Id counters of the engine's objects. They belong to the thread that uses them: each planner
// worker that builds its own world numbers its bodies, shapes and equations on its own, so
// concurrent worlds never share (or race on) a counter.
#pragma once

namespace vaylo::physics {

enum class IdKind { body, shape, equation, material, contactMaterial };

class IdCounters {
public:
    // The next id of this kind on the calling thread: 0, 1, 2, ...
    static int next(IdKind kind);
};

}  // namespace vaylo::physics
