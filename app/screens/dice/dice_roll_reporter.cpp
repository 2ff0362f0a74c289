/*
 * The reporter holds no state of its own. Each method hands one service call to fireAndForget,
 * tagged "DiceRoll", except the history entry, which is tagged "DiceRollHistory".
 */
#include "app/screens/dice/dice_roll_reporter.h"

#include "app/screens/dice/dice_roll_session.h"
#include "app/services/analytics_service.h"
#include "app/services/audio_service.h"
#include "app/services/history_service.h"
#include "app/widgets/haptic_feedback.h"
#include "toolkit/base/fire_and_forget.h"

namespace vaylo {

DiceRollReporter::DiceRollReporter(AnalyticsService& analytics, HistoryService& history,
                                   AudioService& audio)
    : m_analytics(analytics), m_history(history), m_audio(audio) {}

void DiceRollReporter::prepareSounds() {
    fireAndForget(m_audio.prepareDiceRoll(), "DiceRoll");
}

void DiceRollReporter::throwStarted(const DiceRollSession& session) {
    // The option count reported here is the set's die count, the same value reveal later puts in
    // the record's optionCount.
    fireAndForget(m_analytics.logDecisionStarted(session.decisionType(), session.spec().dieCount()),
                  "DiceRoll");
    fireAndForget(m_audio.playDiceRoll(), "DiceRoll");
}

void DiceRollReporter::resultCompleted(const DiceRollRecord& record) {
    // historyType is the session's decisionType(), so the completed event carries the same
    // decision type as the started event.
    fireAndForget(
        m_analytics.logDecisionCompleted(record.historyType, record.optionCount, record.elapsedMs),
        "DiceRoll");
}

void DiceRollReporter::resultRecorded(const DiceRollRecord& record) {
    fireAndForget(m_history.addEntry(record.historyType, record.historyResult), "DiceRollHistory");
}

void DiceRollReporter::closing(const DiceRollSession& session) {
    // A screen closed with no throw in flight reports nothing. Finished and never-started
    // decisions are not counted as abandoned.
    if (!session.abandonedInFlight())
        return;
    fireAndForget(m_analytics.logDecisionAbandoned(
                      session.decisionType(), session.spec().dieCount(), QStringLiteral("rolling")),
                  "DiceRoll");
}

// The tick is a static haptic call and needs none of the services, so the toss input's grab can
// trigger it without a reporter.
void DiceRollReporter::pickupTick() {
    haptics::selectionClick();
}

}  // namespace vaylo
