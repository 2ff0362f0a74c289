/*
 * Rigid body behaviour. The constructor sets mass and type, and mass properties are rebuilt from
 * the body's world bounding box whenever a shape is added. Each step, integrate advances the
 * velocities from force and torque and then the pose. updateSolveMassProperties chooses the
 * inverses handed on, and sleepTick drives the awake → sleepy → sleeping state machine, firing
 * events kept once per thread. Shapes, their offsets and their orientations sit in three parallel
 * vectors that addShape grows together.
 */
#include "app/physics/objects/body.h"

#include <algorithm>
#include <cmath>

#include "app/physics/rigid_body_shapes/box.h"
#include "app/physics/rigid_body_shapes/shape.h"
#include "app/physics/utils/id_counters.h"

namespace vaylo::physics {

namespace {
// The sleep events are shared by the bodies of a thread.
BodyEvent& sleepyEvent() {
    // Each event is created on the first call in a thread and reused by every later dispatch in
    // that thread.
    thread_local BodyEvent event("sleepy");
    return event;
}
BodyEvent& sleepEvent() {
    thread_local BodyEvent event("sleep");
    return event;
}
BodyEvent& wakeupEvent() {
    thread_local BodyEvent event("wakeup");
    return event;
}
}  // namespace

std::string toString(BodyTypes type) {
    switch (type) {
        case BodyTypes::dynamic:
            return "BodyTypes.dynamic";
        case BodyTypes::static_:
            return "BodyTypes.static";
        case BodyTypes::kinematic:
            return "BodyTypes.kinematic";
    }
    // Reached only for a value outside the enumerators, in which case the result is empty.
    return {};
}

std::string toString(BodySleepStates state) {
    switch (state) {
        case BodySleepStates::awake:
            return "BodySleepStates.awake";
        case BodySleepStates::sleepy:
            return "BodySleepStates.sleepy";
        case BodySleepStates::sleeping:
            return "BodySleepStates.sleeping";
    }
    return {};
}

Body::Body(const Vec3& position, std::shared_ptr<Shape> shape, BodyOptions options)
    : id(IdCounters::next(IdKind::body)),
      position(position),
      previousPosition(position),
      interpolatedPosition(position),
      initialPosition(position),
      mass(options.mass),
      invMass(options.mass > 0.0 ? 1.0 / options.mass : 0.0),
      material(std::move(options.material)),
      linearDamping(options.linearDamping),
      angularDamping(options.angularDamping),
      // A NaN mass fails "<= 0" too, so it gives a dynamic body.
      type(options.mass <= 0.0 ? BodyTypes::static_ : BodyTypes::dynamic),
      sleepSpeedLimit(options.sleepSpeedLimit),
      sleepTimeLimit(options.sleepTimeLimit) {
    // updateMassProperties runs even after addShape already called it, so a body without a shape
    // still gets its inverse mass and inertia.
    if (shape) {
        addShape(std::move(shape));
    }
    updateMassProperties();
}

Body& Body::addShape(std::shared_ptr<Shape> shape) {
    // The raw pointer is taken before the move empties shape. The back-pointer is set only after
    // the body's bounds and radius are updated.
    Shape* raw = shape.get();
    shapes.push_back(std::move(shape));
    // A new shape starts at the body origin with a default orientation. updateAABB and
    // updateBoundingRadius index all three vectors with the same i.
    shapeOffsets.emplace_back();
    shapeOrientations.emplace_back();
    updateMassProperties();
    updateBoundingRadius();
    raw->body = this;
    return *this;
}

void Body::updateMassProperties() {
    invMass = mass > 0.0 ? 1.0 / mass : 0.0;
    updateAABB();
    // Inertia treats the body as a solid box filling its current world AABB, so it depends on the
    // orientation at the time of the call. For example, half extents (1,2,3) with mass 12 give
    // inertia (52,40,20).
    Vec3 halfExtents(((double)aabb.upperCorner.x - aabb.lowerCorner.x) / 2.0,
                     ((double)aabb.upperCorner.y - aabb.lowerCorner.y) / 2.0,
                     ((double)aabb.upperCorner.z - aabb.lowerCorner.z) / 2.0);
    Box::calculateInertia(halfExtents, mass, inertia);
    // An axis with zero inertia, as under zero mass, gets a zero inverse instead of a division by
    // zero.
    invInertia.set(inertia.x > 0.0f ? 1.0 / inertia.x : 0.0,
                   inertia.y > 0.0f ? 1.0 / inertia.y : 0.0,
                   inertia.z > 0.0f ? 1.0 / inertia.z : 0.0);
    // The update is forced because the isotropic shortcut would otherwise keep a stale world
    // tensor after the mass changes.
    updateInertiaWorld(true);
}

void Body::updateInertiaWorld(bool force) {
    // With equal inverse inertia on every axis, rotation leaves the world tensor unchanged, so
    // unforced calls keep the stored one.
    if (invInertia.x == invInertia.y && invInertia.y == invInertia.z && !force) {
        return;
    }
    Mat3 rotation, rotationT, scaled;
    rotation.setRotationFromQuaternion(quaternion);
    rotationT = rotation;
    rotationT.transpose();
    rotation.vscale(invInertia, scaled);
    scaled.multiply2(rotationT, invInertiaWorld);
}

void Body::updateAABB() {
    Vec3 shapePosition;
    Quat shapeOrientation;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        // Each shape's world pose is the body pose applied to that shape's offset and orientation.
        // m_shapeAABB is reused as scratch space.
        quaternion.vmult(shapeOffsets[i], shapePosition);
        shapePosition.add2(position, shapePosition);
        quaternion.multiply2(shapeOrientations[i], shapeOrientation);
        shapes[i]->calculateWorldAABB(shapePosition, shapeOrientation, m_shapeAABB.lowerCorner,
                                      m_shapeAABB.upperCorner);
        // The first shape replaces the old box and later shapes grow it. With no shapes, aabb
        // keeps its previous value.
        if (i == 0) {
            aabb.copy(m_shapeAABB);
        } else {
            aabb.extend(m_shapeAABB);
        }
    }
}

