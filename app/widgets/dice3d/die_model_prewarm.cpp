#include "app/widgets/dice3d/die_model_prewarm.h"

#include "toolkit/core/debug_log.h"

#include <exception>
#include <string>

namespace vaylo {

void DieModelPrewarm::schedule(InUse inUse, Load load) {
    cancel();
    m_inUse = std::move(inUse);
    m_load = std::move(load);
    m_timer = m_scheduler.scheduleAfter(kStartDelayMs, [this] { step(0); });
}

void DieModelPrewarm::cancel() {
    if (m_timer != 0)
        m_scheduler.cancel(m_timer);
    m_timer = 0;
}

void DieModelPrewarm::step(std::size_t index) {
    m_timer = 0;
    if (index >= kDieKinds.size())
        return;
    const DieKind kind = kDieKinds[index];
    try {
        if (m_inUse && !m_inUse(kind) && m_load)
            m_load(kind);
    } catch (const std::exception&) {
        // A model that cannot be read now is read (or replaced) when a die of its kind is made.
        debugPrint("[Dice3d] model prewarm failed: " + describe(std::current_exception()));
    }
    if (index + 1 < kDieKinds.size())
        m_timer = m_scheduler.scheduleAfter(kStepDelayMs, [this, index] { step(index + 1); });
}

}  // namespace vaylo
