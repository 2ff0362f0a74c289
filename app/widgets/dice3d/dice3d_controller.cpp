/*
 * Implements the controller that forwards a screen's calls to its attached dice stage, plus
 * helpers for stage settings and die colours. Every forwarding call checks the lifetime guard and
 * the stage pointer, so after dispose() or before attach() it does nothing. The queries then
 * report not ready, idle and no outcome. A roll draws its outcome ticket from the controller's
 * entropy before the stage sees it. attach and detach change the stage and notify listeners.
 */
#include "app/widgets/dice3d/dice3d_controller.h"

#include "app/tactile/tactile_errors.h"

#include <utility>

namespace vaylo {

namespace {

QCoro::Task<DiceRollOutcome> failedRoll(std::string message) {
    // Thrown inside the coroutine, so the error reaches the caller through the returned task
    // rather than at the call; the co_return only makes this function a coroutine.
    throw TactileStateError(message);
    co_return DiceRollOutcome{};
}

}  // namespace

std::string toString(DicePhase phase) {
    switch (phase) {
        case DicePhase::idle:
            return "_DicePhase.idle";
        case DicePhase::presim:
            return "_DicePhase.presim";
        case DicePhase::rolling:
            return "_DicePhase.rolling";
        case DicePhase::settling:
            return "_DicePhase.settling";
        case DicePhase::revealed:
            return "_DicePhase.revealed";
    }
    // Reached only for a value outside the listed phases.
    return "_DicePhase.idle";
}

Dice3dController::Dice3dController(QObject* parent)
    : Dice3dController(std::make_unique<RandomOutcomeEntropy>(), parent) {}

Dice3dController::Dice3dController(std::unique_ptr<RandomOutcomeEntropy> entropy, QObject* parent)
    : ChangeNotifier(parent), m_entropy(std::move(entropy)) {}

Dice3dController::~Dice3dController() {
    dispose();
}

QCoro::Task<DiceRollOutcome> Dice3dController::roll(const DiceSpec& spec,
                                                    std::optional<GestureStrength> gesture,
                                                    bool reducedMotion) {
    // Checked before sampling, so no ticket is drawn when there is no stage or the controller is
    // disposed.
    if (m_lifetime.ended() || !m_stage)
        return failedRoll(kDiceNotMountedError);
    // A stage that refuses at the call (still loading) throws here; the ticket is then dropped.
    auto ticket = sampleOutcome(spec, *m_entropy);
    return m_stage->roll(spec, gesture.value_or(GestureStrength::tap()), reducedMotion,
                         std::move(ticket));
}

void Dice3dController::show(const DiceSpec& spec) {
    if (!m_lifetime.ended() && m_stage)
        m_stage->show(spec);
}

void Dice3dController::resetView() {
    if (!m_lifetime.ended() && m_stage)
        m_stage->resetView();
}

void Dice3dController::beginPickup(QPointF offset) {
    if (!m_lifetime.ended() && m_stage)
        m_stage->beginPickup(offset);
}

void Dice3dController::movePickup(QPointF offset) {
    if (!m_lifetime.ended() && m_stage)
        m_stage->movePickup(offset);
}

void Dice3dController::releasePickupForRoll() {
    if (!m_lifetime.ended() && m_stage)
        m_stage->releasePickupForRoll();
}

void Dice3dController::cancelPickup() {
    if (!m_lifetime.ended() && m_stage)
        m_stage->cancelPickup();
}

bool Dice3dController::isReady() const {
    // These queries read only m_stage; dispose() clears it, so they fall back to their defaults
    // without checking the lifetime.
    return m_stage != nullptr && m_stage->sceneReady();
}

DicePhase Dice3dController::phase() const {
    return m_stage ? m_stage->phase() : DicePhase::idle;
}

std::optional<DiceRollOutcome> Dice3dController::lastOutcome() const {
    return m_stage ? m_stage->lastOutcome() : std::nullopt;
}

bool Dice3dController::pickupHolding() const {
    return m_stage != nullptr && m_stage->pickupHolding();
}

void Dice3dController::dispose() {
    m_lifetime.end();
    // Ending the lifetime first makes any later attach a no-op, so a disposed controller cannot
    // take a stage again.
    m_stage = nullptr;
}

void Dice3dController::attach(Dice3dStageBinding* stage) {
    if (m_lifetime.ended())
        return;
    m_stage = stage;
    notify();
}

void Dice3dController::detach(Dice3dStageBinding* stage) {
    // Ignoring a stage that is not the attached one lets an old stage detach late without dropping
    // its replacement.
    if (stage == nullptr || stage != m_stage)
        return;
    m_stage = nullptr;
    notify();
}

void Dice3dController::notify() {
    if (!m_lifetime.ended())
        notifyListeners();
}

Dice3dStageSettings Dice3dStageSettings::forRollScreen() {
    Dice3dStageSettings settings;
    // Only antialias and cameraDistanceScale differ from the struct defaults; the other
    // assignments repeat the defaults.
    settings.antialias = true;
    settings.centerFraming = false;
    settings.cameraDistanceScale = 0.86;
    settings.cameraTargetHeight = 1.0;
    settings.cameraElevationDegrees = 27.0;
    return settings;
}

std::uint32_t dieColorFor(const std::map<DieKind, std::uint32_t>& colors, DieKind kind) {
    if (auto it = colors.find(kind); it != colors.end())
        return it->second;
    // Example: with only a d6 entry, a d20 gets the d6 colour; with an empty map every kind gets
    // the fixed value below.
    if (auto it = colors.find(DieKind::d6); it != colors.end())
        return it->second;
    return 0xFF1565C0;
}

bool dieColorMapsEqual(const std::map<DieKind, std::uint32_t>& a,
                       const std::map<DieKind, std::uint32_t>& b) {
    // Same object means equal without a walk. Otherwise, equal sizes plus every key of a found in
    // b with the same colour leave b no extra keys.
    if (&a == &b)
        return true;
    if (a.size() != b.size())
        return false;
    for (const auto& [kind, color] : a) {
        auto it = b.find(kind);
        if (it == b.end() || it->second != color)
            return false;
    }
    return true;
}

}  // namespace vaylo
