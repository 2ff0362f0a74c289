/*
 * Runs one dice simulation from launch to result. The constructor draws every die's launch from
 * the shared generator, adds the bodies to a fresh world, and hooks a collide listener on each one
 * that feeds the impact recorder. run() then loops over logical steps: cancel check, step limit,
 * landing assist, tilt fix, engine steps, escape test, quiet count, support gate, rescue and stop
 * test. Support holds the contact list read after the last engine step, and the assist, the tilt
 * fix and the loop all query it. The nudges and rescues draw from the same generator after the
 * launch, so a run repeats only if those draws happen in the same order.
 */
#include "app/tactile/plans/dice_roll_simulation.h"

#include "app/physics/equations/contact_equation.h"
#include "app/physics/objects/body.h"
#include "app/physics/utils/event.h"
#include "app/physics/utils/event_target.h"
#include "app/physics/world/world.h"
#include "app/tactile/die_kind.h"
#include "app/tactile/plans/dice_run_tuning.h"
#include "app/tactile/plans/dice_world.h"

#include <algorithm>
#include <cmath>

namespace vaylo {

namespace {

using physics::Body;

// Only the pose is kept per frame; velocities are not recorded.
DiceBodyFrame captureDiceFrame(const Body& body) {
    return {body.position, body.quaternion};
}

// Replaces the body's velocities rather than adding to them, so a kick sets the motion whatever
// the die was doing before.
void applyKickVelocities(Body& body, const DieKick& kick) {
    body.velocity.set(kick.velocity.x, kick.velocity.y, kick.velocity.z);
    body.angularVelocity.set(kick.angularVelocity.x, kick.angularVelocity.y,
                             kick.angularVelocity.z);
    body.wakeUp();
}

// The same limit applies to linear and angular speed.
bool bodyQuiet(const Body& body, double speedLimit) {
    return dieQuiet(body.velocity.length(), body.angularVelocity.length(), speedLimit, speedLimit);
}

}  // namespace

DiceRollSimulation::Support::Support(const std::vector<std::shared_ptr<Body>>& dice)
    : m_dice(dice) {}

// Keeps only contacts that touch at least one die. A non-die side gets index -1, so a die lying on
// the table is stored as {0, -1, ny} with the y part of the contact normal.
void DiceRollSimulation::Support::readContacts(const physics::World& world) {
    m_contacts.clear();
    for (const physics::ContactEquation* c : world.contactEquations) {
        const int i = dieIndex(c->bi);
        const int j = dieIndex(c->bj);
        if (i < 0 && j < 0)
            continue;
        m_contacts.push_back({i, j, static_cast<double>(c->ni.y)});
    }
}

// Reads the dice's current heights, so a die moved since the step is judged where it is.
bool DiceRollSimulation::Support::supported(int die) {
    m_centreY.resize(m_dice.size());  // the dice are added after the support is made
    for (std::size_t k = 0; k < m_dice.size(); ++k)
        m_centreY[k] = m_dice[k]->position.y;
    return hasSupport(m_contacts, m_centreY, die);
}

// Stops at the first die without support. Each supported() call re-reads all heights first.
bool DiceRollSimulation::Support::allSupported() {
    for (int k = 0; k < static_cast<int>(m_dice.size()); ++k) {
        if (!supported(k))
            return false;
    }
    return true;
}

// A linear search by pointer. The table, the walls and any other body give -1.
int DiceRollSimulation::Support::dieIndex(const Body* body) const {
    for (std::size_t k = 0; k < m_dice.size(); ++k) {
        if (m_dice[k].get() == body)
            return static_cast<int>(k);
    }
    return -1;
}

// m_tiltFixes and m_rescues are never both true, and both are false when startFaces is given.
// m_impactsNeeded caps plan.bounces; with a cap of 4, bounces 7 would need 4 impacts. m_support
// binds to m_dice before launchDice fills it.
DiceRollSimulation::DiceRollSimulation(const DiceRunSetup& setup, SeededRandom& random,
                                       const PlanCancelToken* cancel)
    : m_setup(setup),
      m_random(random),
      m_cancel(cancel),
      m_kinds(setup.spec.dice()),
      m_count(static_cast<std::size_t>(setup.spec.dieCount())),
      m_limits(diceRunLimits(setup.plan.strength, setup.reducedMotion)),
      m_tiltFixes(setup.singleRun && !setup.startFaces),
      m_rescues(!setup.singleRun && !setup.startFaces),
      m_quietSpeed(setup.reducedMotion ? kDiceRunTuning.settle.reducedMotionQuietSpeed
                                       : kDiceRunTuning.settle.quietSpeed),
      m_quietStepsNeeded(setup.reducedMotion ? kDiceRunTuning.settle.reducedMotionQuietSteps
                                             : kDiceRunTuning.settle.quietSteps),
      m_impactsNeeded(std::min(setup.plan.bounces, kDiceRunTuning.settle.maxAwaitedImpacts)),
      m_recorder(setup.spec.dieCount()),
      m_world(buildDiceWorld()),
      m_frames(m_count),
      m_counters(m_count),
      m_support(m_dice) {
    m_dice.reserve(m_count);
    // The launch runs before any other draw from m_random, so every later nudge and rescue
    // continues the same seeded sequence.
    launchDice();
    m_otherDice.reserve(m_count);
}

DiceRollSimulation::~DiceRollSimulation() = default;

void DiceRollSimulation::launchDice() {
    const std::vector<DieLaunchState> launch =
        diceLaunchStates(m_setup.spec, m_setup.plan, m_random, m_setup.startFaces,
                         m_setup.gentleDrop, m_setup.spinScale, m_setup.reducedMotion);
    for (std::size_t i = 0; i < m_count; ++i) {
        const DieLaunchState& state = launch[i];
        auto body = std::make_shared<Body>(
            physics::Vec3(state.position.x, state.position.y, state.position.z),
            buildDieShape(m_kinds[i], state.scale),
            physics::BodyOptions{.mass = 1.0,
                                 .linearDamping = state.linearDamping,
                                 .angularDamping = state.angularDamping});
        body->quaternion.set(state.orientation.x, state.orientation.y, state.orientation.z,
                             state.orientation.w);
        body->velocity.set(state.velocity.x, state.velocity.y, state.velocity.z);
        body->angularVelocity.set(state.angularVelocity.x, state.angularVelocity.y,
                                  state.angularVelocity.z);
        // The listener captures this and the raw body, which is why the simulation cannot be
        // copied or moved.
        Body* raw = body.get();
        const int die = static_cast<int>(i);
        body->addEventListener(
            "collide",
            physics::EventListener(raw, "diceImpact", [this, raw, die](physics::Event& e) {
                const auto& collide = static_cast<const physics::CollideEvent&>(e);
                const double speed =
                    collide.contact ? collide.contact->getImpactVelocityAlongNormal() : 0.0;
                // m_step still holds the previous step's number while the engine steps run. An
                // impact during the first advance is recorded at step 0, although its pose is
                // frame 1. A collision without a contact is recorded with speed 0.
                m_recorder.offer(die, speed, m_step, raw->position.x, raw->position.z);
            }));
        m_world->addBody(body);
        m_dice.push_back(std::move(body));
    }
    // Frame 0 is the launch pose. Each step adds one frame and the loop stops at maxSteps, hence
    // maxSteps + 1.
    for (std::size_t i = 0; i < m_count; ++i) {
        m_frames[i].reserve(static_cast<std::size_t>(m_limits.maxSteps) + 1);
        m_frames[i].push_back(captureDiceFrame(*m_dice[i]));
    }
}

DiceRollRun DiceRollSimulation::run() {
    while (true) {
        // Cancellation is checked before every step, so a cancelled token ends the run with
        // PlanCancelledError instead of a result.
        throwIfCancelled(m_cancel);
        if (m_step >= m_limits.maxSteps)
            break;
        if (m_step >= m_limits.assistStartStep)
            assistLanding();
        if (m_tiltFixes && m_step >= m_limits.minSettleSteps)
            fixTiltedDice();

        advance();
        if (escapedNow()) {
            m_escaped = true;
            break;
        }
        countQuietStep();
        // Neither a rescue nor a stop is considered while any die lacks support, which includes a
        // die in flight.
        if (!m_support.allSupported())
            continue;

        const bool someTilted = anyTilted();
        if (m_rescues && someTilted && allQuiet(kDiceRunTuning.rescue.quietSpeed)) {
            // False means no tilted die had a rescue left, so the run ends with dice still tilted.
            if (!rescueTiltedDice())
                break;
            // A rescue toss starts a fresh quiet streak, so stopping needs a new quiet spell after
            // it.
            m_quietStreak = 0;
            continue;
        }
        if (readyToStop(someTilted))
            break;
    }
    return result();
}

void DiceRollSimulation::assistLanding() {
    const DiceRunTuning::LandingAssist& tuning = kDiceRunTuning.assist;
    // The ramp rises linearly from 0 at assistStartStep to 1 after rampSteps. If rampSteps were
    // 60, then 30 steps in would give 0.5.
    const double ramp =
        std::clamp((m_step - m_limits.assistStartStep) / tuning.rampSteps, 0.0, 1.0);
    for (std::size_t i = 0; i < m_count; ++i) {
        Body& body = *m_dice[i];
        const DieCounters& c = m_counters[i];
        // Within afterKickSteps of a kick or nudge, the damping is set outright to the kicked
        // values, which may lower it so the kick is not damped away. Otherwise damping only ever
        // rises, through max.
        if (m_step - std::max(c.lastKickStep, c.lastNudgeStep) <= tuning.afterKickSteps) {
            body.linearDamping = tuning.kickedLinearDamping;
            body.angularDamping = tuning.kickedAngularDamping;
        } else {
            body.linearDamping = std::max(body.linearDamping,
                                          tuning.linearDamping + tuning.linearDampingRamp * ramp);
            body.angularDamping = std::max(
                body.angularDamping, tuning.angularDamping + tuning.angularDampingRamp * ramp);
        }
        // Upward speed above climbBrakeHeight is scaled by 1 − climbBrake·ramp, reaching its full
        // strength once the ramp reaches 1.
        if (body.position.y > tuning.climbBrakeHeight && body.velocity.y > 0.0f)
            body.velocity.y =
                static_cast<float>(body.velocity.y * (1.0 - tuning.climbBrake * ramp));
        nudgeIfHanging(i, ramp);
    }
}

void DiceRollSimulation::nudgeIfHanging(std::size_t die, double ramp) {
    const DiceRunTuning::LandingAssist& tuning = kDiceRunTuning.assist;
    Body& body = *m_dice[die];
    DieCounters& c = m_counters[die];
    // The support test reads the contacts last: it is the dearest.
    const bool hanging = ramp > tuning.nudgeFromRamp && body.position.y > tuning.nudgeHeight &&
                         std::abs(body.velocity.y) < tuning.nudgeMaxVerticalSpeed &&
                         c.nudgeCount < tuning.maxNudges &&
                         m_step - c.lastNudgeStep > tuning.nudgeSpacingSteps &&
                         !m_support.supported(static_cast<int>(die));
    if (!hanging)
        return;
    // The nudge draws from m_random, so it shifts every later draw in the run.
    const DieKick kick = landingNudge(body.position, m_setup.plan.angle, m_random);
    ++c.nudgeCount;
    c.lastNudgeStep = m_step;
    applyKickVelocities(body, kick);
}

void DiceRollSimulation::fixTiltedDice() {
    const DiceRunTuning::TiltFix& tuning = kDiceRunTuning.tiltFix;
    for (std::size_t i = 0; i < m_count; ++i) {
        const Body& body = *m_dice[i];
        DieCounters& c = m_counters[i];
        const bool level = dieFlatness(m_kinds[i], body.quaternion) >= tuning.levelFlatness;
        const bool moving = body.velocity.length() >= tuning.maxSpeed ||
                            body.angularVelocity.length() >= tuning.maxSpeed;
        // Moving or level dice restart their streak, so a fix needs an unbroken rest while tilted.
        if (level || moving) {
            c.tiltStreak = 0;
            continue;
        }
        // In the air the streak neither grows nor starts over.
        if (!m_support.supported(static_cast<int>(i)))
            continue;
        // A fix comes only after restingSteps supported, tilted, still steps in a row, and at most
        // maxFixes times per die.
        if (++c.tiltStreak < tuning.restingSteps || c.tiltFixCount >= tuning.maxFixes)
            continue;
        fixTilt(i);
    }
}

void DiceRollSimulation::fixTilt(std::size_t die) {
    Body& body = *m_dice[die];
    DieCounters& c = m_counters[die];
    ++c.tiltFixCount;
    c.tiltStreak = 0;
    c.lastKickStep = m_step;
    // The other dice's positions are passed to tiltFix together with the plan's heading.
    m_otherDice.clear();
    for (std::size_t k = 0; k < m_count; ++k) {
        if (k != die)
            m_otherDice.push_back(m_dice[k]->position);
    }
    const DieKick kick = tiltFix(dieUpFaceNormal(m_kinds[die], body.quaternion), body.position,
                                 m_otherDice, m_setup.plan.angle);
    // The hop teleports the die by positionDelta and also sets new velocities. Resetting
    // m_quietStreak keeps the run from stopping right after the kick.
    body.position.set(double(body.position.x) + kick.positionDelta.x,
                      double(body.position.y) + kick.positionDelta.y,
                      double(body.position.z) + kick.positionDelta.z);
    applyKickVelocities(body, kick);
    m_quietStreak = 0;
}

void DiceRollSimulation::advance() {
    const DiceRunTuning::Limits& tuning = kDiceRunTuning.limits;
    for (int k = 0; k < tuning.engineStepsPerStep; ++k)
        m_world->step(tuning.engineStepSeconds);
    // Contacts are read once, after the last engine step, so support reflects the final sub-step
    // only. One frame is stored per logical step, not per engine step.
    m_support.readContacts(*m_world);
    ++m_step;
    for (std::size_t i = 0; i < m_count; ++i)
        m_frames[i].push_back(captureDiceFrame(*m_dice[i]));
}

bool DiceRollSimulation::escapedNow() {
    // A body whose state stopped being finite has left the simulation as surely as one that
    // fell off the table; its non-finite pose is not kept as a frame.
    const bool escaped = std::any_of(m_dice.begin(), m_dice.end(), [](const auto& d) {
        return dieEscaped(d->position, d->quaternion) || !d->hasFiniteState();
    });
    if (!escaped)
        return false;
    // Only the frame just pushed can be non-finite. Dropping it from every die keeps all frame
    // lists the same length; a die that merely fell off keeps its last frame.
    const bool lastFrameFinite =
        std::all_of(m_frames.begin(), m_frames.end(), [](const auto& dieFrames) {
            const DiceBodyFrame& f = dieFrames.back();
            return f.position.isFinite() && f.orientation.isFinite();
        });
    if (!lastFrameFinite) {
        for (auto& dieFrames : m_frames)
            dieFrames.pop_back();
    }
    return true;
}

void DiceRollSimulation::countQuietStep() {
    m_quietStreak = allQuiet(m_quietSpeed) ? m_quietStreak + 1 : 0;
}

// An undefined flatness counts as flat.
bool DiceRollSimulation::tilted(std::size_t die) const {
    // Uses <=, while result() tests flat with >, so a die exactly at the threshold counts as
    // tilted in both places.
    return dieFlatness(m_kinds[die], m_dice[die]->quaternion) <= kDiceRunTuning.settle.flatness;
}

bool DiceRollSimulation::anyTilted() const {
    for (std::size_t i = 0; i < m_count; ++i) {
        if (tilted(i))
            return true;
    }
    return false;
}

bool DiceRollSimulation::allQuiet(double speedLimit) const {
    return std::all_of(m_dice.begin(), m_dice.end(),
                       [speedLimit](const auto& d) { return bodyQuiet(*d, speedLimit); });
}

bool DiceRollSimulation::rescueTiltedDice() {
    bool rescued = false;
    for (std::size_t i = 0; i < m_count; ++i) {
        DieCounters& c = m_counters[i];
        // Untilted dice and dice whose rescues are used up are skipped. The result is false only
        // when no die was kicked.
        if (!tilted(i) || c.rescueCount >= kDiceRunTuning.rescue.maxRescues)
            continue;
        ++c.rescueCount;
        c.lastKickStep = m_step;
        applyKickVelocities(*m_dice[i],
                            tiltRescue(m_dice[i]->position, m_setup.plan.angle, m_random));
        rescued = true;
    }
    return rescued;
}

bool DiceRollSimulation::readyToStop(bool someTilted) const {
    // A single run stops waiting for impacts once the assist has started. A search try waits for
    // m_impactsNeeded recorded impacts.
    const bool enoughImpacts = static_cast<int>(m_recorder.impacts().size()) >= m_impactsNeeded ||
                               (m_setup.singleRun && m_step >= m_limits.assistStartStep);
    // A single run may stop while tilted, leaving its tilt to the tilt fixes and to the stage. A
    // search try must be level to stop.
    return m_step >= m_limits.minSettleSteps && m_quietStreak >= m_quietStepsNeeded &&
           enoughImpacts && (!someTilted || m_setup.singleRun);
}

DiceRollRun DiceRollSimulation::result() {
    DiceRollRun run;
    run.finalFaces.reserve(m_count);
    bool inTray = true;
    bool quiet = true;
    bool flat = true;
    for (std::size_t i = 0; i < m_count; ++i) {
        const physics::Quat orientation = m_dice[i]->quaternion;
        run.finalFaces.push_back(dieFaceUp(m_kinds[i], orientation));
        // Landing needs every die both in the tray and inside the inner walls, and no escape.
        inTray =
            inTray && dieInTray(m_dice[i]->position) && dieInsideInnerWalls(m_dice[i]->position);
        // Quiet is judged at the normal quietSpeed even under reduced motion.
        quiet = quiet && bodyQuiet(*m_dice[i], kDiceRunTuning.settle.quietSpeed);
        flat = flat && dieFlatness(m_kinds[i], orientation) > kDiceRunTuning.settle.flatness;
    }
    run.landed = !m_escaped && inTray;
    run.settled = run.landed && m_support.allSupported() && quiet && flat;
    // Frames and impacts are moved out, so run() can give its result only once.
    run.frames = std::move(m_frames);
    run.impacts = m_recorder.takeImpacts();
    return run;
}

}  // namespace vaylo
