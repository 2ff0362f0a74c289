/*
 * Answers per-kind questions about dice, such as sides, asset path, scale and names, and holds one
 * face table per kind. Each table pairs a printed value with an outward normal. The up-face
 * queries rotate each normal by an orientation and pick the largest world y. dieFaceUp and
 * dieUpFaceNormal share upFaceIndex, so the value and the normal they report always belong to the
 * same face.
 */
#include "app/tactile/die_kind.h"

#include <cmath>
#include <limits>

namespace vaylo {

namespace {

using F = DiceFaceTopology;

std::vector<DiceFaceTopology> d6Faces() {
    // make normalises every direction, so table entries need not be unit length.
    return {F::make(1, 0, 1, 0),  F::make(6, 0, -1, 0), F::make(3, 1, 0, 0),
            F::make(4, -1, 0, 0), F::make(2, 0, 0, 1),  F::make(5, 0, 0, -1)};
}

std::vector<DiceFaceTopology> d8Faces() {
    return {
        F::make(6, -0.501867, 0.539618, 0.675975),  F::make(7, 0.160308, -0.376297, 0.912525),
        F::make(5, -0.315645, -0.948414, 0.029641), F::make(8, -0.97782, -0.032501, -0.20691),
        F::make(4, 0.315645, 0.948415, -0.029639),  F::make(1, 0.97782, 0.032499, 0.20691),
        F::make(3, 0.501868, -0.539618, -0.675974), F::make(2, -0.160308, 0.376296, -0.912525),
    };
}

std::vector<DiceFaceTopology> d12Faces() {
    return {
        F::make(12, 0.036488, -0.999257, -0.012414), F::make(8, -0.834886, -0.481349, 0.266963),
        F::make(7, 0.012673, -0.458125, 0.888797),   F::make(3, -0.506109, -0.45694, -0.731478),
        F::make(9, 0.865269, -0.419363, 0.274672),   F::make(11, 0.544644, -0.41863, -0.726713),
        F::make(2, -0.544644, 0.41863, 0.726713),    F::make(4, -0.865269, 0.419363, -0.274672),
        F::make(10, 0.506109, 0.45694, 0.731478),    F::make(6, -0.012673, 0.458125, -0.888797),
        F::make(5, 0.834886, 0.481349, -0.266963),   F::make(1, -0.036488, 0.999257, 0.012414),
    };
}

std::vector<DiceFaceTopology> d20Faces() {
    return {
        F::make(5, 0.447266, -0.692306, 0.566274),    F::make(13, 0.92383, -0.346242, 0.163262),
        F::make(11, 0.737325, -0.430773, -0.520371),  F::make(4, 0.145496, -0.829078, -0.539871),
        F::make(18, -0.033769, -0.990713, 0.131713),  F::make(15, 0.110058, -0.211087, 0.971252),
        F::make(1, 0.881155, 0.348856, 0.319165),     F::make(9, 0.579382, 0.212085, -0.786979),
        F::make(14, -0.378216, -0.432389, -0.818531), F::make(2, -0.668273, -0.693919, 0.268117),
        F::make(7, 0.378216, 0.432389, 0.818531),     F::make(19, 0.668273, 0.693919, -0.268117),
        F::make(6, -0.110058, 0.211087, -0.971252),   F::make(20, -0.881155, -0.348856, -0.319165),
        F::make(12, -0.579382, -0.212085, 0.786979),  F::make(17, -0.145496, 0.829078, 0.539871),
        F::make(3, 0.033769, 0.990713, -0.131713),    F::make(16, -0.447266, 0.692306, -0.566274),
        F::make(8, -0.92383, 0.346242, -0.163262),    F::make(10, -0.737325, 0.430773, 0.520371),
    };
}

// Index of the face pointing most upward; only a strictly larger y replaces the current best.
int upFaceIndex(const std::vector<DiceFaceTopology>& faces, const physics::Quat& orientation) {
    int best = -1;
    double bestY = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const double y = localToWorld(orientation, faces[i]).y;
        // The strict comparison keeps the earlier face on a tie, which makes the table's order the
        // tie-break.
        if (best < 0 || y > bestY) {
            best = static_cast<int>(i);
            bestY = y;
        }
    }
    return best;
}

}  // namespace

int dieSides(DieKind kind) {
    switch (kind) {
        case DieKind::d6:
            return 6;
        case DieKind::d8:
            return 8;
        case DieKind::d12:
            return 12;
        case DieKind::d20:
            return 20;
    }
    // Reached only for a value outside the four enumerators, in which case dieName gives "d0".
    return 0;
}

std::string dieModelAsset(DieKind kind) {
    return "assets/dice3d/" + dieName(kind) + ".glb";
}

double dieScale(DieKind kind) {
    switch (kind) {
        case DieKind::d6:
            return 8.0;
        case DieKind::d8:
            return 10.0;
        case DieKind::d12:
            return 9.0;
        case DieKind::d20:
            return 8.5;
    }
    // Reached only for a value outside the four enumerators, which leaves the scale unchanged.
    return 1.0;
}

std::string dieName(DieKind kind) {
    return "d" + std::to_string(dieSides(kind));
}

std::string toString(DieKind kind) {
    return "DieKind." + dieName(kind);
}

DiceFaceTopology DiceFaceTopology::make(int value, double x, double y, double z) {
    // The table directions come from fixed literals, and dividing by the length turns each into a
    // unit normal.
    const double length = std::sqrt(x * x + y * y + z * z);
    return {value, physics::Vec3(x / length, y / length, z / length)};
}

const std::vector<DiceFaceTopology>& dieTopology(DieKind kind) {
    // Function-local statics: built once, thread-safe, never changed afterwards.
    static const std::array<std::vector<DiceFaceTopology>, 4> tables{d6Faces(), d8Faces(),
                                                                     d12Faces(), d20Faces()};
    // The table is indexed by the enum's value, so the table order must match the DieKind order:
    // d6, d8, d12, d20.
    return tables[static_cast<std::size_t>(kind)];
}

physics::Vec3 localToWorld(const physics::Quat& orientation, const DiceFaceTopology& face) {
    return rotate(orientation, face.normal);
}

double dieFlatness(DieKind kind, const physics::Quat& orientation) {
    double best = -std::numeric_limits<double>::infinity();
    for (const DiceFaceTopology& face : dieTopology(kind)) {
        const double y = localToWorld(orientation, face).y;
        // This returns the same y that upFaceIndex would pick, without tracking which face it came
        // from.
        if (y > best)
            best = y;
    }
    return best;
}

int dieFaceUp(DieKind kind, const physics::Quat& orientation) {
    const auto& faces = dieTopology(kind);
    // The face is picked by index, so the returned value is the printed number on the table entry
    // and not its position.
    return faces[static_cast<std::size_t>(upFaceIndex(faces, orientation))].value;
}

physics::Vec3 dieUpFaceNormal(DieKind kind, const physics::Quat& orientation) {
    const auto& faces = dieTopology(kind);
    return localToWorld(orientation,
                        faces[static_cast<std::size_t>(upFaceIndex(faces, orientation))]);
}

}  // namespace vaylo
