/*
 * Holds the roller's state for one screen: mode, dice set, room and finish, the throw in flight,
 * the last revealed outcome, and craps or cee-lo progress. Every text and effect value the parts
 * show is derived from that state. A throw runs beginThrow and then either throwFailed or reveal;
 * reveal commits the outcome and returns the DiceRollRecord for analytics and history. Rooms are
 * only ever held as pointers obtained from diceEnvironmentById, never as the caller's object. The
 * text getters are const reads, so parts may call them in any order after a change.
 */
#include "app/screens/dice/dice_roll_session.h"

#include "app/screens/dice/dice_ui.h"
#include "app/services/cosmetic_theme.h"

#include <algorithm>

namespace vaylo {
namespace {

using dice_ui::qs;

QString joined(const std::vector<int>& faces, const QString& separator) {
    QStringList parts;
    for (int face : faces)
        parts << QString::number(face);
    return parts.join(separator);
}

QString finishName(DiceFinish finish) {
    return finish == DiceFinish::classicWhite ? QStringLiteral("classicWhite")
                                              : QStringLiteral("themed");
}

// The request's set is used only in custom mode, with a single d6 when none is given. Craps always
// uses two d6 and cee-lo three d6, whatever the request says.
DiceSpec startSpec(DiceGameMode mode, const std::optional<DiceSpec>& spec) {
    switch (mode) {
        case DiceGameMode::custom:
            return spec.value_or(DiceSpec::d6());
        case DiceGameMode::craps:
            return DiceSpec::twoD6();
        case DiceGameMode::ceeLo:
            return DiceSpec::multi(DieKind::d6, 3);
    }
    return DiceSpec::d6();
}

}  // namespace

DiceRollSession::DiceRollSession(DiceGameMode mode, std::optional<DiceSpec> spec,
                                 const DiceEnvironment* environment, DiceFinish finish)
    : m_mode(mode),
      m_spec(startSpec(mode, spec)),
      m_environment(environment ? &diceEnvironmentById(environment->id)
                                : &defaultEnvironment(mode)),
      m_finish(finish) {}

QString DiceRollSession::modeTitle(DiceGameMode mode) {
    switch (mode) {
        case DiceGameMode::custom:
            return QStringLiteral("Custom Dice");
        case DiceGameMode::craps:
            return QStringLiteral("Craps");
        case DiceGameMode::ceeLo:
            return QStringLiteral("Cee-lo");
    }
    return {};
}

QString DiceRollSession::decisionType(DiceGameMode mode) {
    switch (mode) {
        case DiceGameMode::custom:
            return QStringLiteral("dice");
        case DiceGameMode::craps:
            return QStringLiteral("dice_craps");
        case DiceGameMode::ceeLo:
            return QStringLiteral("dice_cee_lo");
    }
    return {};
}

const DiceEnvironment& DiceRollSession::defaultEnvironment(DiceGameMode mode) {
    // Cee-lo starts in the "street_cash" room and every other mode in "table".
    return diceEnvironmentById(mode == DiceGameMode::ceeLo ? "street_cash" : "table");
}

QString DiceRollSession::displaySpecLabel(const DiceSpec& spec) {
    // A single die shows as its side count, for example "d20"; larger sets use the spec's own
    // label.
    if (spec.dieCount() == 1)
        return QStringLiteral("d%1").arg(dieSides(spec.dice().front()));
    return qs(spec.label());
}

QString DiceRollSession::compactSpecLabel(const DiceSpec& spec) {
    // For example "d6 + d8" becomes "d6+d8", which is used where width is short.
    return qs(spec.label()).replace(QStringLiteral(" + "), QStringLiteral("+"));
}

bool DiceRollSession::setRolling(bool rolling) {
    // Returns whether the flag changed, so a repeated report of the same state is a no-op for the
    // caller.
    if (m_rolling == rolling)
        return false;
    m_rolling = rolling;
    return true;
}

bool DiceRollSession::beginThrow(const GestureStrength& gesture, qint64 nowMs) {
    if (!canThrow())
        return false;
    // The first throw of a game, or the first after a game ended, starts a fresh game and resets
    // craps to its come-out state.
    if (isGame() && !m_gameActive) {
        m_gameActive = true;
        m_crapsState = CrapsGameState::comeOut();
        clearResult();
    }
    m_rolling = true;
    m_lastGestureStrength = gesture.strength;
    ++m_rollCount;
    clearResult();
    m_burstsThisRoll = 0;
    // Negative infinity makes the first impact of a throw always pass the gap check in impact().
    m_lastBurstAt = -std::numeric_limits<double>::infinity();
    m_rollClock = 0.0;
    m_rollStartedAtMs = nowMs;
    return true;
}

void DiceRollSession::throwFailed() {
    m_rolling = false;
    m_rollStartedAtMs.reset();
}

DiceRollRecord DiceRollSession::reveal(const DiceRollOutcome& outcome, qint64 nowMs) {
    DiceRollRecord record;
    // exchange clears the start time, so a second reveal for the same throw reports 0 ms. For
    // example, a start at 1000 and a reveal at 1850 gives 850, and a clock that steps back gives
    // 0.
    const std::optional<qint64> startedAt = std::exchange(m_rollStartedAtMs, std::nullopt);
    record.elapsedMs = startedAt ? std::max<qint64>(0, nowMs - *startedAt) : 0;
    record.historyType = decisionType();
    record.optionCount = m_spec.dieCount();

    // The craps roll is computed on a copy and committed together with the other fields below, so
    // the state is read whole before anything changes.
    CrapsGameState craps = m_crapsState;
    if (m_mode == DiceGameMode::craps)
        craps = m_crapsState.roll(outcome);
    std::optional<CeeLoRoll> hand;
    if (m_mode == DiceGameMode::ceeLo) {
        // The roller always throws three d6 here; anything else would be a fault upstream, and
        // the result is then shown as a plain total rather than ranked.
        if (outcome.faces().size() == 3 &&
            std::all_of(outcome.faces().begin(), outcome.faces().end(),
                        [](int f) { return f >= 1 && f <= 6; }))
            hand = CeeLoRoll::evaluate(outcome.faces());
    }
    bool gameEnded = false;
    // A cee-lo game ends on any hand except a reroll, and also when the outcome could not be
    // ranked. Craps ends once its verdict resolves. Custom rolls never set m_gameActive.
    if (m_mode == DiceGameMode::ceeLo)
        gameEnded = !hand || hand->kind != CeeLoRollKind::reroll;
    else if (m_mode == DiceGameMode::craps)
        gameEnded = craps.verdict != DiceGameVerdict::unresolved;

    std::optional<QString> celebration;
    // Instant wins and triples use the hand's eyebrow as the celebration. Every other result goes
    // through celebrationFor, which for three d6 only fires on a triple anyway.
    if (hand && (hand->kind == CeeLoRollKind::instantWin || hand->kind == CeeLoRollKind::triple))
        celebration = qs(hand->eyebrowText());
    else
        celebration = celebrationFor(outcome);

    m_rolling = false;
    m_lastTotal = outcome.total();
    m_lastOutcome = outcome;
    m_crapsState = craps;
    m_ceeLoRoll = hand;
    if (gameEnded)
        m_gameActive = false;
    ++m_resultCount;
    // Only instant wins count as jackpots; triples and points do not.
    if (hand && hand->kind == CeeLoRollKind::instantWin)
        ++m_jackpotCount;
    m_celebration = celebration;
    record.celebrate = celebration.has_value();

    // For example, a cee-lo hand reads as its hero text plus " (4-5-6)", and a plain roll of 3 and
    // 4 as "3 + 4 = 7 (" plus the set label and ")".
    if (hand) {
        record.historyResult =
            qs(hand->heroText()) + QStringLiteral(" (") + joined(outcome.faces(), "-") + ")";
    } else {
        record.historyResult = joined(outcome.faces(), QStringLiteral(" + ")) +
                               QStringLiteral(" = ") + QString::number(outcome.total()) +
                               QStringLiteral(" (") + qs(m_spec.label()) + ")";
    }
    return record;
}

std::optional<QString> DiceRollSession::celebrationFor(const DiceRollOutcome& outcome) const {
    const std::vector<int>& faces = outcome.faces();
    // All faces equal on a multi-die set celebrates. A mixed set, such as d6 plus d8 both showing
    // 5, gets the "faces" wording.
    if (m_spec.dieCount() > 1 && faces.size() > 1 &&
        std::all_of(faces.begin(), faces.end(), [&](int f) { return f == faces.front(); })) {
        return m_spec.isHomogeneous() ? QStringLiteral("MATCHING DICE!")
                                      : QStringLiteral("MATCHED FACES!");
    }
    // A single die celebrates only when it shows the set's maximum total, which for one die is its
    // top face.
    if (m_spec.dieCount() == 1 && faces.size() == 1 && faces.front() == m_spec.maxTotal())
        return QStringLiteral("MAX ROLL!");
    return std::nullopt;
}

std::optional<QPointF> DiceRollSession::impact(double x, double z, bool reducedMotion) {
    if (reducedMotion)
        return std::nullopt;
    // Bursts are rate-limited by time since the last burst and by a per-throw count. Both counters
    // are reset in beginThrow.
    if (m_rollClock - m_lastBurstAt < kBurstGapSeconds || m_burstsThisRoll >= kMaxBurstsPerRoll)
        return std::nullopt;
    m_lastBurstAt = m_rollClock;
    ++m_burstsThisRoll;
    ++m_burstTrigger;
    // This maps table coordinates to overlay fractions. For example, x=8, z=0 gives (0.5, 0.2);
    // x=20 gives 1.25, clamped to 0.78; z=34 gives 1.2, clamped to 0.72.
    return QPointF(std::clamp(x / 16.0, -0.78, 0.78), std::clamp(z / 34.0 + 0.2, -0.38, 0.72));
}

void DiceRollSession::clearResult() {
    m_lastTotal.reset();
    m_lastOutcome.reset();
    m_ceeLoRoll.reset();
    m_celebration.reset();
}

void DiceRollSession::applySelection(const DiceSetupSelection& selection) {
    // A new set drops the last result so it is not shown against the wrong dice. The same set
    // keeps it. Neither case touches the cee-lo hand or game state.
    if (!(selection.spec == m_spec)) {
        m_spec = selection.spec;
        m_lastTotal.reset();
        m_lastOutcome.reset();
        m_celebration.reset();
    }
    m_finish = selection.finish;
    if (selection.environment)
        m_environment = &diceEnvironmentById(selection.environment->id);
}

void DiceRollSession::setEnvironment(const DiceEnvironment& room) {
    m_environment = &diceEnvironmentById(room.id);
}

QString DiceRollSession::appBarSubtitle() const {
    const QString finish = m_finish == DiceFinish::classicWhite ? QStringLiteral("Classic white")
                                                                : QStringLiteral("Theme color");
    return qs(m_environment->emoji) + QStringLiteral("  ") + qs(m_environment->name).toUpper() +
           QString::fromUtf8("  \u2022  ") + finish.toUpper();
}

QString DiceRollSession::eyebrow() const {
    // The order is fixed: rolling, then no result, then the cee-lo hand, then a celebration, then
    // the plain label. A cee-lo hand therefore outranks any celebration.
    if (m_rolling)
        return QStringLiteral("ROLLING");
    if (!hasResult())
        return QStringLiteral("READY TO THROW");
    if (m_ceeLoRoll)
        return qs(m_ceeLoRoll->eyebrowText());
    if (m_celebration)
        return *m_celebration;
    return QStringLiteral("YOU ROLLED");
}

QString DiceRollSession::resultHero() const {
    if (m_ceeLoRoll)
        return qs(m_ceeLoRoll->heroText());
    return m_lastTotal ? QString::number(*m_lastTotal) : QString();
}

std::optional<QString> DiceRollSession::resultDescription() const {
    if (m_ceeLoRoll)
        return qs(m_ceeLoRoll->description());
    return std::nullopt;
}

QString DiceRollSession::detailLine() const {
    // Empty while rolling. Before any result it gives a throwing hint worded for one die or
    // several.
    if (m_rolling)
        return {};
    if (!hasResult() || !m_lastOutcome)
        return m_spec.dieCount() == 1 ? QStringLiteral("Grab the die and throw it.")
                                      : QStringLiteral("Grab the dice and throw them.");
    if (const auto description = resultDescription())
        return *description;
    return joined(m_lastOutcome->faces(), QStringLiteral(" + ")) + QStringLiteral(" = ") +
           QString::number(m_lastOutcome->total());
}

QString DiceRollSession::mainButtonLabel() const {
    if (m_rolling)
        return QStringLiteral("IN FLIGHT");
    // Custom mode and a running game read "ROLL" plus the set, for example "ROLL d20". A game not
    // yet started reads "START Craps".
    if (!isGame() || m_gameActive)
        return QStringLiteral("ROLL ") + displaySpecLabel(m_spec);
    return QStringLiteral("START ") + modeTitle();
}

QStringList DiceRollSession::mainButtonShorterLabels() const {
    // Single-die labels are already short, and the START and IN FLIGHT labels have no set to keep,
    // so no shorter forms are offered.
    if (m_rolling || (isGame() && !m_gameActive) || m_spec.dieCount() == 1)
        return {};
    // Where even the blank-free label is too wide, the set stays and the verb goes.
    return {QStringLiteral("ROLL ") + compactSpecLabel(m_spec), compactSpecLabel(m_spec)};
}

QStringList DiceRollSession::setCardShorterTexts() const {
    const QString set = compactSpecLabel(m_spec).toUpper();
    // The forms run longest first: set with range, set alone, then bare set. The range runs from
    // the die count, one per die, to the maximum, for example "RANGE 2–12" for two d6.
    return {QStringLiteral("SET  ") + set + QString::fromUtf8("  \u00B7  RANGE ") +
                QString::number(m_spec.dieCount()) + QString::fromUtf8("\u2013") +
                QString::number(m_spec.maxTotal()),
            QStringLiteral("SET  ") + set, set};
}

QString DiceRollSession::setCardText() const {
    return QStringLiteral("SET  ") + qs(m_spec.label()).toUpper() +
           QString::fromUtf8("  \u00B7  RANGE ") + QString::number(m_spec.dieCount()) +
           QString::fromUtf8("\u2013") + QString::number(m_spec.maxTotal());
}

QString DiceRollSession::arenaBadgeText() const {
    return qs(m_spec.label()).toUpper() +
           QString::fromUtf8(m_rolling ? "  \u2022  IN FLIGHT" : "  \u2022  ARMED");
}

QString DiceRollSession::statusTitle() const {
    if (m_mode == DiceGameMode::craps)
        return qs(m_crapsState.headline);
    if (m_ceeLoRoll)
        return qs(m_ceeLoRoll->eyebrowText());
    return QStringLiteral("Throw three dice");
}

QString DiceRollSession::statusDetail() const {
    if (m_mode == DiceGameMode::craps)
        return qs(m_crapsState.detail);
    if (m_ceeLoRoll)
        return qs(m_ceeLoRoll->description());
    return QStringLiteral("4-5-6 wins, 1-2-3 loses, triples and pair-points make a hand.");
}

DiceGameTone DiceRollSession::statusTone() const {
    // Craps follows its verdict. In cee-lo, points, triples and instant wins are shown as wins.
    // Custom mode, and cee-lo before a hand, are neutral.
    if (m_mode == DiceGameMode::craps) {
        switch (m_crapsState.verdict) {
            case DiceGameVerdict::win:
                return DiceGameTone::win;
            case DiceGameVerdict::loss:
                return DiceGameTone::loss;
            case DiceGameVerdict::unresolved:
                return DiceGameTone::neutral;
        }
    }
    if (m_mode == DiceGameMode::ceeLo && m_ceeLoRoll) {
        switch (m_ceeLoRoll->kind) {
            case CeeLoRollKind::instantWin:
            case CeeLoRollKind::triple:
            case CeeLoRollKind::point:
                return DiceGameTone::win;
            case CeeLoRollKind::instantLoss:
                return DiceGameTone::loss;
            case CeeLoRollKind::reroll:
                return DiceGameTone::neutral;
        }
    }
    return DiceGameTone::neutral;
}

QString DiceRollSession::shareResult() const {
    if (m_ceeLoRoll)
        return qs(m_ceeLoRoll->shareText());
    return m_lastTotal ? QString::number(*m_lastTotal) : QString();
}

QString DiceRollSession::shareSubtitle() const {
    if (m_mode == DiceGameMode::ceeLo) {
        return m_ceeLoRoll ? qs(m_ceeLoRoll->description())
                           : QStringLiteral("Three-dice street classic");
    }
    const QString label = qs(m_spec.label());
    // Multi-die results add their faces after the label. A single die's subtitle is just the
    // label, because its face is the result itself.
    if (m_lastOutcome && m_lastOutcome->faces().size() > 1)
        return label + QString::fromUtf8(" \u00B7 ") +
               joined(m_lastOutcome->faces(), QStringLiteral(" + "));
    return label;
}

QString DiceRollSession::lookKey(const QString& themeId) const {
    return qs(m_environment->id) + ":" + themeId + ":" + finishName(m_finish);
}

std::map<DieKind, std::uint32_t> DiceRollSession::diceColors(const CosmeticTheme& theme) const {
    std::map<DieKind, std::uint32_t> colors;
    // Every die kind gets a colour, not just the set's kinds, so the stage has one for any die.
    // Classic white uses one colour for all of them.
    for (DieKind kind : kDieKinds) {
        colors[kind] = m_finish == DiceFinish::classicWhite ? kClassicWhiteDieColor
                                                            : theme.diceColorValue(dieSides(kind));
    }
    return colors;
}

double DiceRollSession::glyphStormIntensity(bool reducedMotion, bool holding,
                                            double pickupPower) const {
    if (reducedMotion)
        return 0.0;
    // In the "table" room, or while idle and not holding, only a strong throw stirs the storm. A
    // strength of 0.84 gives 0.5, and 0.74 gives 0.1875, raised to the 0.22 floor.
    if (m_environment->id == "table" || (!m_rolling && !holding)) {
        if (m_rolling && m_lastGestureStrength >= 0.74)
            return std::clamp((m_lastGestureStrength - 0.68) / 0.32, 0.22, 1.0);
        return 0.0;
    }
    // Elsewhere, holding follows the pickup power and a throw follows its strength. For example, a
    // pickup power of 0.5 gives 0.16 + 0.32 = 0.48.
    return 0.16 + 0.64 * (holding ? pickupPower : m_lastGestureStrength);
}

std::vector<QColor> DiceRollSession::glyphStormColors(const CosmeticTheme& theme) const {
    // Two rooms have fixed palettes. Every other room takes its colours from the theme, plus
    // white.
    if (m_environment->id == "street_cash")
        return {QColor::fromRgba(0xFFB9FF4A), QColor::fromRgba(0xFFE6D69F),
                QColor::fromRgba(0xFF87BD71)};
    if (m_environment->id == "cyber_rolls")
        return {QColor::fromRgba(0xFF42EF96), QColor::fromRgba(0xFF3CF2FF),
                QColor::fromRgba(0xFFB8FFDF)};
    return {QColor::fromRgba(theme.accent), QColor::fromRgba(theme.secondary),
            QColor::fromRgba(theme.tertiary), QColor(Qt::white)};
}

std::int64_t DiceRollSession::glyphStormSeed() const {
    // The roll count makes each throw's storm differ. For example, a max total of 12, a die count
    // of 2 and a roll count of 3 give 204 + 46 + 93 = 343.
    return static_cast<std::int64_t>(m_spec.maxTotal()) * 17 +
           static_cast<std::int64_t>(m_spec.dieCount()) * 23 +
           static_cast<std::int64_t>(m_rollCount) * 31;
}

std::int64_t DiceRollSession::vortexSeed() const {
    // This seed has no roll count, so the vortex stays the same across throws of one set. For
    // example, a max total of 12 and a die count of 2 give 206.
    return static_cast<std::int64_t>(m_spec.maxTotal()) * 17 + m_spec.dieCount();
}

bool DiceRollSession::showsVortex(const QString& themeId) const {
    // The vortex appears only during a throw, and only under the "neon" or "volt" themes.
    return m_rolling && (themeId == "neon" || themeId == "volt");
}

}  // namespace vaylo
