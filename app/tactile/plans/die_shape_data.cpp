/*
 * Holds scale-1 shape tables for the d8, d12 and d20 as vertex triples plus face index lists. Each
 * table is built once on first use and shared by reference. dieShapeData scales a table into
 * DieShapeData on request; for the d6 it returns a cube whose half-extent is a fixed multiple of
 * the scale. Scaling multiplies every coordinate, so a shape grows uniformly about its origin and
 * its face indices stay valid.
 */
#include "app/tactile/plans/die_shape_data.h"

#include <array>

namespace vaylo {

namespace {

// One die at scale 1: vertex coordinates, and faces as lists of indices into those vertices.
struct RawShape {
    std::vector<std::array<double, 3>> vertices;
    std::vector<std::vector<int>> faces;
};

// Six vertices and eight three-index faces.
const RawShape& d8Shape() {
    // A function-local static, so it is built on the first call and every later call returns the
    // same object without copying it.
    static const RawShape shape{
        {{-0.269334, -0.13468, 0.232469},
         {-0.218158, 0.301754, -0.077933},
         {-0.156805, -0.188487, -0.290871},
         {0.156805, 0.188487, 0.290871},
         {0.218157, -0.301753, 0.077933},
         {0.269334, 0.134681, -0.232469}},
        {{0, 3, 1}, {0, 4, 3}, {0, 2, 4}, {0, 1, 2}, {3, 5, 1}, {4, 5, 3}, {2, 5, 4}, {1, 5, 2}},
    };
    return shape;
}

// Twenty vertices and twelve five-index faces.
const RawShape& d12Shape() {
    static const RawShape shape{
        {{0.201093, -0.061103, 0.275322},   {0.326153, -0.051818, -0.104466},
         {-0.0109, 0.272399, 0.213669},     {0.11416, 0.281685, -0.16612},
         {-0.11416, -0.281685, 0.16612},    {0.0109, -0.272399, -0.213669},
         {-0.326153, 0.051818, 0.104466},   {-0.201093, 0.061103, -0.275322},
         {0.13286, -0.272679, 0.16724},     {0.210152, -0.26694, -0.067482},
         {-0.210152, 0.26694, 0.067482},    {-0.13286, 0.272679, -0.16724},
         {0.320555, 0.075396, 0.107398},    {0.189536, 0.281512, 0.069295},
         {-0.189536, -0.281512, -0.069295}, {-0.320555, -0.075396, -0.107398},
         {-0.003757, 0.060651, 0.341001},   {0.198594, 0.075675, -0.27351},
         {-0.198594, -0.075675, 0.27351},   {0.003757, -0.060651, -0.341001}},
        {{4, 8, 0, 16, 18},
         {19, 17, 1, 9, 5},
         {18, 16, 2, 10, 6},
         {7, 11, 3, 17, 19},
         {1, 12, 0, 8, 9},
         {11, 10, 2, 13, 3},
         {9, 8, 4, 14, 5},
         {7, 15, 6, 10, 11},
         {2, 16, 0, 12, 13},
         {13, 12, 1, 17, 3},
         {15, 14, 4, 18, 6},
         {7, 19, 5, 14, 15}},
    };
    return shape;
}

// Twelve vertices and twenty three-index faces.
const RawShape& d20Shape() {
    static const RawShape shape{
        {{-0.386378, -0.048715, 0.111433},
         {-0.279391, 0.047751, -0.289378},
         {-0.226339, 0.335317, 0.020287},
         {-0.185129, -0.335913, -0.130263},
         {-0.09929, 0.129379, 0.370785},
         {-0.07382, -0.285464, 0.277739},
         {0.07382, 0.285464, -0.277739},
         {0.09929, -0.129379, -0.370785},
         {0.185129, 0.335913, 0.130263},
         {0.226339, -0.335317, -0.020287},
         {0.279391, -0.047751, 0.289378},
         {0.386378, 0.048715, -0.111433}},
        {{9, 10, 5}, {9, 11, 10}, {9, 7, 11}, {9, 3, 7},  {9, 5, 3},  {5, 10, 4}, {10, 11, 8},
         {11, 7, 6}, {7, 3, 1},   {3, 5, 0},  {10, 8, 4}, {11, 6, 8}, {7, 1, 6},  {3, 0, 1},
         {5, 4, 0},  {4, 8, 2},   {8, 6, 2},  {6, 1, 2},  {1, 0, 2},  {0, 4, 2}},
    };
    return shape;
}

// Multiplies each coordinate by the scale: a coordinate of 0.3 at scale 2 becomes 0.6. Vertex
// order is kept, so the copied faces still index the right vertices.
DieShapeData polyhedron(const RawShape& raw, double scale) {
    DieShapeData data;
    data.type = DieShapeData::Type::convexPolyhedron;
    data.vertices.reserve(raw.vertices.size());
    for (const auto& v : raw.vertices) {
        data.vertices.emplace_back(v[0] * scale, v[1] * scale, v[2] * scale);
    }
    data.faces = raw.faces;
    return data;
}

}  // namespace

DieShapeData dieShapeData(DieKind kind, double scale) {
    switch (kind) {
        case DieKind::d6: {
            DieShapeData box;
            box.type = DieShapeData::Type::box;
            // At scale 1 the cube's half-extent is 0.253135, so its edge is 0.50627; at scale 2
            // the edge is 1.01254.
            box.halfExtent = scale * 0.253135;
            return box;
        }
        case DieKind::d8:
            return polyhedron(d8Shape(), scale);
        case DieKind::d12:
            return polyhedron(d12Shape(), scale);
        case DieKind::d20:
            return polyhedron(d20Shape(), scale);
    }
    // Reached only for a kind outside the four cases. It returns a default DieShapeData: a box
    // with half-extent 0 and no vertices.
    return {};
}

}  // namespace vaylo
