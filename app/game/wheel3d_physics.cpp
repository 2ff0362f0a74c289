/*
 * Steps the wheel's rotor through its phases. flick (or endDrag through it) starts a coast under
 * constant deceleration, and step integrates that coast in closed form each fixed step. When the
 * rotor stops, it either lands exactly on a precomputed target or hands over to a smoothstep
 * settle onto the nearest slice centre, and finishSettlement then returns it to idle. advance
 * feeds frame time into an accumulator and runs step in whole fixed steps; every mutating call
 * except configureSliceCount returns result(), a fresh snapshot with any detent events and at most
 * one settle event. Each slice edge crossed in rotateTo records a detent and kicks the pointer,
 * rocking and sway springs, which decay every step, idle included.
 */
#include "app/game/wheel3d_physics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <sstream>
#include <utility>

#include "app/game/wheel3d_errors.h"

namespace vaylo {

namespace {

// Short alias for the single shared tuning; every config value below is read through it.
constexpr const Wheel3dPhysicsConfig& kCfg = kWheel3dPhysicsConfig;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// A rotor that rests this close to a slice centre counts as resting on it. Angles reached by
// separate arithmetic (a settle's exact target against a centre recomputed from another angle)
// differ by a few ulps; without the tolerance a zero-turn spin onto the slice the rotor already
// shows would read "just behind" as "a whole turn ahead".
constexpr double kRestTolerance = 1e-9;

// Per-step decay factors of the fixed 1/120 s step.
const double kFlashDecay = std::exp(-4.8 * kCfg.fixedStep);
// Per-step energy retention: idle keeps about 0.977 per step (rate 2.8/s) and every other phase
// about 0.997 (0.34/s), so energy fades much faster once the wheel is at rest.
const double kIdleEnergyDecay = std::exp(-kCfg.idleEnergyDecay * kCfg.fixedStep);
const double kMovingEnergyDecay = std::exp(-kCfg.movingEnergyDecay * kCfg.fixedStep);

// +1 for x >= 0, -1 otherwise (zero counts as positive).
double signOf(double x) {
    return x >= 0 ? 1.0 : -1.0;
}

// Wraps a finite angle into [0, 2*pi); fmod keeps the sign of x, so a negative remainder is
// shifted up one turn, e.g. -pi/2 becomes 3*pi/2.
double normalizePositive(double x) {
    double r = std::fmod(x, kTwoPi);
    if (r < 0) {
        r += kTwoPi;
    }
    // A tiny negative remainder plus 2*pi rounds up to 2*pi itself.
    if (r >= kTwoPi) {
        r = 0;
    }
    return r;
}

// Softens energy: clamped to [0, 1], then raised to 1.55, so 0.5 becomes about 0.34 while 0 and 1
// map to themselves; pow is skipped at 1 so full energy stays exact.
double curvedEnergy(double e) {
    const double clamped = std::clamp(e, 0.0, 1.0);
    return clamped >= 1.0 ? 1.0 : std::pow(clamped, 1.55);
}

// Formats a number for error messages with the stream's default six significant digits.
std::string numberText(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// One damped spring step with a hard limit; a spring that hits its limit while still moving
// outward rebounds with `restitution`.
void springStep(double& x, double& v, double k, double c, double limit, double restitution,
                double dt) {
    // Velocity is updated first and the new velocity moves the position (semi-implicit Euler), the
    // usual order for stiff springs at a fixed step.
    v += (-k * x - c * v) * dt;
    x += v * dt;
    // Past the limit the position is pinned to it and only outward motion (v and x with the same
    // sign) is scaled, so the negative restitution values callers pass make it rebound. Example: x
    // = 0.31, v = 2, limit 0.3, restitution -0.12 gives x = 0.3, v = -0.24.
    if (std::abs(x) > limit) {
        x = x > 0 ? limit : -limit;
        if (v * x > 0) {
            v *= restitution;
        }
    }
}

}  // namespace

// Only validates; the rotor starts idle at angle 0 with all motion at rest, from the member
// initialisers.
Wheel3dPhysics::Wheel3dPhysics(int sliceCount) : m_sliceCount(sliceCount) {
    if (sliceCount < 2) {
        throw Wheel3dArgumentError("sliceCount", "must be at least 2", std::to_string(sliceCount));
    }
}

double Wheel3dPhysics::sliceAngle() const {
    // Width of one slice in radians, e.g. pi/2 for four slices.
    return kTwoPi / m_sliceCount;
}

long long Wheel3dPhysics::cellAt(double angle) const {
    // Numbers slice cells along the unwrapped angle, so the cell changes exactly when a slice edge
    // passes the pointer. With equal pointer and first-centre angles in the config this is
    // floor((a/2 - angle)/a): for four slices, angle 0 is cell 0 and angle -pi/2 is cell 1, so
    // positive rotation walks to lower cells.
    const double a = sliceAngle();
    return static_cast<long long>(
        std::floor((kCfg.pointerAngle - angle - (kCfg.firstSliceCenterAngle - a / 2.0)) / a));
}

int Wheel3dPhysics::selectedIndexAt(double angle) const {
    // Wraps the unbounded cell into [0, sliceCount); % keeps the dividend's sign, so cell -1 of
    // four gives -1 and is moved to 3.
    long long index = cellAt(angle) % m_sliceCount;
    if (index < 0) {
        index += m_sliceCount;
    }
    return static_cast<int>(index);
}

double Wheel3dPhysics::motionScale() const {
    // Factor applied to every kick and to the snapshot's outputs.
    return m_reducedMotion ? kCfg.reducedMotionScale : 1.0;
}

double Wheel3dPhysics::energyForSpeed(double speed) const {
    // Linear up to fullEnergySpeed, then saturates at 1: with the config's 18 rad/s, a speed of 9
    // gives 0.5.
    return std::clamp(speed / kCfg.fullEnergySpeed, 0.0, 1.0);
}

double Wheel3dPhysics::angleForSliceCenter(int sliceIndex, double nearAngle, int direction,
                                           int extraTurns) const {
    if (sliceIndex < 0 || sliceIndex >= m_sliceCount) {
        throw Wheel3dRangeError("sliceIndex", sliceIndex, 0, m_sliceCount - 1);
    }
    if (!std::isfinite(nearAngle)) {
        throw Wheel3dArgumentError("nearAngle", "must be finite", numberText(nearAngle));
    }
    if (direction < -1 || direction > 1) {
        throw Wheel3dArgumentError("direction", "must be -1, 0, or 1", std::to_string(direction));
    }
    if (extraTurns < 0) {
        throw Wheel3dArgumentError("extraTurns", "must be non-negative",
                                   std::to_string(extraTurns));
    }
    // Rotor angle, modulo a turn, that puts the slice's centre under the pointer; with equal
    // pointer and first-centre angles it is -sliceIndex*sliceAngle, e.g. -pi/2 for slice 1 of
    // four.
    const double c = kCfg.pointerAngle - (sliceIndex * sliceAngle() + kCfg.firstSliceCenterAngle);
    const double turns = extraTurns * kTwoPi;
    if (direction == 1) {
        // Forward: the smallest non-negative advance from nearAngle to c, plus whole extra turns;
        // from 0 to slice 1 of four that is 3*pi/2, plus 2*pi per turn.
        return nearAngle + normalizePositive(c - nearAngle) + turns;
    }
    if (direction == -1) {
        // Backward mirror: the smallest non-negative retreat, so the same case gives -pi/2.
        return nearAngle - normalizePositive(nearAngle - c) - turns;
    }
    // std::round takes halves away from zero.
    return c + std::round((nearAngle - c) / kTwoPi) * kTwoPi;
}

Wheel3dAdvanceResult Wheel3dPhysics::advance(double elapsedSeconds) {
    // Ignored frame times leave the accumulator untouched.
    if (!std::isfinite(elapsedSeconds) || elapsedSeconds <= 0) {
        return result();
    }
    // Capping a frame at maxFrameTime (0.1 s, twelve steps) keeps a long stall from replaying as a
    // burst of catch-up steps.
    m_accumulator += std::min(elapsedSeconds, kCfg.maxFrameTime);
    Detents detents;
    std::optional<Wheel3dSettleEvent> settled;
    int iterations = 0;
    // The 1e-12 slack lets frame times that should sum to a whole step, but fall a few ulps short,
    // still count as one; the iteration cap bounds one call's work.
    while (m_accumulator + 1e-12 >= kCfg.fixedStep && iterations < kCfg.maxStepsPerAdvance) {
        // After the rotor has come to rest the rest of this frame only consumes time, so one
        // advance never reports two settles.
        if (!settled) {
            settled = step(detents);
        }
        m_accumulator -= kCfg.fixedStep;
        // A leftover that rounding pushed just below zero becomes zero, so no negative debt
        // carries into the next frame.
        if (m_accumulator > -1e-10 && m_accumulator < 0) {
            m_accumulator = 0;
        }
        ++iterations;
    }
    // If the cap stopped the loop with whole steps still owed, those steps are dropped and only
    // the fraction of a step is kept, so the model falls behind wall time rather than owing ever
    // more steps.
    if (iterations >= kCfg.maxStepsPerAdvance && m_accumulator + 1e-12 >= kCfg.fixedStep) {
        m_accumulator = std::fmod(m_accumulator, kCfg.fixedStep);
    }
    return result(std::move(detents), std::move(settled));
}

std::optional<Wheel3dSettleEvent> Wheel3dPhysics::step(Detents& detents) {
    const double dt = kCfg.fixedStep;
    // The clock runs every step, idle included; makeSnapshot uses it as the wobble's time base.
    m_clock += dt;
    std::optional<Wheel3dSettleEvent> settled;

    if (m_phase == Wheel3dMotionPhase::coasting) {
        // Constant deceleration toward zero speed; sigma is the spin direction, with zero speed
        // counted as positive.
        const double sigma = signOf(m_velocity);
        const double timeToStop = m_deceleration > 0 ? std::abs(m_velocity) / m_deceleration
                                                     : std::numeric_limits<double>::infinity();
        // A whole step fits before the rotor would stop, so the position follows x + v*dt -
        // sigma*d*dt^2/2 exactly.
        if (timeToStop > dt + 1e-12) {
            rotateTo(m_angle + m_velocity * dt - 0.5 * sigma * m_deceleration * dt * dt, detents);
            m_velocity -= sigma * m_deceleration * dt;
        } else if (m_targetAngle) {
            // The last step lands on the target itself, so rounding in the closed-form steps
            // never moves the final angle off the slice centre.
            rotateTo(*m_targetAngle, detents);
            m_velocity = 0;
            settled = finishSettlement();
        } else {
            // A free coast ending mid-step moves to the exact stop point, then eases onto the
            // nearest slice centre.
            rotateTo(m_angle + m_velocity * timeToStop -
                         0.5 * sigma * m_deceleration * timeToStop * timeToStop,
                     detents);
            m_velocity = 0;
            beginFreeSettle();
        }
    } else if (m_phase == Wheel3dMotionPhase::settling) {
        m_settleElapsed += dt;
        // Without a target the span is zero and the settle only waits out its time.
        const double target = m_targetAngle.value_or(m_settleFromAngle);
        const double span = target - m_settleFromAngle;
        // The settle follows smoothstep 3p^2 - 2p^3 over m_settleTime; the velocity is its time
        // derivative, zero at both ends, e.g. 1.5*span/m_settleTime at p = 0.5.
        const double p = std::clamp(m_settleElapsed / m_settleTime, 0.0, 1.0);
        rotateTo(m_settleFromAngle + p * p * (3.0 - 2.0 * p) * span, detents);
        m_velocity = span * 6.0 * p * (1.0 - p) / m_settleTime;
        if (p >= 1.0) {
            // Pinned to the target outright so the final angle equals it exactly.
            m_angle = target;
            m_velocity = 0;
            settled = finishSettlement();
        }
    }

    // Secondary motion runs after the rotor, so detent and settle kicks from this step take effect
    // at once.
    energyStep(dt);
    pointerStep(dt);
    presentationStep(dt);
    return settled;
}

void Wheel3dPhysics::rotateTo(double newAngle, Detents& detents) {
    // No movement means no detents and no cell arithmetic.
    if (newAngle == m_angle) {
        return;
    }
    const long long from = cellAt(m_angle);
    const long long to = cellAt(newAngle);
    // Direction of travel, passed to each detent kick.
    const double h = newAngle - m_angle >= 0 ? 1.0 : -1.0;
    const auto emit = [&](long long cell) {
        long long index = cell % m_sliceCount;
        if (index < 0) {
            index += m_sliceCount;
        }
        // Each event carries the energy at the moment of the move; exciteDetent reads m_velocity
        // as the caller left it, which in a coasting step is the speed before this step's
        // deceleration.
        detents.push_back({static_cast<int>(index), m_energy});
        exciteDetent(h);
    };
    // One detent per slice edge crossed, in crossing order; a large jump emits every edge between,
    // so one fast drag delta can produce many events.
    if (to > from) {
        for (long long j = from + 1; j <= to; ++j) {
            emit(j);
        }
    } else if (to < from) {
        // Increasing the angle lowers the cell: from cell 0 to -2 this emits cells -1 then -2,
        // indices 3 and 2 of four.
        for (long long j = from; j > to; --j) {
            emit(j - 1);
        }
    }
    // Assigned only after all events, so the cell comparison above uses the old angle.
    m_angle = newAngle;
}

void Wheel3dPhysics::beginFreeSettle() {
    // Free settle: the winner is the slice under the pointer now, and the rotor eases to that
    // slice's nearest centre, at most half a slice away; the settle is reported as not targeted.
    const int index = selectedIndexAt(m_angle);
    m_outcome = Wheel3dOutcome{index, std::nullopt, std::nullopt};
    m_targeted = false;
    m_settleFromAngle = m_angle;
    m_targetAngle = angleForSliceCenter(index, m_angle);
    m_settleElapsed = 0;
    m_settleTime = m_reducedMotion ? kCfg.reducedMotionSettleDuration : kCfg.settleDuration;
    m_deceleration = 0;
    m_phase = Wheel3dMotionPhase::settling;
}

Wheel3dSettleEvent Wheel3dPhysics::finishSettlement() {
    // A recorded outcome wins; otherwise the slice under the pointer is reported.
    Wheel3dOutcome outcome =
        m_outcome ? *m_outcome
                  : Wheel3dOutcome{selectedIndexAt(m_angle), std::nullopt, std::nullopt};
    // Kicks bounce and rocking in proportion to this spin's release energy, signed by its
    // direction.
    exciteSettlement();
    Wheel3dSettleEvent event{std::move(outcome), m_targeted, m_angle};
    // Back to idle with no target or outcome, so later advances step only the secondary motion.
    m_phase = Wheel3dMotionPhase::idle;
    m_deceleration = 0;
    m_outcome.reset();
    m_targetAngle.reset();
    m_targeted = false;
    return event;
}

Wheel3dAdvanceResult Wheel3dPhysics::flick(const std::optional<Wheel3dOutcome>& outcome,
                                           double angularVelocity, double energy) {
    // All checks come before any state changes, so a throw leaves the model untouched.
    if (!std::isfinite(angularVelocity)) {
        throw Wheel3dArgumentError("angularVelocity", "must be finite",
                                   numberText(angularVelocity));
    }
    if (outcome && (outcome->sliceIndex < 0 || outcome->sliceIndex >= m_sliceCount)) {
        throw Wheel3dRangeError("outcome.sliceIndex", outcome->sliceIndex, 0, m_sliceCount - 1);
    }

    // A drag carries its built-up energy into the release; from any other phase the leftover
    // energy of an earlier spin is discarded first. The result is the larger of that and the
    // caller's energy clamped to [0, 1].
    if (m_phase != Wheel3dMotionPhase::dragging) {
        m_energy = 0;
    }
    m_energy = std::max(m_energy, std::clamp(energy, 0.0, 1.0));
    m_releaseEnergy = m_energy;
    m_dragTravel = 0;
    // Time owed from earlier frames is dropped, so the new spin starts on a step boundary.
    m_accumulator = 0;

    // Speed is clamped to maxSpeed (30 rad/s) and, with reduced motion, to max(8, minTargetSpeed)
    // = 8.
    double v = std::clamp(angularVelocity, -kCfg.maxSpeed, kCfg.maxSpeed);
    if (m_reducedMotion) {
        const double limit = std::max(8.0, kCfg.minTargetSpeed);
        v = std::clamp(v, -limit, limit);
    }
    // A targeted spin gets at least minTargetSpeed; zero velocity counts as positive, so it
    // becomes +5.4.
    if (outcome && std::abs(v) < kCfg.minTargetSpeed) {
        v = signOf(v) * kCfg.minTargetSpeed;
    }
    // An untargeted release at or below freeSettleSpeed skips coasting and eases straight onto the
    // nearest centre.
    if (!outcome && std::abs(v) <= kCfg.freeSettleSpeed) {
        m_velocity = 0;
        beginFreeSettle();
        return result();
    }

    m_phase = Wheel3dMotionPhase::coasting;
    m_velocity = v;
    m_direction = v >= 0 ? 1 : -1;
    m_outcome = outcome;
    m_targeted = outcome.has_value();
    exciteRelease(v);

    if (!outcome) {
        m_targetAngle.reset();
        // Untargeted: coast at the fixed free deceleration and stop wherever that leads.
        m_deceleration = kCfg.freeDeceleration;
        return result();
    }

    // Extra turns grow with energy: 2 + round(energy*4), so energy 0.6 gives 2 + round(2.4) = 4;
    // reduced motion uses 0.
    const int extraTurns =
        m_reducedMotion
            ? kCfg.reducedMotionExtraTurns
            : kCfg.minExtraTurns + static_cast<int>(std::round(
                                       m_energy * (kCfg.maxExtraTurns - kCfg.minExtraTurns)));
    double target = angleForSliceCenter(outcome->sliceIndex, m_angle, m_direction, extraTurns);
    bool resting = false;
    // Only a zero-turn spin can end on the centre the rotor already shows; the nearest-centre
    // check catches that before the forward search sends it a full turn.
    if (extraTurns == 0) {
        const double nearest = angleForSliceCenter(outcome->sliceIndex, m_angle);
        if (std::abs(nearest - m_angle) <= kRestTolerance) {
            target = nearest;
            resting = true;
        }
    }
    const double distance = std::abs(target - m_angle);
    if (!resting && distance > 1e-10) {
        m_targetAngle = target;
        // From v^2 = 2*a*d, the constant deceleration that brings speed v to zero after exactly
        // that distance; v = 10 over 5*pi (about 15.7 rad) gives about 3.18 rad/s^2.
        m_deceleration = v * v / (2.0 * distance);
        return result();
    }
    // Nothing to travel: the rotor snaps to the target and settles at once, returning the settle
    // event with no detents.
    m_angle = target;
    m_velocity = 0;
    return result({}, finishSettlement());
}

Wheel3dAdvanceResult Wheel3dPhysics::beginDrag() {
    // Cancels any spin: motion and energy restart from zero and outcome and target are dropped; a
    // quarter of the bounce and 35% of the flash carry over, while pointer, rock and sway springs
    // keep their state.
    m_phase = Wheel3dMotionPhase::dragging;
    m_velocity = 0;
    m_deceleration = 0;
    m_energy = 0;
    m_releaseEnergy = 0;
    m_dragTravel = 0;
    m_dragVelocity = 0;
    m_bounceOffset *= 0.25;
    m_bounceVelocity *= 0.25;
    m_flash *= 0.35;
    m_outcome.reset();
    m_targetAngle.reset();
    m_targeted = false;
    m_accumulator = 0;
    return result();
}

Wheel3dAdvanceResult Wheel3dPhysics::dragBy(double deltaRadians, double elapsedSeconds) {
    if (!std::isfinite(deltaRadians)) {
        throw Wheel3dArgumentError("deltaRadians", "must be finite", numberText(deltaRadians));
    }
    if (!std::isfinite(elapsedSeconds) || elapsedSeconds <= 0) {
        throw Wheel3dArgumentError("elapsedSeconds", "must be finite and positive",
                                   numberText(elapsedSeconds));
    }
    // A drag starts implicitly on the first delta when beginDrag was not called.
    if (m_phase != Wheel3dMotionPhase::dragging) {
        beginDrag();
    }
    // Exponential smoothing of the measured speed with a 45 ms time constant, independent of frame
    // rate: a 1/60 s frame moves the estimate about 31% of the way to the new sample.
    m_dragVelocity += (deltaRadians / elapsedSeconds - m_dragVelocity) *
                      (1.0 - std::exp(-elapsedSeconds / 0.045));
    m_velocity = std::clamp(m_dragVelocity, -kCfg.maxSpeed, kCfg.maxSpeed);
    m_dragTravel += std::abs(deltaRadians);
    // Drag energy blends 72% current speed with 28% total distance dragged; the distance term
    // saturates, reaching 1 - 1/e (about 0.63) after dragEnergyTravel radians.
    m_energy = std::clamp(0.72 * energyForSpeed(std::abs(m_velocity)) +
                              0.28 * (1.0 - std::exp(-m_dragTravel / kCfg.dragEnergyTravel)),
                          0.0, 1.0);
    Detents detents;
    // The rotor follows the input directly with no step, so detents fire now while energy decay
    // and springs evolve only on advance.
    rotateTo(m_angle + deltaRadians, detents);
    return result(std::move(detents));
}

Wheel3dAdvanceResult Wheel3dPhysics::endDrag(std::optional<double> angularVelocity,
                                             const std::optional<Wheel3dOutcome>& outcome) {
    // Without a velocity, the smoothed drag velocity is used; the current energy is passed too, so
    // flick keeps it as the floor of the release energy.
    return flick(outcome, angularVelocity.value_or(m_dragVelocity), m_energy);
}

void Wheel3dPhysics::configureSliceCount(int value) {
    if (value < 2) {
        throw Wheel3dArgumentError("value", "must be at least 2", std::to_string(value));
    }
    // The same count is a no-op in any phase; a real change is refused while the wheel moves.
    if (value == m_sliceCount) {
        return;
    }
    if (m_phase != Wheel3dMotionPhase::idle) {
        throw Wheel3dStateError("Cannot change wheel slices while the wheel is active");
    }
    m_sliceCount = value;
    // A stored outcome or target would name slices of the old count; the angle is kept, so the
    // selected index may change.
    m_outcome.reset();
    m_targetAngle.reset();
}

Wheel3dAdvanceResult Wheel3dPhysics::setReducedMotion(bool on) {
    // Turning it on scales motion already in flight by reducedMotionScale, the factor new kicks
    // also get; turning it off leaves stored values as they are.
    if (on && !m_reducedMotion) {
        const double s = kCfg.reducedMotionScale;
        for (double* value : {&m_pointerDeflection, &m_pointerVelocity, &m_rockX, &m_rockXVelocity,
                              &m_rockY, &m_rockYVelocity, &m_sway, &m_swayVelocity, &m_bounceOffset,
                              &m_bounceVelocity, &m_flash}) {
            *value *= s;
        }
    }
    m_reducedMotion = on;
    return result();
}

double Wheel3dPhysics::visualAngle() const {
    // Nothing is owed between steps, so the stepped angle is exact.
    if (m_accumulator <= 0) {
        return m_angle;
    }
    if (m_phase == Wheel3dMotionPhase::coasting) {
        const double sigma = signOf(m_velocity);
        const double timeToStop = m_deceleration > 0 ? std::abs(m_velocity) / m_deceleration
                                                     : std::numeric_limits<double>::infinity();
        // Extrapolates the closed-form coast over the unstepped time, never past the stop point
        // or, for a targeted spin, beyond the target in the direction of travel.
        const double w = std::min(m_accumulator, timeToStop);
        double angle = m_angle + m_velocity * w - 0.5 * sigma * m_deceleration * w * w;
        if (m_targetAngle) {
            angle = sigma > 0 ? std::min(angle, *m_targetAngle) : std::max(angle, *m_targetAngle);
        }
        return angle;
    }
    if (m_phase == Wheel3dMotionPhase::settling) {
        const double target = m_targetAngle.value_or(m_settleFromAngle);
        // Runs the smoothstep ahead by the owed time, clamped at its end.
        const double p = std::clamp((m_settleElapsed + m_accumulator) / m_settleTime, 0.0, 1.0);
        return m_settleFromAngle + p * p * (3.0 - 2.0 * p) * (target - m_settleFromAngle);
    }
    // Idle and dragging draw the stepped angle.
    return m_angle;
}

void Wheel3dPhysics::energyStep(double) {
    // While dragging, dragBy sets energy directly and it does not decay.
    if (m_phase == Wheel3dMotionPhase::dragging) {
        return;
    }
    const double decay =
        m_phase == Wheel3dMotionPhase::idle ? kIdleEnergyDecay : kMovingEnergyDecay;
    const double speedEnergy = energyForSpeed(std::abs(m_velocity));
    // Energy decays exponentially but never below what the current speed implies; under 1e-5 it
    // snaps to zero so it reaches a true rest.
    m_energy = std::clamp(std::max(speedEnergy, m_energy * decay), 0.0, 1.0);
    if (m_energy < 1e-5) {
        m_energy = 0;
    }
}

void Wheel3dPhysics::pointerStep(double dt) {
    // The pointer spring rebounds slightly (restitution -0.12) at its deflection limit.
    springStep(m_pointerDeflection, m_pointerVelocity, kCfg.pointerStiffness, kCfg.pointerDamping,
               kCfg.maxPointerDeflection, -0.12, dt);
    if (std::abs(m_pointerDeflection) < 1e-7 && std::abs(m_pointerVelocity) < 1e-7) {
        m_pointerDeflection = 0;
        m_pointerVelocity = 0;
    }
}

void Wheel3dPhysics::presentationStep(double dt) {
    // The second rocking axis is 18% stiffer, 8% more damped and limited to 86% of maxTilt, so the
    // two axes do not move in lockstep; sway uses fixed constants.
    springStep(m_rockX, m_rockXVelocity, kCfg.rockStiffness, kCfg.rockDamping, kCfg.maxTilt, -0.18,
               dt);
    springStep(m_rockY, m_rockYVelocity, kCfg.rockStiffness * 1.18, kCfg.rockDamping * 1.08,
               kCfg.maxTilt * 0.86, -0.18, dt);
    springStep(m_sway, m_swayVelocity, 46.0, 9.4, 1.0, -0.16, dt);
    // Like the pointer's, these springs come to rest exactly: ever smaller moves would keep the
    // wheel's view drawing at rest.
    for (auto [value, velocity] :
         {std::pair{&m_rockX, &m_rockXVelocity}, std::pair{&m_rockY, &m_rockYVelocity},
          std::pair{&m_sway, &m_swayVelocity}}) {
        if (std::abs(*value) < 1e-7 && std::abs(*velocity) < 1e-7) {
            *value = 0;
            *velocity = 0;
        }
    }

    // Bounce is a damped spring with no rebound: the offset is clamped to [-1, 1] and its velocity
    // left unchanged.
    m_bounceVelocity +=
        (-kCfg.bounceStiffness * m_bounceOffset - kCfg.bounceDamping * m_bounceVelocity) * dt;
    m_bounceOffset = std::clamp(m_bounceOffset + m_bounceVelocity * dt, -1.0, 1.0);
    if (std::abs(m_bounceOffset) < 1e-6 && std::abs(m_bounceVelocity) < 1e-6) {
        m_bounceOffset = 0;
        m_bounceVelocity = 0;
    }

    // Flash fades at 4.8 per second, about 0.961 per step, halving in roughly 0.14 s.
    m_flash *= kFlashDecay;
    if (m_flash < 1e-6) {
        m_flash = 0;
    }
}

void Wheel3dPhysics::exciteRelease(double v) {
    const double s = motionScale();
    const double rho = signOf(v);
    // Release strength is speed energy times curved energy, so a big kick needs both; the small
    // constants give every release some motion. Rock X follows the spin direction, rock Y and sway
    // oppose it.
    const double b = energyForSpeed(std::abs(v)) * curvedEnergy(m_energy);
    m_rockXVelocity += (0.74 * b + 0.08) * rho * s;
    m_rockYVelocity -= (0.48 * b + 0.05) * rho * s;
    m_swayVelocity -= (3.25 * b + 0.15) * rho * s;
    m_flash = std::max(m_flash, b * s);
}

void Wheel3dPhysics::exciteDetent(double h) {
    const double s = motionScale();
    const double ec = curvedEnergy(m_energy);
    const double es = energyForSpeed(std::abs(m_velocity));
    // Kick size runs from 0.12 to 1 of detentKick as speed energy goes from 0 to 1: 0.336 for a
    // slow crossing and 2.8 at full speed, times the motion scale. The pointer is pushed against
    // the travel direction; rocking, sway and flash need energy too.
    const double q = (0.12 + 0.88 * std::pow(es, 1.45)) * kCfg.detentKick * s;
    m_pointerVelocity -= h * q;
    m_rockXVelocity += 0.018 * ec * h * q;
    m_rockYVelocity -= 0.011 * ec * h * q;
    m_swayVelocity -= 0.08 * ec * h * q;
    m_flash = std::max(m_flash, es * ec * s);
}

void Wheel3dPhysics::exciteSettlement() {
    // Uses the energy recorded at release, not the decayed current energy, so a long coast still
    // ends with a bounce sized by the flick; zero release energy skips the kick.
    const double e = curvedEnergy(m_releaseEnergy) * motionScale();
    if (e <= 0) {
        return;
    }
    // The bounce starts pushed up and moving back down.
    m_bounceOffset = std::clamp(m_bounceOffset + e, -1.0, 1.0);
    m_bounceVelocity -= 2.4 * e;
    const double b = m_direction * e;
    m_rockXVelocity += 0.48 * b;
    m_rockYVelocity -= 0.32 * b;
    m_swayVelocity -= 2.2 * b;
    m_flash = std::max(m_flash, e);
}

Wheel3dSnapshot Wheel3dPhysics::makeSnapshot() const {
    const double s = motionScale();
    const double ec = curvedEnergy(m_energy);
    const double es = energyForSpeed(std::abs(m_velocity));
    // Idle shows no energy wobble; otherwise wobble is curved energy scaled from 18% to 100% by
    // speed.
    const double e = m_phase == Wheel3dMotionPhase::idle ? 0.0 : ec * (0.18 + 0.82 * es);
    const double eBar = e * s;
    const double theta = m_angle;
    const double tau = m_clock;
    // A shared oscillator phase that moves with both rotor angle and clock, so squash and lift
    // keep changing while the wheel turns and while time passes.
    const double u = 0.56 * theta + 2.7 * tau;
    const double d = m_bounceOffset * s;
    const double sway = m_sway * s;
    const double flash = m_flash * s;
    const double maxTilt = kCfg.maxTilt;

    Wheel3dSnapshot snap;
    snap.angle = m_angle;
    snap.velocity = m_velocity;
    snap.energy = m_energy;
    snap.pointerDeflection =
        std::clamp(m_pointerDeflection * s, -kCfg.maxPointerDeflection, kCfg.maxPointerDeflection);
    // Each output is clamped to its configured range after its sources are mixed.
    snap.tiltX =
        std::clamp(m_rockX * s + kCfg.wobbleGain * eBar * std::sin(0.72 * theta + 3.1 * tau),
                   -maxTilt, maxTilt);
    snap.tiltY = std::clamp(
        m_rockY * s + kCfg.wobbleGain * 0.78 * eBar * std::sin(0.41 * theta - 2.2 * tau + 1.1),
        -maxTilt, maxTilt);
    const double g = kCfg.squashGain;
    // scaleX and scaleY move in opposite senses with energy and bounce, both within 1 ±
    // squashGain; scaleZ only swells.
    snap.scaleX =
        std::clamp(1.0 + g * eBar * (0.68 + 0.32 * std::sin(u)) + g * 0.34 * d, 1.0 - g, 1.0 + g);
    snap.scaleY = std::clamp(
        1.0 - g * eBar * (0.68 + 0.32 * std::cos(0.83 * u + 0.7)) - g * 0.72 * d, 1.0 - g, 1.0 + g);
    snap.scaleZ =
        1.0 + kCfg.swellGain *
                  std::clamp(eBar * (0.46 + 0.26 * std::sin(1.24 * u + 0.4)) + 0.68 * std::abs(d),
                             0.0, 1.0);
    snap.lift = std::clamp(kCfg.maxLift * (0.82 * d + 0.12 * eBar * std::sin(u + 0.5)),
                           -kCfg.maxLift, kCfg.maxLift);
    snap.pointerOffsetX =
        std::clamp(kCfg.maxPointerOffset * sway, -kCfg.maxPointerOffset, kCfg.maxPointerOffset);
    snap.pointerOffsetY = std::clamp(-kCfg.maxPointerOffset * (0.22 * std::abs(sway) + 0.18 * d),
                                     -kCfg.maxPointerOffset, kCfg.maxPointerOffset);
    snap.pointerTwist = std::clamp(kCfg.maxPointerTwist * (0.28 * m_direction * d + sway),
                                   -kCfg.maxPointerTwist, kCfg.maxPointerTwist);
    snap.pointerSquash = kCfg.pointerSquashGain * s *
                         std::pow(std::clamp(std::abs(m_pointerVelocity) / 2.8, 0.0, 1.0), 0.72);
    snap.cameraPush =
        std::clamp(kCfg.maxCameraPush * (0.52 * eBar + 0.75 * std::abs(d) + 0.15 * flash), 0.0,
                   kCfg.maxCameraPush);
    // Reads the already clamped tilts, so the tilts must be set before the camera offsets.
    snap.cameraOffsetX =
        std::clamp(kCfg.maxCameraOffset * (0.46 * sway + 0.3 * snap.tiltY / maxTilt),
                   -kCfg.maxCameraOffset, kCfg.maxCameraOffset);
    snap.cameraOffsetY = std::clamp(kCfg.maxCameraOffset * (0.2 * d - 0.22 * snap.tiltX / maxTilt),
                                    -kCfg.maxCameraOffset, kCfg.maxCameraOffset);
    snap.glow = std::clamp(0.78 * eBar + 0.72 * std::abs(d) + 0.28 * flash, 0.0, 1.0);
    snap.bounce = d;
    // The selected slice follows the stepped angle, not visualAngle.
    snap.selectedIndex = selectedIndexAt(theta);
    snap.phase = m_phase;
    snap.reducedMotion = m_reducedMotion;
    return snap;
}

Wheel3dAdvanceResult Wheel3dPhysics::result(Detents detents,
                                            std::optional<Wheel3dSettleEvent> settled) const {
    return {makeSnapshot(), std::move(detents), std::move(settled)};
}

}  // namespace vaylo
