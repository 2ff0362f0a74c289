// The physics world: owns the bodies and every per-step structure. internalStep() advances the
// simulation by one step in a fixed order: gravity, broadphase, narrowphase, contact
// bookkeeping and events, solver, damping, integration and sleeping. step() adds fixed-step
// sub-stepping with an accumulator and pose interpolation.
//
// A world, its bodies and its equations are used by one thread at a time, without locks.
// Building a world installs a new engine logger on the building thread.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "app/physics/collision/array_collision_matrix.h"
#include "app/physics/collision/overlap_keeper.h"
#include "app/physics/math/vec3.h"
#include "app/physics/utils/event_target.h"
#include "app/physics/utils/performance.h"
#include "app/physics/utils/tuple_dictionary.h"

namespace vaylo::physics {

class Body;
class Broadphase;
class ContactEquation;
class ContactMaterial;
class FrictionEquation;
class Material;
class Narrowphase;
class Shape;
class Solver;

// No constraint kind exists; the type only names the element of World::constraints.
class Constraint {
public:
    virtual ~Constraint() = default;
};

class World : public EventTarget {
public:
    World();
    ~World() override;

    void addBody(std::shared_ptr<Body> body);
    void removeBody(const Body* body);
    void step(double dt, std::optional<double> timeSinceLastCalled = std::nullopt,
              int maxSubSteps = 10);
    // Throws std::logic_error when constraints is not empty.
    void internalStep(double dt);
    void clearForces();
    void collisionMatrixTick();
    void emitContactEvents();
    Shape* getShapeById(int id) const;
    ContactMaterial* getContactMaterial(const Material& m1, const Material& m2);

    // The bodies in list order, as plain pointers (the solvers' and broadphase's view).
    std::span<Body* const> bodyList() const { return m_bodyList; }

    double dt = -1.0;
    double time = 0.0;
    int stepNumber = 0;
    double accumulator = 0.0;
    Vec3 gravity;
    bool allowSleep = false;
    int quatNormalizeSkip = 0;
    bool quatNormalizeFast = false;
    std::vector<std::shared_ptr<Body>> bodies;
    std::vector<std::shared_ptr<Constraint>> constraints;
    std::shared_ptr<Broadphase> broadphase;
    std::shared_ptr<Solver> solver;
    std::unique_ptr<Narrowphase> narrowphase;
    std::shared_ptr<Material> defaultMaterial;
    std::shared_ptr<ContactMaterial> defaultContactMaterial;
    TupleDictionary<std::shared_ptr<ContactMaterial>> contactMaterialTable;
    std::vector<ContactEquation*> contactEquations;
    std::vector<FrictionEquation*> frictionEquations;
    std::vector<ContactEquation*> contactEquationPool;
    std::vector<FrictionEquation*> frictionEquationPool;
    std::vector<Body*> broadphasePairsA;
    std::vector<Body*> broadphasePairsB;
    ArrayCollisionMatrix collisionMatrix;
    // The matrix the "collide" test reads. Each tick makes it the current matrix itself, so
    // "collide" fires for every contact of every step.
    ArrayCollisionMatrix* previousCollisionMatrix;
    OverlapKeeper bodyOverlaps;
    OverlapKeeper shapeOverlaps;
    std::unordered_map<int, Body*> bodiesById;
    std::vector<int> contactAdditions;
    std::vector<int> contactRemovals;
    Performance worldClock;

private:
    void flagNonFiniteBodies();

    ArrayCollisionMatrix m_secondMatrix;
    std::vector<Body*> m_bodyList;
    BodyEvent m_addBodyEvent{"addBody"};
    BodyEvent m_removeBodyEvent{"removeBody"};
    CollideEvent m_preStepEvent{"preStep"};
    CollideEvent m_postStepEvent{"postStep"};
    CollideEvent m_collideEvent{"collide"};
    ContactEvent m_beginContactEvent{"beginContact"};
    ContactEvent m_endContactEvent{"endContact"};
    ShapeContactEvent m_beginShapeContactEvent{"beginShapeContact"};
    ShapeContactEvent m_endShapeContactEvent{"endShapeContact"};
};

}  // namespace vaylo::physics
