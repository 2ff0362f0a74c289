// Clipping of a face of one convex polyhedron against another, which turns an overlapping pair
// into contact points (ConvexPolyhedron's clipAgainstHull, clipFaceAgainstHull and
// clipFaceAgainstPlane).
#include "app/physics/rigid_body_shapes/convex_polyhedron.h"

#include <limits>

#include "app/physics/rigid_body_shapes/polygon.h"
#include "app/physics/utils/thread_scratch.h"

namespace vaylo::physics {

namespace {

// Per-thread buffers reused across calls so clipping allocates no new vectors once they have
// grown.
struct ClipBuffers {
    std::vector<Vec3> worldVertsB;
    std::vector<Vec3> out;
};

}  // namespace

// Picks hullB's face whose world normal is most aligned with separatingNormal as the incident
// face, moves its vertices to world space and clips them against this hull within depths of −100
// to 100.
void ConvexPolyhedron::clipAgainstHull(const Vec3& posA, const Quat& quatA,
                                       const ConvexPolyhedron& hullB, const Vec3& posB,
                                       const Quat& quatB, const Vec3& separatingNormal,
                                       std::vector<ConvexPolyhedronContactPoint>& result) const {
    double dmax = -std::numeric_limits<double>::infinity();
    int closestFaceB = -1;
    Vec3 n;
    for (std::size_t i = 0; i < hullB.faces.size(); ++i) {
        quatB.vmult(hullB.faceNormals[i], n);
        const double d = n.dot(separatingNormal);
        if (d > dmax) {
            dmax = d;
            closestFaceB = static_cast<int>(i);
        }
    }
    // A hull with no faces leaves closestFaceB at −1 and adds no contacts.
    if (closestFaceB < 0) {
        return;
    }
    std::vector<Vec3>& worldVertsB = threadScratch<ClipBuffers>().worldVertsB;
    worldVertsB.clear();
    for (const int index : hullB.faces[closestFaceB]) {
        Vec3 w;
        quatB.vmult(hullB.vertices[index], w);
        w.add2(posB, w);
        worldVertsB.push_back(w);
    }
    clipFaceAgainstHull(separatingNormal, posA, quatA, worldVertsB, -100.0, 100.0, result);
}

void ConvexPolyhedron::clipFaceAgainstHull(
    const Vec3& separatingNormal, const Vec3& posA, const Quat& quatA,
    std::vector<Vec3>& worldVertsB, double minDist, double maxDist,
    std::vector<ConvexPolyhedronContactPoint>& result) const {
    // The reference face on this hull is the one whose world normal is most opposed to
    // separatingNormal.
    double dmin = std::numeric_limits<double>::infinity();
    int closestFaceA = -1;
    Vec3 n;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        quatA.vmult(faceNormals[i], n);
        const double d = n.dot(separatingNormal);
        if (d < dmin) {
            dmin = d;
            closestFaceA = static_cast<int>(i);
        }
    }
    if (closestFaceA < 0) {
        return;
    }
    // The side planes are those of the faces across the reference face's edges. Faces that
    // touch it only at a corner (d8, d20) would leave the clip region open.
    const Polygon polyA(faces[closestFaceA], m_edgeConnectedFaces[closestFaceA]);

    // `in` aliases the caller's worldVertsB, so clipping overwrites the caller's vertices.
    std::vector<Vec3>& out = threadScratch<ClipBuffers>().out;
    out.clear();
    std::vector<Vec3>& in = worldVertsB;
    const int connected = static_cast<int>(polyA.connectedFaces.size());
    Vec3 planeNormal;
    for (int k = 0; k < polyA.length(); ++k) {
        const int otherFace = k < connected ? polyA.connectedFaces[k] : 0;
        quatA.vmult(faceNormals[otherFace], planeNormal);
        // Turns the face's local plane constant into a world one: with the plane written as n·x +
        // c = 0, moving the body by posA gives c − n·posA.
        const double planeConstant = getPlaneConstantOfFace(otherFace) - planeNormal.dot(posA);
        clipFaceAgainstPlane(in, out, planeNormal, planeConstant);
        // Swapping makes each plane's output the next plane's input without copying; out is then
        // cleared so the next clip starts empty.
        in.swap(out);
        out.clear();
    }

    Vec3 refNormal;
    quatA.vmult(faceNormals[closestFaceA], refNormal);
    const double refConstant = getPlaneConstantOfFace(closestFaceA) - refNormal.dot(posA);
    for (const Vec3& p : in) {
        // Signed distance of the clipped point from the reference face plane; negative means the
        // point lies under the face.
        double depth = refNormal.dot(p) + refConstant;
        if (depth <= minDist) {
            depth = minDist;
        }
        // Only points on or under the reference face are kept, with a 1e-6 tolerance; together
        // with the clamp above, every stored depth lies between minDist and 1e-6.
        if (depth <= maxDist && depth <= 1e-6) {
            result.push_back(ConvexPolyhedronContactPoint{p, refNormal, depth});
        }
    }
}

// Clips the polygon inVertices against one plane, keeping the side where n·p + c < 0, and appends
// the result to outVertices without clearing it first.
std::vector<Vec3>& ConvexPolyhedron::clipFaceAgainstPlane(const std::vector<Vec3>& inVertices,
                                                          std::vector<Vec3>& outVertices,
                                                          const Vec3& planeNormal,
                                                          double planeConstant) {
    const std::size_t count = inVertices.size();
    // A point or an empty polygon adds nothing.
    if (count < 2) {
        return outVertices;
    }
    // Starting from the last vertex makes the first edge the one that closes the polygon, so every
    // edge is visited exactly once.
    Vec3 first = inVertices[count - 1];
    double dFirst = planeNormal.dot(first) + planeConstant;
    for (std::size_t i = 0; i < count; ++i) {
        const Vec3& last = inVertices[i];
        const double dLast = planeNormal.dot(last) + planeConstant;
        if (dFirst < 0.0) {
            if (dLast < 0.0) {
                outVertices.push_back(last);
            } else {
                Vec3 crossing;
                // t = dFirst / (dFirst − dLast) is where the signed distance reaches zero along
                // the edge: dFirst = −1 and dLast = 3 give t = 0.25.
                first.lerp(last, crossing, dFirst / (dFirst - dLast));
                outVertices.push_back(crossing);
            }
        } else if (dLast < 0.0) {
            Vec3 crossing;
            first.lerp(last, crossing, dFirst / (dFirst - dLast));
            outVertices.push_back(crossing);
            outVertices.push_back(last);
        }
        first = last;
        dFirst = dLast;
    }
    return outVertices;
}

}  // namespace vaylo::physics
