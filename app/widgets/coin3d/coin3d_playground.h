// The coin room's playground after a reveal: the coin as a live body in a physics world of the
// room (with the launcher's colliders when the coin lies on it), asleep until the user flicks it,
// stepped at 1/60 s while it moves and put back to sleep once it has been quiet for 14 frames.
// A hard hit (0.9 or more along the contact's normal, at most one per 0.18 s) is reported.
//
// No GL, no Qt. Owns its world and bodies. Threading: UI thread only.
#pragma once

#include "app/physics/math/quat.h"
#include "app/physics/math/vec3.h"
#include "app/tactile/fixed_step_driver.h"
#include "app/tactile/gesture.h"
#include "toolkit/core/seeded_random.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vaylo {

namespace physics {
class Body;
class World;
class Event;
}  // namespace physics

class Coin3dPlayground {
public:
    // `seed` seeds the flicks' spread; `onHardHit` hears of hard hits, from inside a step.
    Coin3dPlayground(std::uint64_t seed, std::function<void()> onHardHit);
    ~Coin3dPlayground();
    Coin3dPlayground(const Coin3dPlayground&) = delete;
    Coin3dPlayground& operator=(const Coin3dPlayground&) = delete;

    // Builds the room's world (once the stage sets up).
    void buildWorld();
    bool hasWorld() const { return m_world != nullptr; }

    // Puts the coin in, asleep, at this pose (any coin before it removed), with the launcher's
    // colliders when it lies on the launcher.
    void enter(const physics::Quat& orientation, const physics::Vec3& position, double strength,
               bool onLauncher);
    // Takes the coin out of the world.
    void removeCoin();

    // One frame of `dt` seconds at stage time `clock`: the world's fixed steps.
    void advance(double dt, double clock);
    // After a frame: the coin goes to sleep once quiet for 14 frames in a row.
    void sleepWhenQuiet();
    // A flick of the coin from this pose, with the gesture's spread.
    void toss(const GestureStrength& gesture, const physics::Vec3& position,
              const physics::Quat& orientation);

    bool hasCoin() const { return m_body != nullptr; }
    bool coinAwake() const;
    physics::Vec3 coinPosition() const;
    physics::Quat coinOrientation() const;
    std::size_t launcherBodyCount() const { return m_launcherBodies.size(); }

private:
    void onCoinCollision(physics::Event& event);

    std::function<void()> m_onHardHit;
    std::unique_ptr<physics::World> m_world;
    std::shared_ptr<physics::Body> m_body;
    bool m_bodyInWorld = false;
    std::vector<std::shared_ptr<physics::Body>> m_launcherBodies;
    FixedStepDriver m_driver;
    int m_quietFrames = 0;
    double m_clock = 0;
    double m_lastImpactTime = -10;
    SeededRandom m_random;
};

}  // namespace vaylo
