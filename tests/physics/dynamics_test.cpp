/*
 * Checks the rigid-body engine: body mass types, integration and sleeping, the SPOOK parameters
 * and right-hand side of contact rows, broadphase pair rules, narrowphase routing and contact
 * order, pooled equations, and the solvers. A world step runs broadphase, then narrowphase into
 * contactEquations and frictionEquations, then the solver; several tests drive those stages by
 * hand instead. The solver tests rebuild one Gauss-Seidel sweep by hand and compare split and
 * single-island solves bit for bit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/physics/collision/naive_broadphase.h"
#include "app/physics/collision/narrowphase.h"
#include "app/physics/equations/contact_equation.h"
#include "app/physics/equations/friction_equation.h"
#include "app/physics/material/contact_material.h"
#include "app/physics/material/material.h"
#include "app/physics/objects/body.h"
#include "app/physics/rigid_body_shapes/box.h"
#include "app/physics/rigid_body_shapes/cylinder.h"
#include "app/physics/solver/gs_solver.h"
#include "app/physics/solver/split_solver.h"
#include "app/physics/world/world.h"
#include "tests/physics/dice_fixtures.h"
#include "tests/physics/physics_expect.h"

namespace vaylo::physics {
namespace {

using testing::box;

// box(position, half extents, mass). A unit cube of mass 1 has inertia 1·(1² + 1²)/12 = 1/6 about
// each axis.
TEST(BodyTest, MassTypesAndInertia) {
    auto cube = box(Vec3(), Vec3(0.5, 0.5, 0.5), 1);
    EXPECT_EQ(cube->type, BodyTypes::dynamic);
    EXPECT_NEAR(cube->inertia.x, 1.0 / 6, 1e-7);
    EXPECT_NEAR(cube->inertia.z, 1.0 / 6, 1e-7);

    // Mass 0 makes a static body: integrate moves neither position nor previousPosition, whatever
    // its velocity.
    auto ground = box(Vec3(1, 2, 3), Vec3(1, 1, 1), 0);
    EXPECT_EQ(ground->type, BodyTypes::static_);
    EXPECT_EQ(ground->invMass, 0.0);
    ground->velocity.set(1, 0, 0);
    ground->integrate(0.1, true);
    EXPECT_EQ(ground->position, Vec3(1, 2, 3));
    EXPECT_EQ(ground->previousPosition, Vec3(1, 2, 3));

    // A NaN mass still gives a dynamic body, but with inverse mass 0.
    auto nanMass = std::make_shared<Body>(Vec3(), nullptr, BodyOptions{.mass = std::nan("")});
    EXPECT_EQ(nanMass->type, BodyTypes::dynamic);
    EXPECT_EQ(nanMass->invMass, 0.0);

    // A kinematic body moves by its velocity, 1 × 0.5 = 0.5, but its solve inverse mass is 0, so
    // contacts cannot push it.
    auto kinematic = box(Vec3(), Vec3(1, 1, 1), 2);
    kinematic->type = BodyTypes::kinematic;
    kinematic->velocity.set(1, 0, 0);
    kinematic->integrate(0.5, true);
    EXPECT_FLOAT_EQ(kinematic->position.x, 0.5f);
    kinematic->updateSolveMassProperties();
    EXPECT_EQ(kinematic->solveInvMass, 0.0);

    // The bounding radius is the length of the half extents: √(3² + 4² + 0²) = 5.
    Body flat(Vec3(), std::make_shared<Box>(Vec3(3, 4, 0)));
    EXPECT_DOUBLE_EQ(flat.boundingRadius, 5.0);
    EXPECT_EQ(toString(BodyTypes::static_), "BodyTypes.static");
    EXPECT_EQ(toString(BodySleepStates::sleepy), "BodySleepStates.sleepy");
}

// Force −20 on mass 2 is −10; over dt 0.5 the velocity becomes −5 and the position −5 × 0.5 =
// −2.5, where plain explicit Euler would still give 0.
TEST(BodyTest, IntegrationIsSemiImplicitEuler) {
    auto body = box(Vec3(), Vec3(1, 1, 1), 2);
    body->force.set(0, -20, 0);
    body->integrate(0.5, true);
    EXPECT_FLOAT_EQ(body->velocity.y, -5.0f);
    EXPECT_FLOAT_EQ(body->position.y, -2.5f);  // moved with the new velocity
    // A cube's world inverse inertia is not recomputed by integrate.
    body->angularVelocity.set(0, 0, 3);
    const Mat3 before = body->invInertiaWorld;
    body->integrate(0.1, true);
    EXPECT_EQ(body->invInertiaWorld, before);
    // Rotating at 3 rad/s keeps the quaternion at unit length.
    EXPECT_NEAR(body->quaternion.length(), 1.0, 1e-6);
}

// From the expectations: speed 0.1 stays awake, 1 s in the sleepy state is not enough, and 1.01 s
// is. Events fire on the way to sleepy, on sleeping and on wakeUp.
TEST(BodyTest, SleepStateMachine) {
    auto body = box(Vec3(), Vec3(1, 1, 1), 1);
    std::vector<std::string> events;
    for (const char* type : {"sleepy", "sleep", "wakeup"}) {
        body->addEventListener(type,
                               EventListener([&events](Event& e) { events.push_back(e.type); }));
    }
    body->velocity.set(0.1, 0, 0);  // exactly at the limit: stays awake
    body->sleepTick(0.0);
    EXPECT_EQ(body->sleepState, BodySleepStates::awake);
    body->velocity.setZero();
    body->sleepTick(2.0);
    EXPECT_EQ(body->sleepState, BodySleepStates::sleepy);
    body->sleepTick(3.0);  // exactly sleepTimeLimit later: not yet
    EXPECT_EQ(body->sleepState, BodySleepStates::sleepy);
    body->velocity.set(0.2, 0, 0);
    body->sleepTick(3.5);  // pushed while sleepy: awake without a "wakeup"
    EXPECT_EQ(body->sleepState, BodySleepStates::awake);
    body->velocity.setZero();
    // Sleepy again from 4.0, a second "sleepy" event; 5.01 is 1.01 s later, so the body sleeps.
    body->sleepTick(4.0);
    body->sleepTick(5.01);
    EXPECT_EQ(body->sleepState, BodySleepStates::sleeping);
    EXPECT_EQ(events, (std::vector<std::string>{"sleepy", "sleepy", "sleep"}));
    body->wakeUp();
    EXPECT_EQ(events.back(), "wakeup");

    auto other = box(Vec3(), Vec3(1, 1, 1), 1);
    other->velocity.set(5, 0, 0);
    // Putting a body to sleep zeroes its velocity.
    other->sleep();
    EXPECT_TRUE(other->velocity.isZero());
}

TEST(EquationTest, SpookParametersAndRightHandSide) {
    auto a = box(Vec3(0, 0, 0), Vec3(1, 1, 1), 1);
    auto b = box(Vec3(0, 1.9, 0), Vec3(1, 1, 1), 1);
    ContactEquation c(a.get(), b.get());
    // Default stiffness 1e7, relaxation 4, step 1/60: 1 + 4·4 = 17, so a = 4·60/17, b = 16/17, eps
    // = 4·3600/(17·1e7).
    EXPECT_NEAR(c.spookA, 240.0 / 17, 1e-12);
    EXPECT_NEAR(c.spookB, 16.0 / 17, 1e-12);
    EXPECT_NEAR(c.spookEps, 14400.0 / (17 * 1e7), 1e-15);
    // Relaxation 3 gives 1 + 4·3 = 13 in each denominator.
    c.setSpookParams(1e7, 3, 1.0 / 60);
    EXPECT_NEAR(c.spookA, 240.0 / 13, 1e-12);
    EXPECT_NEAR(c.spookB, 12.0 / 13, 1e-12);
    EXPECT_NEAR(c.spookEps, 14400.0 / (13 * 1e7), 1e-15);

    // Resting overlap of 0.1: B = −g·spookA, positive.
    c.ni.set(0, 1, 0);
    c.ri.set(0, 1, 0);
    c.rj.set(0, -1, 0);
    a->updateSolveMassProperties();
    b->updateSolveMassProperties();
    // g is the normal gap: 1.9 − 1 − 1 = −0.1. With no velocity or force the right-hand side is
    // −g·spookA.
    const double g = c.ni.dot(Vec3(0, 1.9 - 1 - 1, 0));
    EXPECT_NEAR(c.computeB(1.0 / 60), -g * c.spookA, 1e-5);  // 1.9 is stored as a float
    EXPECT_GT(c.computeB(1.0 / 60), 0.0);

    // Restitution 1 doubles the velocity term.
    b->velocity.set(0, -2, 0);
    const double plain = c.computeB(1.0 / 60) + g * c.spookA;
    c.restitution = 1;
    const double bouncy = c.computeB(1.0 / 60) + g * c.spookA;
    EXPECT_NEAR(bouncy, 2 * plain, 1e-5);

    // Approaching along the normal is positive, separating negative.
    EXPECT_GT(c.getImpactVelocityAlongNormal(), 0.0);
    b->velocity.set(0, 2, 0);
    EXPECT_LT(c.getImpactVelocityAlongNormal(), 0.0);

    // A friction row's limits are ± the slip force; ids rise in order of creation, so f's id is
    // above c's.
    FrictionEquation f(a.get(), b.get(), 4);
    EXPECT_EQ(f.minForce, -4);
    EXPECT_EQ(f.maxForce, 4);
    EXPECT_GT(f.id, c.id);
}

TEST(BroadphaseTest, PairRules) {
    // Half extents (1, 0, 0) give a bounding radius of 1, so centres 2 apart just touch.
    auto a = box(Vec3(0, 0, 0), Vec3(1, 0, 0), 1);  // radius 1
    auto b = box(Vec3(2, 0, 0), Vec3(1, 0, 0), 1);
    std::vector<Body*> pa, pb;
    Broadphase::doBoundingSphereBroadphase(*a, *b, pa, pb);
    EXPECT_TRUE(pa.empty());  // exactly touching spheres are not a pair
    b->position.set(1.99, 0, 0);
    Broadphase::doBoundingSphereBroadphase(*a, *b, pa, pb);
    EXPECT_EQ(pa.size(), 1u);

    auto s1 = box(Vec3(), Vec3(1, 1, 1), 0);
    auto s2 = box(Vec3(), Vec3(1, 1, 1), 0);
    auto sleeper = box(Vec3(), Vec3(1, 1, 1), 1);
    sleeper->sleep();
    auto moving = box(Vec3(), Vec3(1, 1, 1), 1);
    auto kinematic = box(Vec3(), Vec3(1, 1, 1), 1);
    kinematic->type = BodyTypes::kinematic;
    // Static–static, static–sleeping and a sleeping body with itself are skipped; a sleeping body
    // with an awake dynamic one, or static with kinematic, is kept.
    EXPECT_FALSE(Broadphase::needBroadphaseCollision(*s1, *s2));
    EXPECT_FALSE(Broadphase::needBroadphaseCollision(*s1, *sleeper));
    EXPECT_FALSE(Broadphase::needBroadphaseCollision(*sleeper, *sleeper));
    EXPECT_TRUE(Broadphase::needBroadphaseCollision(*sleeper, *moving));
    EXPECT_TRUE(Broadphase::needBroadphaseCollision(*s1, *kinematic));

    World world;
    auto A = box(Vec3(), Vec3(1, 1, 1), 1), B = box(Vec3(), Vec3(1, 1, 1), 1),
         C = box(Vec3(), Vec3(1, 1, 1), 1);
    world.addBody(A);
    world.addBody(B);
    world.addBody(C);
    pa.clear();
    pb.clear();
    // Each pair lists the later body first: (B, A), (C, A), (C, B).
    NaiveBroadphase().collisionPairs(world, pa, pb);
    ASSERT_EQ(pa.size(), 3u);
    EXPECT_EQ((std::vector<Body*>{pa[0], pb[0], pa[1], pb[1], pa[2], pb[2]}),
              (std::vector<Body*>{B.get(), A.get(), C.get(), A.get(), C.get(), B.get()}));
}

struct RestingBoxes : ::testing::Test {
    RestingBoxes() {
        world.gravity.set(0, -10, 0);
        world.addBody(ground);
        world.addBody(top);
    }
    World world;
    // Ground top at y = 1; the box's bottom at 1.99 − 1 = 0.99, an overlap of 0.01.
    std::shared_ptr<Body> ground = box(Vec3(0, 0, 0), Vec3(5, 1, 5), 0);
    std::shared_ptr<Body> top = box(Vec3(0, 1.99, 0), Vec3(1, 1, 1), 1);
};

TEST_F(RestingBoxes, FourContactsEightFrictionRowsNormalFromFirstToSecond) {
    // One contact per corner of the box's bottom face, with two friction rows each.
    world.internalStep(1.0 / 60);
    ASSERT_EQ(world.contactEquations.size(), 4u);
    EXPECT_EQ(world.frictionEquations.size(), 8u);
    for (ContactEquation* c : world.contactEquations) {
        // Two boxes: the routine's first body is the broadphase's second, the ground.
        EXPECT_EQ(c->bi, ground.get());
        EXPECT_EQ(c->si, ground->shapes[0].get());
        EXPECT_EQ(c->ni, Vec3(0, 1, 0));
        EXPECT_NEAR(c->ri.y, 1.0, 1e-5);  // on the ground's upper face
        EXPECT_NEAR(std::abs(c->rj.x), 1.0, 1e-5);
    }
    // The restitution of the pair's materials multiplies; friction 0 gives no friction rows.
    auto m1 = std::make_shared<Material>();
    auto m2 = std::make_shared<Material>();
    m1->restitution = 0.5;
    m2->restitution = 0.4;
    ground->material = m1;
    top->material = m2;
    world.defaultContactMaterial->friction = 0;
    world.internalStep(1.0 / 60);
    EXPECT_EQ(world.frictionEquations.size(), 0u);
    ASSERT_FALSE(world.contactEquations.empty());
    for (ContactEquation* c : world.contactEquations) {
        EXPECT_NEAR(c->restitution, 0.2, 1e-12);
    }
    m1->restitution = -1;  // unset: the contact material's restitution holds
    world.defaultContactMaterial->restitution = 0.3;
    world.internalStep(1.0 / 60);
    for (ContactEquation* c : world.contactEquations) {
        EXPECT_EQ(c->restitution, 0.3);
    }
}

TEST_F(RestingBoxes, EquationsComeBackFromThePoolsLastInFirstOut) {
    world.internalStep(1.0 / 60);
    // Copied, because the next step gives these equations back to the pool and reuses them.
    const std::vector<ContactEquation*> first = world.contactEquations;
    world.internalStep(1.0 / 60);
    ASSERT_EQ(world.contactEquations.size(), first.size());
    // The pool received first[0..3] in order; the narrowphase pops from the back.
    EXPECT_EQ(world.contactEquations[0], first[3]);
    EXPECT_EQ(world.contactEquations[3], first[0]);
}

TEST(NarrowphaseTest, RoutingAndOrdering) {
    // The pair type does not depend on argument order.
    EXPECT_EQ(Narrowphase::getCollisionType(ShapeType::box, ShapeType::cylinder),
              CollisionType::boxCylinder);
    EXPECT_EQ(Narrowphase::getCollisionType(ShapeType::cylinder, ShapeType::box),
              CollisionType::boxCylinder);
    EXPECT_EQ(Narrowphase::getCollisionType(ShapeType::convex, ShapeType::cylinder),
              CollisionType::convexCylinder);
    EXPECT_EQ(toString(CollisionType::boxCylinder), "CollisionType.boxCylinder");
    World world;
    Narrowphase& n = *world.narrowphase;
    // Box–cylinder pairs go through boxConvex and cylinder pairs through convexConvex; sphere–box
    // has no routine.
    EXPECT_EQ(n[CollisionType::boxCylinder], &Narrowphase::boxConvex);
    EXPECT_EQ(n[CollisionType::cylinderCylinder], &Narrowphase::convexConvex);
    EXPECT_EQ(n[CollisionType::sphereBox], nullptr);

    // A coin on a box in either broadphase order: the box is the routine's first body.
    world.gravity.set(0, -10, 0);
    // Half height 0.084, so the coin's bottom at 0.996 overlaps the table top at 1 by 0.004; the
    // coin is added first but is not bi.
    auto coin =
        std::make_shared<Body>(Vec3(0, 1.08, 0), std::make_shared<Cylinder>(0.47, 0.47, 0.168, 20),
                               BodyOptions{.mass = 1});
    auto table = box(Vec3(), Vec3(2, 1, 2), 0);
    world.addBody(coin);
    world.addBody(table);
    world.internalStep(1.0 / 60);
    ASSERT_FALSE(world.contactEquations.empty());
    for (ContactEquation* c : world.contactEquations) {
        EXPECT_EQ(c->bi, table.get());
        EXPECT_NEAR(c->ni.y, 1.0, 1e-6);
    }
}

TEST(NarrowphaseTest, KinematicAgainstStaticOnlyRecordsOverlap) {
    World world;
    auto ground = box(Vec3(), Vec3(2, 1, 2), 0);
    auto mover = box(Vec3(0, 1.9, 0), Vec3(1, 1, 1), 1);
    mover->type = BodyTypes::kinematic;
    world.addBody(ground);
    world.addBody(mover);
    // Kinematic against static makes no contact rows, yet the overlap is recorded per body and per
    // shape.
    world.internalStep(1.0 / 60);
    EXPECT_TRUE(world.contactEquations.empty());
    EXPECT_EQ(world.bodyOverlaps.current,
              (std::vector<OverlapKeeper::Key>{OverlapKeeper::getKey(ground->id, mover->id)}));
    EXPECT_EQ(world.shapeOverlaps.current.size(), 1u);
}

TEST(SolverTest, GaussSeidelConvergenceAndNoEquations) {
    World world;
    GSSolver solver;
    auto body = box(Vec3(), Vec3(1, 1, 1), 1);
    body->velocity.set(1, 2, 3);
    world.addBody(body);
    // With no equations solve returns 0 and leaves velocities alone.
    EXPECT_EQ(solver.solve(1.0 / 60, world), 0);
    EXPECT_EQ(body->velocity, Vec3(1, 2, 3));

    // A box resting on the ground with no overlap and no load: the first sweep converges.
    World resting;
    auto ground = box(Vec3(), Vec3(5, 1, 5), 0);
    // The box's bottom is exactly at the ground top (2 − 1 = 1), yet four contacts are still made.
    auto top = box(Vec3(0, 2, 0), Vec3(1, 1, 1), 1);
    resting.addBody(ground);
    resting.addBody(top);
    resting.defaultContactMaterial->friction = 0;
    resting.internalStep(1.0 / 60);
    ASSERT_EQ(resting.contactEquations.size(), 4u);
    GSSolver probe;
    for (auto* c : resting.contactEquations) {
        probe.addEquation(c);
    }
    // The step's contacts are fed to a fresh solver; solve returns 0, as for the empty world.
    EXPECT_EQ(probe.solve(1.0 / 60, resting), 0);
}

TEST(SolverTest, SplitSolverIslandsAndItsOwnLimits) {
    World world;
    world.gravity.set(0, -10, 0);
    auto inner = std::make_shared<GSSolver>();
    inner->iterations = 24;
    inner->tolerance = 0.01;
    auto split = std::make_shared<SplitSolver>(inner);
    world.solver = split;
    world.addBody(box(Vec3(0, 0, 0), Vec3(20, 1, 20), 0));
    world.addBody(box(Vec3(-5, 1.99, 0), Vec3(1, 1, 1), 1));
    world.addBody(box(Vec3(5, 1.99, 0), Vec3(1, 1, 1), 1));
    world.addBody(box(Vec3(5, 3.98, 0), Vec3(1, 1, 1), 1));
    world.internalStep(1.0 / 60);
    // Whatever was set on the inner solver, after the step it holds 10 iterations and tolerance
    // 1e-7.
    EXPECT_EQ(inner->iterations, 10);
    EXPECT_EQ(inner->tolerance, 1e-7);
    // Re-run the step's equations: two islands (the floor belongs to neither).
    for (auto* eq : world.contactEquations) {
        split->addEquation(eq);
    }
    // The box at x = −5 is one island and the stacked pair at x = 5 the other; the static floor
    // joins none.
    EXPECT_EQ(split->solve(1.0 / 60, world), 2);
}

// Three boxes pressed onto one static floor: three islands that share only the floor.
struct ThreeIslands {
    World world;
    std::shared_ptr<Body> floor = box(Vec3(), Vec3(20, 1, 20), 0);
    std::vector<std::shared_ptr<Body>> boxes;
    std::vector<std::unique_ptr<Equation>> equations;

    ThreeIslands() {
        world.addBody(floor);
        for (int i = 0; i < 3; ++i) {
            // Masses 1, 2 and 3 with different velocities, so each island's result differs.
            auto b = box(Vec3(-6 + 6.0 * i, 1.9, 0), Vec3(1, 1, 1), 1 + i);
            b->velocity.set(0.3 * i, -2 - i, 0.1);
            b->angularVelocity.set(0.2, 0.1 * i, -0.3);
            world.addBody(b);
            boxes.push_back(b);
            for (double x : {-1.0, 1.0}) {
                auto c = std::make_unique<ContactEquation>(floor.get(), b.get());
                c->ni.set(0, 1, 0);
                // ri is relative to the floor at the origin, so it carries the box's x offset; rj
                // is relative to the box.
                c->ri.set(-6 + 6.0 * i + x, 1, 0.5 * x);
                c->rj.set(x, -1, 0.5 * x);
                auto f = std::make_unique<FrictionEquation>(floor.get(), b.get(), 5.0);
                f->ri = c->ri;
                f->rj = c->rj;
                f->tangent.set(1, 0, 0);
                equations.push_back(std::move(c));
                equations.push_back(std::move(f));
            }
        }
    }
    // The island's equations in descending id order.
    std::vector<Equation*> islandOf(const Body* b) const {
        std::vector<Equation*> eqs;
        for (const auto& eq : equations) {
            if (eq->bi == b || eq->bj == b) {
                eqs.push_back(eq.get());
            }
        }
        std::sort(eqs.begin(), eqs.end(), [](auto* x, auto* y) { return x->id > y->id; });
        return eqs;
    }
    // Flattened as floats so that memcmp can compare two scenes bit for bit.
    std::vector<float> state() const {
        std::vector<float> v;
        for (const Body* b : world.bodyList()) {
            for (const Vec3* p :
                 {&b->velocity, &b->angularVelocity, &b->deltaVelocity, &b->deltaAngularVelocity}) {
                v.insert(v.end(), {p->x, p->y, p->z});
            }
        }
        return v;
    }
};

// An equation whose right-hand side is NaN: its multiplier change is NaN.
struct NanRow : Equation {
    // Multiplier limits −1 and 1.
    NanRow(Body* a, Body* b) : Equation(a, b, -1, 1) {}
    double computeB(double) override { return std::nan(""); }
};

TEST(SolverTest, SplitSolverMatchesSolvingItsIslandsOneAfterTheOther) {
    // How the floor takes part: not at all, with a solve mass left from when it was dynamic
    // (so each island changes the floor's velocity change for the next), or through a NaN
    // row in the first island (which then reaches the floor and the later islands).
    enum class Floor { inert, staleMass, nanRow };
    for (const Floor mode : {Floor::inert, Floor::staleMass, Floor::nanRow}) {
        SCOPED_TRACE(static_cast<int>(mode));
        ThreeIslands split, reference;
        for (ThreeIslands* scene : {&split, &reference}) {
            if (mode == Floor::staleMass) {
                // The floor stays static but gets a solve mass by hand, so rows can give it a
                // velocity change.
                scene->floor->solveInvMass = 0.5;
                scene->floor->solveInvInertiaWorld.setIdentity();
            } else if (mode == Floor::nanRow) {
                scene->equations.push_back(
                    std::make_unique<NanRow>(scene->floor.get(), scene->boxes[0].get()));
            }
        }
        SplitSolver solver(std::make_shared<GSSolver>());
        for (const auto& eq : split.equations) {
            solver.addEquation(eq.get());
        }
        // One Gauss-Seidel solver reused for each island in turn, emptied with removeAllEquations
        // between them.
        GSSolver one;
        for (int step = 0; step < 3; ++step) {
            EXPECT_EQ(solver.solve(1.0 / 60, split.world), 3);
            for (const auto& b : reference.boxes) {
                for (Equation* eq : reference.islandOf(b.get())) {
                    one.addEquation(eq);
                }
                // Only the box is passed; the floor, though in its rows, is not.
                Body* const island[] = {b.get()};
                one.solveBodies(1.0 / 60, island);
                one.removeAllEquations();
            }
        }
        const auto got = split.state(), want = reference.state();
        ASSERT_EQ(got.size(), want.size());
        EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(float)), 0);
        // The floor's velocity change stays zero only in the inert mode.
        const bool floorMoved = split.floor->deltaVelocity != Vec3();
        EXPECT_EQ(floorMoved, mode != Floor::inert);
    }
}

// A row with a fixed Jacobian and right-hand side.
struct FixedRow : Equation {
    // Multiplier limits −2 and 2; the Jacobian and right-hand side are fixed, so the sweep can be
    // rebuilt by hand.
    FixedRow(Body* a, Body* b, Vec3 sa, Vec3 ra, Vec3 sb, Vec3 rb, double rhs)
        : Equation(a, b, -2, 2), rhs(rhs) {
        jacobianA.spatial = sa;
        jacobianA.rotational = ra;
        jacobianB.spatial = sb;
        jacobianB.rotational = rb;
    }
    double computeB(double) override { return rhs; }
    double rhs;
};

TEST(SolverTest, SweepFollowsTheEquationsRowByRow) {
    // Two tilted bricks (full world inverse inertias) and a static floor; rows between the
    // bricks, with one brick on both sides, and with the floor on one side, some of them
    // clamped. One sweep must give what the equations' own steps give, bit for bit.
    auto floor = box(Vec3(0, -5, 0), Vec3(10, 1, 10), 0);
    auto a = box(Vec3(), Vec3(0.5, 1, 1.5), 2);
    auto b = box(Vec3(3, 0, 0), Vec3(1, 0.4, 0.7), 3);
    // Tilted poses give full world inverse inertias once normalised and updateInertiaWorld is
    // forced.
    a->quaternion.set(0.2, 0.3, -0.1, 0.9);
    b->quaternion.set(-0.4, 0.1, 0.25, 0.8);
    for (Body* body : {a.get(), b.get()}) {
        body->quaternion.normalize();
        body->updateInertiaWorld(true);
    }
    FixedRow ab(a.get(), b.get(), Vec3(0.6, -0.8, 0), Vec3(0.3, 1.1, -0.7), Vec3(-0.6, 0.8, 0),
                Vec3(-0.2, 0.5, 0.9), 1.7);
    // aa has brick a on both sides, so both halves of its Jacobian act on one body.
    FixedRow aa(a.get(), a.get(), Vec3(0, 0.6, 0.8), Vec3(-1.3, 0.2, 0.4), Vec3(0.1, -0.6, -0.8),
                Vec3(0.7, 0.9, -0.3), -0.9);
    FixedRow fb(floor.get(), b.get(), Vec3(0, -1, 0), Vec3(0.5, 0, -0.5), Vec3(0, 1, 0),
                Vec3(-0.4, 0.3, 0.6), 40.0);
    FixedRow ba(b.get(), a.get(), Vec3(0.8, 0, -0.6), Vec3(0.2, -0.9, 0.1), Vec3(-0.8, 0, 0.6),
                Vec3(0.6, 0.4, -1.2), -35.0);
    const std::vector<FixedRow*> rows{&ab, &aa, &fb, &ba};
    const double dt = 1.0 / 60;

    for (Body* body : {floor.get(), a.get(), b.get()}) {
        // Solve masses must be current before computeGiMGt and addToWlambda use them.
        body->updateSolveMassProperties();
    }
    std::vector<double> lambdas(rows.size(), 0.0);
    int clamped = 0;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        FixedRow& eq = *rows[k];
        // One sweep by hand: gW = J·Δv, then Δλ = (B − gW − eps·λ) / (GiMGt + eps), clamped so λ
        // stays within its limits, then applied to the bodies.
        const double gW =
            eq.jacobianA.multiplyVectors(eq.bi->deltaVelocity, eq.bi->deltaAngularVelocity) +
            eq.jacobianB.multiplyVectors(eq.bj->deltaVelocity, eq.bj->deltaAngularVelocity);
        const double invC = 1.0 / (eq.computeGiMGt() + eq.spookEps);
        double deltaLambda = invC * (eq.computeB(dt) - gW - eq.spookEps * lambdas[k]);
        if (lambdas[k] + deltaLambda < eq.minForce) {
            deltaLambda = eq.minForce - lambdas[k];
            ++clamped;
        } else if (lambdas[k] + deltaLambda > eq.maxForce) {
            deltaLambda = eq.maxForce - lambdas[k];
            ++clamped;
        }
        lambdas[k] += deltaLambda;
        eq.addToWlambda(deltaLambda);
    }
    // The large right-hand sides, 40 and −35, are expected to push two rows to a limit.
    ASSERT_EQ(clamped, 2);
    std::vector<Vec3> want;
    for (Body* body : {floor.get(), a.get(), b.get()}) {
        want.insert(want.end(), {body->deltaVelocity, body->deltaAngularVelocity});
    }
    // want[2] is a's velocity change, which must have moved for the comparison to mean anything.
    ASSERT_NE(want[2], Vec3());

    GSSolver solver;
    solver.iterations = 1;
    for (FixedRow* eq : rows) {
        solver.addEquation(eq);
    }
    // The island lists only the two bricks; the floor row fb is still solved and must give the
    // same result.
    Body* const island[] = {a.get(), b.get()};
    solver.solveBodies(dt, island);
    std::vector<Vec3> got;
    for (Body* body : {floor.get(), a.get(), b.get()}) {
        got.insert(got.end(), {body->deltaVelocity, body->deltaAngularVelocity});
    }
    EXPECT_EQ(got, want);
}

TEST(SolverTest, IslandEquationsAreSolvedInDescendingIdOrder) {
    // An equation whose right-hand side records the order in which the solver builds rows.
    struct Probe : Equation {
        // Limits −1 and 1; each computeB call appends this row's id.
        Probe(Body* a, Body* b, std::vector<int>* order) : Equation(a, b, -1, 1), order(order) {}
        double computeB(double) override {
            order->push_back(id);
            return 0.0;
        }
        std::vector<int>* order;
    };
    World world;
    auto a = box(Vec3(), Vec3(1, 1, 1), 1);
    auto b = box(Vec3(), Vec3(1, 1, 1), 1);
    world.addBody(a);
    world.addBody(b);
    std::vector<int> order;
    // Ids rise in creation order, p1 < p2 < p3; p3 joins the same bodies with the sides swapped.
    Probe p1(a.get(), b.get(), &order), p2(a.get(), b.get(), &order), p3(b.get(), a.get(), &order);
    SplitSolver split(std::make_shared<GSSolver>());
    split.addEquation(&p2);
    split.addEquation(&p1);
    split.addEquation(&p3);
    // One island, solved from the highest id down, whatever the order the rows were added.
    EXPECT_EQ(split.solve(1.0 / 60, world), 1);
    EXPECT_EQ(order, (std::vector<int>{p3.id, p2.id, p1.id}));
}

}  // namespace
}  // namespace vaylo::physics
