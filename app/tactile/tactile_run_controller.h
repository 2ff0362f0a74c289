// Guards one tactile run: numbers each run, holds its ticket and lets only the current run move
// on and reveal its ticket, so late work of an earlier run changes nothing. The stage passes the
// id that begin() returned to every step; background work captures the run's token
// (currentRun()) and is applied only while it is valid.
//
// Threading: UI thread only. Stale ids are never an error: the step is refused quietly.
#pragma once

#include "app/tactile/outcome_ticket.h"
#include "toolkit/base/change_notifier.h"
#include "toolkit/base/lifetime_guard.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vaylo {

// The intermediate steps of a run; passed with each step, never stored.
enum class TactilePhase { launched, settling, settled };

std::string toString(TactilePhase phase);  // "TactilePhase.launched"

template <class T>
class TactileRunController : public ChangeNotifier {
public:
    explicit TactileRunController(QObject* parent = nullptr) : ChangeNotifier(parent) {}

    std::int64_t runId() const { return m_runId; }
    const std::optional<OutcomeTicket<T>>& ticket() const { return m_ticket; }
    bool revealed() const { return m_revealed; }
    // A token of the run in progress (never valid while there is none): it lapses at the next
    // begin() or cancel(), and with the controller.
    RunGuard::Token currentRun() const { return m_ticket ? m_runs.current() : RunGuard::Token(); }

    // Starts a new run and returns its id (the first run is 1).
    std::int64_t begin(OutcomeTicket<T> ticket) {
        ++m_runId;
        m_runs.beginRun();
        m_ticket = std::move(ticket);
        m_revealed = false;
        notifyListeners();
        return m_runId;
    }

    bool launch(std::int64_t runId) { return move(runId, TactilePhase::launched); }
    bool settle(std::int64_t runId) { return move(runId, TactilePhase::settling); }
    bool settled(std::int64_t runId) { return move(runId, TactilePhase::settled); }

    // The ticket's value, once per run, and only for the current run.
    std::optional<T> reveal(std::int64_t runId) {
        if (!isCurrent(runId) || m_revealed)
            return std::nullopt;
        m_revealed = true;
        notifyListeners();
        return m_ticket->value;
    }

    // Ends the current run; its id becomes stale.
    void cancel() {
        ++m_runId;
        m_runs.endRun();
        m_ticket.reset();
        m_revealed = false;
        notifyListeners();
    }

private:
    bool isCurrent(std::int64_t runId) const { return runId == m_runId && m_ticket.has_value(); }

    bool move(std::int64_t runId, TactilePhase /*phase: for listeners' logs, not kept*/) {
        if (!isCurrent(runId))
            return false;
        notifyListeners();
        return true;
    }

    std::int64_t m_runId = 0;
    RunGuard m_runs;
    std::optional<OutcomeTicket<T>> m_ticket;
    bool m_revealed = false;
};

}  // namespace vaylo
