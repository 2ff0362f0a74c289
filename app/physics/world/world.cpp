/*
 * Runs the physics step and manages the bodies. internalStep() performs one fixed step. Forces are
 * built first, then broadphase and narrowphase produce this step's contact and friction equations,
 * which feed the collision matrix, overlap keepers, wake tests and events. The equations are then
 * solved, velocities damped and bodies integrated. step() wraps it with an accumulator and writes
 * interpolated poses for rendering. Body lists, indices and the id map are kept in step by
 * addBody() and removeBody().
 */
#include "app/physics/world/world.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "app/physics/collision/broadphase.h"
#include "app/physics/collision/naive_broadphase.h"
#include "app/physics/collision/narrowphase.h"
#include "app/physics/equations/contact_equation.h"
#include "app/physics/equations/friction_equation.h"
#include "app/physics/material/contact_material.h"
#include "app/physics/material/material.h"
#include "app/physics/math/quat.h"
#include "app/physics/objects/body.h"
#include "app/physics/rigid_body_shapes/shape.h"
#include "app/physics/solver/gs_solver.h"
#include "app/physics/utils/engine_logger.h"

namespace vaylo::physics {

// The narrowphase is built in the body because it takes a reference to the world; the first tick
// makes previousCollisionMatrix point at collisionMatrix.
World::World()
    : broadphase(std::make_shared<NaiveBroadphase>()),
      solver(std::make_shared<GSSolver>()),
      defaultMaterial(std::make_shared<Material>("default")),
      defaultContactMaterial(
          std::make_shared<ContactMaterial>(defaultMaterial.get(), defaultMaterial.get())),
      previousCollisionMatrix(&m_secondMatrix) {
    narrowphase = std::make_unique<Narrowphase>(*this);
    EngineLogger::install(std::make_shared<EngineLogger>());
}

World::~World() = default;

// A null body or one already present is ignored. Otherwise the body's index is its position in
// both body lists, and its current state is saved as its initial state.
void World::addBody(std::shared_ptr<Body> body) {
    if (!body || std::find(bodies.begin(), bodies.end(), body) != bodies.end()) {
        return;
    }
    Body& b = *body;
    b.index = static_cast<int>(bodies.size());
    bodies.push_back(std::move(body));
    m_bodyList.push_back(&b);
    b.initialPosition = b.position;
    b.initialVelocity = b.velocity;
    b.initialAngularVelocity = b.angularVelocity;
    b.initialQuaternion = b.quaternion;
    b.sleepySince = time;
    collisionMatrix.setNumObjects(static_cast<int>(bodies.size()));
    bodiesById[b.id] = &b;
    dispatchEvent(m_addBodyEvent);
}

// Every later body shifts down one index, so all indices are rewritten. Removing B from [A, B, C]
// gives C index 1.
void World::removeBody(const Body* body) {
    const auto it = std::find_if(bodies.begin(), bodies.end(),
                                 [&](const std::shared_ptr<Body>& b) { return b.get() == body; });
    if (it == bodies.end()) {
        return;
    }
    // Keep the body alive through the event even when the world held the last reference.
    const std::shared_ptr<Body> keep = *it;
    bodies.erase(it);
    m_bodyList.erase(std::find(m_bodyList.begin(), m_bodyList.end(), body));
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        bodies[i]->index = static_cast<int>(i);
    }
    collisionMatrix.setNumObjects(static_cast<int>(bodies.size()));
    bodiesById.erase(keep->id);
    dispatchEvent(m_removeBodyEvent);
}

// A linear search over every shape of every body; null when no shape has that id.
Shape* World::getShapeById(int id) const {
    for (const auto& body : bodies) {
        for (const auto& shape : body->shapes) {
            if (shape->id == id) {
                return shape.get();
            }
        }
    }
    return nullptr;
}

// The table key is unordered, so (m1, m2) and (m2, m1) find the same entry. A pair with no entry
// gives null rather than the default contact material.
ContactMaterial* World::getContactMaterial(const Material& m1, const Material& m2) {
    std::shared_ptr<ContactMaterial>* entry = contactMaterialTable.get(m1.id, m2.id);
    return entry ? entry->get() : nullptr;
}

void World::clearForces() {
    for (Body* body : m_bodyList) {
        body->force.setZero();
        body->torque.setZero();
    }
}

void World::collisionMatrixTick() {
    previousCollisionMatrix = &collisionMatrix;
    collisionMatrix.reset();
    bodyOverlaps.tick();
    shapeOverlaps.tick();
}

