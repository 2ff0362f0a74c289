// The Dazod Avuzod page: the racer cards, the guide strip, the board, the die area with its
// badges and the status panel, laid out in one column, or in two (11 : 9) when the page is wide
// and low. The player throws the die with a tap, or grabs it and flicks; then Fate throws. The
// race rules (DazodAvuzodRules) say what each throw does; this page performs their waits on the
// injected scheduler, throws the die, walks the markers and records the finish.
//
// Its parts: the die area (RaceDieBox), the pointer over it (lucky_ladder_race_pointer.cpp),
// the rounds and their throws (lucky_ladder_race_roll.cpp) and the layout with the toast
// (lucky_ladder_race_layout.cpp).
//
// Every wait is followed by a check that the page is not being destroyed (its lifetime guard,
// ended first thing in its destructor: the die fails its pending throw from inside that
// destructor) and that the round it belongs to is still the current one; a round of a closed
// page or of an older race changes nothing.
//
// Ownership: the services must outlive the page; the page owns its die. Threading: UI thread.
#pragma once

#include "app/game/dazod_avuzod_rules.h"
#include "app/screens/games/common/game_page.h"
#include "app/screens/games/common/game_services.h"
#include "app/screens/games/dazod_avuzod/race_die.h"
#include "app/tactile/gesture.h"
#include "app/tactile/pointer_grab.h"
#include "toolkit/base/lifetime_guard.h"
#include "toolkit/base/scheduler.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QToolButton;

namespace vaylo {

class ConfettiEmitter;
class DieAreaOverlay;
class ImpactBurst;
class PulseGlow;
class RaceBoard;
class RaceGuide;
class RaceHeader;
class RaceStatusPanel;
class RollResultToast;
class ShareResultButton;

// What a toss resolves to at a pointer position.
struct LadderToss {
    GesturePoint direction;
    double strength = 0.18;
    double speed = 0;
};

class LuckyLadderRaceScreen : public GamePage {
    Q_OBJECT
public:
    static inline const QString kDecisionType = QStringLiteral("lucky_ladder");
    static inline const QString kChargingText = QStringLiteral("Charging the die launcher...");
    static inline const QString kStumbledText =
        QStringLiteral("The die rig stumbled. Tap to relaunch.");
    static constexpr int kRetryWaitMs = 90;
    static constexpr int kMaxSamples = static_cast<int>(PointerGrab::kMaxSamples);
    // The narrowest die area that still holds its turn pill, launch badge and view button side
    // by side.
    static constexpr int kMinBesideDieWidth = 190;

    // The throw of a tap, of Fate and of every momentum roll.
    static GestureStrength tapGesture() {
        return {GestureKind::tap, GestureTier::tap, 0.28, 0.8, {0.0, -1.0}};
    }

    using DieFactory = std::function<std::unique_ptr<RaceDie>(QWidget* parent)>;

    // `makeDie` empty: the die on the dice stage. `seed` null: mystery and prize draws from a
    // generator seeded from the secure random source.
    LuckyLadderRaceScreen(AppServices services, DieFactory makeDie = {},
                          std::optional<std::uint64_t> seed = {}, QWidget* parent = nullptr);
    ~LuckyLadderRaceScreen() override;

    const DazodAvuzodRules& race() const { return m_race; }
    RaceDie& die() { return *m_die; }

    // A new race (refused while a round rolls).
    void start();
    // The die area's tap (and accessibility action).
    void handleDieTap();
    // One round, beginning with the player's throw.
    QCoro::Task<> rollRound(GestureStrength gesture);

    // The die area's pointer handlers: positions are local to the die area, times in ms.
    void diePointerDown(int pointer, QPointF position, qint64 timeMs, bool primary);
    void diePointerMove(int pointer, QPointF position, qint64 timeMs);
    void diePointerUp(int pointer, QPointF position, qint64 timeMs);
    void diePointerCancel(int pointer);

    LadderToss resolvedToss(QPointF position) const;
    QPointF normalizedDiePoint(QPointF position) const;
    bool dieAvailable() const;
    void onDieImpact(double speed);

    QCoro::Task<> showRules();

    // What the page shows and holds.
    bool isHolding() const { return m_dieHolding; }
    bool isDragged() const { return m_grab.dragged(); }
    double diePower() const { return m_diePower; }
    const std::vector<GestureSample>& dieSamples() const { return m_grab.samples(); }
    int impactHapticsGiven() const { return m_impactHaptics; }
    bool isWide() const { return m_wide; }
    bool isCompact() const { return m_compact; }
    QString dieAreaLabel() const;
    QString launchBadgeText() const;
    QWidget* dieArea() const { return m_dieBox; }
    RaceBoard* board() const { return m_board; }
    RaceHeader* header() const { return m_header; }
    RaceStatusPanel* statusPanel() const { return m_statusPanel; }
    ShareResultButton* shareButton() const { return m_share; }
    QToolButton* newRaceButton() const { return m_newRace; }
    RollResultToast* toast() const { return m_toast; }
    const ConfettiEmitter* confetti() const { return m_confetti; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<std::optional<int>> rollDieOrRecover(RunGuard::Token round,
                                                     GestureStrength gesture);
    void clearDiePointer();
    void onFinished(const RaceFinish& finish);
    void syncToast();
    void refresh();
    void layoutContent();
    void keepStatusClear();
    void placeToast();

    AppServices m_services;
    LifetimeGuard m_lifetime;
    DazodAvuzodRules m_race;
    std::unique_ptr<RaceDie> m_die;
    bool m_dieReady = false;
    bool m_dieLaidOut = false;  // the die area has had its size from the layout
    // A drag from 8 px of travel.
    PointerGrab m_grab{{.moveThreshold = 8, .minDimensionShare = 0.18}};
    bool m_dieHolding = false;
    double m_diePower = 0.18;
    bool m_reducedMotion = false;
    int m_impactHaptics = 0;
    std::optional<std::int64_t> m_lastImpactHapticAt;
    Scheduler::TimerId m_toastTimer = 0;
    int m_toastSerial = 0;
    bool m_wide = false;
    bool m_compact = false;

    RaceHeader* m_header;
    RaceGuide* m_guide;
    RaceBoard* m_board;
    PulseGlow* m_pulse;
    QWidget* m_dieBox;
    DieAreaOverlay* m_overlay;
    RollResultToast* m_toast;
    QToolButton* m_resetView;
    RaceStatusPanel* m_statusPanel;
    ShareResultButton* m_share;
    QToolButton* m_newRace;
    ConfettiEmitter* m_confetti;
    ImpactBurst* m_burst;
};

}  // namespace vaylo
