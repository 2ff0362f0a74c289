/*
 * Builds the dice room into a scene from stage settings: fog, lights, sky and floor go directly
 * into the scene, and the table, walls, rings, grid, particle clouds and street props go under one
 * "dice_room" group. It records the animated pieces in DiceRoomParts. animateDiceRoom then turns
 * and floats the atmosphere by the scene clock and sets the glow ring's opacity. The two view
 * queries extract frustum planes from a view-projection matrix and test that motion against them.
 * Drifting bills and any atmosphere child they cannot follow count as possibly on screen. The
 * contact-shadow helpers build the discs under a die and size and fade them by its height.
 */
#include "app/widgets/dice3d/dice3d_room.h"

#include "app/tactile/die_kind.h"
#include "scene3d/geometry.h"
#include "scene3d/light.h"
#include "scene3d/mesh.h"

#include "toolkit/core/seeded_random.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace vaylo {

using namespace scene3d;

namespace {

// The neon and volt clouds rise and sink this far while they turn.
constexpr double kAtmosphereFloat = 0.35;
// The clouds' turn about the room's vertical, radians per second.
constexpr double kAtmosphereTurnRate = 0.018;

// Drops the alpha byte so ARGB settings values become plain RGB colours.
Color hex(std::uint32_t argb) {
    return Color::fromHex(argb & 0xFFFFFFu);
}

MaterialPtr shiny(std::uint32_t color, double shininess, std::uint32_t emissive,
                  std::uint32_t specular) {
    auto m = Material::phong(hex(color));
    m->shininess = shininess;
    m->emissive = hex(emissive);
    m->specular = hex(specular);
    return m;
}

// Unlit, blended, without depth writes and outside tone mapping, so the glow keeps the exact
// settings colour.
MaterialPtr glowing(std::uint32_t color, double opacity) {
    auto m = Material::unlit(hex(color));
    m->transparent = true;
    m->opacity = opacity;
    m->depthWrite = false;
    m->toneMapped = false;
    return m;
}

std::shared_ptr<Mesh> place(std::shared_ptr<Mesh> mesh, double x, double y, double z) {
    mesh->position = {x, y, z};
    return mesh;
}

// Fills count points deterministically from seed. With u from nextDouble, digital rain uses 30
// evenly spaced angles (i % 30), radius 17 + 28u and height 2.5 + 28u. The other clouds use a
// random angle, radius 17 or 30 plus 34u, and height 5 plus 30u or 42u.
std::shared_ptr<Mesh> roomPoints(std::uint32_t color, int count, std::uint32_t seed,
                                 bool digitalRain, bool outer, double size, double opacity) {
    SeededRandom random(seed);
    std::vector<float> positions;
    positions.reserve(static_cast<std::size_t>(count) * 3);
    for (int i = 0; i < count; ++i) {
        double a, r, h;
        if (digitalRain) {
            a = (i % 30) / 30.0 * 2 * kPi;
            r = 17 + 28 * random.nextDouble();
            h = 2.5 + 28 * random.nextDouble();
        } else {
            a = 2 * kPi * random.nextDouble();
            r = (outer ? 30 : 17) + 34 * random.nextDouble();
            h = 5 + (outer ? 42 : 30) * random.nextDouble();
        }
        // Height goes on y and the radius on the x/z circle, matching the atmosphere's turn about
        // the vertical axis.
        positions.push_back(static_cast<float>(r * std::cos(a)));
        positions.push_back(static_cast<float>(h));
        positions.push_back(static_cast<float>(r * std::sin(a)));
    }
    auto material = Material::points(hex(color), size);
    material->transparent = true;
    material->opacity = opacity;
    material->sizeAttenuation = true;
    material->depthWrite = false;
    material->toneMapped = false;
    return Mesh::createPoints(geometry::points(std::move(positions)), material);
}

}  // namespace

