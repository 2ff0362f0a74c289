// The dice roller: one screen for the custom roll, craps and cee-lo. It holds one dice controller
// and shows one dice stage in its arena; the controller draws every throw's outcome before
// anything moves, and the screen only asks for a throw (main button, or grab-and-toss over the
// arena) and takes the revealed outcome from the stage. From that it shows the mode's result and
// celebration, records one history entry and the decision's analytics, and offers a share card.
//
// The state and game flow are DiceRollSession's, the grab-and-toss DiceTossInput's; this widget
// lays them out and carries out what they decide.
//
// Ownership: the services must outlive the screen; the controller and the stage are the screen's
// and end with it (a throw in flight is then abandoned and its planning cancelled).
// Threading: UI thread only.
#pragma once

#include "app/screens/dice/dice_roll_session.h"
#include "app/screens/dice/dice_setup_screen.h"
#include "app/screens/dice/dice_toss_input.h"
#include "app/services/app_services.h"
#include "app/widgets/dice3d/dice3d_controller.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class QBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace vaylo {

class AnalyticsService;
class AudioService;
class Clock;
class ConfettiEmitter;
class CosmeticService;
struct CosmeticTheme;
class DiceGlyphStorm;
class DiceRoomAtmosphere;
class EmojiText;
class HistoryService;
class ImpactBurst;
class JuiceButton;
class JuiceConfetti;
class JuiceTitle;
class JuicyResultText;
class MatrixVortex;
class ShareCardService;
class ShareFab;

// What the screen is built with beyond the shared services; tests stand doubles in.
struct DiceRollScreenSettings {
    Dice3dStageFactory makeStage;  // empty: the real stage
};

class DiceRollScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSideDeckMinWidth = 700;
    static constexpr int kCompactHeight = 500;
    // The bottom deck's arena never gets less than this.
    static constexpr int kArenaMinHeight = 170;
    // A bottom deck in a body lower than this leaves out its detail line.
    static constexpr int kShortBodyHeight = 540;

    DiceRollScreen(AppServices services, const DiceRollRequest& request,
                   DiceRollScreenSettings settings = {}, QWidget* parent = nullptr);
    ~DiceRollScreen() override;

    const DiceRollSession& session() const { return m_session; }
    const DiceTossInput& tossInput() const { return m_toss; }
    Dice3dController& controller() { return *m_controller; }
    Dice3dStageView* stage() const { return m_stage; }
    bool isSideDeck() const { return m_sideDeck; }
    bool isCompactDeck() const { return m_compactDeck; }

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
    static bool usesSideDeck(QSize body);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class Body;
    class Arena;
    class SceneBox;
    class RoomTint;
    class TossGuide;
    class SetCard;
    class StatusCard;
    class DetailLine;

    QWidget* buildAppBar();
    QWidget* buildArena(QWidget* parent);
    QWidget* buildDeck(QWidget* parent);
    Dice3dStageSettings stageSettings();
    void watchStageInput(QWidget* widget);
    void applyLayout();
    void refresh();
    void layoutSceneOverlays();
    // The bar's room line on one line: set smaller, then cut short, where the bar is narrow.
    void fitBarSubtitle();
    void placeShareButton();
    void dropHold();
    void keepFocusOffLeavingControls();

    void onReadyChanged(bool ready);
    void onRollingChanged(bool rolling);
    void onResult(const DiceRollOutcome& outcome);
    void onImpact(const DiceImpactEvent& event);
    void runEffect(const DiceTossEffect& effect);
    qint64 nowMs() const;
    bool motionReduced() const;
    const CosmeticTheme& activeTheme() const;

    AppServices m_services;
    DiceRollScreenSettings m_settings;
    const Clock& m_clock;
    DiceRollSession m_session;
    DiceTossInput m_toss;
    std::unique_ptr<Dice3dController> m_controller;
    bool m_closing = false;
    bool m_sideDeck = false;
    bool m_compactDeck = false;
    bool m_shortDeck = false;
    bool m_focusBackToMain = false;
    QTimer m_progressTimer;
    quint64 m_cosmeticsListener = 0;

    // App bar.
    JuiceTitle* m_title = nullptr;
    EmojiText* m_subtitle = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_roomsButton = nullptr;
    QToolButton* m_themesButton = nullptr;
    QWidget* m_appBar = nullptr;

    // Body and arena.
    Body* m_body = nullptr;
    QBoxLayout* m_main = nullptr;
    Arena* m_arena = nullptr;
    SceneBox* m_sceneBox = nullptr;
    Dice3dStageView* m_stage = nullptr;
    int m_barSide = 0;  // width of each side column of the bar
    RoomTint* m_tint = nullptr;
    ImpactBurst* m_burst = nullptr;
    DiceRoomAtmosphere* m_atmosphere = nullptr;
    DiceGlyphStorm* m_storm = nullptr;
    MatrixVortex* m_vortex = nullptr;
    TossGuide* m_guide = nullptr;
    QWidget* m_arenaBadge = nullptr;
    QLabel* m_arenaBadgeIcon = nullptr;
    QLabel* m_arenaBadgeText = nullptr;
    QToolButton* m_resetButton = nullptr;
    QLabel* m_hint = nullptr;
    class AnimatedValue* m_hintOpacity = nullptr;

    // Command deck.
    QWidget* m_deck = nullptr;
    QLabel* m_eyebrow = nullptr;
    QWidget* m_heroBox = nullptr;
    QLabel* m_rollingText = nullptr;
    QLabel* m_diceIcon = nullptr;
    JuicyResultText* m_hero = nullptr;
    DetailLine* m_detail = nullptr;
    QPushButton* m_rulesButton = nullptr;
    SetCard* m_setCard = nullptr;
    StatusCard* m_statusCard = nullptr;
    JuiceButton* m_mainButton = nullptr;
    QProgressBar* m_progress = nullptr;

    ShareFab* m_share = nullptr;
    JuiceConfetti* m_resultConfetti = nullptr;
    ConfettiEmitter* m_celebration = nullptr;

    Dice3dStageSettings m_appliedSettings;
    bool m_settingsApplied = false;
};

}  // namespace vaylo
