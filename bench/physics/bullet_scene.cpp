/*
 * Builds the Bullet version of the dice table and throw, steps it, and reads die heights back.
 * Impl owns the whole Bullet world along with every shape, motion state and body added to it. The
 * constructor fills the world with static walls and then one dynamic body per launch. step() then
 * advances the world, and dieHeight() reads the dice back in launch order. The destructor takes
 * every body out of the world before Impl frees them.
 */
#include "bench/physics/bullet_scene.h"

#include <btBulletDynamicsCommon.h>

namespace vaylo::physics::bench {

// Members are destroyed in reverse order, so the bodies and shapes go before the world, and the
// world goes before the dispatcher, broadphase, solver and configuration it points at.
struct BulletScene::Impl {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btDefaultMotionState>> motionStates;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    // Non-owning pointers to the dice alone, in the order of the launches, so that index i is
    // launch i.
    std::vector<btRigidBody*> dice;

    // Mass 0 makes a static body and leaves its inertia at zero. The world is given the body
    // before ownership moves into the vectors, and each vector grows by one per call.
    btRigidBody* add(std::unique_ptr<btCollisionShape> shape, double mass,
                     const btTransform& pose) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) {
            shape->calculateLocalInertia(mass, inertia);
        }
        auto state = std::make_unique<btDefaultMotionState>(pose);
        btRigidBody::btRigidBodyConstructionInfo info(mass, state.get(), shape.get(), inertia);
        auto body = std::make_unique<btRigidBody>(info);
        world.addRigidBody(body.get());
        btRigidBody* raw = body.get();
        shapes.push_back(std::move(shape));
        motionStates.push_back(std::move(state));
        bodies.push_back(std::move(body));
        return raw;
    }

    void addWall(btVector3 half, btVector3 at, double restitution) {
        btTransform pose;
        pose.setIdentity();
        pose.setOrigin(at);
        btRigidBody* body = add(std::make_unique<btBoxShape>(half), 0.0, pose);
        body->setFriction(1.0);
        body->setRestitution(restitution);
    }
};

BulletScene::BulletScene(const std::vector<DieLaunch>& launches, int solverIterations)
    : m_impl(std::make_unique<Impl>()) {
    Impl& s = *m_impl;
    s.world.setGravity(btVector3(0, -100, 0));
    s.world.getSolverInfo().m_numIterations = solverIterations;
    // The floor carries no material of its own in the engine scene: the contact keeps the
    // default restitution, so it is 1 here (times the die's 0.2).
    s.addWall({20, 1, 20}, {0, -1, 0}, 1.0);
    // Inner ring: the face nearest the centre sits at 12.4 - 0.5 = 11.9, and each wall spans y
    // from 28 - 36 = -8 to 64.
    s.addWall({0.5, 36, 20}, {-12.4, 28, 0}, 1.0);
    s.addWall({0.5, 36, 20}, {12.4, 28, 0}, 1.0);
    s.addWall({20, 36, 0.5}, {0, 28, -12.4}, 1.0);
    s.addWall({20, 36, 0.5}, {0, 28, 12.4}, 1.0);
    // Outer ring: the inner face sits at 14.45 - 0.55 = 13.9, just outside the first ring.
    s.addWall({0.55, 36, 20}, {-14.45, 28, 0}, 1.0);
    s.addWall({0.55, 36, 20}, {14.45, 28, 0}, 1.0);
    s.addWall({20, 36, 0.55}, {0, 28, -14.45}, 1.0);
    s.addWall({20, 36, 0.55}, {0, 28, 14.45}, 1.0);

    for (const DieLaunch& l : launches) {
        std::unique_ptr<btCollisionShape> shape;
        if (l.die == fixtures::Die::d6) {
            const double h = l.scale * 0.253135;
            shape = std::make_unique<btBoxShape>(btVector3(h, h, h));
        } else {
            const fixtures::HullTable& table = l.die == fixtures::Die::d8    ? fixtures::d8Table()
                                               : l.die == fixtures::Die::d12 ? fixtures::d12Table()
                                                                             : fixtures::d20Table();
            auto hull = std::make_unique<btConvexHullShape>();
            for (const Vec3& v : table.vertices) {
                hull->addPoint(btVector3(v.x * l.scale, v.y * l.scale, v.z * l.scale), false);
            }
            hull->recalcLocalAabb();
            shape = std::move(hull);
        }
        btTransform pose;
        pose.setIdentity();
        pose.setOrigin(btVector3(l.position.x, l.position.y, l.position.z));
        pose.setRotation(
            btQuaternion(l.orientation.x, l.orientation.y, l.orientation.z, l.orientation.w));
        btRigidBody* body = s.add(std::move(shape), 1.0, pose);
        body->setFriction(0.8);
        body->setRestitution(0.2);
        body->setDamping(0.4, 0.5);
        body->setActivationState(DISABLE_DEACTIVATION);
        body->setLinearVelocity(btVector3(l.velocity.x, l.velocity.y, l.velocity.z));
        body->setAngularVelocity(
            btVector3(l.angularVelocity.x, l.angularVelocity.y, l.angularVelocity.z));
        s.dice.push_back(body);
    }
}

// The world holds raw pointers to the bodies, so they must leave it before the vectors free them.
BulletScene::~BulletScene() {
    for (auto& body : m_impl->bodies) {
        m_impl->world.removeRigidBody(body.get());
    }
}

void BulletScene::step(double dt) {
    // A max sub-step count of 0 makes Bullet advance exactly dt in one step, without its
    // fixed-step interpolation.
    m_impl->world.stepSimulation(dt, 0, dt);
}

// i must be below the number of launches.
double BulletScene::dieHeight(int i) const {
    return m_impl->dice[i]->getCenterOfMassPosition().getY();
}

}  // namespace vaylo::physics::bench
