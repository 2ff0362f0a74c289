// The spin hint: the circular-spin gesture cue over the wheel (a fixed bright cyan, whatever the
// theme), idle for 2 s before it loops, enabled while no winner shows and the wheel is not busy.
// It shows at once 700 ms after the stage reports itself ready when nothing has intervened, and
// grabbing the wheel counts as the interaction that resets its idle wait.
//
// Ownership: the cue controller and the cue widget are Qt children of the owner and of the stage
// box; the scheduler outlives them. Threading: UI thread only.
#pragma once

#include <functional>

class QWidget;

namespace vaylo {

class Scheduler;
class TactileGestureCue;
class TactileGestureCueController;

class WheelSpinHint {
public:
    static constexpr int kReadyHintDelayMs = 700;

    WheelSpinHint(QWidget* owner, Scheduler& scheduler);

    // Puts the cue over `stageBox`.
    void build(QWidget* stageBox);
    // Shown with a wheel; `enabled` while no winner shows and the wheel is at rest. Kept above
    // the stage.
    void refresh(bool hasWheel, bool enabled);
    void noteInteraction();
    // The stage became ready: after the delay the hint shows at once if `stillWanted` says so
    // then. Dropped when the owner is gone.
    void wheelReady(std::function<bool()> stillWanted);

    TactileGestureCueController& controller() const { return *m_controller; }
    TactileGestureCue* cue() const { return m_cue; }

private:
    QWidget* m_owner;
    Scheduler& m_scheduler;
    TactileGestureCueController* m_controller;
    TactileGestureCue* m_cue = nullptr;
};

}  // namespace vaylo
