// Loads, in the background of a ready dice scene, the die models that the current set does not
// use, so that a later switch to another kind of die finds its model loaded: 650 ms after the
// scene became ready, then the kinds in the order d6, d8, d12, d20 with 70 ms after each (used
// or not), so neither the first frames nor the first throw wait for it.
//
// Threading: UI thread; the steps run on the scheduler's timers. Lifetime: cancel() (also from
// the destructor) drops the pending step; a new schedule() replaces the old run. The owner
// cancels it when the view whose models it loads goes away.
#pragma once

#include "app/tactile/die_kind.h"
#include "toolkit/base/scheduler.h"

#include <cstddef>
#include <functional>

namespace vaylo {

class DieModelPrewarm {
public:
    static constexpr qint64 kStartDelayMs = 650;
    static constexpr qint64 kStepDelayMs = 70;

    // Whether the current set has a die of the kind (read at each step: the set may change).
    using InUse = std::function<bool(DieKind)>;
    // Loads (or finds loaded) the kind's model template.
    using Load = std::function<void(DieKind)>;

    explicit DieModelPrewarm(Scheduler& scheduler) : m_scheduler(scheduler) {}
    ~DieModelPrewarm() { cancel(); }
    DieModelPrewarm(const DieModelPrewarm&) = delete;
    DieModelPrewarm& operator=(const DieModelPrewarm&) = delete;

    void schedule(InUse inUse, Load load);
    void cancel();
    bool isPending() const { return m_timer != 0; }

private:
    void step(std::size_t index);

    Scheduler& m_scheduler;
    Scheduler::TimerId m_timer = 0;
    InUse m_inUse;
    Load m_load;
};

}  // namespace vaylo
