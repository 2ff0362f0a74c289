// The Rizoz Azaz page: pick a hero, then fight through five rooms one die at a time. The page
// holds the whole run (RizozAzazRules), throws the hero's die and the foe's threat die on the
// dice panel's 3D stage (a plain random value when the stage cannot roll), tells the battle
// stage which moment to play, and records the finished run in the history and analytics.
//
// Phases: setup (hero cards, "START QUEST"), running (stats, map, battle card, approach cards,
// dice panel; stacked, or landscape when the page is wide and low) and complete (result, dice
// readouts, log, share, "Again" and "Hero"). Every start and every return to setup begins a new
// run serial; a step of a roll that resumes after its page closed or its run ended changes
// nothing. A cleared room first plays its foe's defeat, then the next room opens at rest.
//
// Ownership: the services must outlive the page; the page owns its dice controller, which
// outlives the dice panels that show it. Threading: UI thread only.
#pragma once

#include "app/game/rizoz_azaz_rules.h"
#include "app/screens/games/common/game_page.h"
#include "app/screens/games/common/game_services.h"
#include "app/screens/games/rizoz_azaz/quest_battle_timers.h"
#include "app/screens/games/rizoz_azaz/quest_view_model.h"
#include "app/widgets/dice3d/dice3d_controller.h"
#include "toolkit/base/lifetime_guard.h"
#include "toolkit/base/scheduler.h"

#include "toolkit/core/seeded_random.h"

#include <QColor>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QToolButton;

namespace vaylo {

class ConfettiEmitter;
class ImpactBurst;
class QuestRoll3dStage;

namespace quest {
class ApproachCard;
class BattleCard;
class DicePanel;
class HeroChoiceCard;
class QuestMap;
class RunView;
class StatsBar;
}  // namespace quest

class QuestRollScreen : public GamePage {
    Q_OBJECT
public:
    enum class Phase { setup, running, complete };

    static inline const QString kDecisionType = QStringLiteral("quest_roll");
    static constexpr int kOptionCount = 5;
    static constexpr int kThreatDelayMs = 180;
    static constexpr int kToastMs = 1700;
    static constexpr int kHitSettleMs = 950;
    static constexpr int kDefeatSettleMs = 1100;
    static constexpr int kSequenceStepMs = 680;
    static constexpr int kSequenceSettleMs = 820;

    struct Options {
        Dice3dStageFactory diceStage;  // empty: the real dice stage
        // Empty: the real battle stage.
        std::function<QuestRoll3dStage*(QWidget* parent)> battleStage;
        // The plain generator behind the silent dice and the roll fallback; empty: a fresh seed.
        std::optional<std::uint64_t> seed;
    };

    explicit QuestRollScreen(AppServices services, Options options = {}, QWidget* parent = nullptr);
    ~QuestRollScreen() override;

    // The flow.
    void start();
    void reset();
    void selectHero(const QuestHero& hero);
    // Ignored while a roll is under way.
    void selectApproach(const QuestApproach& approach);
    // One turn: the hero's die, then the foe's; does nothing unless a roll is allowed now.
    QCoro::Task<> rollRoom();

    // What the page holds.
    Phase phase() const { return m_phase; }
    const RizozAzazRules& rules() const { return m_rules; }
    bool rolling() const { return m_rolling; }
    bool stageReady() const { return m_stageReady; }
    bool canRoll() const;
    bool won() const { return m_won; }
    int dieSides() const { return m_dieSides; }
    const quest::Rolls& lastRolls() const { return m_lastRolls; }
    const std::string& status() const { return m_status; }
    const std::optional<QString>& toastText() const { return m_timers.toastText(); }
    bool toastFromPlayer() const { return m_timers.toastFromPlayer(); }
    const QString& battleMoment() const { return m_timers.moment(); }
    int battleMomentSerial() const { return m_timers.momentSerial(); }
    const QString& resultTitle() const { return m_resultTitle; }
    std::int64_t impactSerial() const { return m_impactSerial; }
    QColor impactColor() const { return m_impactColor; }
    // The room the run view shows: while a cleared foe plays its defeat, still the cleared one.
    int shownRoomIndex() const;
    bool advancingRoom() const { return m_advance.has_value(); }
    Dice3dController& dice() { return m_dice; }

    // The views on the page now (null when the phase does not show them).
    QWidget* phaseView() const { return m_view; }
    const QString& phaseViewKey() const { return m_viewKey; }
    QToolButton* barButton() const { return m_barButton; }
    quest::DicePanel* dicePanel() const;
    quest::BattleCard* battleCard() const;
    quest::QuestMap* questMap() const;
    std::vector<quest::ApproachCard*> approachCards() const;
    std::vector<quest::HeroChoiceCard*> heroCards() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Return or Enter in the setup starts the quest, wherever the focus is on the page.
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Advance {
        int roomIndex = 0;  // the cleared room
        int turn = 1;
    };

    QCoro::Task<std::optional<int>> rollDieOrFallback(int sides);
    int rollSides(int sides);
    void resolveTurn(const quest::Rolls& rolls);
    void finish(bool won);
    void advanceRoom(const RunGuard::Token& run);
    // The run serial while a run is on.
    RunGuard::Token liveRun() const;
    void fireImpactBurst(QColor color);
    void onStageReady(bool ready);

    // Layout.
    QString wantedViewKey() const;
    void syncPhaseView();
    void focusNaturalAction();
    // The control of the current view's next natural action (start, roll, go again).
    QWidget* naturalAction() const;
    void refresh();

    AppServices m_services;
    LifetimeGuard m_lifetime;
    Options m_options;
    RizozAzazRules m_rules;
    SeededRandom m_random;
    Dice3dController m_dice;

    Phase m_phase = Phase::setup;
    quest::Rolls m_lastRolls;
    std::string m_status;
    bool m_rolling = false;
    bool m_stageReady = false;
    bool m_won = false;
    int m_dieSides = 6;
    QString m_resultTitle;
    std::optional<std::int64_t> m_startedAtMs;
    std::int64_t m_impactSerial = 0;
    QColor m_impactColor = Qt::white;
    RunGuard m_runs{m_lifetime};  // a start or a reset drops the older run's late steps
    RunGuard m_panels;            // the dice panel whose stage reports count
    std::optional<Advance> m_advance;
    quest::BattleTimers m_timers{
        m_services.scheduler,
        this,
        {.toastMs = kToastMs,
         .sequenceStepMs = kSequenceStepMs,
         .sequenceSettleMs = kSequenceSettleMs},
        {.liveRun = [this] { return liveRun(); }, .changed = [this] { refresh(); }}};

    QWidget* m_host;
    QPointer<QWidget> m_view;
    QString m_viewKey;
    quest::RunView* m_run = nullptr;
    std::vector<quest::HeroChoiceCard*> m_heroCards;
    QToolButton* m_barButton;
    ConfettiEmitter* m_confetti;
    ImpactBurst* m_burst;
};

}  // namespace vaylo
