#include "app/widgets/dice3d/dice3d_stage_core.h"

#include "app/tactile/poses/dice_settle.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The replay of a planned throw, the settle and the reveal: the stage's phases from rolling to
// revealed. The poses themselves come from the pose pipeline (app/tactile/poses).

namespace vaylo {

namespace {

constexpr double kFrameStep = 1.0 / 60.0;

}  // namespace

// ---- replay ----------------------------------------------------------------------------------

double Dice3dStageCore::replayPlaybackRate() const {
    if (m_settings.reducedMotion)
        return 1.0;
    if (!m_launchPlan)
        return 0.82;
    return 0.82 - 0.12 * m_launchPlan->strength;
}

double Dice3dStageCore::replayRateNow() const {
    const double base = replayPlaybackRate();
    if (!m_replay)
        return base;
    const DiceReplayPace pace = DiceReplayPace::forMotion(m_settings.reducedMotion);
    const double shown =
        m_replayStep + pace.framesPerStep * m_stepDriver.accumulator() / kFrameStep;
    return pace.rateNow(base, m_replay->lastStep() - shown, m_replayElapsed);
}

void Dice3dStageCore::beginReplay(PlannedDiceThrow planned) {
    m_pickupReleased = false;
    DiceTrajectoryBounds bounds{
        std::numeric_limits<double>::infinity(),  std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::infinity(),  -std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (const auto& die : planned.replay.trajectory().frames) {
        for (const auto& frame : die) {
            const auto& p = frame.position;
            // A frame that is not finite would poison the framing box; it is left out.
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                continue;
            bounds.minX = std::min(bounds.minX, double(p.x));
            bounds.minY = std::min(bounds.minY, double(p.y));
            bounds.minZ = std::min(bounds.minZ, double(p.z));
            bounds.maxX = std::max(bounds.maxX, double(p.x));
            bounds.maxY = std::max(bounds.maxY, double(p.y));
            bounds.maxZ = std::max(bounds.maxZ, double(p.z));
        }
    }
    if (std::isfinite(bounds.minX))
        m_trajectoryBounds = bounds;
    else
        m_trajectoryBounds.reset();
    // Built with the plan for this set and ticket: every die shows the ticket's face at the end
    // unless the plan already does.
    m_replay.emplace(std::move(planned.replay));
    m_plannedSettle.reset();
    m_plannedSettleFrom = std::move(planned.settleFrom);
    if (!m_plannedSettleFrom.empty())
        m_plannedSettle.emplace(std::move(planned.settle));
    m_settle.reset();
    m_replayStep = 0;
    m_lastAppliedStep = -1;
    m_nextImpactIndex = 0;
    m_replayElapsed = 0.0;
    syncMeshesToSpec();
    applyReplayBlend(0, 0, 0.0);
    setPhase(DicePhase::rolling);
    m_runController.launch(m_runId);

    const int steps = m_replay->trajectory().stepCount();
    const DiceReplayPace pace = DiceReplayPace::forMotion(m_settings.reducedMotion);
    const double rate = replayRateNow() * pace.framesPerStep;
    const double seconds = std::min(steps / 60.0 / rate, pace.capSeconds) + 0.25;
    m_scheduler.cancel(m_replayWatchdog);
    m_replayWatchdog = m_scheduler.scheduleAfter(
        static_cast<qint64>(std::llround(seconds * 1000.0)), [this, alive = m_lifetime.token()] {
            if (!alive)
                return;
            m_replayWatchdog = 0;
            if (m_phase == DicePhase::rolling)
                finishReplayAtRest();
        });
}

void Dice3dStageCore::applyReplayBlend(int a, int b, double u) {
    if (!m_replay)
        return;
    m_replayPosition = {a, b, u};
    const int dice = std::min(poseCount(), m_replay->dieCount());
    for (int i = 0; i < dice; ++i)
        m_dice[static_cast<std::size_t>(i)] = m_replay->pose(i, a, b, u);
}

void Dice3dStageCore::tick(double dt) {
    if (m_lifetime.ended())
        return;
    if (!std::isfinite(dt) || dt < 0.0)
        dt = 0.0;
    m_sceneClock += dt;
    if (m_phase == DicePhase::rolling)
        advanceReplay(dt);
    else if (m_phase == DicePhase::settling)
        advanceSettle(dt);
    if (m_pickupHolding || m_pickupReleased)
        animatePickup(dt);
    frameCamera(dt, false, true);
    animateCameraShake(dt);
}

void Dice3dStageCore::advanceReplay(double dt) {
    if (!m_replay)
        return;
    m_replayElapsed += dt;
    const int last = m_replay->lastStep();
    const DiceReplayPace pace = DiceReplayPace::forMotion(m_settings.reducedMotion);
    const int perStep = pace.framesPerStep;
    const double rate = replayRateNow();
    m_stepDriver.advance(
        [this, last, perStep](double) { m_replayStep = std::min(m_replayStep + perStep, last); },
        dt * rate);
    // Frames that stopped coming for longer than the pace can make up for end at the cap.
    if (pace.capped(m_replayElapsed))
        m_replayStep = last;

    if (m_replayStep != m_lastAppliedStep) {
        m_lastAppliedStep = m_replayStep;
        const auto& impacts = m_replay->trajectory().impacts;
        while (m_nextImpactIndex < impacts.size() &&
               impacts[m_nextImpactIndex].step <= m_replayStep) {
            const DiceImpactEvent impact = impacts[m_nextImpactIndex++];
            const double energy = m_launchPlan ? m_launchPlan->energy : 0.0;
            m_shakeEnergy = std::min(1.0, m_shakeEnergy + impact.speed / 60.0 * energy);
            if (m_settings.onImpact)
                m_settings.onImpact(impact);
            if (m_phase != DicePhase::rolling || !m_replay)
                return;  // the owner's callback ended the roll
        }
    }
    const int b = std::min(m_replayStep + perStep, last);
    const double fraction =
        b == m_replayStep ? 0.0 : std::clamp(m_stepDriver.accumulator() / kFrameStep, 0.0, 1.0);
    applyReplayBlend(m_replayStep, b, fraction);
    if (m_replayStep >= last)
        beginSettle();
}

void Dice3dStageCore::beginSettle() {
    if (!m_replay || !m_runController.ticket())
        return;
    m_scheduler.cancel(m_replayWatchdog);
    m_replayWatchdog = 0;
    m_settleElapsed = 0.0;
    // The dice come to rest from where the replay left them: laid flat on the faces they show,
    // or, when one really left the table, all in the resting layout on the ticket's faces.
    std::vector<double> heights;
    for (int i = 0; i < m_currentSpec.dieCount(); ++i)
        heights.push_back(restHeight(m_currentSpec, i));
    const auto& ticket = m_runController.ticket();
    const bool ticketFaces = !m_replay->trajectory().matchesTicket;
    std::vector<DiePose> shown(m_dice.begin(), m_dice.begin() + poseCount());
    const auto same = [](const DiePose& a, const DiePose& b) {
        return a.position.x == b.position.x && a.position.y == b.position.y &&
               a.position.z == b.position.z && a.orientation.x == b.orientation.x &&
               a.orientation.y == b.orientation.y && a.orientation.z == b.orientation.z &&
               a.orientation.w == b.orientation.w;
    };
    // The dice stand where the plan's settle starts (they always do after a whole replay): it
    // was planned with the throw, off this thread.
    if (m_plannedSettle && shown.size() == m_plannedSettleFrom.size() &&
        std::equal(shown.begin(), shown.end(), m_plannedSettleFrom.begin(), same))
        m_settle = std::move(*m_plannedSettle);
    else
        m_settle =
            planDiceSettle(m_currentSpec, shown, ticketFaces ? &ticket->value.faces() : nullptr,
                           heights, tableView().azimuth);
    m_plannedSettle.reset();
    if (m_settle->toLayout || static_cast<int>(m_dice.size()) != m_currentSpec.dieCount())
        placeDiceAtRest(&ticket->value.faces());
    setPhase(DicePhase::settling);
    m_runController.settle(m_runId);
}

void Dice3dStageCore::advanceSettle(double dt) {
    m_settleElapsed += dt;
    // A set that must make room for dice laid flat takes as long as it needs to move gently.
    const double window =
        std::max(m_settings.reducedMotion ? 0.08 : 0.18, m_settle ? m_settle->minimumSeconds : 0.0);
    if (m_settle && !m_settle->toLayout) {
        const double t = std::min(m_settleElapsed / window, 1.0);
        settlePoses(*m_settle, t, m_settlePoses);
        const int dice = std::min(poseCount(), static_cast<int>(m_settlePoses.size()));
        for (int i = 0; i < dice; ++i)
            m_dice[static_cast<std::size_t>(i)] = m_settlePoses[static_cast<std::size_t>(i)];
    }
    if (m_settleElapsed >= window) {
        m_runController.settled(m_runId);
        reveal(m_runId);
    }
}

void Dice3dStageCore::finishReplayAtRest() {
    if (m_replay && m_replay->trajectory().stepCount() > 0) {
        const int last = m_replay->lastStep();
        m_replayStep = m_lastAppliedStep = last;
        applyReplayBlend(last, last, 0.0);
    }
    beginSettle();
}

void Dice3dStageCore::finishWithoutTrajectory() {
    m_pickupReleased = false;
    syncMeshesToSpec();
    const auto& ticket = m_runController.ticket();
    placeDiceAtRest(ticket ? &ticket->value.faces() : nullptr);
    m_runController.launch(m_runId);
    m_runController.settle(m_runId);
    m_runController.settled(m_runId);
    reveal(m_runId);
}

void Dice3dStageCore::reveal(std::int64_t runId) {
    const auto value = m_runController.reveal(runId);
    if (!value)
        return;
    m_lastOutcome = *value;
    setPhase(DicePhase::revealed);
    if (auto next = std::exchange(m_specAfterReveal, std::nullopt))
        changeSpec(*next);
    // Reduced motion frames the result at once; otherwise the camera's springs carry it from
    // where the settle left it.
    if (m_settings.reducedMotion)
        frameCamera(0.0, /*immediate=*/true, /*preserveOrbit=*/true);
    tiltOverRestingDice(/*eased=*/!m_settings.reducedMotion);
    m_pending.complete(*value);
    if (m_settings.onResult)
        m_settings.onResult(*value);
    notify();
}

}  // namespace vaylo