// 32-bit FNV-1a over the key's bytes, read unsigned. The result depends only on the text, so a
// look's clouds come out the same on every run.
std::uint32_t lookKeyHash(const std::string& key) {
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : key) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// T, B, A and R are the table, backdrop, accent and rim colours. Look keys are compared exactly,
// and any other key gets the default atmosphere.
DiceRoomParts buildDiceRoom(Scene& scene, const Dice3dStageSettings& s) {
    const std::uint32_t T = s.tableColor, B = s.backdropColor, A = s.accentColor, R = s.rimColor;
    const std::string& look = s.lookKey;
    const bool neon = look == "neon", volt = look == "volt", midnight = look == "midnight";
    DiceRoomParts parts;

    // The fog colour equals the background, so far geometry fades into the backdrop between 48 and
    // 145 units.
    Fog fog;
    fog.type = Fog::Type::Linear;
    fog.color = hex(B);
    fog.near = 48;
    fog.far = 145;
    scene.fog = fog;
    scene.background = hex(B);

    scene.add(std::make_shared<AmbientLight>(Color::fromHex(0x555A66), 1.0));
    auto key = std::make_shared<DirectionalLight>(Color{1, 1, 1}, 1.45);
    key->position = {30, 100, 50};
    scene.add(key);
    auto accent = std::make_shared<PointLight>(hex(A), 1.15, 65);
    accent->position = {-18, 14, 12};
    scene.add(accent);
    auto rim = std::make_shared<PointLight>(hex(R), 0.9, 58);
    rim->position = {19, 9, -10};
    scene.add(rim);

    // A large icosahedron drawn from inside (back faces) and unaffected by fog forms the sky shell
    // around the room.
    auto skyMaterial = Material::lambert(hex(B));
    skyMaterial->emissive = hex(B);
    skyMaterial->side = Side::Back;
    skyMaterial->fog = false;
    scene.add(Mesh::create(geometry::icosahedron(3000, 2), skyMaterial));

    // The floor box is centred at y = -0.7 with height 1.4, so its top sits at y = 0.
    auto floorMaterial = shiny(T, 10, 0, 0x111111);
    floorMaterial->transparent = true;
    floorMaterial->opacity = 0.52;
    scene.add(place(Mesh::create(geometry::box(82, 1.4, 82), floorMaterial), 0, -0.7, 0));

    auto room = std::make_shared<Group>();
    room->name = "dice_room";
    // The base top is at -0.03 and the felt top at 0.04. The neon look gets a glossier felt.
    room->add(place(Mesh::create(geometry::box(31.8, 0.9, 31.8), shiny(R, 52, B, A)), 0, -0.48, 0));
    auto felt = place(Mesh::create(geometry::box(28.6, 0.16, 28.6), shiny(T, neon ? 96 : 24, B, R)),
                      0, -0.04, 0);
    felt->receiveShadow = true;
    room->add(felt);
    auto railMaterial = shiny(A, 72, B, 0xFFFFFF);
    room->add(place(Mesh::create(geometry::box(31, 1.15, 1.05), railMaterial), 0, 0.48, -14.45));
    room->add(place(Mesh::create(geometry::box(31, 1.15, 1.05), railMaterial), 0, 0.48, 14.45));
    room->add(place(Mesh::create(geometry::box(1.05, 1.15, 31), railMaterial), -14.45, 0.48, 0));
    room->add(place(Mesh::create(geometry::box(1.05, 1.15, 31), railMaterial), 14.45, 0.48, 0));
    auto postMaterial = shiny(R, 80, 0, 0xFFFFFF);
    for (double x : {-14.45, 14.45})
        for (double z : {-14.45, 14.45})
            room->add(place(Mesh::create(geometry::cylinder(0.9, 1.05, 1.65, 12), postMaterial), x,
                            0.68, z));

    // Kept in parts so that animateDiceRoom can change its opacity each frame. The ring is turned
    // flat and lifted to 0.055, just above the felt top at 0.04.
    parts.glowRingMaterial = glowing(A, 0.22);
    parts.glowRingMaterial->side = Side::Double;
    auto glow = Mesh::create(geometry::ring(5.6, 5.72, 72), parts.glowRingMaterial);
    glow->quaternion = Quat::fromAxisAngle({1, 0, 0}, -kPi / 2);
    glow->position.y = 0.055;
    room->add(glow);

    // The translucent wall is seen from inside. It has radius 46 and height 18 centred at 8.5, so
    // it spans y from -0.5 to 17.5.
    auto wallMaterial = Material::unlit(hex(R));
    wallMaterial->side = Side::Back;
    wallMaterial->transparent = true;
    wallMaterial->opacity = 0.1;
    wallMaterial->depthWrite = false;
    room->add(
        place(Mesh::create(geometry::cylinder(46, 46, 18, 64, true), wallMaterial), 0, 8.5, 0));
    // Each ring is a flat torus of radius 45.6, just inside the 46-unit wall, at heights 0.35, 7.5
    // and 15.
    const auto ring = [&](double tube, double y, std::uint32_t color, double opacity) {
        auto mesh = Mesh::create(geometry::torus(45.6, tube, 6, 48), glowing(color, opacity));
        mesh->quaternion = Quat::fromAxisAngle({1, 0, 0}, -kPi / 2);
        mesh->position.y = y;
        room->add(mesh);
    };
    ring(0.16, 0.35, A, 0.4);
    ring(0.08, 7.5, R, 0.22);
    ring(0.08, 15, A, 0.22);

    // Only neon and volt get the floor grid; its lines take per-vertex accent and rim colours.
    if (neon || volt) {
        auto gridMaterial = Material::lines(Color{1, 1, 1});
        gridMaterial->vertexColors = true;
        gridMaterial->transparent = true;
        gridMaterial->opacity = 0.22;
        auto grid = Mesh::createLines(geometry::gridLines(76, 30, A & 0xFFFFFFu, R & 0xFFFFFFu),
                                      gridMaterial);
        grid->position.y = 0.055;
        room->add(grid);
    }

    parts.atmosphere = std::make_shared<Group>();
    parts.atmosphere->name = "dice_room_atmosphere";
    // Neon and volt get a single rain cloud with a fixed seed per look and a float. Other looks
    // get a near and an outer cloud seeded from the look hash. The outer seed is XORed so the two
    // clouds differ. Midnight has 230 + 95 = 325 points; the rest have 105 + 45 = 150.
    if (neon || volt) {
        parts.atmosphere->add(roomPoints(A, 150, volt ? 91 : 47, true, false, 0.46, 0.72));
        parts.particleCount = 150;
        parts.floatingAtmosphere = true;
    } else {
        const std::uint32_t seed = lookKeyHash(look);
        const int nearCount = midnight ? 230 : 105, outerCount = midnight ? 95 : 45;
        parts.atmosphere->add(roomPoints(A, nearCount, seed, false, false, 0.68, 0.78));
        parts.atmosphere->add(roomPoints(R, outerCount, seed ^ 0x5A17u, false, true, 0.46, 0.78));
        parts.particleCount = nearCount + outerCount;
    }
    room->add(parts.atmosphere);

    // rfind at position 0 is a prefix test: any look key starting with "street_cash" gets the
    // props.
    if (look.rfind("street_cash", 0) == 0) {
        parts.streetProps = DiceStreetProps::build();
        room->add(parts.streetProps->root);
    }
    scene.add(room);
    parts.room = room;
    return parts;
}

