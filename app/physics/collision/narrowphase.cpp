/*
 * Turns broadphase body pairs into contact and friction equations. getContacts works out each
 * body's shape poses once per call, pairs each shape of one body with each shape of the other when
 * their bounding spheres reach, maps the two shape kinds to a CollisionType through a name table,
 * and dispatches through operator[] to a pair routine. The box, box-convex and convex routines all
 * end in convexPair, which runs the separating-axis search with a hint kept per shape pair, clips
 * the hulls, and builds equations from the caller's pools or from storage this class owns.
 * getContacts stores pointers to the caller's equation vectors, and the later routines use them,
 * so it must run before any routine.
 */
#include "app/physics/collision/narrowphase.h"

#include <array>
#include <cctype>

#include "app/physics/equations/contact_equation.h"
#include "app/physics/equations/friction_equation.h"
#include "app/physics/material/contact_material.h"
#include "app/physics/material/material.h"
#include "app/physics/objects/body.h"
#include "app/physics/rigid_body_shapes/box.h"
#include "app/physics/rigid_body_shapes/convex_polyhedron.h"
#include "app/physics/world/world.h"

namespace vaylo::physics {

namespace {

// The order must follow the CollisionType enumerators: collisionTypeName indexes this array by the
// enum value, and _getCollisionType turns a position back into an enum.
constexpr std::array<const char*, collisionTypeCount> kCollisionTypeNames = {
    "sphereSphere",
    "spherePlane",
    "sphereBox",
    "sphereConvex",
    "sphereHeightfield",
    "sphereParticle",
    "sphereCylinder",
    "sphereTrimesh",
    "sphereCone",
    "sphereCapsule",
    "sphereSizedPlane",
    "boxBox",
    "boxConvex",
    "boxHeightfield",
    "boxParticle",
    "boxCylinder",
    "boxTrimesh",
    "boxCapsule",
    "boxCone",
    "boxSizedPlane",
    "planeBox",
    "planeConvex",
    "planeParticle",
    "planeCylinder",
    "planeTrimesh",
    "planeCone",
    "planeCapsule",
    "planeSizedPlane",
    "particleHeightfield",
    "particleCylinder",
    "particleTrimesh",
    "particleCone",
    "particleCapsule",
    "particleConvex",
    "particleSizedPlane",
    "trimeshTrimesh",
    "trimeshCone",
    "trimeshCylinder",
    "trimeshCapsule",
    "trimeshConvex",
    "trimeshSizedPlane",
    "heightfieldCapsule",
    "heightfieldCone",
    "heightfieldCylinder",
    "heightfieldConvex",
    "heightfieldSizedPlane",
    "convexConvex",
    "convexCylinder",
    "convexCone",
    "convexCapsule",
    "convexSizedPlane",
    "cylinderCylinder",
    "cylinderCapsule",
    "cylinderCone",
    "cylinderSizedPlane",
    "capsuleCapsule",
    "capsuleCone",
    "capsuleSizedPlane",
    "coneCone",
    "coneSizedPlane",
    "sizedPlaneSizedPlane",
};

// Casting to unsigned char keeps std::tolower defined for bytes above 127.
std::string lower(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

// Boxes are collided through their convex polyhedron representation; any other shape reaching here
// is cast to ConvexPolyhedron directly.
ConvexPolyhedron& asHull(Shape& shape) {
    if (shape.type == ShapeType::box) {
        return *static_cast<Box&>(shape).convexPolyhedronRepresentation;
    }
    return static_cast<ConvexPolyhedron&>(shape);
}

}  // namespace

const char* collisionTypeName(CollisionType type) {
    return kCollisionTypeNames[static_cast<int>(type)];
}

// For example, sphereBox gives "CollisionType.sphereBox".
std::string toString(CollisionType type) {
    return std::string("CollisionType.") + collisionTypeName(type);
}

// The default contact material is set here so that createContactEquation has a material to read
// even before getContacts picks one for a pair.
Narrowphase::Narrowphase(World& world)
    : world(world), currentContactMaterial(world.defaultContactMaterial.get()) {}

Narrowphase::~Narrowphase() = default;

// Linear search with the table names lowercased; key is compared as given, so it must already be
// lowercase, as in "boxconvex" matching the entry "boxConvex".
std::optional<CollisionType> Narrowphase::_getCollisionType(const std::string& key) {
    for (int i = 0; i < collisionTypeCount; ++i) {
        if (lower(kCollisionTypeNames[i]) == key) {
            return static_cast<CollisionType>(i);
        }
    }
    return std::nullopt;
}

std::optional<CollisionType> Narrowphase::getCollisionType(ShapeType typeA, ShapeType typeB) {
    // Looked up once per pair of kinds; the table never changes.
    static const auto table = [] {
        // The table covers only the shape type values 0 to 6. The name of A followed by B is tried
        // first, then B followed by A, so both orders of a pair of kinds resolve to the same
        // CollisionType, and a kind pair with neither name in the list stays empty.
        std::array<std::array<std::optional<CollisionType>, 7>, 7> t{};
        for (int a = 0; a < 7; ++a) {
            for (int b = 0; b < 7; ++b) {
                const std::string na = shapeTypeName(static_cast<ShapeType>(a));
                const std::string nb = shapeTypeName(static_cast<ShapeType>(b));
                auto found = _getCollisionType(lower(na + nb));
                if (!found) {
                    found = _getCollisionType(lower(nb + na));
                }
                t[a][b] = found;
            }
        }
        return t;
    }();
    return table[static_cast<int>(typeA)][static_cast<int>(typeB)];
}

// Several collision types share one routine; any type not listed yields null, which getContacts
// treats as a pair to skip.
Narrowphase::PairRoutine Narrowphase::operator[](CollisionType type) const {
    switch (type) {
        case CollisionType::boxBox:
            return &Narrowphase::boxBox;
        case CollisionType::boxConvex:
        case CollisionType::boxCylinder:
        case CollisionType::boxCapsule:
        case CollisionType::boxCone:
        case CollisionType::boxSizedPlane:
            return &Narrowphase::boxConvex;
        case CollisionType::convexConvex:
        case CollisionType::convexCylinder:
        case CollisionType::convexCapsule:
        case CollisionType::convexCone:
        case CollisionType::convexSizedPlane:
        case CollisionType::cylinderCylinder:
        case CollisionType::cylinderCapsule:
        case CollisionType::cylinderCone:
        case CollisionType::cylinderSizedPlane:
        case CollisionType::capsuleCapsule:
        case CollisionType::capsuleCone:
        case CollisionType::capsuleSizedPlane:
        case CollisionType::coneCone:
        case CollisionType::coneSizedPlane:
        case CollisionType::sizedPlaneSizedPlane:
            return &Narrowphase::convexConvex;
        default:
            return nullptr;
    }
}

void Narrowphase::getContacts(const std::vector<Body*>& pairsA, const std::vector<Body*>& pairsB,
                              World& w, std::vector<ContactEquation*>& contacts,
                              std::vector<ContactEquation*>& contactPool,
                              std::vector<FrictionEquation*>& frictions,
                              std::vector<FrictionEquation*>& frictionPool) {
    // Storing the caller's vectors lets the routines called further down push equations and draw
    // from the pools without passing them through each call.
    contactEquations = &contacts;
    contactEquationPool = &contactPool;
    frictionEquations = &frictions;
    frictionEquationPool = &frictionPool;

    const std::size_t bodyCount = w.bodyList().size();
    // A start of −1 marks a body whose shape poses are not computed yet; the pose list is rebuilt
    // on each call.
    m_poseStart.assign(bodyCount, -1);
    m_shapePoses.clear();
    // Index of the body's first shape pose, computed on first need. A body outside the
    // world's list (no index) gets fresh entries each time.
    auto posesOf = [&](Body& body) {
        // The cache is used only when the body's index lies in range and the list entry at that
        // index is this very body.
        const bool listed = body.index >= 0 && static_cast<std::size_t>(body.index) < bodyCount &&
                            w.bodyList()[static_cast<std::size_t>(body.index)] == &body;
        if (listed && m_poseStart[static_cast<std::size_t>(body.index)] >= 0) {
            return m_poseStart[static_cast<std::size_t>(body.index)];
        }
        const int start = static_cast<int>(m_shapePoses.size());
        Vec3 offset;
        // Each shape's world orientation is the body's rotation composed with the shape's own, and
        // its world position is the body position plus the rotated shape offset.
        for (std::size_t m = 0; m < body.shapes.size(); ++m) {
            ShapePose pose;
            body.quaternion.multiply2(body.shapeOrientations[m], pose.orientation);
            body.quaternion.vmult(body.shapeOffsets[m], offset);
            offset.add2(body.position, pose.position);
            m_shapePoses.push_back(pose);
        }
        if (listed) {
            m_poseStart[static_cast<std::size_t>(body.index)] = start;
        }
        return start;
    };
    for (std::size_t k = 0; k < pairsA.size(); ++k) {
        Body& bi = *pairsA[k];
        Body& bj = *pairsB[k];
        const int posesI = posesOf(bi);
        const int posesJ = posesOf(bj);
        ContactMaterial* pairMaterial = nullptr;
        if (bi.material && bj.material) {
            pairMaterial = w.getContactMaterial(*bi.material, *bj.material);
        }
        // Pairs made of kinematic and static, or of two kinematic bodies, only record overlaps and
        // create no equations.
        const bool justTest = (bi.type == BodyTypes::kinematic && bj.type == BodyTypes::static_) ||
                              (bi.type == BodyTypes::static_ && bj.type == BodyTypes::kinematic) ||
                              (bi.type == BodyTypes::kinematic && bj.type == BodyTypes::kinematic);

        for (std::size_t m = 0; m < bi.shapes.size(); ++m) {
            Shape& si = *bi.shapes[m];
            const Vec3 xi = m_shapePoses[static_cast<std::size_t>(posesI) + m].position;
            const Quat qi = m_shapePoses[static_cast<std::size_t>(posesI) + m].orientation;

            for (std::size_t n = 0; n < bj.shapes.size(); ++n) {
                Shape& sj = *bj.shapes[n];
                const Vec3 xj = m_shapePoses[static_cast<std::size_t>(posesJ) + n].position;
                const Quat qj = m_shapePoses[static_cast<std::size_t>(posesJ) + n].orientation;

                // A cheap per-shape sphere test before the type lookup; for example radii 1 and 2
                // with centres 3.5 apart are skipped.
                const double reach = si.boundingSphereRadius + sj.boundingSphereRadius;
                if (xi.distanceTo(xj) > reach) {
                    continue;
                }
                // Set before the routine runs, since createContactEquation and
                // createFrictionEquationsFromContact read it.
                currentContactMaterial =
                    pairMaterial ? pairMaterial : w.defaultContactMaterial.get();
                const auto collisionType = getCollisionType(si.type, sj.type);
                if (!collisionType) {
                    continue;
                }
                const PairRoutine routine = (*this)[*collisionType];
                if (!routine) {
                    continue;
                }
                bool touched;
                // The routine gets the shape with the lower type value first; when the two types
                // are equal, the else branch runs and sj's side comes first.
                if (static_cast<int>(si.type) < static_cast<int>(sj.type)) {
                    touched = (this->*routine)(si, sj, xi, xj, qi, qj, bi, bj, &si, &sj, justTest);
                } else {
                    // The routine's first body is bj here; its equations record bj's shape
                    // first so that an equation's shapes belong to its own bodies.
                    touched = (this->*routine)(sj, si, xj, xi, qj, qi, bj, bi, &sj, &si, justTest);
                }
                // Overlaps are recorded only in test mode and only when the routine reports a
                // touch; convexPair returns true only in test mode.
                if (touched && justTest) {
                    w.shapeOverlaps.set(si.id, sj.id);
                    w.bodyOverlaps.set(bi.id, bj.id);
                }
            }
        }
    }
}

bool Narrowphase::boxBox(Shape& si, Shape& sj, const Vec3& xi, const Vec3& xj, const Quat& qi,
                         const Quat& qj, Body& bi, Body& bj, Shape* rsi, Shape* rsj,
                         bool justTest) {
    // A null shape to record falls back to the shape itself, so the equations always name a shape.
    return convexPair(asHull(si), asHull(sj), xi, xj, qi, qj, bi, bj, rsi ? rsi : &si,
                      rsj ? rsj : &sj, justTest);
}

bool Narrowphase::boxConvex(Shape& si, Shape& sj, const Vec3& xi, const Vec3& xj, const Quat& qi,
                            const Quat& qj, Body& bi, Body& bj, Shape* rsi, Shape* rsj,
                            bool justTest) {
    return convexPair(asHull(si), asHull(sj), xi, xj, qi, qj, bi, bj, rsi ? rsi : &si,
                      rsj ? rsj : &sj, justTest);
}

bool Narrowphase::convexConvex(Shape& si, Shape& sj, const Vec3& xi, const Vec3& xj, const Quat& qi,
                               const Quat& qj, Body& bi, Body& bj, Shape* rsi, Shape* rsj,
                               bool justTest) {
    return convexPair(asHull(si), asHull(sj), xi, xj, qi, qj, bi, bj, rsi, rsj, justTest);
}

bool Narrowphase::convexPair(ConvexPolyhedron& si, ConvexPolyhedron& sj, const Vec3& xi,
                             const Vec3& xj, const Quat& qi, const Quat& qj, Body& bi, Body& bj,
                             Shape* rsi, Shape* rsj, bool justTest) {
    // Rejects on bounding spheres before the slab and axis tests, which cost more.
    const double reach = si.boundingSphereRadius + sj.boundingSphereRadius;
    if (xi.distanceTo(xj) > reach) {
        return false;
    }
    // Far walls: a box with the other hull's bounding ball clear of one of its slabs.
    if (si.clearOfBall(xi, qi, xj, sj.boundingSphereRadius) ||
        sj.clearOfBall(xj, qj, xi, si.boundingSphereRadius)) {
        return false;
    }
    // si's id fills the high 32 bits and sj's the low, so the two orders of a pair keep separate
    // hints; ids 3 and 5 give 0x0000000300000005.
    const std::uint64_t hintKey =
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(si.id)) << 32) |
        static_cast<std::uint32_t>(sj.id);
    // try_emplace stores −1 (no hint) only on the first meeting of the pair; the reference lets
    // findSeparatingAxis update the stored hint in place for the next step.
    int& hint = m_separatingHints.try_emplace(hintKey, -1).first->second;
    // False means an axis separates the hulls. Otherwise m_sepAxis holds the axis of least
    // overlap, turned so that its dot product with posB − posA is not positive.
    if (!si.findSeparatingAxis(sj, xi, qi, xj, qj, m_sepAxis, &hint)) {
        return false;
    }
    m_points.clear();
    si.clipAgainstHull(xi, qi, sj, xj, qj, m_sepAxis, m_points);
    // In test mode the first clipped point is enough to report a touch; with no clipped points the
    // result is false.
    for (const ConvexPolyhedronContactPoint& p : m_points) {
        if (justTest) {
            return true;
        }
        ContactEquation* r = createContactEquation(bi, bj, si, sj, rsi, rsj);
        // The normal is the negated separating axis, so its dot product with xj − xi is not
        // negative.
        r->ni.set(-double(m_sepAxis.x), -double(m_sepAxis.y), -double(m_sepAxis.z));
        Vec3 q;
        // ri is the clipped point moved back by its depth along its normal, rj the point itself;
        // both end up relative to their body's position, not the shape's.
        p.normal.scale2(q, -p.depth);
        p.point.add2(q, r->ri);
        r->ri.sub2(xi, r->ri);
        p.point.sub2(xj, r->rj);
        r->ri.add2(xi, r->ri);
        r->ri.sub2(bi.position, r->ri);
        r->rj.add2(xj, r->rj);
        r->rj.sub2(bj.position, r->rj);
        contactEquations->push_back(r);
        createFrictionEquationsFromContact(*r, *frictionEquations);
    }
    // In full mode the result stays false even after contacts were added; only test mode reports
    // touching through the return value.
    return false;
}

