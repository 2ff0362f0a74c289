// The dice roller's state and game flow without a window: the current set, room and finish, the
// throw cycle (ready, in flight, ready), the craps and cee-lo games on top of it, the revealed
// result with its celebration, the texts the screen shows and shares, and what each result
// records. The roll screen owns one, feeds it the stage's reports and paints what it says.
//
// Times are milliseconds of a monotonic clock, passed in by the screen.
// Threading: UI thread only.
#pragma once

#include "app/game/cee_lo_roll.h"
#include "app/game/craps_game_state.h"
#include "app/game/dice_environment.h"
#include "app/game/dice_finish.h"
#include "app/game/dice_game_mode.h"
#include "app/screens/dice/dice_setup_model.h"
#include "app/tactile/dice_roll_outcome.h"
#include "app/tactile/dice_spec.h"
#include "app/tactile/gesture.h"

#include <QColor>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace vaylo {

struct CosmeticTheme;

// What one revealed result leaves behind: the history entry and the completed decision.
struct DiceRollRecord {
    QString historyType;
    QString historyResult;
    qint64 optionCount = 0;
    qint64 elapsedMs = 0;
    bool celebrate = false;  // play the celebration confetti (unless motion is reduced)
};

// The colour of the game card: green after a win, red after a loss, the room's accent otherwise.
enum class DiceGameTone { neutral, win, loss };

class DiceRollSession {
public:
    static constexpr double kTickSeconds = 0.05;
    static constexpr double kBurstGapSeconds = 0.12;
    static constexpr int kMaxBurstsPerRoll = 4;

    // spec is used by the custom mode only; environment null takes the mode's default room.
    DiceRollSession(DiceGameMode mode, std::optional<DiceSpec> spec,
                    const DiceEnvironment* environment, DiceFinish finish);

    static QString modeTitle(DiceGameMode mode);
    static QString decisionType(DiceGameMode mode);
    static const DiceEnvironment& defaultEnvironment(DiceGameMode mode);
    // "d6" for one die, else the set's label.
    static QString displaySpecLabel(const DiceSpec& spec);
    // The set's label without blanks around its plus signs ("1d6+1d8+1d20").
    static QString compactSpecLabel(const DiceSpec& spec);

    DiceGameMode mode() const { return m_mode; }
    bool isGame() const { return m_mode != DiceGameMode::custom; }
    const DiceSpec& spec() const { return m_spec; }
    const DiceEnvironment& environment() const { return *m_environment; }
    DiceFinish finish() const { return m_finish; }

    // The stage's reports. setRolling gives true when the value changed.
    void setStageReady(bool ready) { m_stageReady = ready; }
    bool setRolling(bool rolling);
    bool stageReady() const { return m_stageReady; }
    bool rolling() const { return m_rolling; }
    bool gameActive() const { return m_gameActive; }
    bool canThrow() const { return m_stageReady && !m_rolling; }

    // A throw is asked for: starts a new game where one is due, then puts the throw in flight.
    // False (and nothing changes) while one is in flight or the stage is not ready.
    bool beginThrow(const GestureStrength& gesture, qint64 nowMs);
    // The controller refused the throw or it failed: ready again, nothing recorded.
    void throwFailed();
    // The stage revealed `outcome`: the game moves on and the result is shown.
    DiceRollRecord reveal(const DiceRollOutcome& outcome, qint64 nowMs);
    // The screen closes: true when a throw was in flight (the decision is abandoned).
    bool abandonedInFlight() const { return m_rollStartedAtMs.has_value(); }

    // One 50 ms tick of the throw in flight.
    void tick() { m_rollClock += kTickSeconds; }
    // An impact of the replay at table position (x, z): the burst's alignment, or none when the
    // burst is skipped (reduced motion, too soon after the last, or four already this throw).
    std::optional<QPointF> impact(double x, double z, bool reducedMotion);
    int burstCount() const { return m_burstTrigger; }

    // A set, finish and room chosen on the set builder (custom mode). A new set clears the result.
    void applySelection(const DiceSetupSelection& selection);
    void setEnvironment(const DiceEnvironment& room);

    bool hasResult() const { return m_lastTotal.has_value(); }
    const std::optional<DiceRollOutcome>& lastOutcome() const { return m_lastOutcome; }
    const CrapsGameState& crapsState() const { return m_crapsState; }
    const std::optional<QString>& celebration() const { return m_celebration; }
    int resultCount() const { return m_resultCount; }
    int jackpotCount() const { return m_jackpotCount; }
    int rollCount() const { return m_rollCount; }

    // Texts of the screen.
    QString modeTitle() const { return modeTitle(m_mode); }
    QString decisionType() const { return decisionType(m_mode); }
    QString appBarSubtitle() const;
    QString eyebrow() const;
    QString resultHero() const;
    std::optional<QString> resultDescription() const;
    QString detailLine() const;
    QString mainButtonLabel() const;
    // Shorter forms of the main button's label that keep every die of the set.
    QStringList mainButtonShorterLabels() const;
    QString setCardText() const;
    // Shorter forms of the set card's text: the set without blanks, then without its range.
    QStringList setCardShorterTexts() const;
    QString arenaBadgeText() const;
    QString statusTitle() const;
    QString statusDetail() const;
    DiceGameTone statusTone() const;
    QString shareResult() const;
    QString shareSubtitle() const;
    // room id + ":" + theme id + ":" + finish name.
    QString lookKey(const QString& themeId) const;

    // The die colours handed to the stage, by kind.
    std::map<DieKind, std::uint32_t> diceColors(const CosmeticTheme& theme) const;
    double glyphStormIntensity(bool reducedMotion, bool holding, double pickupPower) const;
    std::vector<QColor> glyphStormColors(const CosmeticTheme& theme) const;
    std::int64_t glyphStormSeed() const;
    std::int64_t vortexSeed() const;
    // The vortex shows for the "neon" and "volt" themes while a throw is in flight.
    bool showsVortex(const QString& themeId) const;

private:
    std::optional<QString> celebrationFor(const DiceRollOutcome& outcome) const;
    void clearResult();

    DiceGameMode m_mode;
    DiceSpec m_spec;
    const DiceEnvironment* m_environment;
    DiceFinish m_finish;

    bool m_rolling = false;
    bool m_stageReady = false;
    bool m_gameActive = false;
    std::optional<int> m_lastTotal;
    std::optional<DiceRollOutcome> m_lastOutcome;
    CrapsGameState m_crapsState = CrapsGameState::comeOut();
    std::optional<CeeLoRoll> m_ceeLoRoll;
    std::optional<QString> m_celebration;
    std::optional<qint64> m_rollStartedAtMs;
    double m_rollClock = 0.0;
    int m_burstsThisRoll = 0;
    double m_lastBurstAt = -std::numeric_limits<double>::infinity();
    int m_burstTrigger = 0;
    int m_resultCount = 0;
    int m_jackpotCount = 0;
    int m_rollCount = 0;
    double m_lastGestureStrength = 0.0;
};

}  // namespace vaylo