// Logs only when a body turns non-finite, so each episode is logged once. The flag clears when the
// state is finite again. Nothing is logged on a thread with no installed logger.
void World::flagNonFiniteBodies() {
    for (Body* body : m_bodyList) {
        const bool nonFinite = !body->hasFiniteState();
        if (nonFinite && !body->nonFiniteState) {
            if (EngineLogger* logger = EngineLogger::current()) {
                logger->warning("Body " + std::to_string(body->id) +
                                " has a non-finite state; it is left out of the simulation.");
            }
        }
        body->nonFiniteState = nonFinite;
    }
}

void World::internalStep(double stepDt) {
    dt = stepDt;
    flagNonFiniteBodies();

    // Only dynamic bodies with a finite state take the gravity term; every other body keeps its
    // force as it is.
    for (Body* body : m_bodyList) {
        if (body->type == BodyTypes::dynamic && !body->nonFiniteState) {
            body->force.addScaledVector(gravity, body->force, body->mass);
        }
    }

    broadphasePairsA.clear();
    broadphasePairsB.clear();
    broadphase->collisionPairs(*this, broadphasePairsA, broadphasePairsB);

    // The check comes after the broadphase, so gravity is already in the forces when this throws.
    if (!constraints.empty()) {
        throw std::logic_error("World::internalStep: constraints are not supported");
    }

    // Ticking before the narrowphase lets the set() calls below fill an emptied matrix.
    collisionMatrixTick();

    // Last step's equations go back into the pools handed to the narrowphase, and the live lists
    // are emptied for this step.
    contactEquationPool.insert(contactEquationPool.end(), contactEquations.begin(),
                               contactEquations.end());
    contactEquations.clear();
    frictionEquationPool.insert(frictionEquationPool.end(), frictionEquations.begin(),
                                frictionEquations.end());
    frictionEquations.clear();

    narrowphase->getContacts(broadphasePairsA, broadphasePairsB, *this, contactEquations,
                             contactEquationPool, frictionEquations, frictionEquationPool);

    // Friction equations enter the solver's list before the contact equations.
    for (FrictionEquation* eq : frictionEquations) {
        solver->addEquation(eq);
    }

    for (ContactEquation* c : contactEquations) {
        Body& bi = *c->bi;
        Body& bj = *c->bj;
        // Restitution is set only when both bodies have a material and neither value is negative;
        // 0.5 and 0.4 give 0.2. Otherwise the narrowphase's value stays.
        if (bi.material && bj.material && bi.material->restitution >= 0.0 &&
            bj.material->restitution >= 0.0) {
            c->restitution = bi.material->restitution * bj.material->restitution;
        }
        solver->addEquation(c);

        // Wakes the sleeper if the other body is awake and moving. Linear and angular squared
        // speeds are summed and compared with twice the squared limit: with limit 0.1 the bar is
        // 0.02, which speeds of 0.1 in each reach. The wake itself waits until after the contact
        // events.
        auto wakeTest = [](Body& sleeper, const Body& other) {
            if (sleeper.type == BodyTypes::dynamic &&
                sleeper.sleepState == BodySleepStates::sleeping &&
                other.sleepState == BodySleepStates::awake && other.type != BodyTypes::static_) {
                const double speedSquared =
                    other.velocity.lengthSquared() + other.angularVelocity.lengthSquared();
                const double limitSquared = other.sleepSpeedLimit * other.sleepSpeedLimit;
                if (speedSquared >= 2.0 * limitSquared) {
                    sleeper.wakeAfterContacts = true;
                }
            }
        };
        wakeTest(bi, bj);
        wakeTest(bj, bi);

        // The collision matrix is indexed by list index, while the overlap keepers below use body
        // and shape ids.
        collisionMatrix.set(bi.index, bj.index);
        if (previousCollisionMatrix->get(bi.index, bj.index) != 0.0) {
            // One event object serves both bodies, so body is switched to the other side before
            // each dispatch.
            m_collideEvent.body = &bj;
            m_collideEvent.contact = c;
            bi.dispatchEvent(m_collideEvent);
            m_collideEvent.body = &bi;
            bj.dispatchEvent(m_collideEvent);
        }
        bodyOverlaps.set(bi.id, bj.id);
        shapeOverlaps.set(c->si->id, c->sj->id);
    }

    emitContactEvents();

    for (Body* body : m_bodyList) {
        if (body->wakeAfterContacts) {
            body->wakeUp();
        }
    }

    // Equations are added fresh each step, so the solver's list must be emptied after the solve.
    solver->solve(stepDt, *this);
    solver->removeAllEquations();

    for (Body* body : m_bodyList) {
        if (body->type != BodyTypes::dynamic || body->nonFiniteState) {
            continue;
        }
        // Velocity scales by (1 - damping)^dt: damping 0.01 at dt 1/60 gives about 0.99983 per
        // step and 0.99 over 60 steps.
        body->velocity.scale2(body->velocity, std::pow(1.0 - body->linearDamping, stepDt));
        body->angularVelocity.scale2(body->angularVelocity,
                                     std::pow(1.0 - body->angularDamping, stepDt));
    }

    // preStep fires after the solve and damping but before integration, so listeners see solved
    // velocities and old positions.
    dispatchEvent(m_preStepEvent);

    for (Body* body : m_bodyList) {
        if (!body->nonFiniteState) {
            body->integrate(stepDt, true);
        }
    }

    // Forces are cleared after integration, so forces applied in postStep carry into the next
    // step.
    clearForces();
    stepNumber += 1;
    dispatchEvent(m_postStepEvent);

    // sleepTick gets the time from before this step; step() advances time only after internalStep
    // returns.
    if (allowSleep) {
        for (Body* body : m_bodyList) {
            body->sleepTick(time);
        }
    }
}