// The base of 0.22 gains up to 0.28 from shake. While settling, a pulse of 0.34 sin(π t / 0.25)
// rises and falls back to 0 over the first 0.25 s. During presim a flicker adds between 0.12 and
// 0.24. For example, settling at t = 0.125 with no shake gives 0.22 + 0.34 = 0.56.
double glowRingOpacity(const DiceRoomAnimation& state) {
    const double s = state.phase == DicePhase::settling
                         ? std::sin(kPi * std::min(state.settleElapsed / 0.25, 1.0))
                         : 0.0;
    const double p = state.phase == DicePhase::presim
                         ? 0.12 + 0.12 * std::abs(std::sin(12 * state.sceneClock))
                         : 0.0;
    return 0.22 + std::min(0.24 * state.shakeEnergy, 0.28) + 0.34 * s + p;
}

// Reduced motion freezes the turn, float and props, but the glow ring still follows the roll.
void animateDiceRoom(DiceRoomParts& parts, const DiceRoomAnimation& state) {
    if (!state.reducedMotion) {
        if (parts.atmosphere) {
            parts.atmosphere->quaternion =
                Quat::fromAxisAngle({0, 1, 0}, state.sceneClock * kAtmosphereTurnRate);
            if (parts.floatingAtmosphere)
                parts.atmosphere->position.y = kAtmosphereFloat * std::sin(0.7 * state.sceneClock);
        }
        if (parts.streetProps)
            parts.streetProps->update(state.sceneClock);
    }
    if (parts.glowRingMaterial)
        parts.glowRingMaterial->opacity = glowRingOpacity(state);
}

