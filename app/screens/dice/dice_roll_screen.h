// The dice roller: one screen for the custom roll, craps and cee-lo. It holds one dice controller
// and shows one dice stage in its arena; the controller draws every throw's outcome before
// anything moves, and the screen only asks for a throw (main button, or grab-and-toss over the
// arena) and takes the revealed outcome from the stage. From that it shows the mode's result and
// celebration, records one history entry and the decision's analytics, and offers a share card.
//
// The screen is the wiring between its parts: the state and game flow are DiceRollSession's, the
// grab-and-toss DiceTossInput's; the app bar, the body with the arena and the command deck, the
// share button and the confetti show them; the reporter tells the services. The screen carries
// the throw from the toss input or the main button to the controller and the stage's reports
// back to the session, opens the sheets, and has every part show the new state.
//
// Ownership: the services must outlive the screen; the controller and the stage are the screen's
// and end with it (a throw in flight is then abandoned and its planning cancelled).
// Threading: UI thread only.
#pragma once

#include "app/screens/dice/dice_roll_body.h"
#include "app/screens/dice/dice_roll_reporter.h"
#include "app/screens/dice/dice_roll_session.h"
#include "app/screens/dice/dice_setup_screen.h"
#include "app/screens/dice/dice_toss_input.h"
#include "app/services/app_services.h"
#include "app/widgets/dice3d/dice3d_controller.h"
#include "toolkit/base/lifetime_guard.h"

#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

namespace vaylo {

class AnalyticsService;
class AudioService;
class Clock;
class CosmeticService;
struct CosmeticTheme;
class DiceRollAppBar;
class DiceRollArena;
class DiceRollCelebration;
class DiceRollShare;
class HistoryService;
class ShareCardService;

// What the screen is built with beyond the shared services; tests stand doubles in.
struct DiceRollScreenSettings {
    Dice3dStageFactory makeStage;  // empty: the real stage
};

class DiceRollScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSideDeckMinWidth = DiceRollBody::kSideDeckMinWidth;
    static constexpr int kCompactHeight = DiceRollBody::kCompactHeight;
    static constexpr int kArenaMinHeight = DiceRollBody::kArenaMinHeight;
    static constexpr int kShortBodyHeight = DiceRollBody::kShortBodyHeight;

    DiceRollScreen(AppServices services, const DiceRollRequest& request,
                   DiceRollScreenSettings settings = {}, QWidget* parent = nullptr);
    ~DiceRollScreen() override;

    const DiceRollSession& session() const { return m_session; }
    const DiceTossInput& tossInput() const { return m_toss; }
    Dice3dController& controller() { return *m_controller; }
    Dice3dStageView* stage() const;
    bool isSideDeck() const { return m_deck->form().side; }
    bool isCompactDeck() const { return m_deck->form().compact; }

    // The main button and the release of a grab.
    QCoro::Task<> requestRoll(GestureStrength gesture);
    QCoro::Task<> showCeeLoRules();
    QCoro::Task<> showRooms();
    QCoro::Task<> showThemes();
    QCoro::Task<> changeDiceSet();
    // The middle of the arena as a picture, or a null picture.
    QCoro::Task<QImage> captureScene();

    // Arena pointer events in arena coordinates (the stage's own events arrive here too).
    void handleTossEvent(QEvent::Type type, const DiceTossPointerEvent& event);

    // Which deck form a body of this size takes (side deck when wide enough and not tall).
    static bool usesSideDeck(QSize body) { return DiceRollBody::usesSideDeck(body); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Dice3dStageSettings stageSettings();
    // Every part shows the session's state and the active theme.
    void refresh();
    // Ends a grab the screen holds (a sheet opens over it).
    void dropHold();

    void runEffect(const DiceTossEffect& effect);
    void onReadyChanged(bool ready);
    void onRollingChanged(bool rolling);
    void onResult(const DiceRollOutcome& outcome);
    void onImpact(const DiceImpactEvent& event);
    qint64 nowMs() const;
    bool motionReduced() const;
    const CosmeticTheme& activeTheme() const;

    AppServices m_services;
    DiceRollScreenSettings m_settings;
    DiceRollSession m_session;
    DiceTossInput m_toss;
    std::unique_ptr<Dice3dController> m_controller;
    DiceRollReporter m_reporter;
    QTimer m_progressTimer;  // the session's 50 ms ticks while a throw is in flight
    quint64 m_cosmeticsListener = 0;
    bool m_closing = false;

    // The parts on screen (children of the screen).
    DiceRollAppBar* m_appBar = nullptr;
    DiceRollBody* m_body = nullptr;
    DiceRollArena* m_arena = nullptr;
    DiceRollCommandDeck* m_deck = nullptr;
    std::unique_ptr<DiceRollShare> m_share;
    std::unique_ptr<DiceRollCelebration> m_celebration;
    // Ended first thing in the destructor; checked after every wait.
    LifetimeGuard m_lifetime;
};

}  // namespace vaylo
