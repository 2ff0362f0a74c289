/*
 * Builds the street room's props as one scene3d group. Along the back stand stacked banknote
 * bricks, loose bills, a can and a bottle, sharing a banknote texture drawn pixel by pixel here.
 * Behind them, kDriftingBills bills fall. Each drifting bill's path comes from five seeded draws
 * keyed by its index, so streetDriftPose() and streetDriftBounds() agree for the same bill.
 * build() assembles the group and poses the bills at t = 0; update(t) re-poses only those bills
 * for a later time.
 */
#include "app/widgets/dice3d/dice_street_props.h"

#include "scene3d/geometry.h"
#include "scene3d/material.h"
#include "scene3d/texture.h"

#include "toolkit/core/seeded_random.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vaylo {

using namespace scene3d;

namespace {

MaterialPtr shiny(std::uint32_t color, double shininess, std::uint32_t specular = 0x111111) {
    auto m = Material::phong(Color::fromHex(color));
    m->shininess = shininess;
    m->specular = Color::fromHex(specular);
    return m;
}

std::shared_ptr<Mesh> lathe(const std::vector<Vec2>& profile, MaterialPtr material) {
    return Mesh::create(geometry::lathe(profile, 24), std::move(material));
}

// Sets the given material double-sided so the band shows from both sides, and raises the
// cylinder's centre to y.
std::shared_ptr<Mesh> sleeve(double radius, double height, MaterialPtr material, double y) {
    material->side = Side::Double;
    auto mesh = Mesh::create(geometry::cylinder(radius, radius, height, 24, true), material);
    mesh->position.y = y;
    return mesh;
}

}  // namespace

namespace {

constexpr double kBillWidth = 3.4, kBillHeight = 1.6;

// The draws that place drifting bill i: across (b) and back (c) behind the rail, its start in the
// fall (d), its fall speed (e) and its phase (f).
struct DriftDraws {
    double b, c, d, e, f;
};

// The seed depends on the index alone and the draws are taken in a fixed order, so reordering them
// would move every bill.
DriftDraws driftDraws(int index) {
    SeededRandom random(static_cast<std::uint64_t>(131 * index + 7));
    DriftDraws draws{};
    draws.b = random.nextDouble();
    draws.c = random.nextDouble();
    draws.d = random.nextDouble();
    draws.e = random.nextDouble();
    draws.f = 2.0 * kPi * random.nextDouble();
    return draws;
}

}  // namespace

StreetDriftPose streetDriftPose(int index, double t) {
    const DriftDraws r = driftDraws(index);
    // fall runs from 0 to 1 at 0.035 to 0.065 per unit of t and then wraps, so the bill drops from
    // y = 20 to 0 and reappears at the top. For example, e = 0.5, d = 0.2 and t = 10 give 0.05·10
    // + 0.2 = 0.7, so y = 6.
    double fall = std::fmod((0.035 + 0.03 * r.e) * t + r.d, 1.0);
    if (fall < 0.0)
        fall += 1.0;
    StreetDriftPose pose;
    pose.spin = 0.5 * t + r.f;
    pose.tilt = 0.8 * std::sin(0.9 * t + r.f);
    pose.x = 48.0 * r.b - 24.0 + 2.2 * std::sin(0.7 * t + r.f);
    pose.y = 20.0 * (1.0 - fall);
    pose.z = -19.0 - 10.0 * r.c + 1.1 * std::cos(0.5 * t + r.f);
    return pose;
}

StreetDriftBounds streetDriftBounds(int index) {
    const DriftDraws r = driftDraws(index);
    // Half the bill's diagonal covers it in any spin and tilt.
    const double half = 0.5 * std::hypot(kBillWidth, kBillHeight);
    const double x = 48.0 * r.b - 24.0, z = -19.0 - 10.0 * r.c;
    // x sways ±2.2 and z ±1.1 around their base values, and y spans 0..20. Each range is widened
    // by half the bill's diagonal, 0.5·hypot(3.4, 1.6) ≈ 1.88.
    return {x - 2.2 - half, -half, z - 1.1 - half, x + 2.2 + half, 20.0 + half, z + 1.1 + half};
}