void Body::updateBoundingRadius() {
    double radius = 0.0;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        shapes[i]->updateBoundingSphereRadius();
        // Offset length plus shape radius bounds each shape from the body origin. For example,
        // offset (3,4,0) with radius 1 gives 6. With no shapes the radius stays 0.
        radius = std::max(radius, shapeOffsets[i].length() + shapes[i]->boundingSphereRadius);
    }
    boundingRadius = radius;
}

void Body::integrate(double dt, bool quatNormalize) {
    // These are saved before the early return, so bodies that do not move still report an
    // unchanged previous pose.
    previousPosition = position;
    previousQuaternion = quaternion;
    if (!(type == BodyTypes::dynamic || type == BodyTypes::kinematic) ||
        sleepState == BodySleepStates::sleeping) {
        return;
    }
    const double iMdt = invMass * dt;
    // Velocity is updated first, and the new velocity then moves the position. A 0 in linearFactor
    // freezes that axis. For example, invMass 0.5, dt 0.1 and force.x 10 add 0.5 to velocity.x.
    velocity.set(velocity.x + force.x * iMdt * linearFactor.x,
                 velocity.y + force.y * iMdt * linearFactor.y,
                 velocity.z + force.z * iMdt * linearFactor.z);
    const double tx = double(torque.x) * angularFactor.x;
    const double ty = double(torque.y) * angularFactor.y;
    const double tz = double(torque.z) * angularFactor.z;
    // The matrix is read row by row, so the angular change is invInertiaWorld times the factored
    // torque, times dt.
    const auto& e = invInertiaWorld.elements;
    angularVelocity.set(angularVelocity.x + (e[0] * tx + e[1] * ty + e[2] * tz) * dt,
                        angularVelocity.y + (e[3] * tx + e[4] * ty + e[5] * tz) * dt,
                        angularVelocity.z + (e[6] * tx + e[7] * ty + e[8] * tz) * dt);
    position.set(position.x + velocity.x * dt, position.y + velocity.y * dt,
                 position.z + velocity.z * dt);
    quaternion.integrate(angularVelocity, angularFactor, quaternion, dt);
    if (quatNormalize) {
        quaternion.normalize();
    }
    updateInertiaWorld();
}

