// Vertex data of a mesh, line set or point cloud, and the builders of the shapes the stages use.
// Attributes are flat float arrays (3 per position/normal/colour, 2 per uv); `indices` may be
// empty for non-indexed data. Groups split the index range (or vertex range) between the
// materials of a mesh. Shared between meshes; call markChanged() after editing arrays.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "scene3d/math.h"

namespace vaylo::scene3d {

class Geometry {
public:
    struct Group {
        std::uint32_t start = 0;
        std::uint32_t count = 0;
        int materialIndex = 0;
    };

    Geometry();

    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> uvs;
    std::vector<float> colors;
    // Skinning: four joint indices (whole numbers stored as floats) and four weights per vertex;
    // both empty for a rigid mesh.
    std::vector<float> skinIndices;
    std::vector<float> skinWeights;
    std::vector<std::uint32_t> indices;
    std::vector<Group> groups;

    std::uint64_t id() const { return m_id; }
    std::uint64_t version() const { return m_version; }
    void markChanged() {
        ++m_version;
        m_boundsValid = false;
    }

    size_t vertexCount() const { return positions.size() / 3; }
    bool skinned() const {
        return !skinIndices.empty() && skinIndices.size() == vertexCount() * 4 &&
               skinWeights.size() == skinIndices.size();
    }
    // Number of elements a draw covers (indices when indexed, vertices otherwise).
    size_t drawCount() const { return indices.empty() ? vertexCount() : indices.size(); }

    // Bounding sphere in local space, recomputed lazily.
    Vec3 boundingCenter() const;
    double boundingRadius() const;
    void boundsOf(Vec3& min, Vec3& max) const;

    void computeVertexNormals();

private:
    void ensureBounds() const;
    std::uint64_t m_id;
    std::uint64_t m_version = 1;
    mutable bool m_boundsValid = false;
    mutable Vec3 m_center;
    mutable double m_radius = 0;
    mutable Vec3 m_min, m_max;
};

using GeometryPtr = std::shared_ptr<Geometry>;

// Builders. Sizes are in world units, angles in radians; segment counts are clamped to sane
// minimums. Faces wind counter-clockwise seen from outside.
namespace geometry {
// Six groups in the order +x, -x, +y, -y, +z, -z (material index 0..5).
GeometryPtr box(double width, double height, double depth);
GeometryPtr plane(double width, double height);
GeometryPtr sphere(double radius, int widthSegments = 32, int heightSegments = 16);
// Axis along y; a top radius of 0 gives a cone. Groups: side 0, top cap 1, bottom cap 2.
GeometryPtr cylinder(double radiusTop, double radiusBottom, double height, int radialSegments = 32,
                     bool openEnded = false);
GeometryPtr cone(double radius, double height, int radialSegments = 32);
// In the xy plane facing +z.
GeometryPtr circle(double radius, int segments = 32, double thetaStart = 0,
                   double thetaLength = 2 * kPi);
// Flat ring (or ring sector) in the xy plane; uv maps (x, y) to (x / outer + 1) / 2 ...
GeometryPtr ring(double innerRadius, double outerRadius, int thetaSegments = 32,
                 int phiSegments = 1, double thetaStart = 0, double thetaLength = 2 * kPi);
// Torus in the xy plane around the z axis.
GeometryPtr torus(double radius, double tube, int radialSegments = 12, int tubularSegments = 48,
                  double arc = 2 * kPi);
// Revolves a profile (x = radius, y = height) about the y axis.
GeometryPtr lathe(const std::vector<Vec2>& points, int segments = 12);
// Platonic solids, each face split `detail` times and pushed onto the sphere; flat normals.
GeometryPtr octahedron(double radius, int detail = 0);
GeometryPtr dodecahedron(double radius, int detail = 0);
GeometryPtr icosahedron(double radius, int detail = 0);
// Line segments (pairs of vertices) on the xz plane; centre lines in one colour, others in another.
GeometryPtr gridLines(double size, int divisions, std::uint32_t centerColor,
                      std::uint32_t lineColor);
// A point cloud with optional per-point colours (linear RGB, 3 floats per point).
GeometryPtr points(std::vector<float> positions, std::vector<float> colors = {});
}  // namespace geometry

}  // namespace vaylo::scene3d
