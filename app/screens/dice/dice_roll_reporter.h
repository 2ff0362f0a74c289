// What the roller tells the world outside the screen: the decision's analytics (started,
// completed, abandoned), the history entry of each result, the dice sounds and the pickup's
// haptic tick. Every report is fire-and-forget; a failing service is logged, never shown.
//
// The services must outlive it. Threading: UI thread only.
#pragma once

namespace vaylo {

class AnalyticsService;
class AudioService;
struct DiceRollRecord;
class DiceRollSession;
class HistoryService;

class DiceRollReporter {
public:
    DiceRollReporter(AnalyticsService& analytics, HistoryService& history, AudioService& audio);

    void prepareSounds();
    // A throw is in flight: the decision started and the roll's sound.
    void throwStarted(const DiceRollSession& session);
    void resultCompleted(const DiceRollRecord& record);
    void resultRecorded(const DiceRollRecord& record);
    // The screen closes: the decision is abandoned when a throw was in flight.
    void closing(const DiceRollSession& session);
    // A grab took or released the dice.
    static void pickupTick();

private:
    AnalyticsService& m_analytics;
    HistoryService& m_history;
    AudioService& m_audio;
};

}  // namespace vaylo