void Body::sleep() {
    sleepState = BodySleepStates::sleeping;
    velocity.setZero();
    angularVelocity.setZero();
    wakeAfterContacts = false;
}

void Body::wakeUp() {
    const BodySleepStates previous = sleepState;
    sleepState = BodySleepStates::awake;
    wakeAfterContacts = false;
    // Only a sleeping body fires "wakeup". Leaving the sleepy state this way fires nothing.
    if (previous == BodySleepStates::sleeping) {
        dispatchEvent(wakeupEvent());
    }
}

void Body::sleepTick(double time) {
    // Linear and angular speed are judged together as one sum of squares. For example, with the
    // default limit 0.1, velocity (0.05,0,0) and angular velocity (0.05,0,0) give 0.005 < 0.01, so
    // an awake body turns sleepy.
    const double speedSquared = velocity.lengthSquared() + angularVelocity.lengthSquared();
    const double limitSquared = sleepSpeedLimit * sleepSpeedLimit;
    if (sleepState == BodySleepStates::awake && speedSquared < limitSquared) {
        sleepState = BodySleepStates::sleepy;
        sleepySince = time;
        dispatchEvent(sleepyEvent());
    } else if (sleepState == BodySleepStates::sleepy && speedSquared > limitSquared) {
        wakeUp();
    } else if (sleepState == BodySleepStates::sleepy && time - sleepySince > sleepTimeLimit) {
        sleep();
        // sleep() itself fires nothing, so the "sleep" event comes only from this path.
        dispatchEvent(sleepEvent());
    }
}

Vec3& Body::getVelocityAtWorldPoint(const Vec3& point, Vec3& result) const {
    Vec3 r;
    // The velocity at the point is v + ω × r, with r measured from the body position. result may
    // be point itself, because point is read before result is written.
    point.sub2(position, r);
    angularVelocity.cross2(r, result);
    velocity.add2(result, result);
    return result;
}

void Body::updateSolveMassProperties() {
    // Sleeping and kinematic bodies get zero inverses, so anything scaled by them leaves these
    // bodies unmoved. Static bodies built with mass ≤ 0 already carry zero inverses through the
    // else branch.
    if (sleepState == BodySleepStates::sleeping || type == BodyTypes::kinematic) {
        solveInvMass = 0.0;
        solveInvInertia.setZero();
        solveInvInertiaWorld.setZero();
    } else {
        solveInvMass = invMass;
        solveInvInertia = invInertia;
        solveInvInertiaWorld = invInertiaWorld;
    }
}

bool Body::hasFiniteState() const {
    // Every component is a float: their sum in double cannot overflow, and it is finite exactly
    // when all of them are (an infinity or a NaN carries through, opposite infinities give NaN).
    const double sum =
        (double(position.x) + double(position.y) + double(position.z)) +
        (double(velocity.x) + double(velocity.y) + double(velocity.z)) +
        (double(angularVelocity.x) + double(angularVelocity.y) + double(angularVelocity.z)) +
        (double(quaternion.x) + double(quaternion.y) + double(quaternion.z) +
         double(quaternion.w)) +
        (double(force.x) + double(force.y) + double(force.z)) +
        (double(torque.x) + double(torque.y) + double(torque.z));
    // Force and torque are summed as well, so a non-finite pending force also fails the check.
    return std::isfinite(sum);
}

}  // namespace vaylo::physics