ContactEquation* Narrowphase::createContactEquation(Body& bi, Body& bj, Shape& si, Shape& sj,
                                                    Shape* rsi, Shape* rsj) {
    ContactEquation* c;
    // A pooled equation is reused with its bodies rebound; otherwise a new one is owned by
    // m_contactStorage, whose unique_ptrs keep the address stable while the vector grows.
    if (contactEquationPool && !contactEquationPool->empty()) {
        c = contactEquationPool->back();
        contactEquationPool->pop_back();
        c->bi = &bi;
        c->bj = &bj;
    } else {
        m_contactStorage.push_back(std::make_unique<ContactEquation>(&bi, &bj));
        c = m_contactStorage.back().get();
    }
    const ContactMaterial& cm = *currentContactMaterial;
    c->restitution = cm.restitution;
    c->setSpookParams(cm.contactStiffness, cm.contactRelaxation, world.dt);
    // Per-body restitutions override the material's only when both are non-negative; for example
    // 0.5 and 0.4 give 0.2.
    if (bi.material && bj.material && bi.material->restitution >= 0.0 &&
        bj.material->restitution >= 0.0) {
        c->restitution = bi.material->restitution * bj.material->restitution;
    }
    c->si = rsi ? rsi : &si;
    c->sj = rsj ? rsj : &sj;
    return c;
}

