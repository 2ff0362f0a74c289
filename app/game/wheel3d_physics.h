// The decision wheel's rotor as an analytic one-axis model, stepped in closed form at 120 Hz.
//
// The winner is drawn before the wheel moves and handed in as a Wheel3dOutcome; the model then
// picks the constant deceleration that brings the rotor to rest exactly on that slice's centre
// after a number of extra turns that grows with the spin's energy. A release without an outcome
// coasts and then eases onto the nearest slice centre. Beside the rotor it runs the secondary
// motion (sprung pointer, rocking, sway, bounce, flash) that the stage presents.
//
// UI thread only; one model per wheel controller. Every operation returns a fresh result value.
// Errors leave the model exactly as it was before the call.
#pragma once

#include <optional>
#include <vector>

#include "app/game/wheel3d_records.h"

namespace vaylo {

struct Wheel3dPhysicsConfig {
    double pointerAngle = 1.5707963267948966;
    double firstSliceCenterAngle = 1.5707963267948966;
    double fixedStep = 0.008333333333333333;
    double maxFrameTime = 0.1;
    int maxStepsPerAdvance = 16;
    double freeDeceleration = 4.2;
    double freeSettleSpeed = 0.08;
    double minTargetSpeed = 5.4;
    double maxSpeed = 30.0;
    int minExtraTurns = 2;
    int maxExtraTurns = 6;
    int reducedMotionExtraTurns = 0;
    double settleDuration = 0.24;
    double reducedMotionSettleDuration = 0.08;
    double fullEnergySpeed = 18.0;
    double dragEnergyTravel = 5.026548245743669;
    double movingEnergyDecay = 0.34;
    double idleEnergyDecay = 2.8;
    double pointerStiffness = 142.0;
    double pointerDamping = 13.5;
    double detentKick = 2.8;
    double maxPointerDeflection = 0.3;
    double rockStiffness = 34.0;
    double rockDamping = 7.8;
    double maxTilt = 0.17;
    double wobbleGain = 0.09;
    double squashGain = 0.105;
    double swellGain = 0.28;
    double maxLift = 0.13;
    double maxPointerTwist = 0.055;
    double maxPointerOffset = 0.09;
    double pointerSquashGain = 0.22;
    double maxCameraPush = 0.38;
    double maxCameraOffset = 0.1;
    double bounceStiffness = 92.0;
    double bounceDamping = 11.5;
    double reducedMotionScale = 0.06;
};

// The one tuning every model uses.
inline constexpr Wheel3dPhysicsConfig kWheel3dPhysicsConfig{};

class Wheel3dPhysics {
public:
    // sliceCount must be at least 2.
    explicit Wheel3dPhysics(int sliceCount);

    // Advances by the elapsed frame time in fixed steps. Never fails: an elapsed time that is NaN,
    // infinite or not positive returns the current state without stepping.
    Wheel3dAdvanceResult advance(double elapsedSeconds);

    // Releases the rotor, toward the outcome when one is given.
    Wheel3dAdvanceResult flick(const std::optional<Wheel3dOutcome>& outcome, double angularVelocity,
                               double energy);

    Wheel3dAdvanceResult beginDrag();
    Wheel3dAdvanceResult dragBy(double deltaRadians, double elapsedSeconds);
    Wheel3dAdvanceResult endDrag(std::optional<double> angularVelocity = std::nullopt,
                                 const std::optional<Wheel3dOutcome>& outcome = std::nullopt);

    void configureSliceCount(int value);
    Wheel3dAdvanceResult setReducedMotion(bool on);

    // The rotor angle that puts the centre of sliceIndex under the pointer: the nearest one to
    // nearAngle (direction 0), or the first at or ahead of it in that direction plus extraTurns.
    double angleForSliceCenter(int sliceIndex, double nearAngle, int direction = 0,
                               int extraTurns = 0) const;
    int selectedIndexAt(double angle) const;

    // The rotor angle to draw this frame, carried forward over the time not yet stepped.
    double visualAngle() const;

    Wheel3dSnapshot snapshot() const { return makeSnapshot(); }

    int sliceCount() const { return m_sliceCount; }
    double angle() const { return m_angle; }
    double velocity() const { return m_velocity; }
    double deceleration() const { return m_deceleration; }
    double energy() const { return m_energy; }
    double accumulator() const { return m_accumulator; }
    double clock() const { return m_clock; }
    Wheel3dMotionPhase phase() const { return m_phase; }
    bool reducedMotion() const { return m_reducedMotion; }
    bool targeted() const { return m_targeted; }
    const std::optional<Wheel3dOutcome>& outcome() const { return m_outcome; }
    std::optional<double> targetAngle() const { return m_targetAngle; }

private:
    using Detents = std::vector<Wheel3dDetentEvent>;

    double sliceAngle() const;
    long long cellAt(double angle) const;
    double motionScale() const;
    double energyForSpeed(double speed) const;

    std::optional<Wheel3dSettleEvent> step(Detents& detents);
    void rotateTo(double newAngle, Detents& detents);
    void beginFreeSettle();
    Wheel3dSettleEvent finishSettlement();

    void energyStep(double dt);
    void pointerStep(double dt);
    void presentationStep(double dt);
    void exciteRelease(double v);
    void exciteDetent(double h);
    void exciteSettlement();

    Wheel3dSnapshot makeSnapshot() const;
    Wheel3dAdvanceResult result(Detents detents = {},
                                std::optional<Wheel3dSettleEvent> settled = std::nullopt) const;

    int m_sliceCount;
    double m_angle = 0;
    double m_velocity = 0;
    double m_deceleration = 0;
    double m_energy = 0;
    double m_releaseEnergy = 0;
    double m_dragTravel = 0;
    double m_dragVelocity = 0;
    double m_pointerDeflection = 0;
    double m_pointerVelocity = 0;
    double m_rockX = 0;
    double m_rockXVelocity = 0;
    double m_rockY = 0;
    double m_rockYVelocity = 0;
    double m_sway = 0;
    double m_swayVelocity = 0;
    double m_bounceOffset = 0;
    double m_bounceVelocity = 0;
    double m_flash = 0;
    double m_clock = 0;
    double m_accumulator = 0;
    bool m_reducedMotion = false;
    int m_direction = 1;
    Wheel3dMotionPhase m_phase = Wheel3dMotionPhase::idle;
    std::optional<Wheel3dOutcome> m_outcome;
    bool m_targeted = false;
    std::optional<double> m_targetAngle;
    double m_settleFromAngle = 0;
    double m_settleElapsed = 0;
    double m_settleTime = 0;
};

}  // namespace vaylo