// With no elapsed time given, exactly one step runs and time advances by stepDt.
void World::step(double stepDt, std::optional<double> timeSinceLastCalled, int maxSubSteps) {
    if (!timeSinceLastCalled) {
        internalStep(stepDt);
        time += stepDt;
        return;
    }
    accumulator += *timeSinceLastCalled;
    const std::int64_t t0 = worldClock.now();
    int substeps = 0;
    // Sub-stepping also stops once the wall time spent exceeds one step's length in milliseconds.
    while (accumulator >= stepDt && substeps < maxSubSteps) {
        internalStep(stepDt);
        accumulator -= stepDt;
        ++substeps;
        if (static_cast<double>(worldClock.now() - t0) > stepDt * 1000.0) {
            break;
        }
    }
    // Whole steps still left over are dropped. With stepDt 0.01, accumulator 0.035 and maxSubSteps
    // 2, two steps leave 0.015, this keeps about 0.005 and f is about 0.5.
    accumulator = std::fmod(accumulator, stepDt);
    // fmod keeps the dividend's sign, so a negative elapsed time could leave a negative remainder.
    if (accumulator < 0.0) {
        accumulator += stepDt;
    }
    const double f = accumulator / stepDt;
    for (Body* body : m_bodyList) {
        body->previousPosition.lerp(body->position, body->interpolatedPosition, f);
        body->previousQuaternion.slerp(body->quaternion, f, body->interpolatedQuaternion);
        body->previousQuaternion.normalize();
    }
    // Time advances by the elapsed time passed in, not by the steps actually run.
    time += *timeSinceLastCalled;
}

void World::emitContactEvents() {
    // hasAnyEventListener stays true after every listener is removed, so the diff may still be
    // computed.
    const bool hasBegin = hasAnyEventListener("beginContact");
    const bool hasEnd = hasAnyEventListener("endContact");
    if (hasBegin || hasEnd) {
        bodyOverlaps.getDiff(contactAdditions, contactRemovals);
    }
    if (hasBegin) {
        // The lists hold id pairs, so one event fires per pair; a trailing odd id is skipped.
        for (std::size_t i = 0; i + 1 < contactAdditions.size(); i += 2) {
            dispatchEvent(m_beginContactEvent);
        }
    }
    if (hasEnd) {
        for (std::size_t i = 0; i + 1 < contactRemovals.size(); i += 2) {
            dispatchEvent(m_endContactEvent);
        }
    }
    // Emptied here so the shape diff starts from empty lists.
    contactAdditions.clear();
    contactRemovals.clear();

    const bool hasBeginShape = hasAnyEventListener("beginShapeContact");
    const bool hasEndShape = hasAnyEventListener("endShapeContact");
    if (hasBeginShape || hasEndShape) {
        shapeOverlaps.getDiff(contactAdditions, contactRemovals);
        if (hasBeginShape) {
            for (std::size_t i = 0; i + 1 < contactAdditions.size(); i += 2) {
                dispatchEvent(m_beginShapeContactEvent);
            }
        }
        if (hasEndShape) {
            for (std::size_t i = 0; i + 1 < contactRemovals.size(); i += 2) {
                dispatchEvent(m_endShapeContactEvent);
            }
        }
    }
    contactAdditions.clear();
    contactRemovals.clear();
}

}  // namespace vaylo::physics
