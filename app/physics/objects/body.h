// Rigid body: pose, velocities, mass properties from its shapes, damping, a sleep state
// machine and per-body events ("collide", "sleepy", "sleep", "wakeup").
//
// A body belongs to one world and to that world's thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/physics/collision/aabb.h"
#include "app/physics/math/mat3.h"
#include "app/physics/math/quat.h"
#include "app/physics/math/vec3.h"
#include "app/physics/utils/event_target.h"

namespace vaylo::physics {

class Material;
class Shape;

enum class BodyTypes { dynamic, static_, kinematic };
enum class BodySleepStates { awake, sleepy, sleeping };

std::string toString(BodyTypes type);
std::string toString(BodySleepStates state);

struct BodyOptions {
    double mass = 0.0;
    std::shared_ptr<Material> material = nullptr;
    double linearDamping = 0.01;
    double angularDamping = 0.01;
    double sleepSpeedLimit = 0.1;
    double sleepTimeLimit = 1.0;
};

class Body : public EventTarget {
public:
    // shape may be null for a body without shapes.
    Body(const Vec3& position, std::shared_ptr<Shape> shape, BodyOptions options = {});

    Body& addShape(std::shared_ptr<Shape> shape);
    void updateMassProperties();
    void updateInertiaWorld(bool force = false);
    void updateAABB();
    void updateBoundingRadius();
    void integrate(double dt, bool quatNormalize);
    void sleep();
    void wakeUp();
    void sleepTick(double time);
    Vec3& getVelocityAtWorldPoint(const Vec3& point, Vec3& result) const;
    void updateSolveMassProperties();

    // Whether every component of the pose and the velocities is finite.
    bool hasFiniteState() const;

    int id;
    int index = -1;
    Vec3 position;
    Vec3 previousPosition;
    Vec3 interpolatedPosition;
    Vec3 initialPosition;
    Vec3 velocity;
    Vec3 initialVelocity;
    Vec3 force;
    Vec3 torque;
    double mass;
    double invMass;
    std::shared_ptr<Material> material;
    double linearDamping;
    double angularDamping;
    BodyTypes type;
    BodySleepStates sleepState = BodySleepStates::awake;
    double sleepSpeedLimit;
    double sleepTimeLimit;
    double sleepySince = 0.0;
    bool wakeAfterContacts = false;
    Quat quaternion;
    Quat previousQuaternion;
    Quat interpolatedQuaternion;
    Quat initialQuaternion;
    Vec3 angularVelocity;
    Vec3 initialAngularVelocity;
    std::vector<std::shared_ptr<Shape>> shapes;
    std::vector<Vec3> shapeOffsets;
    std::vector<Quat> shapeOrientations;
    Vec3 inertia;
    Vec3 invInertia;
    Mat3 invInertiaWorld;
    double solveInvMass = 0.0;
    Vec3 solveInvInertia;
    Mat3 solveInvInertiaWorld;
    Vec3 linearFactor{1, 1, 1};
    Vec3 angularFactor{1, 1, 1};
    AABB aabb;
    double boundingRadius = 0.0;
    Vec3 deltaVelocity;
    Vec3 deltaAngularVelocity;
    // Set by the world when the body's state stopped being finite; such a body is left out of
    // every later step (it would otherwise spread NaN to everything it touches).
    bool nonFiniteState = false;

private:
    AABB m_shapeAABB;
};

}  // namespace vaylo::physics
