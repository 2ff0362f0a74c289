// The street room's still life behind the far rail: banknote bundles, loose bills, a can, a
// bottle, and eight bills drifting down in an endless slow fall. Built procedurally once per 3D
// view (the banknote picture comes from code); update() poses the drifting bills for a time.
//
// Ownership: the stage adds `root` to its room group and drops the props with its view.
#pragma once

#include "scene3d/mesh.h"
#include "scene3d/node.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vaylo {

struct StreetDriftPose {
    double spin = 0.0;
    double tilt = 0.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// Pose of drifting bill i at time t: a pure function of (i, t).
StreetDriftPose streetDriftPose(int index, double t);
// The box drifting bill i stays inside over its whole fall, its own size included.
struct StreetDriftBounds {
    double minX, minY, minZ, maxX, maxY, maxZ;
};
StreetDriftBounds streetDriftBounds(int index);
// The 128 x 64 RGBA banknote picture, rows top to bottom.
std::vector<std::uint8_t> streetBanknotePixels();

class DiceStreetProps {
public:
    static constexpr int kDriftingBills = 8;

    static std::unique_ptr<DiceStreetProps> build();
    void update(double t);

    std::shared_ptr<scene3d::Node> root;
    std::array<std::shared_ptr<scene3d::Mesh>, kDriftingBills> driftingBills;
};

}  // namespace vaylo
