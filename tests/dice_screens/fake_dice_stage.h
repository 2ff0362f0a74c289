// A dice stage without 3D for the screens' tests: it attaches to the controller it is given,
// records what the screen asks of it and reveals the faces a test chooses, in the real stage's
// order (phase change, the pending roll's result, then the result callback).
#pragma once

#include "app/tactile/tactile_errors.h"
#include "app/widgets/dice3d/dice3d_controller.h"
#include "toolkit/ui/route_result.h"

#include <memory>
#include <vector>

namespace vaylo::test {

// Serves as both the view and the binding the controller talks to; a roll never ends by itself,
// and the test ends it with reveal(), revealTicket() or fail().
class FakeDiceStage : public Dice3dStageView, public Dice3dStageBinding {
public:
    struct Roll {
        DiceSpec spec;
        GestureStrength gesture;
        bool reducedMotion = false;
    };

    // Every fake stage alive: the constructor appends and the destructor erases, so a test can
    // reach stages the screen created.
    static inline std::vector<FakeDiceStage*> live;

    // Attaches to the given controller at once and records the first settings; the shown spec
    // starts as settings.spec.
    FakeDiceStage(Dice3dStageSettings settings, QWidget* parent)
        : Dice3dStageView(parent), m_settings(std::move(settings)), m_spec(m_settings.spec) {
        m_settings.controller->attach(this);
        live.push_back(this);
        settingsSeen.push_back(m_settings);
    }
    // A roll still pending fails with the disposed error, so the task awaiting it ends with an
    // exception instead of waiting forever.
    ~FakeDiceStage() override {
        std::erase(live, this);
        if (m_pending) {
            m_pending->error = kDiceDisposedDuringRollError;
            m_pending->done.complete(false);
        }
        if (m_settings.controller)
            m_settings.controller->detach(this);
    }

    // Has the stage-creation shape, so screens can be handed it in place of the real stage.
    static Dice3dStageView* make(Dice3dStageSettings settings, QWidget* parent) {
        return new FakeDiceStage(std::move(settings), parent);
    }

    // Moves the binding when the controller changes; a new spec replaces the shown one only while
    // the phase is not busy, so a mid-roll update leaves the rolling dice in view. Every call is
    // added to settingsSeen.
    void setSettings(Dice3dStageSettings settings) override {
        if (settings.controller != m_settings.controller) {
            m_settings.controller->detach(this);
            settings.controller->attach(this);
        }
        if (!(settings.spec == m_settings.spec) && !isBusy(m_phase))
            m_spec = settings.spec;
        m_settings = std::move(settings);
        settingsSeen.push_back(m_settings);
    }
    const Dice3dStageSettings& settings() const override { return m_settings; }

    // roll() is not itself a coroutine, so the loading error is thrown from the call before
    // anything is recorded. Otherwise it records the roll and ticket, shows the spec, enters
    // presim and returns a task that finishes only when the test reveals or fails.
    QCoro::Task<DiceRollOutcome> roll(const DiceSpec& spec, const GestureStrength& gesture,
                                      bool reducedMotion,
                                      OutcomeTicket<DiceRollOutcome> ticket) override {
        if (!m_ready || refuseAtCall)
            throw TactileStateError(kDiceStillLoadingError);
        rolls.push_back({spec, gesture, reducedMotion});
        tickets.push_back(ticket);
        m_spec = spec;
        m_pending = std::make_shared<Pending>();
        setPhase(DicePhase::presim);
        return waitForReveal(m_pending);
    }

    // The ready report of a scene that has loaded (or a new view that starts loading).
    void setReady(bool ready) {
        m_ready = ready;
        if (m_settings.onReadyChanged)
            m_settings.onReadyChanged(ready);
        m_settings.controller->notify();
    }
    // Forwards an impact at (x, z) with fixed values in the other fields.
    void impact(double x, double z) {
        if (m_settings.onImpact)
            m_settings.onImpact(DiceImpactEvent{1, 4.0, x, z});
    }
    // Runs in the order the header names: revealed phase (which may fire onRollingChanged), then
    // the pending roll's value, then onResult, then notify. m_pending is cleared before the
    // completion, so the finished record is no longer held here.
    void reveal(std::vector<int> faces) {
        const DiceRollOutcome outcome(std::move(faces));
        m_last = outcome;
        setPhase(DicePhase::revealed);
        if (m_pending) {
            m_pending->value = outcome;
            std::exchange(m_pending, nullptr)->done.complete(true);
        }
        if (m_settings.onResult)
            m_settings.onResult(outcome);
        m_settings.controller->notify();
    }
    // Fails the pending roll without a result.
    void fail(const std::string& error) {
        setPhase(DicePhase::revealed);
        if (m_pending) {
            m_pending->error = error;
            std::exchange(m_pending, nullptr)->done.complete(false);
        }
    }
    // The ticket's own faces.
    void revealTicket() { reveal(tickets.back().value.faces()); }

    void show(const DiceSpec& spec) override { m_spec = spec; }
    void resetView() override { ++resets; }
    // The pickup overrides only record their name and point and track holding; pickupReleased
    // always answers false.
    void beginPickup(QPointF offset) override {
        pickups.push_back("begin");
        lastPickupPoint = offset;
        m_holding = true;
    }
    void movePickup(QPointF offset) override {
        pickups.push_back("move");
        lastPickupPoint = offset;
    }
    void releasePickupForRoll() override {
        pickups.push_back("release");
        m_holding = false;
    }
    void cancelPickup() override {
        pickups.push_back("cancel");
        m_holding = false;
    }
    bool sceneReady() const override { return m_ready; }
    DicePhase phase() const override { return m_phase; }
    DiceSpec currentSpec() const override { return m_spec; }
    std::optional<DiceRollOutcome> lastOutcome() const override { return m_last; }
    bool pickupHolding() const override { return m_holding; }
    bool pickupReleased() const override { return false; }

    std::vector<Roll> rolls;
    std::vector<OutcomeTicket<DiceRollOutcome>> tickets;
    std::vector<Dice3dStageSettings> settingsSeen;
    std::vector<std::string> pickups;
    QPointF lastPickupPoint;
    int resets = 0;
    bool refuseAtCall = false;

private:
    // onRollingChanged fires only when busy flips, for example presim to revealed; notify fires on
    // every phase change.
    void setPhase(DicePhase phase) {
        const bool was = isBusy(m_phase);
        m_phase = phase;
        if (was != isBusy(phase) && m_settings.onRollingChanged)
            m_settings.onRollingChanged(isBusy(phase));
        m_settings.controller->notify();
    }
    struct Pending {
        RouteResult done;
        DiceRollOutcome value;
        std::string error;
    };
    // Reads only the shared record after the wait: the stage may be gone by then.
    static QCoro::Task<DiceRollOutcome> waitForReveal(std::shared_ptr<Pending> pending) {
        // False means fail() or destruction, and the error string is set before completion, so it
        // is the one rethrown here.
        const bool ok = (co_await pending->done).toBool();
        if (!ok)
            throw TactileStateError(pending->error);
        co_return pending->value;
    }

    Dice3dStageSettings m_settings;
    DiceSpec m_spec;
    bool m_ready = false;
    bool m_holding = false;
    DicePhase m_phase = DicePhase::idle;
    std::shared_ptr<Pending> m_pending;
    std::optional<DiceRollOutcome> m_last;
};

}  // namespace vaylo::test