namespace {

// The planes that bound a camera's view, normalised, inside where a x + b y + c z + d >= 0.
using ViewPlanes = std::array<std::array<double, 4>, 6>;

// Each plane is the matrix's fourth row plus or minus row 0, 1 or 2, which gives the left/right,
// bottom/top and near/far pairs. Normalising the plane makes its value a distance in world units,
// so margins can be given in those units.
ViewPlanes viewPlanes(const Mat4& m) {
    ViewPlanes planes{};
    for (int i = 0; i < 6; ++i) {
        const int row = i / 2;
        const double sign = i % 2 == 0 ? 1.0 : -1.0;
        auto& p = planes[static_cast<std::size_t>(i)];
        for (int col = 0; col < 4; ++col)
            p[static_cast<std::size_t>(col)] = m.at(3, col) + sign * m.at(row, col);
        const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (length > 0.0)
            for (double& v : p)
                v /= length;
    }
    return planes;
}

// Within `margin` of the view, on the inner side of every plane.
bool nearView(const ViewPlanes& planes, double x, double y, double z, double margin) {
    for (const auto& p : planes)
        if (p[0] * x + p[1] * y + p[2] * z + p[3] < -margin)
            return false;
    return true;
}

// False only when the whole box lies outside one plane.
bool boxMayShow(const ViewPlanes& planes, const StreetDriftBounds& box) {
    for (const auto& p : planes) {
        bool outside = true;
        // Corner bits 1, 2 and 4 pick max or min on x, y and z. The loop stops at the first corner
        // inside the plane.
        for (int corner = 0; corner < 8 && outside; ++corner) {
            const double x = corner & 1 ? box.maxX : box.minX;
            const double y = corner & 2 ? box.maxY : box.minY;
            const double z = corner & 4 ? box.maxZ : box.minZ;
            outside = p[0] * x + p[1] * y + p[2] * z + p[3] < 0.0;
        }
        if (outside)
            return false;
    }
    return true;
}

}  // namespace

// Drifting bills are checked first, and any bill box that may show answers true.
bool diceRoomMotionInView(const DiceRoomParts& parts, const Mat4& viewProjection) {
    const ViewPlanes planes = viewPlanes(viewProjection);
    if (parts.streetProps)
        for (int i = 0; i < DiceStreetProps::kDriftingBills; ++i)
            if (boxMayShow(planes, streetDriftBounds(i)))
                return true;
    if (!parts.atmosphere)
        return false;
    // The clouds turn about the room's vertical axis: each particle sweeps a circle, walked here
    // in steps of at most kStep. Any point of the circle lies within kStep / 2 of a step.
    constexpr double kStep = 0.5;
    const double lift = parts.floatingAtmosphere ? kAtmosphereFloat : 0.0;
    for (const auto& child : parts.atmosphere->children()) {
        const auto* cloud = dynamic_cast<const Mesh*>(child.get());
        // Any child that is not a mesh with geometry and material is taken as visible rather than
        // followed.
        if (!cloud || !cloud->geometry || !cloud->material())
            return true;  // not a cloud this knows how to follow
        // The margin covers the sampling gap, the point size and the float's full lift.
        const double margin = kStep / 2 + cloud->material()->pointSize + lift;
        const auto& positions = cloud->geometry->positions;
        for (std::size_t i = 0; i + 2 < positions.size(); i += 3) {
            const double y = positions[i + 1];
            const double r = std::hypot(double(positions[i]), double(positions[i + 2]));
            // For example, r = 30 gives ceil(2π · 30 / 0.5) = 377 samples; small radii still get
            // at least 8.
            const int steps = std::max(8, static_cast<int>(std::ceil(2 * kPi * r / kStep)));
            for (int k = 0; k < steps; ++k) {
                const double a = 2 * kPi * k / steps;
                if (nearView(planes, r * std::cos(a), y, r * std::sin(a), margin))
                    return true;
            }
        }
    }
    return false;
}

