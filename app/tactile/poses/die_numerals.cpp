#include "app/tactile/poses/die_numerals.h"

#include "app/tactile/plans/die_shape_data.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace vaylo {

namespace {

double faceInradiusOf(DieKind kind) {
    const DieShapeData shape = dieShapeData(kind, 1.0);
    if (shape.type == DieShapeData::Type::box || shape.faces.empty())
        return shape.halfExtent;
    const auto& face = shape.faces.front();
    double cx = 0.0, cy = 0.0, cz = 0.0;
    for (int i : face) {
        const auto& v = shape.vertices[static_cast<std::size_t>(i)];
        cx += v.x, cy += v.y, cz += v.z;
    }
    const double n = static_cast<double>(face.size());
    cx /= n, cy /= n, cz /= n;
    double inradius = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < face.size(); ++k) {
        const auto& a = shape.vertices[static_cast<std::size_t>(face[k])];
        const auto& b = shape.vertices[static_cast<std::size_t>(face[(k + 1) % face.size()])];
        const double ex = b.x - a.x, ey = b.y - a.y, ez = b.z - a.z;
        const double el = std::sqrt(ex * ex + ey * ey + ez * ez);
        const double px = cx - a.x, py = cy - a.y, pz = cz - a.z;
        const double along = (px * ex + py * ey + pz * ez) / el;
        inradius = std::min(inradius,
                            std::sqrt(std::max(0.0, px * px + py * py + pz * pz - along * along)));
    }
    return inradius;
}

}  // namespace

double dieNumeralSquareShare(DieKind kind) {
    // The d6's pips fill most of its square face. A triangle's numeral is 1.15 times as tall as
    // its inradius, which leaves a two-digit numeral clear of the slanted edges by a tenth of it;
    // a pentagon's, with its wider top, as tall.
    switch (kind) {
        case DieKind::d6:
            return 0.9;
        case DieKind::d8:
        case DieKind::d20:
            return 1.15;
        case DieKind::d12:
            return 1.15;
    }
    return 1.0;
}

double dieFaceInradius(DieKind kind) {
    static const std::array<double, 4> radii = [] {
        std::array<double, 4> out{};
        for (DieKind k : kDieKinds)
            out[static_cast<std::size_t>(k)] = faceInradiusOf(k);
        return out;
    }();
    return radii[static_cast<std::size_t>(kind)];
}

double dieNumeralHeight(DieKind kind) {
    if (kind == DieKind::d6)
        return 0.0;
    return 2.0 * dieNumeralSquareShare(kind) * dieFaceInradius(kind) * kDieNumeralGlyphShare;
}

}  // namespace vaylo
