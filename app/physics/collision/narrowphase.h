// Turns candidate body pairs into the step's contact and friction equations: every shape pair
// whose bounding spheres touch goes to the routine of its kinds, which finds contact points by
// the separating-axis test and face clipping.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/physics/math/quat.h"
#include "app/physics/math/vec3.h"
#include "app/physics/rigid_body_shapes/convex_polyhedron_contact_point.h"
#include "app/physics/rigid_body_shapes/shape_type.h"

namespace vaylo::physics {

class Body;
class ContactEquation;
class ContactMaterial;
class ConvexPolyhedron;
class FrictionEquation;
class Shape;
class World;

enum class CollisionType {
    sphereSphere,
    spherePlane,
    sphereBox,
    sphereConvex,
    sphereHeightfield,
    sphereParticle,
    sphereCylinder,
    sphereTrimesh,
    sphereCone,
    sphereCapsule,
    sphereSizedPlane,
    boxBox,
    boxConvex,
    boxHeightfield,
    boxParticle,
    boxCylinder,
    boxTrimesh,
    boxCapsule,
    boxCone,
    boxSizedPlane,
    planeBox,
    planeConvex,
    planeParticle,
    planeCylinder,
    planeTrimesh,
    planeCone,
    planeCapsule,
    planeSizedPlane,
    particleHeightfield,
    particleCylinder,
    particleTrimesh,
    particleCone,
    particleCapsule,
    particleConvex,
    particleSizedPlane,
    trimeshTrimesh,
    trimeshCone,
    trimeshCylinder,
    trimeshCapsule,
    trimeshConvex,
    trimeshSizedPlane,
    heightfieldCapsule,
    heightfieldCone,
    heightfieldCylinder,
    heightfieldConvex,
    heightfieldSizedPlane,
    convexConvex,
    convexCylinder,
    convexCone,
    convexCapsule,
    convexSizedPlane,
    cylinderCylinder,
    cylinderCapsule,
    cylinderCone,
    cylinderSizedPlane,
    capsuleCapsule,
    capsuleCone,
    capsuleSizedPlane,
    coneCone,
    coneSizedPlane,
    sizedPlaneSizedPlane,
};
constexpr int collisionTypeCount = 61;

// "boxCylinder"; its key is the name in lower case.
const char* collisionTypeName(CollisionType type);
std::string toString(CollisionType type);

class Narrowphase {
public:
    using PairRoutine = bool (Narrowphase::*)(Shape& si, Shape& sj, const Vec3& xi, const Vec3& xj,
                                              const Quat& qi, const Quat& qj, Body& bi, Body& bj,
                                              Shape* rsi, Shape* rsj, bool justTest);

    explicit Narrowphase(World& world);
    ~Narrowphase();

    void getContacts(const std::vector<Body*>& pairsA, const std::vector<Body*>& pairsB,
                     World& world, std::vector<ContactEquation*>& contactEquations,
                     std::vector<ContactEquation*>& contactEquationPool,
                     std::vector<FrictionEquation*>& frictionEquations,
                     std::vector<FrictionEquation*>& frictionEquationPool);

    static std::optional<CollisionType> getCollisionType(ShapeType typeA, ShapeType typeB);
    static std::optional<CollisionType> _getCollisionType(const std::string& key);
    // The pair routine for a collision type, or null.
    PairRoutine operator[](CollisionType type) const;

    bool boxBox(Shape& si, Shape& sj, const Vec3& xi, const Vec3& xj, const Quat& qi,
                const Quat& qj, Body& bi, Body& bj, Shape* rsi = nullptr, Shape* rsj = nullptr,
                bool justTest = false);
    bool boxConvex(Shape& si, Shape& sj, const Vec3& xi, const Vec3& xj, const Quat& qi,
                   const Quat& qj, Body& bi, Body& bj, Shape* rsi = nullptr, Shape* rsj = nullptr,
                   bool justTest = false);
    bool convexConvex(Shape& si, Shape& sj, const Vec3& xi, const Vec3& xj, const Quat& qi,
                      const Quat& qj, Body& bi, Body& bj, Shape* rsi = nullptr,
                      Shape* rsj = nullptr, bool justTest = false);

    ContactEquation* createContactEquation(Body& bi, Body& bj, Shape& si, Shape& sj, Shape* rsi,
                                           Shape* rsj);
    bool createFrictionEquationsFromContact(const ContactEquation& contact,
                                            std::vector<FrictionEquation*>& out);

    World& world;
    ContactMaterial* currentContactMaterial;
    std::vector<ContactEquation*>* contactEquations = nullptr;
    std::vector<ContactEquation*>* contactEquationPool = nullptr;
    std::vector<FrictionEquation*>* frictionEquations = nullptr;
    std::vector<FrictionEquation*>* frictionEquationPool = nullptr;

private:
    bool convexPair(ConvexPolyhedron& si, ConvexPolyhedron& sj, const Vec3& xi, const Vec3& xj,
                    const Quat& qi, const Quat& qj, Body& bi, Body& bj, Shape* rsi, Shape* rsj,
                    bool justTest);

    // Every equation this narrowphase made; the world's lists and pools hold plain pointers.
    std::vector<std::unique_ptr<ContactEquation>> m_contactStorage;
    std::vector<std::unique_ptr<FrictionEquation>> m_frictionStorage;
    std::vector<ConvexPolyhedronContactPoint> m_points;
    Vec3 m_sepAxis;
    // Per ordered hull pair: the candidate axis that separated it last time (see
    // ConvexPolyhedron::findSeparatingAxis).
    std::unordered_map<std::uint64_t, int> m_separatingHints;
    // World poses of the shapes of each body seen in this pass of getContacts, worked out once
    // per body rather than once per pair: m_poseStart[body index] is the body's first entry in
    // m_shapePoses, −1 until needed.
    struct ShapePose {
        Vec3 position;
        Quat orientation;
    };
    std::vector<ShapePose> m_shapePoses;
    std::vector<int> m_poseStart;
};

}  // namespace vaylo::physics