// Uses the atmosphere's current turn and lift, and only the points now inside the view.
double diceRoomDriftPixelsPerSecond(const DiceRoomParts& parts, const Mat4& viewProjection,
                                    double viewportWidth, double viewportHeight) {
    const ViewPlanes planes = viewPlanes(viewProjection);
    if (parts.streetProps)
        for (int i = 0; i < DiceStreetProps::kDriftingBills; ++i)
            if (boxMayShow(planes, streetDriftBounds(i)))
                return std::numeric_limits<double>::infinity();
    if (!parts.atmosphere)
        return 0.0;
    // Where a point of the cloud is now and where it is `kAhead` seconds on, in pixels.
    constexpr double kAhead = 0.25;
    const Quat turn = parts.atmosphere->quaternion;
    const double lift = parts.atmosphere->position.y;
    // The fastest the float can rise is 0.35 × 0.7 per second, so over 0.25 s the rise is at most
    // 0.06125.
    const double rise = parts.floatingAtmosphere ? kAtmosphereFloat * 0.7 * kAhead : 0.0;
    // Maps normalised device coordinates from -1 to 1 onto half the viewport on each side of the
    // centre. A non-finite result makes the whole answer infinite.
    const auto pixel = [&](const Vec3& p, double& x, double& y) {
        const Vec3 ndc = viewProjection.transformPoint(p);
        x = ndc.x * viewportWidth / 2;
        y = ndc.y * viewportHeight / 2;
        return std::isfinite(x) && std::isfinite(y);
    };
    double fastest = 0.0;
    for (const auto& child : parts.atmosphere->children()) {
        const auto* cloud = dynamic_cast<const Mesh*>(child.get());
        if (!cloud || !cloud->geometry)
            return std::numeric_limits<double>::infinity();  // not a cloud this knows
        const auto& positions = cloud->geometry->positions;
        for (std::size_t i = 0; i + 2 < positions.size(); i += 3) {
            const Vec3 local{positions[i], positions[i + 1], positions[i + 2]};
            Vec3 now = turn.rotate(local);
            now.y += lift;
            if (!nearView(planes, now.x, now.y, now.z, 0.0))
                continue;
            // The turn about the vertical: (x, z) moves along (z, -x) times the rate.
            const Vec3 later{now.x + kAtmosphereTurnRate * kAhead * now.z, now.y + rise,
                             now.z - kAtmosphereTurnRate * kAhead * now.x};
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            if (!pixel(now, x0, y0) || !pixel(later, x1, y1))
                return std::numeric_limits<double>::infinity();
            // The pixel distance over 0.25 s, divided by 0.25, gives pixels per second.
            fastest = std::max(fastest, std::hypot(x1 - x0, y1 - y0) / kAhead);
        }
    }
    return fastest;
}

// Three black, double-sided discs laid flat, scaled 1, 1.34 and 1.68 from inner to outer, with
// opacities taken in order from kDiceShadowOpacity.
std::shared_ptr<Node> buildContactShadow(DieKind kind) {
    auto group = std::make_shared<Group>();
    group->name = dieName(kind) + "_contact_shadow";
    for (int j = 0; j < 3; ++j) {
        auto material = Material::unlit(Color{0, 0, 0});
        material->transparent = true;
        material->opacity = kDiceShadowOpacity[static_cast<std::size_t>(j)];
        material->depthWrite = false;
        material->toneMapped = false;
        material->side = Side::Double;
        auto disc = Mesh::create(geometry::circle(1, 40), material);
        disc->quaternion = Quat::fromAxisAngle({1, 0, 0}, -kPi / 2);
        const double s = 1 + 0.34 * j;
        disc->scale = {s, s, 1};
        group->add(disc);
    }
    return group;
}

// A negative height counts as resting. Fade falls linearly to 0 at height 22, so the shadow hides
// above about 21.45. Size grows 0.018 per unit up to height 18. For example, h = 11 with dieScale
// 2 on a d20 gives fade 0.5 and size 2 × 0.5 × 0.918 = 0.918.
ContactShadowPose contactShadowPose(double h, double dieScale, DieKind kind) {
    h = std::max(0.0, h);
    ContactShadowPose pose;
    pose.fade = std::clamp(1.0 - h / 22.0, 0.0, 1.0);
    const double factor = kind == DieKind::d8 ? 0.48 : kind == DieKind::d20 ? 0.5 : 0.44;
    pose.size = dieScale * factor * (std::min(h, 18.0) * 0.018 + 0.72);
    pose.visible = pose.fade > 0.025;
    return pose;
}

}  // namespace vaylo
