/*
 * Builds the wheel's scene graph once and afterwards only moves it. The lights and a root node sit
 * in the scene; under the root, a tilt, a stretch and a rotor node are nested so each transform
 * composes onto the next, and the rotor carries the sectors, rims, pegs, bulbs and hub. The
 * pointer hangs directly on the root. framingFor measures the built meshes to place the camera.
 * applyCameraFrame must run before faceDiameter and the camera part of sync have a camera to work
 * on. sliceUnderPointer reads the sectors' own vertices after refreshing the world matrices.
 */
#include "app/widgets/wheel3d/wheel3d_scene.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "scene3d/geometry.h"
#include "scene3d/mesh.h"

namespace vaylo {

using namespace scene3d;

namespace {

constexpr double kPiValue = std::numbers::pi;
constexpr double kHalfPi = std::numbers::pi / 2;

MaterialPtr phong(std::uint32_t hex, double shininess, bool flat = true) {
    auto m = Material::phong(Color::fromHex(hex));
    m->shininess = shininess;
    m->flatShading = flat;
    return m;
}

// Cylinders and cones of the library stand along y; the wheel's stand along z.
void standAlongZ(Node& node) {
    // A quarter turn about x carries the library's y axis onto z.
    node.setRotation({kHalfPi, 0, 0});
}

// The returned pointer lets the caller rotate or name the mesh further; the position is relative
// to `parent`.
std::shared_ptr<Mesh> addMesh(Node& parent, GeometryPtr g, MaterialPtr m, Vec3 position) {
    auto mesh = Mesh::create(std::move(g), std::move(m));
    mesh->position = position;
    parent.add(mesh);
    return mesh;
}

}  // namespace

int wheel3dRimSegments(int sliceCount) {
    // At least 24 segments, otherwise two per slice: 8 slices give 24 and 20 slices give 40.
    return std::max(24, 2 * sliceCount);
}

int wheel3dSliceArcSegments(int sliceCount) {
    // About 30 arc segments are shared over the whole wheel, with at least 3 per sector. For
    // example, 8 slices give ceil(3.75) = 4, 12 slices give 3, and a count of 0 or less is treated
    // as 1, giving 30.
    return std::max(static_cast<int>(std::ceil(30.0 / std::max(sliceCount, 1))), 3);
}

double wheel3dSliceGap(int sliceCount) {
    const double a = 2 * kPiValue / std::max(sliceCount, 1);
    // A tenth of one slice's angle, capped at 0.018 rad. With 8 slices the tenth is 0.0785, so the
    // cap applies; the tenth wins only from 35 slices up.
    return std::min(0.1 * a, 0.018);
}

Wheel3dScene::Wheel3dScene(int sliceCount, const Wheel3dSliceMaterialBuilder& materials)
    : m_sliceCount(std::max(sliceCount, 2)) {
    m_scene = std::make_shared<Scene>();
    m_ambient = std::make_shared<AmbientLight>(Color::fromHex(0xFFFFFF), 0.7);
    m_key = std::make_shared<DirectionalLight>(Color::fromHex(0xFFF2DB), 1.24);
    m_key->position = {-3.8, 5.8, 5.2};
    m_fill = std::make_shared<DirectionalLight>(Color::fromHex(0x70D9D0), 0.54);
    m_fill->position = {4.6, 1.6, 3.2};
    m_rimLight = std::make_shared<DirectionalLight>(Color::fromHex(0xE08BFF), 0.38);
    m_rimLight->position = {-3.2, 3.4, -4.0};
    m_scene->add(m_ambient);
    m_scene->add(m_key);
    m_scene->add(m_fill);
    m_scene->add(m_rimLight);

    // The root carries the presentation turn, the tilt carries lean and lift, the stretch carries
    // the squash, and the rotor carries the spin. The pointer, on the root, follows only the
    // presentation turn.
    m_root = std::make_shared<Node>();
    m_root->name = "wheel-root";
    m_scene->add(m_root);
    m_tilt = std::make_shared<Node>();
    m_tilt->name = "wheel-tilt";
    m_tilt->position = {0, 0.04, 0.08};
    m_root->add(m_tilt);
    m_stretch = std::make_shared<Node>();
    m_stretch->name = "wheel-stretch";
    m_tilt->add(m_stretch);
    m_rotor = std::make_shared<Node>();
    m_rotor->name = "wheel-rotor";
    m_stretch->add(m_rotor);
    buildRotor(materials);
    buildPointer();
}

void Wheel3dScene::buildRotor(const Wheel3dSliceMaterialBuilder& materials) {
    const int n = m_sliceCount;
    const double a = 2 * kPiValue / n;
    const int ring = wheel3dRimSegments(n);
    Node& rotor = *m_rotor;

    auto base =
        addMesh(rotor, geometry::cylinder(1.68, 1.68, 0.3, 24), phong(0x202930, 28), {0, 0, -0.01});
    standAlongZ(*base);
    addMesh(rotor, geometry::torus(1.61, 0.11, 6, ring), phong(0x6B4A20, 34), {0, 0, -0.13});

    // Sector i starts at i*a + pi/2 - a/2 + gap/2 and spans a - gap, so its centre lies at i*a +
    // pi/2. Slice 0 is therefore centred on +y, under the resting pointer, and each gap splits
    // evenly between neighbours.
    const double gap = wheel3dSliceGap(n);
    const int arc = wheel3dSliceArcSegments(n);
    m_slices.clear();
    for (int i = 0; i < n; ++i) {
        MaterialPtr material = materials ? materials(Wheel3dSliceMaterialContext{i}) : nullptr;
        // Both a missing builder and a null result fall back to plain grey.
        if (!material)
            material = phong(0x808890, 24);
        auto slice = addMesh(rotor,
                             geometry::ring(kWheel3dSliceInnerRadius, kWheel3dSliceOuterRadius, arc,
                                            1, i * a + (kHalfPi - a / 2) + gap / 2, a - gap),
                             material, {0, 0, 0.162});
        slice->name = "wheel-slice-" + std::to_string(i);
        m_slices.push_back(slice);
    }

    auto goldRim = phong(0xD2A54C, 56);
    addMesh(rotor, geometry::torus(1.59, 0.085, 6, ring), goldRim, {0, 0, 0.19});
    auto pegMaterial = phong(0xF2D17B, 72);
    auto pegGeometry = geometry::cylinder(0.036, 0.036, 0.17, 8);
    for (int i = 0; i < n; ++i) {
        // Pegs sit on the sector boundaries, half a slice from each centre, at radius 1.615, just
        // outside the sectors' outer radius of 1.56.
        const double angle = i * a + kHalfPi - a / 2;
        auto peg = addMesh(rotor, pegGeometry, pegMaterial,
                           {1.615 * std::cos(angle), 1.615 * std::sin(angle), 0.245});
        standAlongZ(*peg);
    }
    auto bulbMaterial = phong(0xFFF3C4, 90, false);
    bulbMaterial->emissive = Color::fromHex(0xFFDF8A);
    auto bulbGeometry = geometry::sphere(0.055, 8, 6);
    for (int k = 0; k < 16; ++k) {
        // The sixteen bulbs do not depend on the slice count; the pi/16 offset puts the first one
        // at 11.25 degrees.
        const double angle = k * 2 * kPiValue / 16 + kPiValue / 16;
        addMesh(rotor, bulbGeometry, bulbMaterial,
                {1.59 * std::cos(angle), 1.59 * std::sin(angle), 0.3});
    }
    addMesh(rotor, geometry::torus(0.285, 0.038, 6, std::max(18, 2 * n)), goldRim, {0, 0, 0.2});
    auto hubMaterial = phong(0xE5C16E, 64);
    auto hub = addMesh(rotor, geometry::cylinder(0.26, 0.31, 0.34, 12), hubMaterial, {0, 0, 0.14});
    standAlongZ(*hub);
    auto cone = addMesh(rotor, geometry::cone(0.16, 0.26, 10), hubMaterial, {0, 0, 0.4});
    standAlongZ(*cone);
    addMesh(rotor, geometry::torus(0.2, 0.03, 6, 14), goldRim, {0, 0, 0.32});
}

void Wheel3dScene::buildPointer() {
    m_pointer = std::make_shared<Node>();
    m_pointer->name = "wheel-pointer";
    // cos(pi/2) is about 0 and sin(pi/2) is 1, so the pointer stands on +y at radius 1.86, plus
    // 0.04.
    m_pointer->position = {std::cos(kHalfPi) * kWheel3dPointerRadius,
                           std::sin(kHalfPi) * kWheel3dPointerRadius + 0.04, 0.48};
    // Half a turn about z points the cone's +y apex toward the centre. With the cone at y 0.24 and
    // its tip 0.27 above that, the tip lands at radius about 1.86 + 0.04 - 0.51 = 1.39, inside the
    // sectors.
    m_pointer->setRotation({0, 0, kPiValue});
    m_root->add(m_pointer);
    auto coneMaterial = phong(0xF1495B, 46);
    coneMaterial->emissive = Color::fromHex(0x2A0509);
    m_pointerCone = addMesh(*m_pointer, geometry::cone(0.2, 0.54, 5), coneMaterial, {0, 0.24, 0});
    m_pointerCone->name = "wheel-pointer-cone";
    auto knob = addMesh(*m_pointer, geometry::cylinder(0.12, 0.12, 0.16, 8), phong(0xF2D17B, 62),
                        {0, 0, 0.01});
    standAlongZ(*knob);
}

Wheel3dCameraFrame Wheel3dScene::framingFor(double width, double height, double clearBottom) {
    const double aspect = width / height;
    // The band left clear, in normalised device units from the bottom edge.
    const double band = 2 * std::clamp(clearBottom / height, 0.0, 0.25);
    Wheel3dCameraFrame frame = Wheel3dCameraFrame::suggestedForAspect(aspect);
    // The presentation turns the root about z: every point of the wheel sweeps a circle about the
    // z axis. Keep, per depth, the widest circle the rotor and the pointer reach.
    m_scene->updateMatrixWorld();
    // Matrices are refreshed first so the inverse is current. Taking every vertex into the root's
    // frame undoes the presentation turn, which leaves each vertex's distance from the z axis
    // unchanged.
    const Mat4 toRoot = m_root->matrixWorld.inverse();
    std::map<long, double> rings;  // depth in steps of 1/50 -> radius
    m_root->traverse([&](Node& node) {
        auto* mesh = dynamic_cast<Mesh*>(&node);
        if (!mesh || !mesh->geometry)
            return;
        const Mat4 toRootFromMesh = toRoot * mesh->matrixWorld;
        const std::vector<float>& p = mesh->geometry->positions;
        for (std::size_t v = 0; v + 2 < p.size(); v += 3) {
            const Vec3 q = toRootFromMesh.transformPoint({p[v], p[v + 1], p[v + 2]});
            // Depths are bucketed by lround(z * 50): z = 0.3 goes to bucket 15, and each bucket
            // keeps the largest distance from the axis.
            double& radius = rings.try_emplace(std::lround(q.z * 50), 0.0).first->second;
            radius = std::max(radius, std::hypot(q.x, q.y));
        }
    });
    // Room for the springs: squash, lift and the pointer's flap at rest stay within it.
    constexpr double kMargin = 1.015;
    constexpr int kSteps = 48;
    const double tanHalfFov = std::tan(frame.fovDegrees / 2 * kPiValue / 180);
    // Aimed below the turning centre so that the centre shows in the middle of the part above
    // the band.
    const auto aimAt = [&](double distance) { return -band / 2 * distance * tanHalfFov; };
    // Every point each ring sweeps, sampled once; each trial distance only projects them.
    std::vector<Vec3> swept;
    swept.reserve(rings.size() * kSteps);
    for (const auto& [depthSteps, radius] : rings) {
        // Each circle is enlarged by kMargin and sampled at 48 angles, so a trial only projects
        // fixed points.
        for (int k = 0; k < kSteps; ++k) {
            const double a = 2 * kPiValue * k / kSteps;
            swept.push_back({radius * kMargin * std::cos(a), radius * kMargin * std::sin(a),
                             depthSteps / 50.0});
        }
    }
    const auto fits = [&](double distance) {
        PerspectiveCamera camera(frame.fovDegrees, aspect, 0.1, 50);
        const double y = aimAt(distance);
        camera.position = {frame.cameraX, y, distance};
        camera.lookAt({0, y, 0});
        camera.updateProjectionMatrix();
        camera.updateMatrixWorld();
        const Mat4 toNdc = camera.projectionMatrix * camera.matrixWorld.inverse();
        return std::all_of(swept.begin(), swept.end(), [&](const Vec3& point) {
            const Vec3 ndc = toNdc.transformPoint(point);
            // A point fits when it lies within the sides, below the top, and above the band.
            return std::abs(ndc.x) <= 1 && ndc.y <= 1 && ndc.y >= -1 + band;
        });
    };
    // Bisection: a fitting distance becomes the far end, any other distance the near end. After 40
    // halvings the interval is about 58/2^40 wide. `farthest` only moves to distances that fitted,
    // so the result is the closest fit found, or 60 when nothing fits.
    double closest = 2, farthest = 60;
    for (int i = 0; i < 40; ++i) {
        const double mid = (closest + farthest) / 2;
        (fits(mid) ? farthest : closest) = mid;
    }
    frame.cameraY = aimAt(farthest);
    // With the target at the camera's height, the view looks level along -z.
    frame.targetY = frame.cameraY;
    frame.cameraZ = farthest;
    return frame;
}

double Wheel3dScene::faceDiameter(double width, double height) {
    // A missing camera, or a non-positive or NaN size, gives 0.
    if (!m_camera || !(width > 0) || !(height > 0))
        return 0;
    m_scene->updateMatrixWorld();
    m_camera->updateMatrixWorld();
    // The face lies on the slice sectors, in the rotor's plane.
    const Mat4& toWorld = m_slices.empty() ? m_rotor->matrixWorld : m_slices.front()->matrixWorld;
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    // 64 points of the outer circle are projected to pixels, with y flipped from up to down. The
    // result is the smaller side of their bounding box.
    for (int k = 0; k < 64; ++k) {
        const double a = 2 * kPiValue * k / 64;
        const Vec3 world = toWorld.transformPoint(
            {kWheel3dSliceOuterRadius * std::cos(a), kWheel3dSliceOuterRadius * std::sin(a), 0});
        const Vec3 ndc = m_camera->project(world);
        left = std::min(left, (ndc.x + 1) / 2 * width);
        right = std::max(right, (ndc.x + 1) / 2 * width);
        top = std::min(top, (1 - ndc.y) / 2 * height);
        bottom = std::max(bottom, (1 - ndc.y) / 2 * height);
    }
    return std::max(0.0, std::min(right - left, bottom - top));
}

void Wheel3dScene::applyCameraFrame(double width, double height, const Wheel3dSnapshot& snapshot,
                                    double clearBottom) {
    if (!(width > 0) || !(height > 0))
        return;
    const Wheel3dCameraFrame frame = framingFor(width, height, clearBottom);
    // Each call replaces the camera with a new one.
    m_camera = std::make_shared<PerspectiveCamera>(frame.fovDegrees, width / height, 0.1, 50);
    m_camera->position = {frame.cameraX, frame.cameraY, frame.cameraZ};
    m_camera->lookAt({0, frame.targetY, 0});
    m_camera->updateProjectionMatrix();
    if (!m_frame || !(*m_frame == frame))
        m_frame = frame;
    // The snapshot's offsets are laid over the frame at once, so the new camera matches the
    // current state.
    syncCamera(snapshot);
}

void Wheel3dScene::sync(const Wheel3dSnapshot& s, double visualAngle,
                        const Wheel3dStageMotion& motion) {
    // Reduced motion scales the stretch and the drag bulge to a quarter.
    const double m = s.reducedMotion ? 0.25 : 1;
    const bool dragging = s.phase == Wheel3dMotionPhase::dragging;
    const double S = motion.stretch * m;
    const double D = motion.direction;
    // Velocity divided by 8 and clamped: a velocity of 0.8 gives 0.1, and 2 gives 0.25, clamped to
    // 0.16.
    const double V = std::clamp(motion.stretchVelocity / 8, -0.16, 0.16);
    const double b = dragging ? s.energy * 0.065 * m : 0;
    // While dragging, `b` bulges the wheel by energy and `e` shrinks its base scale by 1.8%.
    const double e = dragging ? 0.982 : 1;

    m_root->setRotation({0, 0, motion.presentationAngle});
    // The stretch node turns by D, so the rotor subtracts D. The slices then show visualAngle
    // while the stretch axis points along D.
    m_rotor->setRotation({0, 0, visualAngle - D});

    double tiltX = s.tiltX;
    double tiltY = s.tiltY;
    double tiltZ = s.lift + 0.08;
    if (motion.stretch != 0) {
        // This uses the unscaled stretch; under reduced motion the smaller k does the damping
        // instead.
        const double k = s.reducedMotion ? 0.02 : 0.12;
        tiltX += std::sin(D) * motion.stretch * k;
        tiltY -= std::cos(D) * motion.stretch * k;
        tiltZ += std::abs(motion.stretch) * 0.15;
    }
    m_tilt->setRotation({tiltX, tiltY, 0});
    m_tilt->position.z = tiltZ;

    m_stretch->setRotation({0, 0, D});
    // Shifts the stretch node 0.3 * S along D.
    m_stretch->position = {std::cos(D) * S * 0.3, std::sin(D) * S * 0.3, 0};
    // After the turn by D, local x lies along D. For example, with S = 0.5 and V = 0 while not
    // dragging, the scale is (1.31, 0.88, 1.16) times the snapshot's scale.
    m_stretch->scale = {
        s.scaleX * (e + b + 0.62 * S + V),
        s.scaleY * (e - 0.62 * b - 0.24 * S - 0.46 * V),
        s.scaleZ * (dragging ? 1.05 + 0.8 * b + 0.48 * std::abs(S) + 0.4 * std::abs(V)
                             : 1 + 0.32 * std::abs(S)),
    };

    // This is the same rest position as in buildPointer, plus the snapshot's offsets.
    m_pointer->position = {std::cos(kHalfPi) * kWheel3dPointerRadius + s.pointerOffsetX,
                           std::sin(kHalfPi) * kWheel3dPointerRadius + 0.04 + s.pointerOffsetY,
                           0.48};
    m_pointer->setRotation({0, 0, s.pointerTwist + kPiValue + s.pointerDeflection});
    // The squash lowers the cone and flattens it along its length while widening it. A squash of
    // 0.5 gives y 0.2125 and a scale of (1.36, 0.5, 1.17).
    m_pointerCone->position.y = 0.24 - 0.055 * s.pointerSquash;
    m_pointerCone->scale = {1 + 0.72 * s.pointerSquash, 1 - s.pointerSquash,
                            1 + 0.34 * s.pointerSquash};

    syncLighting(s);
    syncCamera(s);
}

// Glow brightens the key, fill and rim lights while dimming the ambient one. A glow of 1 gives
// ambient 0.58, key 2.06, fill 0.84 and rim 1.34.
void Wheel3dScene::syncLighting(const Wheel3dSnapshot& s) {
    const double g = s.glow;
    m_ambient->intensity = 0.7 - 0.12 * g;
    m_key->intensity = 1.24 + 0.82 * g;
    m_key->position = {-3.8 - 3.2 * s.pointerOffsetX, 5.8 + 0.34 * g, 5.2 - 0.45 * s.cameraPush};
    m_fill->intensity = 0.54 + 0.3 * g;
    m_fill->position = {4.6 + 2.4 * s.pointerOffsetX, 1.6 - 2 * s.pointerOffsetY, 3.2};
    m_rimLight->intensity = 0.38 + 0.96 * g;
    m_rimLight->position = {4 * s.tiltY - 3.2, 3.4 - 3 * s.tiltX, -4.0};
}

void Wheel3dScene::syncCamera(const Wheel3dSnapshot& s) {
    // Both the camera and the frame come from applyCameraFrame; before it runs, nothing moves.
    if (!m_camera || !m_frame)
        return;
    const Wheel3dCameraFrame& f = *m_frame;
    const double g = s.glow;
    const double B = std::clamp(s.bounce, -1.5, 1.5);
    const double theta = s.angle;
    const double v = std::clamp(s.velocity, -30.0, 30.0);
    // `r` is the wobble radius from glow and bounce, and `t` is the sideways drift with velocity.
    // The wobble follows the wheel angle at unequal rates, and a positive bounce brings the camera
    // up to 1.65 closer.
    const double r = 0.2 * g + 0.3 * std::abs(B);
    const double t = 0.008 * v * (0.3 + g);
    m_camera->position = {f.cameraX + s.cameraOffsetX + std::sin(17.3 * theta) * r + t,
                          f.cameraY + s.cameraOffsetY + 0.7 * std::cos(11.7 * theta) * r,
                          f.cameraZ + 14 * s.cameraPush - 1.1 * B};
    m_camera->lookAt(
        {0.18 * s.cameraOffsetX + 0.4 * t, f.targetY + 0.15 * s.cameraOffsetY, 0.24 * s.lift});
    // Multiplying on the right rolls the camera about its own view axis. A velocity of 30 with no
    // glow gives a roll of 0.066; rolls of 0.0005 or less are skipped.
    const double roll = 0.05 * g * std::sin(7.9 * theta) + 0.0022 * v;
    if (std::abs(roll) > 0.0005)
        m_camera->quaternion = m_camera->quaternion * Quat::fromAxisAngle({0, 0, 1}, roll);
}

int Wheel3dScene::sliceUnderPointer() {
    m_scene->updateMatrixWorld();
    // The tip of the pointer cone: the cone's apex in its own frame.
    const Vec3 tipWorld = m_pointerCone->matrixWorld.transformPoint({0, 0.27, 0});
    // Taking the tip into the rotor's frame undoes the spin, the stretch and the tilt.
    const Vec3 local = m_rotor->matrixWorld.inverse().transformPoint(tipWorld);
    const double radius = std::hypot(local.x, local.y);
    // The tip counts as off the face inside the hub's radius or more than 0.2 beyond the sectors.
    if (radius < kWheel3dSliceInnerRadius || radius > kWheel3dSliceOuterRadius + 0.2)
        return -1;
    const double polar = std::atan2(local.y, local.x);
    // Read the sectors' own vertices: the arc each one really covers.
    for (std::size_t i = 0; i < m_slices.size(); ++i) {
        const std::vector<float>& p = m_slices[i]->geometry->positions;
        if (p.size() < 3)
            continue;
        // Angles are measured from the sector's first vertex and wrapped by remainder, so a sector
        // crossing plus or minus pi still gets one continuous range [lo, hi] around 0. This holds
        // because every sector spans less than pi.
        const double first = std::atan2(p[1], p[0]);
        double lo = 0, hi = 0;
        for (std::size_t v = 0; v + 2 < p.size(); v += 3) {
            const double d = std::remainder(std::atan2(p[v + 1], p[v]) - first, 2 * kPiValue);
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
        const double offset = std::remainder(polar - first, 2 * kPiValue);
        // The first match wins; a tip over a gap matches no sector and falls through to -1.
        if (offset >= lo && offset <= hi)
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace vaylo