std::vector<std::uint8_t> streetBanknotePixels() {
    // A 128×64 RGBA image, rows from top to bottom, four bytes per pixel, all fully opaque.
    std::vector<std::uint8_t> bytes(128 * 64 * 4);
    for (int i = 0; i < 64; ++i) {
        for (int j = 0; j < 128; ++j) {
            const int edge = std::min({j, 127 - j, i, 63 - i});
            const double ex = (j - 64) / 21.76, ey = (i - 32) / 23.04;
            const double sum = ex * ex + ey * ey;
            const bool inEllipse = sum < 1.0;
            std::array<std::uint8_t, 3> c;
            // The first matching rule wins: a 3-pixel outer border, then a 2-pixel inner frame,
            // then an oval centred at (64, 32) with radii 21.76 by 23.04 and a rim where the
            // normalised distance passes 0.78, then the corner blocks, then a diagonal hatch every
            // seventh pixel over the plain ground.
            if (edge <= 2)
                c = {202, 216, 186};
            else if (edge <= 4)
                c = {60, 96, 66};
            else if (inEllipse && sum > 0.78)
                c = {58, 94, 64};
            else if (inEllipse)
                c = {172, 196, 156};
            else if ((j < 21.76 || j >= 106.24) && (i < 19.2 || i >= 44.8))
                c = {66, 104, 72};
            else if ((2 * i + j) % 7 == 0)
                c = {94, 132, 88};
            else
                c = {112, 150, 104};
            auto* px = &bytes[static_cast<std::size_t>((i * 128 + j) * 4)];
            px[0] = c[0], px[1] = c[1], px[2] = c[2], px[3] = 255;
        }
    }
    return bytes;
}

