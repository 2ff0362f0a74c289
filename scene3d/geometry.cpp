/*
 * Holds mesh vertex arrays with lazily cached bounds, and builds the standard shapes. Each
 * Geometry takes a process-wide id from an atomic counter; markChanged bumps the version and
 * invalidates the cached box and sphere, which ensureBounds recomputes on the next query. The
 * builders push vertices through a small Builder that writes position, normal and uv together and
 * returns the new vertex's index, then add index triples and material groups over index ranges.
 * The three polyhedra share one subdivider that pushes points onto the sphere and emits unindexed
 * triangles.
 */
#include "scene3d/geometry.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace vaylo::scene3d {

namespace {
// Starts at 1 and is atomic, so geometries created on different threads still get distinct ids.
std::uint64_t nextGeometryId() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

// Reads vertex i from a flat xyz array; the caller keeps i below size / 3.
Vec3 vertexAt(const std::vector<float>& a, size_t i) {
    return {a[i * 3], a[i * 3 + 1], a[i * 3 + 2]};
}
}  // namespace

Geometry::Geometry() : m_id(nextGeometryId()) {}

// Finds the axis-aligned box, takes its centre, and then the radius about that centre enclosing
// every vertex. The centre is the box centre, not the centroid, so the sphere need not be the
// smallest: vertices (0,0,0), (2,0,0), (2,2,0) give centre (1,1,0) and radius sqrt 2.
void Geometry::ensureBounds() const {
    if (m_boundsValid)
        return;
    // Marked valid up front; the cache then holds until markChanged clears the flag.
    m_boundsValid = true;
    const size_t n = vertexCount();
    // With no vertices everything is zero rather than the infinities the loop would leave.
    if (n == 0) {
        m_center = {};
        m_radius = 0;
        m_min = m_max = {};
        return;
    }
    constexpr double inf = std::numeric_limits<double>::infinity();
    Vec3 lo{inf, inf, inf}, hi{-inf, -inf, -inf};
    for (size_t i = 0; i < n; ++i) {
        const Vec3 p = vertexAt(positions, i);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    m_min = lo;
    m_max = hi;
    m_center = (lo + hi) * 0.5;
    // The radius needs the finished centre, so it takes a second pass; squared lengths are
    // compared and one square root is taken at the end.
    double r2 = 0;
    for (size_t i = 0; i < n; ++i)
        r2 = std::max(r2, (vertexAt(positions, i) - m_center).lengthSq());
    m_radius = std::sqrt(r2);
}

Vec3 Geometry::boundingCenter() const {
    ensureBounds();
    return m_center;
}

double Geometry::boundingRadius() const {
    ensureBounds();
    return m_radius;
}

void Geometry::boundsOf(Vec3& min, Vec3& max) const {
    ensureBounds();
    min = m_min;
    max = m_max;
}

// Adds each face's unnormalised cross product to its three corners, so larger faces weigh more,
// then normalises per vertex. Non-indexed data reads consecutive triples; an indexed triangle with
// any index out of range is skipped, as is a trailing partial triple. Sums are kept in doubles.
void Geometry::computeVertexNormals() {
    const size_t n = vertexCount();
    std::vector<double> acc(n * 3, 0.0);
    auto addFace = [&](size_t a, size_t b, size_t c) {
        const Vec3 pa = vertexAt(positions, a), pb = vertexAt(positions, b),
                   pc = vertexAt(positions, c);
        // This vector's length is twice the triangle's area, which is what gives the weighting.
        const Vec3 fn = (pb - pa).cross(pc - pa);  // area-weighted
        for (size_t v : {a, b, c}) {
            acc[v * 3] += fn.x;
            acc[v * 3 + 1] += fn.y;
            acc[v * 3 + 2] += fn.z;
        }
    };
    if (indices.empty()) {
        for (size_t i = 0; i + 2 < n; i += 3)
            addFace(i, i + 1, i + 2);
    } else {
        for (size_t i = 0; i + 2 < indices.size(); i += 3) {
            if (indices[i] >= n || indices[i + 1] >= n || indices[i + 2] >= n)
                continue;
            addFace(indices[i], indices[i + 1], indices[i + 2]);
        }
    }
    // Any existing normals are replaced, sized to the vertex count.
    normals.assign(n * 3, 0.0f);
    for (size_t v = 0; v < n; ++v) {
        const Vec3 nn = Vec3{acc[v * 3], acc[v * 3 + 1], acc[v * 3 + 2]}.normalized();
        normals[v * 3] = static_cast<float>(nn.x);
        normals[v * 3 + 1] = static_cast<float>(nn.y);
        normals[v * 3 + 2] = static_cast<float>(nn.z);
    }
    // Bumps the version and invalidates the bounds, as any edit to the arrays must.
    markChanged();
}

namespace geometry {
namespace {

// Each vertex appends to positions, normals and uvs at once, so the three stay the same length;
// the returned index is the vertex count before the push.
struct Builder {
    GeometryPtr g = std::make_shared<Geometry>();
    std::uint32_t vertex(const Vec3& p, const Vec3& n, double u, double v) {
        const auto index = static_cast<std::uint32_t>(g->positions.size() / 3);
        for (double c : {p.x, p.y, p.z})
            g->positions.push_back(static_cast<float>(c));
        for (double c : {n.x, n.y, n.z})
            g->normals.push_back(static_cast<float>(c));
        g->uvs.push_back(static_cast<float>(u));
        g->uvs.push_back(static_cast<float>(v));
        return index;
    }
    void tri(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        g->indices.insert(g->indices.end(), {a, b, c});
    }
    // Closes a group from start to the current end of the index list, so it is called after that
    // group's triangles are added.
    void group(std::uint32_t start, int material) {
        const auto end = static_cast<std::uint32_t>(g->indices.size());
        g->groups.push_back({start, end - start, material});
    }
};

// Flat-shaded solid from triangles on the unit sphere, subdivided `detail` times.
GeometryPtr polyhedron(const std::vector<Vec3>& verts, const std::vector<std::array<int, 3>>& faces,
                       double radius, int detail) {
    // Each source face is cut into a triangular grid with cols = detail + 1 steps per side, giving
    // cols² triangles: detail 1 splits a face into 4, so an icosahedron at detail 1 has 80
    // triangles and 240 vertices.
    detail = std::max(0, detail);
    Builder b;
    const int cols = detail + 1;
    // Corners go onto the sphere before winding and normals are worked out, so the grid's flat
    // interior points bulge outward.
    auto addTriangle = [&](Vec3 a, Vec3 c1, Vec3 c2) {
        a = a.normalized() * radius;
        c1 = c1.normalized() * radius;
        c2 = c2.normalized() * radius;
        // Keep every face wound outward whatever the table's order.
        if ((c1 - a).cross(c2 - a).dot(a + c1 + c2) < 0)
            std::swap(c1, c2);
        // After the possible swap this normal points outward.
        const Vec3 flat = (c1 - a).cross(c2 - a).normalized();
        for (const Vec3& p : {a, c1, c2}) {
            // With no subdivision the solid stays faceted; once subdivided each vertex takes its
            // radial direction, so shading is smooth although no vertices are shared.
            const Vec3 n = detail == 0 ? flat : p.normalized();
            // Spherical uv: u from the longitude about y and v from the latitude, both mapped into
            // [0, 1]; the clamp keeps asin in range when rounding pushes p.y / radius just past
            // ±1.
            const double u = std::atan2(p.z, -p.x) / (2 * kPi) + 0.5;
            const double v = std::asin(clampd(p.y / radius, -1, 1)) / kPi + 0.5;
            b.vertex(p, n, u, v);
        }
    };
    for (const auto& f : faces) {
        const Vec3 A = verts[f[0]], B = verts[f[1]], C = verts[f[2]];
        // Barycentric grid: point (i, j) = A + (B - A) j / cols + (C - A) i / cols.
        auto at = [&](int i, int j) {
            return A + (B - A) * (double(j) / cols) + (C - A) * (double(i) / cols);
        };
        // Row i runs from edge A–B toward C and holds cols - i upward triangles, with one fewer
        // downward triangle fitting between them.
        for (int i = 0; i < cols; ++i) {
            for (int j = 0; j < cols - i; ++j) {
                addTriangle(at(i, j), at(i, j + 1), at(i + 1, j));
                if (j < cols - 1 - i)
                    addTriangle(at(i, j + 1), at(i + 1, j + 1), at(i + 1, j));
            }
        }
    }
    // Unindexed: every triangle owns its vertices, which keeps flat normals.
    b.g->indices.clear();
    return b.g;
}

// The icosahedron's twelve corners lie on three orthogonal golden rectangles, t being the golden
// ratio; they are left unnormalised because polyhedron normalises them.
const std::vector<Vec3>& icosahedronVertices() {
    static const std::vector<Vec3> v = [] {
        const double t = (1 + std::sqrt(5.0)) / 2;
        return std::vector<Vec3>{{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0},
                                 {0, -1, t}, {0, 1, t}, {0, -1, -t}, {0, 1, -t},
                                 {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    }();
    return v;
}

// The twenty faces index the vertex table above; polyhedron fixes each face's winding, and the
// dodecahedron's tables are derived from both lists, so editing either changes it too.
const std::vector<std::array<int, 3>>& icosahedronFaces() {
    static const std::vector<std::array<int, 3>> f{
        {0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
        {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
        {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    return f;
}

}  // namespace

// Each face is a quad of its own four vertices, keeping normals sharp at the edges, spanned by its
// r and up axes scaled to the half size along them. For a 2 x 4 x 6 box the +y face centre is (0,
// 2, 0), r reaches 1 along x and up 3 along -z.
GeometryPtr box(double width, double height, double depth) {
    Builder b;
    const Vec3 half{width / 2, height / 2, depth / 2};
    struct Face {
        Vec3 n, r, up;
    };
    const Face faces[6] = {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                           {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                           {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}};
    auto extent = [&](const Vec3& axis) {
        return std::abs(axis.x) * half.x + std::abs(axis.y) * half.y + std::abs(axis.z) * half.z;
    };
    for (int i = 0; i < 6; ++i) {
        const Face& f = faces[i];
        const Vec3 c = f.n * extent(f.n);
        const Vec3 r = f.r * extent(f.r), u = f.up * extent(f.up);
        const auto start = static_cast<std::uint32_t>(b.g->indices.size());
        const auto bl = b.vertex(c - r - u, f.n, 0, 0);
        const auto br = b.vertex(c + r - u, f.n, 1, 0);
        const auto tl = b.vertex(c - r + u, f.n, 0, 1);
        const auto tr = b.vertex(c + r + u, f.n, 1, 1);
        // r × up equals n for every table row, so both triangles wind counter-clockwise seen from
        // outside.
        b.tri(bl, br, tr);
        b.tri(bl, tr, tl);
        // One group per face, its material index being its place in the table.
        b.group(start, i);
    }
    return b.g;
}

// A single quad in the xy plane facing +z, with no groups and uv (0, 0) at the bottom left.
GeometryPtr plane(double width, double height) {
    Builder b;
    const double hw = width / 2, hh = height / 2;
    const Vec3 n{0, 0, 1};
    const auto bl = b.vertex({-hw, -hh, 0}, n, 0, 0);
    const auto br = b.vertex({hw, -hh, 0}, n, 1, 0);
    const auto tl = b.vertex({-hw, hh, 0}, n, 0, 1);
    const auto tr = b.vertex({hw, hh, 0}, n, 1, 1);
    b.tri(bl, br, tr);
    b.tri(bl, tr, tl);
    return b.g;
}

// Builds a (ws + 1) x (hs + 1) vertex grid from the north pole (v = 0, y = radius) to the south;
// the extra column repeats the seam so u can reach 1, and each pole row is a set of coincident
// vertices. The defaults 32 x 16 give 33 x 17 = 561 vertices.
GeometryPtr sphere(double radius, int ws, int hs) {
    ws = std::max(3, ws);
    hs = std::max(2, hs);
    Builder b;
    for (int iy = 0; iy <= hs; ++iy) {
        const double v = double(iy) / hs;
        for (int ix = 0; ix <= ws; ++ix) {
            const double u = double(ix) / ws;
            const Vec3 n{-std::cos(u * 2 * kPi) * std::sin(v * kPi), std::cos(v * kPi),
                         std::sin(u * 2 * kPi) * std::sin(v * kPi)};
            b.vertex(n * radius, n, u, 1 - v);
        }
    }
    auto at = [ws](int iy, int ix) { return static_cast<std::uint32_t>(iy * (ws + 1) + ix); };
    for (int iy = 0; iy < hs; ++iy) {
        for (int ix = 0; ix < ws; ++ix) {
            const auto a = at(iy, ix + 1), bb = at(iy, ix), c = at(iy + 1, ix),
                       d = at(iy + 1, ix + 1);
            // The top row's first triangle and the bottom row's second collapse at the poles and
            // are skipped, so 32 x 16 ends with 2·32·16 − 64 = 960 triangles.
            if (iy != 0)
                b.tri(a, bb, d);
            if (iy != hs - 1)
                b.tri(bb, c, d);
        }
    }
    return b.g;
}

// The side is two rings of radial + 1 vertices, top at y = h/2 first, with the seam repeated for
// the uv wrap. slope tilts side normals for a cone: rt = 0, rb = 1, h = 2 gives (sin, 0.5, cos)
// before normalising; h = 0 gives slope 0 instead of a division by zero.
GeometryPtr cylinder(double rt, double rb, double h, int radial, bool openEnded) {
    radial = std::max(3, radial);
    Builder b;
    const double slope = h != 0 ? (rb - rt) / h : 0;
    for (int y = 0; y <= 1; ++y) {
        const double r = y * (rb - rt) + rt;
        for (int x = 0; x <= radial; ++x) {
            const double u = double(x) / radial, th = u * 2 * kPi;
            const Vec3 n = Vec3{std::sin(th), slope, std::cos(th)}.normalized();
            b.vertex({r * std::sin(th), -y * h + h / 2, r * std::cos(th)}, n, u, 1 - y);
        }
    }
    for (int x = 0; x < radial; ++x) {
        const auto a = static_cast<std::uint32_t>(x), d = static_cast<std::uint32_t>(x + 1);
        const auto bb = static_cast<std::uint32_t>(radial + 1 + x), c = bb + 1;
        // Skip triangles that collapse at a cone's tip.
        if (rt > 0)
            b.tri(a, bb, d);
        if (rb > 0)
            b.tri(bb, c, d);
    }
    // All side triangles form group 0, from index 0.
    b.group(0, 0);
    // Each cap adds its own centre and rim ring, keeping its normal flat and apart from the
    // side's; a cap of zero radius is left out, and the bottom is wound the other way so it faces
    // -y.
    if (!openEnded) {
        for (int cap = 0; cap < 2; ++cap) {
            const bool top = cap == 0;
            const double r = top ? rt : rb;
            if (r <= 0)
                continue;
            const double y = top ? h / 2 : -h / 2;
            const Vec3 n{0, top ? 1.0 : -1.0, 0};
            const auto start = static_cast<std::uint32_t>(b.g->indices.size());
            const auto centre = b.vertex({0, y, 0}, n, 0.5, 0.5);
            const auto first = centre + 1;
            for (int x = 0; x <= radial; ++x) {
                const double th = double(x) / radial * 2 * kPi;
                const double sx = std::sin(th), cz = std::cos(th);
                // Cap uv maps the rim onto a circle of radius 0.5 about (0.5, 0.5); the factor n.y
                // mirrors v on the bottom cap.
                b.vertex({r * sx, y, r * cz}, n, cz * 0.5 + 0.5, sx * 0.5 * n.y + 0.5);
            }
            for (int x = 0; x < radial; ++x) {
                const auto p0 = first + x, p1 = first + x + 1;
                if (top) {
                    b.tri(centre, p0, p1);
                } else {
                    b.tri(centre, p1, p0);
                }
            }
            b.group(start, top ? 1 : 2);
        }
    }
    return b.g;
}

// Tip at the top: the top radius 0 drops the tip's side triangles and the top cap.
GeometryPtr cone(double radius, double height, int radialSegments) {
    return cylinder(0, radius, height, radialSegments, false);
}

// A fan around vertex 0 at the origin over rim vertices 1 to segments + 1, so a full circle
// repeats its first rim point at the end. uv maps the disc onto the unit square, so (radius, 0)
// goes to (1, 0.5).
GeometryPtr circle(double radius, int segments, double start, double length) {
    segments = std::max(3, segments);
    Builder b;
    const Vec3 n{0, 0, 1};
    const auto centre = b.vertex({}, n, 0.5, 0.5);
    for (int s = 0; s <= segments; ++s) {
        const double th = start + double(s) / segments * length;
        const Vec3 p{radius * std::cos(th), radius * std::sin(th), 0};
        b.vertex(p, n, (p.x / radius + 1) / 2, (p.y / radius + 1) / 2);
    }
    for (int s = 1; s <= segments; ++s) {
        b.tri(centre, static_cast<std::uint32_t>(s), static_cast<std::uint32_t>(s + 1));
    }
    return b.g;
}

// phiSeg + 1 concentric rings of thetaSeg + 1 vertices from inner to outer, each cell between
// rings j and j + 1 split into two triangles; uv is scaled by the outer radius so the whole ring
// fits the unit square.
GeometryPtr ring(double inner, double outer, int thetaSeg, int phiSeg, double start,
                 double length) {
    thetaSeg = std::max(3, thetaSeg);
    phiSeg = std::max(1, phiSeg);
    Builder b;
    const Vec3 n{0, 0, 1};
    for (int j = 0; j <= phiSeg; ++j) {
        const double r = inner + j * (outer - inner) / phiSeg;
        for (int i = 0; i <= thetaSeg; ++i) {
            const double th = start + double(i) / thetaSeg * length;
            const Vec3 p{r * std::cos(th), r * std::sin(th), 0};
            b.vertex(p, n, (p.x / outer + 1) / 2, (p.y / outer + 1) / 2);
        }
    }
    for (int j = 0; j < phiSeg; ++j) {
        for (int i = 0; i < thetaSeg; ++i) {
            const auto a = static_cast<std::uint32_t>(j * (thetaSeg + 1) + i);
            const auto bb = a + thetaSeg + 1, c = bb + 1, d = a + 1;
            b.tri(a, bb, d);
            b.tri(bb, c, d);
        }
    }
    return b.g;
}

// u runs round the main circle in the xy plane and v round the tube; the normal points from the
// tube's centre line to the point. Both seams are repeated for the uv wrap, and each cell spans
// rows j - 1 and j.
GeometryPtr torus(double radius, double tube, int radialSeg, int tubularSeg, double arc) {
    radialSeg = std::max(3, radialSeg);
    tubularSeg = std::max(3, tubularSeg);
    Builder b;
    for (int j = 0; j <= radialSeg; ++j) {
        for (int i = 0; i <= tubularSeg; ++i) {
            const double u = double(i) / tubularSeg * arc;
            const double v = double(j) / radialSeg * 2 * kPi;
            const Vec3 p{(radius + tube * std::cos(v)) * std::cos(u),
                         (radius + tube * std::cos(v)) * std::sin(u), tube * std::sin(v)};
            const Vec3 centre{radius * std::cos(u), radius * std::sin(u), 0};
            b.vertex(p, (p - centre).normalized(), double(i) / tubularSeg, double(j) / radialSeg);
        }
    }
    const auto row = static_cast<std::uint32_t>(tubularSeg + 1);
    for (int j = 1; j <= radialSeg; ++j) {
        for (int i = 1; i <= tubularSeg; ++i) {
            const auto a = row * j + i - 1, bb = row * (j - 1) + i - 1;
            const auto c = row * (j - 1) + i, d = row * j + i;
            b.tri(a, bb, d);
            b.tri(bb, c, d);
        }
    }
    return b.g;
}

// A profile of fewer than two points returns an empty geometry. The profile is copied at segments
// + 1 angles, the last repeating the first for the uv seam; the +y normals given here are
// overwritten by computeVertexNormals at the end, and as the seam's two copies are not shared each
// gets its normal from one side's faces only.
GeometryPtr lathe(const std::vector<Vec2>& points, int segments) {
    segments = std::max(1, segments);
    Builder b;
    const size_t n = points.size();
    if (n < 2)
        return b.g;
    for (int i = 0; i <= segments; ++i) {
        const double phi = double(i) / segments * 2 * kPi;
        for (size_t j = 0; j < n; ++j) {
            b.vertex({points[j].x * std::sin(phi), points[j].y, points[j].x * std::cos(phi)},
                     {0, 1, 0}, double(i) / segments, double(j) / (n - 1));
        }
    }
    for (int i = 0; i < segments; ++i) {
        for (size_t j = 0; j + 1 < n; ++j) {
            // base is point j of copy i and bb the same point on the next copy, so a, bb, c and d
            // bound one quad between neighbouring copies.
            const auto base = static_cast<std::uint32_t>(j + i * n);
            const auto a = base, bb = base + static_cast<std::uint32_t>(n), c = bb + 1,
                       d = base + 1;
            b.tri(a, bb, d);
            b.tri(c, d, bb);
        }
    }
    b.g->computeVertexNormals();
    return b.g;
}

// Six unit axis points and eight faces; polyhedron fixes the winding and scales to the radius.
GeometryPtr octahedron(double radius, int detail) {
    static const std::vector<Vec3> v{{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                     {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    static const std::vector<std::array<int, 3>> f{{0, 2, 4}, {0, 4, 3}, {0, 3, 5}, {0, 5, 2},
                                                   {1, 2, 5}, {1, 5, 3}, {1, 3, 4}, {1, 4, 2}};
    return polyhedron(v, f, radius, detail);
}

GeometryPtr icosahedron(double radius, int detail) {
    return polyhedron(icosahedronVertices(), icosahedronFaces(), radius, detail);
}

GeometryPtr dodecahedron(double radius, int detail) {
    // The dual of the icosahedron: one vertex per icosahedron face (its centre direction), one
    // pentagon per icosahedron vertex made of the five faces around it.
    static const auto tables = [] {
        // Built once, on the first call; dual vertex fi is the normalised centre of icosahedron
        // face fi, so the face indices in ring serve as vertex indices.
        const auto& iv = icosahedronVertices();
        const auto& ifaces = icosahedronFaces();
        std::vector<Vec3> verts;
        for (const auto& f : ifaces)
            verts.push_back((iv[f[0]] + iv[f[1]] + iv[f[2]]).normalized());
        std::vector<std::array<int, 3>> tris;
        for (int vi = 0; vi < static_cast<int>(iv.size()); ++vi) {
            const Vec3 n = iv[vi].normalized();
            std::vector<int> ring;
            for (int fi = 0; fi < static_cast<int>(ifaces.size()); ++fi) {
                const auto& f = ifaces[fi];
                if (f[0] == vi || f[1] == vi || f[2] == vi)
                    ring.push_back(fi);
            }
            // Order the pentagon's corners by angle around its normal.
            const Vec3 ax = (verts[ring[0]] - n * verts[ring[0]].dot(n)).normalized();
            const Vec3 ay = n.cross(ax);
            // Sorting by the angle of each corner in the plane of ax and ay gives a cyclic order;
            // the pentagon is then fanned from its first corner into three triangles, 36 for the
            // twelve pentagons.
            std::sort(ring.begin(), ring.end(), [&](int a, int b) {
                return std::atan2(verts[a].dot(ay), verts[a].dot(ax)) <
                       std::atan2(verts[b].dot(ay), verts[b].dot(ax));
            });
            for (size_t k = 1; k + 1 < ring.size(); ++k)
                tris.push_back({ring[0], ring[k], ring[k + 1]});
        }
        return std::make_pair(verts, tris);
    }();
    return polyhedron(tables.first, tables.second, radius, detail);
}

// Two segments per step, one along x at z = k and one along z at x = k, so divisions + 1 steps
// give 4(divisions + 1) vertices, with no indices: consecutive pairs form the segments. Only an
// even count has a middle line: with 10 divisions, i = 5 gives k = 0 and takes centerColor, while
// with an odd count each line takes lineColor.
GeometryPtr gridLines(double size, int divisions, std::uint32_t centerColor,
                      std::uint32_t lineColor) {
    divisions = std::max(1, divisions);
    auto g = std::make_shared<Geometry>();
    const double half = size / 2, step = size / divisions;
    const Color c1 = Color::fromHex(centerColor), c2 = Color::fromHex(lineColor);
    auto push = [&](const Vec3& p, const Color& c) {
        for (double v : {p.x, p.y, p.z})
            g->positions.push_back(static_cast<float>(v));
        for (double v : {c.r, c.g, c.b})
            g->colors.push_back(static_cast<float>(v));
    };
    for (int i = 0; i <= divisions; ++i) {
        const double k = -half + i * step;
        const Color& c = (i * 2 == divisions) ? c1 : c2;
        push({-half, 0, k}, c);
        push({half, 0, k}, c);
        push({k, 0, -half}, c);
        push({k, 0, half}, c);
    }
    return g;
}

// A trailing partial triple of positions is dropped (10 floats become 9); colours are kept only
// when they give exactly one triple per kept point, otherwise the cloud has none.
GeometryPtr points(std::vector<float> positions, std::vector<float> colors) {
    auto g = std::make_shared<Geometry>();
    positions.resize(positions.size() / 3 * 3);
    if (colors.size() != positions.size())
        colors.clear();
    g->positions = std::move(positions);
    g->colors = std::move(colors);
    return g;
}

}  // namespace geometry
}  // namespace vaylo::scene3d