bool Narrowphase::createFrictionEquationsFromContact(const ContactEquation& contact,
                                                     std::vector<FrictionEquation*>& out) {
    const ContactMaterial& cm = *currentContactMaterial;
    const double mu = cm.friction;
    // Written as a negation so that a NaN friction also creates no equations.
    if (!(mu > 0.0)) {
        return false;
    }
    Body* bi = contact.bi;
    Body* bj = contact.bj;
    const double mug = mu * world.gravity.length();
    // m becomes the pair's reduced mass; when both inverse masses are zero, m stays 0 and both
    // force bounds become 0. Inverse masses 0.5 and 0.5 give m = 1, and with mu 0.3 and gravity
    // 9.81 the slip force is about 2.94.
    double m = bi->invMass + bj->invMass;
    if (m > 0.0) {
        m = 1.0 / m;
    }
    const double slipForce = mug * m;
    // A pooled equation keeps its old state until the loop below overwrites bodies, bounds, arms
    // and parameters; a new one is owned by m_frictionStorage.
    auto take = [&]() {
        if (frictionEquationPool && !frictionEquationPool->empty()) {
            FrictionEquation* f = frictionEquationPool->back();
            frictionEquationPool->pop_back();
            return f;
        }
        m_frictionStorage.push_back(std::make_unique<FrictionEquation>(bi, bj, slipForce));
        return m_frictionStorage.back().get();
    };
    FrictionEquation* c1 = take();
    FrictionEquation* c2 = take();
    for (FrictionEquation* c : {c1, c2}) {
        c->bi = bi;
        c->bj = bj;
        // The bounds are symmetric, −slipForce to +slipForce.
        c->minForce = -mug * m;
        c->maxForce = slipForce;
        c->ri = contact.ri;
        c->rj = contact.rj;
        c->setSpookParams(cm.frictionStiffness, cm.frictionRelaxation, world.dt);
    }
    // The two equations differ only in their tangent, both taken from the contact normal, so they
    // act in two directions across the normal.
    contact.ni.tangents(c1->tangent, c2->tangent);
    out.push_back(c1);
    out.push_back(c2);
    // True means two equations were appended to out.
    return true;
}

}  // namespace vaylo::physics