std::unique_ptr<DiceStreetProps> DiceStreetProps::build() {
    auto props = std::make_unique<DiceStreetProps>();
    props->root = std::make_shared<Group>();
    props->root->name = "dice_street_props";

    auto texture = Texture::fromRgba(128, 64, streetBanknotePixels());
    texture->magFilter = Texture::Filter::Linear;
    texture->minFilter = Texture::Filter::Linear;
    texture->markChanged();
    // One textured material is shared by brick tops, loose bills and drifting bills, so changing
    // it changes all of them.
    auto note = shiny(0xFFFFFF, 6);
    note->map = texture;
    note->side = Side::Double;
    auto edge = shiny(0xB9C6A8, 2);
    auto band = shiny(0xE3D7A8, 10);

    auto& root = *props->root;
    // A brick's centre is raised by half its 1.15 height so it rests on y, and bricks placed at 0,
    // 1.15 and 2.3 stack. The band box is slightly taller and deeper than the brick, so it wraps
    // around it.
    const auto brick = [&](double x, double y, double z, double yaw) {
        // Box face groups run +x, -x, +y, -y, +z, -z: note on top and bottom, edges around.
        auto body =
            std::make_shared<Mesh>(geometry::box(5.6, 1.15, 2.7),
                                   std::vector<MaterialPtr>{edge, edge, note, note, edge, edge});
        body->position = {x, y + 0.575, z};
        body->quaternion = Quat::fromAxisAngle({0, 1, 0}, yaw);
        body->add(Mesh::create(geometry::box(1.1, 1.2, 2.76), band));
        root.add(body);
    };
    const auto looseBill = [&](double x, double z, double yaw, double y = 0.05) {
        auto bill = Mesh::create(geometry::plane(5.2, 2.5), note);
        // A quarter turn about x lays the bill down, and yaw turns it within its own plane. y
        // lifts it just above the floor.
        bill->quaternion =
            Quat::fromAxisAngle({1, 0, 0}, -kPi / 2) * Quat::fromAxisAngle({0, 0, 1}, yaw);
        bill->position = {x, y, z};
        root.add(bill);
    };
    const auto addCan = [&](double z) {
        auto can = std::make_shared<Group>();
        can->position = {7.2, 0, z};
        can->add(lathe({{0.01, 0},
                        {1.05, 0},
                        {1.3, 0.3},
                        {1.3, 4.5},
                        {1.05, 4.95},
                        {1.1, 5.05},
                        {0.92, 5.05},
                        {0.92, 4.9},
                        {0.01, 4.9}},
                       shiny(0xB9BFC2, 90, 0xFFFFFF)));
        can->add(sleeve(1.33, 3, shiny(0xA8452A, 50, 0xFFE0C8), 2.4));
        can->add(sleeve(1.35, 0.55, shiny(0xF0D9A0, 20), 2.5));
        root.add(can);
    };
    const auto addBottle = [&](double x, double z) {
        auto bottle = std::make_shared<Group>();
        bottle->position = {x, 0, z};
        bottle->add(lathe({{0.01, 0},
                           {1.45, 0},
                           {1.55, 0.25},
                           {1.55, 5.2},
                           {1.35, 6.2},
                           {0.72, 7.2},
                           {0.58, 8.0},
                           {0.58, 10.2},
                           {0.72, 10.3},
                           {0.72, 10.75},
                           {0.01, 10.75}},
                          shiny(0x1F4A33, 90, 0xCFE8D8)));
        bottle->add(sleeve(1.58, 2.6, shiny(0xE5D9B4, 8), 2.9));
        auto cap =
            Mesh::create(geometry::cylinder(0.74, 0.74, 1.1, 24), shiny(0xB8933F, 70, 0xFFF0C0));
        cap->position.y = 10.25;
        bottle->add(cap);
        root.add(bottle);
    };

    // The left group has four bricks, three of them stacked, plus a bottle and three loose bills.
    // The right group has three bricks, a can and three loose bills. All sit between z = -16.9 and
    // -19.8.
    brick(-13.5, 0, -18.5, 0.22);
    brick(-13.2, 1.15, -18.3, -0.16);
    brick(-8.2, 0, -19.4, -0.42);
    brick(-13.4, 2.3, -18.5, 0.5);
    addBottle(-18.6, -19.8);
    looseBill(-5.0, -17.3, 0.5);
    looseBill(-10.4, -16.9, -0.3);
    looseBill(-16.8, -17.0, 1.1);
    brick(12.2, 0, -18.4, -0.2);
    brick(12.0, 1.15, -18.6, 0.24);
    brick(17.4, 0, -19.6, 0.5);
    addCan(-19.2);
    looseBill(4.2, -17.0, -0.6);
    looseBill(9.3, -16.9, 0.25);
    looseBill(16.0, -17.1, -1.0);
    // The drifting bills share the note material and are only created here; update() gives them
    // their poses.
    for (int i = 0; i < kDriftingBills; ++i) {
        auto bill = Mesh::create(geometry::plane(kBillWidth, kBillHeight), note);
        props->driftingBills[static_cast<std::size_t>(i)] = bill;
        root.add(bill);
    }
    // Poses the drifting bills at t = 0, so the group is complete before the first update.
    props->update(0.0);
    return props;
}

// Only the drifting bills move. Each pose is worked out from t alone, so any t can be shown
// without stepping through earlier ones.
void DiceStreetProps::update(double t) {
    for (int i = 0; i < kDriftingBills; ++i) {
        const auto pose = streetDriftPose(i, t);
        auto& bill = *driftingBills[static_cast<std::size_t>(i)];
        bill.position = {pose.x, pose.y, pose.z};
        bill.quaternion = Euler{pose.tilt, pose.spin, 0}.toQuat();
    }
}

}  // namespace vaylo
