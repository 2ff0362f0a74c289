/*
 * Runs one coin flip to its end on a private physics world. The constructor builds the room, the
 * launcher and the coin, launches the coin and hooks a collide listener that feeds the impact
 * recorder with the current step. It also records frame 0. run then steps the world, one frame per
 * step, until a stop test ends the loop. result reads the coin's final pose and moves the
 * accumulated run out, so frames hold one entry more than the steps taken.
 */
#include "app/tactile/plans/coin_flip_simulation.h"

#include "app/physics/equations/contact_equation.h"
#include "app/physics/objects/body.h"
#include "app/physics/utils/event.h"
#include "app/physics/utils/event_target.h"
#include "app/physics/world/world.h"
#include "app/tactile/plans/coin_flip_tuning.h"
#include "app/tactile/plans/coin_world.h"

#include <algorithm>
#include <cmath>

namespace vaylo {

namespace {

// Copies the body's position and quaternion, component by component, into the tactile frame types.
CoinFlipFrame captureCoinFrame(const physics::Body& body) {
    return {{body.position.x, body.position.y, body.position.z},
            {body.quaternion.x, body.quaternion.y, body.quaternion.z, body.quaternion.w}};
}

}  // namespace

// Members initialise in declaration order. Example: a plan with 5 bounces gives m_wantedImpacts
// min(5, 2) = 2.
CoinFlipSimulation::CoinFlipSimulation(const CoinFlipSetup& setup, const PlanCancelToken* cancel)
    : m_launcherExitStep(setup.launcherExitStep),
      m_cancel(cancel),
      m_stepLimit(coinStepLimit(setup.plan.strength)),
      m_wantedImpacts(static_cast<std::size_t>(
          std::min(setup.plan.bounces, kCoinFlipTuning.maxAwaitedImpacts))),
      m_world(buildCoinWorld()),
      m_launcher(addCoinLauncherColliders(*m_world)),
      m_coin(buildCoinBody(setup.releaseOrientation, setup.releasePosition, setup.plan.strength)) {
    applyCoinLaunch(*m_coin, setup.plan, setup.spinSign, setup.spinScale);
    m_coin->addEventListener(
        "collide", physics::EventListener(m_coin.get(), "coinImpact", [this](physics::Event& e) {
            const auto& collide = static_cast<const physics::CollideEvent&>(e);
            // A collision without a contact reports speed 0, which is below impactMinSpeed and is
            // never recorded.
            const double speed =
                collide.contact ? collide.contact->getImpactVelocityAlongNormal() : 0.0;
            // During a world step, m_step still counts only the steps completed before it, because
            // advance increments it afterwards.
            m_recorder.offer(speed, m_step);
        }));
    m_world->addBody(m_coin);
    // Room for frame 0 plus one frame per step up to the limit.
    m_run.frames.reserve(static_cast<std::size_t>(m_stepLimit) + 1);
    m_run.frames.push_back(captureCoinFrame(*m_coin));
}

CoinFlipSimulation::~CoinFlipSimulation() = default;

CoinFlipRun CoinFlipSimulation::run() {
    // The cancel check comes before any work, and the launcher is removed before the step it is
    // due at. The escape test comes before the quiet count, so an escaped run ends with its
    // out-of-room frame last.
    while (m_step < m_stepLimit) {
        throwIfCancelled(m_cancel);
        removeLauncherIfDue();
        advance();
        if (leftRoom()) {
            m_run.escaped = true;
            break;
        }
        countQuietStep();

        const physics::Vec3 up = upAxis();
        const bool isFlat = flat(up);
        const bool isAsleep = asleep();
        // A coin asleep but not flat is nudged. When the nudge is refused the loop stops, and
        // result reports the run as not flat.
        if (!isFlat && isAsleep && !nudgeOffEdge(up))
            break;
        if (settled(isFlat, isAsleep))
            break;
    }
    return result();
}

void CoinFlipSimulation::removeLauncherIfDue() {
    // It fires at most once, since m_step only grows and must equal the exit step. The coin is
    // woken so that one resting on the launcher falls instead of staying asleep in the air.
    if (!m_launcherExitStep || m_step != *m_launcherExitStep)
        return;
    for (const auto& box : m_launcher)
        m_world->removeBody(box.get());
    m_coin->wakeUp();
}

void CoinFlipSimulation::advance() {
    m_world->step(kCoinFlipTuning.stepSeconds);
    ++m_step;
    m_run.frames.push_back(captureCoinFrame(*m_coin));
}

bool CoinFlipSimulation::leftRoom() const {
    const CoinFlipFrame& last = m_run.frames.back();
    // A non-finite orientation counts as leaving the room too.
    return !coinInsideRoom(last.position) || !last.orientation.isFinite();
}

void CoinFlipSimulation::countQuietStep() {
    const bool still = m_coin->velocity.length() < kCoinFlipTuning.quietSpeed &&
                       m_coin->angularVelocity.length() < kCoinFlipTuning.quietAngularSpeed;
    // Any step with motion above either limit resets the streak to zero.
    m_quietStreak = still ? m_quietStreak + 1 : 0;
}

physics::Vec3 CoinFlipSimulation::upAxis() const {
    return m_coin->quaternion.vmult(physics::Vec3(0, 1, 0));
}

bool CoinFlipSimulation::flat(const physics::Vec3& up) const {
    return std::abs(up.y) > kCoinFlipTuning.flatUpY;
}

bool CoinFlipSimulation::asleep() const {
    return m_coin->sleepState == physics::BodySleepStates::sleeping;
}

bool CoinFlipSimulation::nudgeOffEdge(const physics::Vec3& up) {
    if (m_nudges >= kCoinFlipTuning.maxEdgeNudges)
        return false;
    ++m_nudges;
    // The axis that turns the coin's axis toward straight up (or down, when it leans that way).
    const double toward = up.y >= 0.0f ? 1.0 : -1.0;
    physics::Vec3 axis;
    // The cross product of up with ±y is perpendicular to both, and its length shrinks as the
    // coin's axis nears vertical. A near-zero length leaves no side to tip toward, yet that
    // attempt still counts against maxEdgeNudges.
    up.cross2(physics::Vec3(0, toward, 0), axis);
    if (axis.length() < kCoinFlipTuning.minEdgeLean)
        return false;
    axis.normalize();
    m_coin->wakeUp();
    const double spin = kCoinFlipTuning.edgeNudgeSpin;
    // The nudge replaces the coin's angular velocity rather than adding to it.
    m_coin->angularVelocity.set(spin * axis.x, spin * axis.y, spin * axis.z);
    m_quietStreak = 0;
    return true;
}

bool CoinFlipSimulation::settled(bool isFlat, bool isAsleep) const {
    // A flat coin that has fallen asleep settles at once, whatever the step count or number of
    // impacts.
    return isFlat && (isAsleep || (m_step >= kCoinFlipTuning.minimumSteps &&
                                   m_quietStreak >= kCoinFlipTuning.quietSteps &&
                                   m_recorder.impacts().size() >= m_wantedImpacts));
}

CoinFlipRun CoinFlipSimulation::result() {
    const physics::Quat finalOrientation(m_coin->quaternion.x, m_coin->quaternion.y,
                                         m_coin->quaternion.z, m_coin->quaternion.w);
    m_run.heads = coinFaceIsHeads(finalOrientation);
    // heads is computed even for an escaped run, but such a run is never flat.
    m_run.flat = !m_run.escaped && flat(upAxis());
    m_run.impacts = m_recorder.takeImpacts();
    return std::move(m_run);
}

}  // namespace vaylo
