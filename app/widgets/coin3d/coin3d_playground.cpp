/*
 * Wraps a physics world for the coin after the reveal. buildWorld must run before enter, which
 * replaces any earlier coin and launcher colliders and adds a sleeping body with a collide
 * listener. toss sets the pose, wakes the body and gives it velocities from a seeded spread.
 * advance steps the world through the fixed-step driver and records the clock that the collision
 * handler uses to space hard-hit reports, while sleepWhenQuiet counts calm frames and puts the
 * coin back to sleep.
 */
#include "app/widgets/coin3d/coin3d_playground.h"

#include "app/physics/equations/contact_equation.h"
#include "app/physics/objects/body.h"
#include "app/physics/utils/event.h"
#include "app/physics/utils/event_target.h"
#include "app/physics/world/world.h"
#include "app/tactile/plans/coin_flip_plan.h"
#include "app/tactile/plans/coin_world.h"

#include <cmath>

namespace vaylo {

namespace {

// The same owner and name are passed when adding and when removing the collide listener.
const std::string kCoinCollideListener = "coinStageImpact";

}  // namespace

Coin3dPlayground::Coin3dPlayground(std::uint64_t seed, std::function<void()> onHardHit)
    : m_onHardHit(std::move(onHardHit)), m_random(seed) {}

Coin3dPlayground::~Coin3dPlayground() {
    removeCoin();
}

void Coin3dPlayground::buildWorld() {
    m_world = buildCoinWorld();
}

void Coin3dPlayground::enter(const physics::Quat& orientation, const physics::Vec3& position,
                             double strength, bool onLauncher) {
    removeCoin();
    // Launcher colliders from an earlier entry are removed every time, so a coin entering off the
    // launcher gets none.
    for (const auto& body : m_launcherBodies)
        m_world->removeBody(body.get());
    m_launcherBodies.clear();
    if (onLauncher)
        m_launcherBodies = addCoinLauncherColliders(*m_world);
    m_body = buildCoinBody(orientation, position, strength);
    m_body->addEventListener(
        "collide", physics::EventListener(this, kCoinCollideListener,
                                          [this](physics::Event& e) { onCoinCollision(e); }));
    m_world->addBody(m_body);
    // Put to sleep right after it is added, so the coin stays still until toss wakes it.
    m_body->sleep();
    m_bodyInWorld = true;
    m_quietFrames = 0;
    // The quiet count and the step driver start afresh for each coin.
    m_driver.reset();
}

void Coin3dPlayground::removeCoin() {
    if (!m_body)
        return;
    m_body->removeEventListener(
        "collide", physics::EventListener(this, kCoinCollideListener, [](physics::Event&) {}));
    // The world is checked too, so removal before buildWorld only drops the body.
    if (m_bodyInWorld && m_world)
        m_world->removeBody(m_body.get());
    m_bodyInWorld = false;
    m_body.reset();
}

bool Coin3dPlayground::coinAwake() const {
    return m_body && m_body->sleepState != physics::BodySleepStates::sleeping;
}

physics::Vec3 Coin3dPlayground::coinPosition() const {
    // Reads m_body unchecked: callers must check hasCoin first, as with coinOrientation and the
    // stepping methods.
    return m_body->position;
}

physics::Quat Coin3dPlayground::coinOrientation() const {
    return m_body->quaternion;
}

void Coin3dPlayground::advance(double dt, double clock) {
    m_clock = clock;
    m_driver.advance([this](double step) { m_world->step(step); }, dt);
}

void Coin3dPlayground::sleepWhenQuiet() {
    // Quiet means linear speed under 0.48 and angular speed under 0.72; a single frame above
    // either resets the count, so 13 calm frames and then one fast frame start over at 0.
    const bool quiet = m_body->velocity.length() < 0.48 && m_body->angularVelocity.length() < 0.72;
    m_quietFrames = quiet ? m_quietFrames + 1 : 0;
    if (m_quietFrames >= 14) {
        m_quietFrames = 0;
        m_body->sleep();
    }
}

void Coin3dPlayground::onCoinCollision(physics::Event& event) {
    if (event.type != "collide")
        return;
    const auto& collide = static_cast<const physics::CollideEvent&>(event);
    const double speed =
        collide.contact ? std::abs(collide.contact->getImpactVelocityAlongNormal()) : 0.0;
    // Hits under 0.9 along the normal, or within 0.18 s of the last reported one on the stage
    // clock, are ignored; hits at 1.00 s and 1.10 s report only the first, and the starting time
    // of -10 lets the first hit through.
    if (speed >= 0.9 && m_clock - m_lastImpactTime >= 0.18) {
        m_lastImpactTime = m_clock;
        if (m_onHardHit)
            m_onHardHit();
    }
}

void Coin3dPlayground::toss(const GestureStrength& gesture, const physics::Vec3& position,
                            const physics::Quat& orientation) {
    m_quietFrames = 0;
    // The pose is set before the wake-up and the velocities, so the flick starts from the given
    // pose rather than where the coin lay.
    m_body->position.set(position.x, position.y, position.z);
    m_body->quaternion.set(orientation.x, orientation.y, orientation.z, orientation.w);
    const CoinTossImpulse impulse = sandboxCoinToss(gesture, m_random);
    m_body->wakeUp();
    m_body->velocity.set(impulse.linear.x, impulse.linear.y, impulse.linear.z);
    m_body->angularVelocity.set(impulse.angular.x, impulse.angular.y, impulse.angular.z);
}

}  // namespace vaylo
