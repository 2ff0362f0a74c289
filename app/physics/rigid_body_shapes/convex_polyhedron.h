// Convex polyhedron: vertices, counter-clockwise faces (seen from outside), outward unit face
// normals and the distinct unit edge directions. Also the separating-axis test and the face
// clipping that turn an overlapping pair of hulls into contact points; those two live beside the
// narrowphase, in collision/convex_separating_axis.cpp and collision/convex_face_clipping.cpp.
//
// The data is set by the constructor or init() and not changed afterwards; init() also builds
// the derived adjacency tables the contact routines read, so call it again after changing the
// lists.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "app/physics/rigid_body_shapes/convex_polyhedron_contact_point.h"
#include "app/physics/rigid_body_shapes/shape.h"

namespace vaylo::physics {

class ConvexPolyhedron : public Shape {
public:
    using Face = std::vector<int>;

    ConvexPolyhedron(std::vector<Vec3> vertices = {}, std::vector<Face> faces = {},
                     std::vector<Vec3> normals = {}, ShapeType type = ShapeType::convex);

    void init(std::vector<Vec3> vertices, std::vector<Face> faces, std::vector<Vec3> normals,
              std::optional<double> radius = std::nullopt);

    static Vec3& computeNormal(const Vec3& va, const Vec3& vb, const Vec3& vc, Vec3& target);
    Vec3& getFaceNormal(int i, Vec3& target) const;
    void computeNormals();
    void computeEdges();
    void updateBoundingSphereRadius() override;
    double getPlaneConstantOfFace(int i) const;
    void computeWorldVertices(const Vec3& position, const Quat& quaternion);
    void computeWorldFaceNormals(const Quat& quaternion);
    Vec3& getAveragePointLocal(Vec3& target) const;
    bool pointIsInside(const Vec3& point) const;
    void calculateWorldAABB(const Vec3& position, const Quat& quaternion, Vec3& min,
                            Vec3& max) override;

    // Separating axis. result[0] is the largest and result[1] the smallest projection.
    static void project(const ConvexPolyhedron& hull, const Vec3& axis, const Vec3& position,
                        const Quat& quaternion, std::array<double, 2>& result);
    std::optional<double> testSepAxis(const Vec3& axis, const ConvexPolyhedron& hullB,
                                      const Vec3& posA, const Quat& quatA, const Vec3& posB,
                                      const Quat& quatB) const;
    // True when no tested axis separates the hulls; target is then the unit axis of least
    // overlap, pointing from B towards A.
    //
    // separatingHint, when given, is a per-pair memory across steps: the candidate axis that
    // separated the pair last time (>= 0), or the axis of least overlap last time (stored as
    // −2 − index), or −1 for none. It is tried first. A separating axis answers false exactly as
    // the full pass would have found, only sooner; a known overlap bounds the least overlap from
    // above, so the pass can skip every axis whose overlap is provably larger (see
    // computeInnerBounds) and still pick the very axis, bit for bit, that the full pass picks.
    bool findSeparatingAxis(const ConvexPolyhedron& hullB, const Vec3& posA, const Quat& quatA,
                            const Vec3& posB, const Quat& quatB, Vec3& target,
                            int* separatingHint = nullptr) const;

    // True when this hull is a box centred on its origin and the ball lies clear of one of
    // the box's slabs by more than any rounding: the separating-axis test would find that face
    // normal separating, so a caller may skip the test for the same answer.
    bool clearOfBall(const Vec3& position, const Quat& quaternion, const Vec3& centre,
                     double radius) const;

    // Clipping.
    void clipAgainstHull(const Vec3& posA, const Quat& quatA, const ConvexPolyhedron& hullB,
                         const Vec3& posB, const Quat& quatB, const Vec3& separatingNormal,
                         std::vector<ConvexPolyhedronContactPoint>& result) const;
    // worldVertsB is consumed: it holds the clipped polygon on return.
    void clipFaceAgainstHull(const Vec3& separatingNormal, const Vec3& posA, const Quat& quatA,
                             std::vector<Vec3>& worldVertsB, double minDist, double maxDist,
                             std::vector<ConvexPolyhedronContactPoint>& result) const;
    static std::vector<Vec3>& clipFaceAgainstPlane(const std::vector<Vec3>& inVertices,
                                                   std::vector<Vec3>& outVertices,
                                                   const Vec3& planeNormal, double planeConstant);

    // Faces that share an edge with face i, ascending.
    const std::vector<int>& edgeConnectedFaces(int i) const { return m_edgeConnectedFaces[i]; }

    std::vector<Vec3> vertices;
    std::vector<Face> faces;
    std::vector<Vec3> faceNormals;
    std::vector<Vec3> uniqueEdges;
    std::vector<Vec3> worldVertices;
    bool worldVerticesNeedsUpdate = true;
    std::vector<Vec3> worldFaceNormals;
    bool worldFaceNormalsNeedsUpdate = true;

private:
    // True for (0, 0, 0, ±1): the identity orientation, which is its own inverse up to sign.
    static bool isIdentity(const Quat& q) {
        return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && (q.w == 1.0f || q.w == -1.0f);
    }
    void buildAdjacency();
    void computeInnerBounds();
    // Largest and smallest of vertex · localAxis, minus add.
    void projectLocal(const Vec3& localAxis, double add, std::array<double, 2>& result) const;
    // max over the vertices of (rotated vertex) · worldAxis for a centred box, where inverse is
    // the inverse of the hull's orientation (null for the identity).
    double boxSupport(const Vec3& worldAxis, const Quat* inverse) const;
    std::optional<double> overlapOnAxis(const Vec3& axis, const ConvexPolyhedron& hullB,
                                        const Quat* inverseA, const Vec3& originA,
                                        const Quat* inverseB, const Vec3& originB) const;

    // The vertices as doubles, one array per axis, for the projection loops. When the hull is
    // symmetric about its origin (every vertex's exact negation is a vertex too) the arrays hold
    // one vertex of each opposite pair only: projections of the other half are the exact
    // negations, so the extremes follow from one half.
    std::vector<double> m_vx, m_vy, m_vz;
    bool m_symmetric = false;

    // Radius of a ball about the local origin that lies inside the hull (−infinity when the
    // origin is not inside), and the half extents when the hull is a box centred on its origin.
    double m_innerRadius = 0.0;
    bool m_centredBox = false;
    double m_boxHalf[3] = {0.0, 0.0, 0.0};

    std::vector<std::vector<int>> m_edgeConnectedFaces;
    // Axes that are the exact (or exactly negated) repeat of an earlier axis of this hull: the
    // separating-axis test gives them the very same overlap, so they are skipped.
    std::vector<char> m_repeatedFaceNormal;
    std::vector<char> m_repeatedEdge;
};

}  // namespace vaylo::physics
