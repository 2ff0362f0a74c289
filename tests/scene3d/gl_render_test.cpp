// Renders a small demo scene offscreen on the machine's GL (Mesa llvmpipe under Xvfb in CI) and
// checks pixels with tolerances.
#include <gtest/gtest.h>

#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QStringList>
#include <cmath>

#include "scene3d/geometry.h"
#include "scene3d/light.h"
#include "scene3d/material.h"
#include "scene3d/mesh.h"
#include "scene3d/renderer.h"
#include "scene3d/scene.h"
#include "scene3d/shader_library.h"
#include "scene3d/texture.h"
#include "tests/scene3d/demo_scene.h"
#include "tests/support/offscreen_gl.h"
#include "toolkit/core/debug_log.h"

using namespace vaylo::scene3d;

namespace {

constexpr int kW = 320, kH = 240;

class GlRender : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_gl.makeCurrent());
        ASSERT_TRUE(Renderer::supports(m_gl.context()));
        QOpenGLFramebufferObjectFormat ff;
        ff.setAttachment(QOpenGLFramebufferObject::Depth);
        m_fbo = std::make_unique<QOpenGLFramebufferObject>(kW, kH, ff);
        renderer = std::make_unique<Renderer>(m_gl.context());
        renderer->setRenderTarget(RenderTarget{m_fbo->handle(), kW, kH});
    }
    void TearDown() override {
        if (renderer)
            renderer->dispose();
        renderer.reset();
        m_fbo.reset();
        m_gl.doneCurrent();
    }

    QImage draw(Scene& scene, Camera& camera) {
        renderer->render(scene, camera);
        return m_fbo->toImage();
    }

    // Pixel under a world point (image rows run top-down).
    static QPoint pixelOf(Camera& cam, const Vec3& world) {
        const Vec3 ndc = cam.project(world);
        return {int((ndc.x + 1) / 2 * kW), int((1 - ndc.y) / 2 * kH)};
    }

    static double luminance(QRgb c) {
        return 0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c);
    }

    std::unique_ptr<Renderer> renderer;

private:
    vaylo::test::OffscreenGl m_gl;
    std::unique_ptr<QOpenGLFramebufferObject> m_fbo;
};

TEST_F(GlRender, DemoSceneShowsShadowTextureAndBlending) {
    DemoScene demo(double(kW) / kH);
    renderer->shadowMapEnabled = true;
    renderer->toneMapping = ToneMapping::AcesFilmic;
    QImage img = draw(*demo.scene, *demo.camera);
    if (qEnvironmentVariableIsSet("SCENE3D_DUMP"))
        img.save(qEnvironmentVariable("SCENE3D_DUMP"));
    // Floor, die, box and quad, plus the die in the shadow map.
    EXPECT_EQ(renderer->stats().drawCalls, 5);
    EXPECT_EQ(renderer->stats().shadowDrawCalls, 1);

    // Shadow: the floor point straight "below" the die along the light is darker than open floor.
    const Vec3 shadowed =
        demo.die->position - demo.toLight * (demo.die->position.y / demo.toLight.y);
    const QPoint inShadow = pixelOf(*demo.camera, shadowed + Vec3{0, 0, 0});
    const QPoint lit = pixelOf(*demo.camera, {-0.5, 0, 2.5});
    const double shadowLum = luminance(img.pixel(inShadow));
    const double litLum = luminance(img.pixel(lit));
    EXPECT_LT(shadowLum, litLum * 0.6) << "shadow " << shadowLum << " lit " << litLum;

    // Same scene without shadow maps: that point is lit like the rest.
    renderer->shadowMapEnabled = false;
    QImage noShadow = draw(*demo.scene, *demo.camera);
    EXPECT_GT(luminance(noShadow.pixel(inShadow)), litLum * 0.85);
    renderer->shadowMapEnabled = true;

    // Textured box, front face: top-left texel red, top-right blue (v = 1 at the top).
    const QRgb tl = img.pixel(pixelOf(*demo.camera, demo.box->position + Vec3{-0.3, 0.3, 0.6}));
    const QRgb tr = img.pixel(pixelOf(*demo.camera, demo.box->position + Vec3{0.3, 0.3, 0.6}));
    EXPECT_GT(qRed(tl), 230);
    EXPECT_LT(qBlue(tl), 25);
    EXPECT_GT(qBlue(tr), 230);
    EXPECT_LT(qRed(tr), 25);

    // Transparent quad: half green over whatever the floor shows there.
    const QPoint q = pixelOf(*demo.camera, demo.quad->position);
    demo.quad->visible = false;
    const QRgb under = draw(*demo.scene, *demo.camera).pixel(q);
    demo.quad->visible = true;
    const QRgb blended = img.pixel(q);
    EXPECT_NEAR(qRed(blended), qRed(under) * 0.5, 3);
    EXPECT_NEAR(qGreen(blended), 127.5 + qGreen(under) * 0.5, 3);
    EXPECT_NEAR(qBlue(blended), qBlue(under) * 0.5, 3);
}

TEST_F(GlRender, ShadowMapIsKeptUntilACasterOrTheLightMoves) {
    DemoScene demo(double(kW) / kH);
    renderer->shadowMapEnabled = true;
    const Vec3 below = demo.die->position - demo.toLight * (demo.die->position.y / demo.toLight.y);
    const QPoint inShadow = pixelOf(*demo.camera, below);
    const QPoint lit = pixelOf(*demo.camera, {-0.5, 0, 2.5});
    const QImage first = draw(*demo.scene, *demo.camera);
    EXPECT_EQ(renderer->stats().shadowDrawCalls, 1);

    // Only the light's strength changes (a breathing glow): the depth pass is skipped and the
    // shadow is still where it was.
    demo.key->intensity = 1.8;
    const QImage dimmer = draw(*demo.scene, *demo.camera);
    EXPECT_EQ(renderer->stats().shadowDrawCalls, 0);
    EXPECT_LT(luminance(dimmer.pixel(inShadow)), luminance(dimmer.pixel(lit)) * 0.6);
    EXPECT_LT(luminance(dimmer.pixel(lit)), luminance(first.pixel(lit)));

    // The caster moves away: the map is drawn again and the old shadow spot is lit.
    demo.die->position.x += 3;
    const QImage moved = draw(*demo.scene, *demo.camera);
    EXPECT_EQ(renderer->stats().shadowDrawCalls, 1);
    EXPECT_GT(luminance(moved.pixel(inShadow)), luminance(moved.pixel(lit)) * 0.85);

    // The light moves: drawn again too. Its geometry changing in place counts as well.
    demo.key->position = demo.key->position + Vec3{1, 0, 0};
    draw(*demo.scene, *demo.camera);
    EXPECT_EQ(renderer->stats().shadowDrawCalls, 1);
    draw(*demo.scene, *demo.camera);
    EXPECT_EQ(renderer->stats().shadowDrawCalls, 0);
    demo.die->geometry->markChanged();
    draw(*demo.scene, *demo.camera);
    EXPECT_EQ(renderer->stats().shadowDrawCalls, 1);
}

TEST_F(GlRender, TwoShadowMapsEachDarkenOnlyTheirOwnLight) {
    // A box over a floor, lit from either side by a shadow-casting light and from above by one
    // that casts none: each side light throws the box's shadow to the opposite side.
    Scene scene;
    PerspectiveCamera cam(45, double(kW) / kH, 0.1, 100);
    cam.position = {0, 7, 7};
    cam.lookAt({0, 0, 0});
    scene.add(std::make_shared<AmbientLight>(Color{1, 1, 1}, 0.2));
    std::shared_ptr<DirectionalLight> sides[2];
    const Vec3 toLight[2] = {Vec3{1, 1, 0}.normalized(), Vec3{-1, 1, 0}.normalized()};
    for (int i = 0; i < 2; ++i) {
        sides[i] = std::make_shared<DirectionalLight>(Color{1, 1, 1}, 0.8);
        sides[i]->position = toLight[i] * 10;
        sides[i]->castShadow = true;
        sides[i]->shadow.setCameraBounds(-5, 5, 5, -5, 1, 30);
        scene.add(sides[i]);
    }
    auto top = std::make_shared<DirectionalLight>(Color{1, 1, 1}, 0.5);
    top->position = {0, 10, 1};
    scene.add(top);
    auto floor = Mesh::create(geometry::plane(14, 14), Material::lambert(Color::fromHex(0x808080)));
    floor->setRotation({-kPi / 2, 0, 0});
    floor->receiveShadow = true;
    scene.add(floor);
    auto box = Mesh::create(geometry::box(1, 1, 1), Material::lambert(Color{1, 1, 1}));
    box->position = {0, 1.5, 0};
    box->castShadow = true;
    scene.add(box);
    renderer->shadowMapEnabled = true;

    // The floor points behind the box as seen from each side light, and open floor.
    const QPoint behind[2] = {pixelOf(cam, {-1.5, 0, 0}), pixelOf(cam, {1.5, 0, 0})};
    const QPoint open = pixelOf(cam, {0, 0, 2.5});
    const QImage both = draw(scene, cam);
    const double openLum = luminance(both.pixel(open));
    for (int i = 0; i < 2; ++i)
        EXPECT_LT(luminance(both.pixel(behind[i])), openLum * 0.85) << "side " << i;
    // Symmetric: each spot misses only its own light; the light from above reaches both.
    EXPECT_NEAR(luminance(both.pixel(behind[0])), luminance(both.pixel(behind[1])), 3);

    // With one map only, its spot looks as it did beside the other map, and the other spot is lit.
    for (int i = 0; i < 2; ++i) {
        sides[1 - i]->castShadow = false;
        const QImage one = draw(scene, cam);
        EXPECT_NEAR(luminance(one.pixel(behind[i])), luminance(both.pixel(behind[i])), 1)
            << "side " << i;
        EXPECT_NEAR(luminance(one.pixel(behind[1 - i])), openLum, 4) << "side " << i;
        sides[1 - i]->castShadow = true;
    }
}

TEST_F(GlRender, EveryLightUpToTheLimitsAddsItsShare) {
    // A floor under the camera, lit by more and more lights: each one shown brightens the middle,
    // and hiding them again gives back the first picture.
    Scene scene;
    PerspectiveCamera cam(45, double(kW) / kH, 0.1, 100);
    cam.position = {0, 6, 0.01};
    cam.lookAt({0, 0, 0});
    scene.add(std::make_shared<AmbientLight>(Color{1, 1, 1}, 0.05));
    auto floor = Mesh::create(geometry::plane(14, 14), Material::lambert(Color{0.5, 0.5, 0.5}));
    floor->setRotation({-kPi / 2, 0, 0});
    scene.add(floor);
    const QPoint middle(kW / 2, kH / 2);
    const QImage unlit = draw(scene, cam);
    double last = luminance(unlit.pixel(middle));
    std::vector<std::shared_ptr<Light>> added;
    for (int i = 0; i < shaders::kMaxDirectional; ++i) {
        auto light = std::make_shared<DirectionalLight>(Color{1, 1, 1}, 0.15);
        light->position = {std::cos(i * 1.5), 3, std::sin(i * 1.5)};
        scene.add(light);
        added.push_back(light);
        const double now = luminance(draw(scene, cam).pixel(middle));
        EXPECT_GT(now, last + 1) << "directional light " << i + 1;
        last = now;
    }
    for (int i = 0; i < shaders::kMaxPoint; ++i) {
        auto light = std::make_shared<PointLight>(Color{1, 1, 1}, 0.05);
        light->position = {0, 1, 0};
        scene.add(light);
        added.push_back(light);
        const double now = luminance(draw(scene, cam).pixel(middle));
        EXPECT_GT(now, last + 1) << "point light " << i + 1;
        last = now;
    }
    for (auto& light : added)
        light->visible = false;
    EXPECT_EQ(draw(scene, cam), unlit);
}

TEST_F(GlRender, FilmicToneMappingKeepsHighlightsBelowWhite) {
    DemoScene demo(double(kW) / kH);
    demo.key->intensity = 3.0;  // well past 1 on the floor
    const QPoint lit = pixelOf(*demo.camera, {-0.5, 0, 2.5});
    renderer->toneMapping = ToneMapping::None;
    const QRgb clipped = draw(*demo.scene, *demo.camera).pixel(lit);
    EXPECT_EQ(qRed(clipped), 255);
    renderer->toneMapping = ToneMapping::AcesFilmic;
    renderer->toneMappingExposure = 1.0;
    const QRgb mapped = draw(*demo.scene, *demo.camera).pixel(lit);
    EXPECT_LT(qRed(mapped), 250);
    EXPECT_GT(qRed(mapped), 150);
    // Exposure darkens or brightens the picture.
    renderer->toneMappingExposure = 0.4;
    EXPECT_LT(qRed(draw(*demo.scene, *demo.camera).pixel(lit)), qRed(mapped) - 20);
    // An opted-out material is not tone mapped: the unlit red texel stays at full red.
    const QRgb texel = draw(*demo.scene, *demo.camera)
                           .pixel(pixelOf(*demo.camera, demo.box->position + Vec3{-0.3, 0.3, 0.6}));
    EXPECT_GT(qRed(texel), 245);
}

TEST_F(GlRender, PrefilteredEnvironmentLightsMetalSurfaces) {
    // Environment: a dark dome and one bright warm orb, as the stages build it.
    Scene env;
    auto domeMat = Material::unlit(Color::fromHex(0x141B29));
    domeMat->side = Side::Back;
    env.add(Mesh::create(geometry::sphere(10, 16, 12), domeMat));
    auto orb =
        Mesh::create(geometry::sphere(1.6, 12, 8), Material::unlit(Color::linear(2.6, 2.3, 1.9)));
    orb->position = {0, 0, 8};
    env.add(orb);
    auto map = renderer->prefilterEnvironment(env, 64);
    ASSERT_NE(map, nullptr);
    EXPECT_GE(map->levels(), 3);

    Scene scene;
    PerspectiveCamera cam(40, double(kW) / kH, 0.1, 50);
    cam.position = {0, 0, 5};
    cam.lookAt({0, 0, 0});
    auto mat = Material::standard(Color{1, 1, 1});
    mat->metalness = 1;
    mat->roughness = 0.2;
    auto ball = Mesh::create(geometry::sphere(1, 48, 32), mat);
    scene.add(ball);
    const QPoint centre(kW / 2, kH / 2);

    const QRgb dark = draw(scene, cam).pixel(centre);  // no lights, no environment
    EXPECT_LT(luminance(dark), 10);
    scene.environment = map;
    scene.environmentIntensity = 1;
    const QRgb reflected = draw(scene, cam).pixel(centre);
    // The camera looks along -z at the ball: its centre mirrors the orb behind the camera.
    EXPECT_GT(luminance(reflected), 120);
    EXPECT_GE(qRed(reflected), qBlue(reflected));  // warm orb
    // A rough metal sees the blurred environment: dimmer than the sharp highlight.
    mat->roughness = 1.0;
    const QRgb rough = draw(scene, cam).pixel(centre);
    EXPECT_LT(luminance(rough), luminance(reflected));
    EXPECT_GT(luminance(rough), luminance(dark));
}

TEST_F(GlRender, CulledSidesAndGroupsSelectMaterials) {
    Scene scene;
    PerspectiveCamera cam(50, double(kW) / kH, 0.1, 50);
    cam.position = {0, 0, 4};
    // A box seen from outside: only front faces of the six groups; the +z face is group 4.
    std::vector<MaterialPtr> mats;
    for (int i = 0; i < 6; ++i)
        mats.push_back(Material::unlit(i == 4 ? Color{0, 0, 1} : Color{1, 0, 0}));
    auto box = std::make_shared<Mesh>(geometry::box(1, 1, 1), mats);
    scene.add(box);
    QRgb c = draw(scene, cam).pixel(kW / 2, kH / 2);
    EXPECT_GT(qBlue(c), 200);
    EXPECT_LT(qRed(c), 30);
    // Back side only: from outside we now see the inside of the far (-z) face.
    for (auto& m : mats)
        m->side = Side::Back;
    c = draw(scene, cam).pixel(kW / 2, kH / 2);
    EXPECT_GT(qRed(c), 200);
    EXPECT_LT(qBlue(c), 30);
}

TEST_F(GlRender, EveryFeatureCombinationCompilesAndFogCoversDistance) {
    vaylo::ScopedDebugLogCapture log;

    DemoScene demo(double(kW) / kH);
    renderer->shadowMapEnabled = true;
    renderer->toneMapping = ToneMapping::AcesFilmic;
    renderer->settings.premultipliedAlpha = false;
    Scene env;
    env.add(Mesh::create(geometry::sphere(5, 8, 6), Material::unlit(Color{0.3, 0.3, 0.5})));
    demo.scene->environment = renderer->prefilterEnvironment(env, 32);
    auto tex = Texture::fromImage([] {
        QImage img(4, 4, QImage::Format_RGBA8888);
        img.fill(QColor(200, 180, 160));
        return img;
    }());
    ASSERT_TRUE(tex);
    auto addMesh = [&](MaterialPtr m, Vec3 at, Mesh::Primitive prim = Mesh::Primitive::Triangles,
                       GeometryPtr g = geometry::sphere(0.3, 12, 8)) {
        auto mesh = std::make_shared<Mesh>(g, m, prim);
        mesh->position = at;
        mesh->receiveShadow = true;
        demo.scene->add(mesh);
    };
    auto standard = Material::standard(Color{1, 1, 1});
    standard->map = tex;
    standard->metalRoughnessMap = tex;
    standard->emissiveMap = tex;
    standard->emissive = {0.2, 0.2, 0.2};
    standard->side = Side::Double;
    addMesh(standard, {-1, 2, 0});
    auto masked = Material::lambert(Color{1, 1, 1});
    masked->alphaCutoff = 0.5;
    masked->vertexColors = true;
    masked->side = Side::Back;
    addMesh(masked, {1, 2, 0});
    auto pts = Material::points(Color{1, 1, 1}, 4);
    pts->vertexColors = true;
    pts->transparent = true;
    addMesh(pts, {0, 2, 0}, Mesh::Primitive::Points,
            geometry::points({0, 0, 0, 0.2f, 0, 0}, {1, 0, 0, 0, 1, 0}));
    auto fixedPts = Material::points(Color{1, 1, 1}, 3);
    fixedPts->sizeAttenuation = false;
    addMesh(fixedPts, {0, 2.5, 0}, Mesh::Primitive::Points, geometry::points({0, 0, 0}));
    auto lines = Material::lines(Color{1, 1, 1});
    lines->vertexColors = true;
    lines->transparent = true;
    lines->opacity = 0.22;
    addMesh(lines, {0, 0.05, 0}, Mesh::Primitive::Lines,
            geometry::gridLines(10, 10, 0xFF0000, 0x00FF00));
    demo.scene->add(std::make_shared<HemisphereLight>(Color::fromHex(0x9DB4E6),
                                                      Color::fromHex(0x241A14), 0.55));
    auto glow = std::make_shared<PointLight>(Color::fromHex(0xFFC857), 0.78, 6.5);
    glow->position = {0.35, 2.9, 1.1};
    demo.scene->add(glow);

    for (auto fogType : {Fog::Type::Linear, Fog::Type::Exp2}) {
        Fog fog;
        fog.type = fogType;
        fog.color = Color{0, 0, 1};
        fog.near = 48;
        fog.far = 145;
        demo.scene->fog = fog;
        draw(*demo.scene, *demo.camera);
    }
    // Everything beyond the fog's far distance takes the fog colour (except what opts out).
    Fog thick;
    thick.color = Color{0, 0, 1};
    thick.near = 0.01;
    thick.far = 0.02;
    demo.scene->fog = thick;
    const QRgb fogged =
        draw(*demo.scene, *demo.camera).pixel(pixelOf(*demo.camera, {-0.5, 0, 2.5}));
    EXPECT_LT(qRed(fogged), 5);
    EXPECT_GT(qBlue(fogged), 250);

    std::vector<std::string> warnings;
    for (const std::string& line : log.lines()) {
        if (line.starts_with("[Scene3d]"))
            warnings.push_back(line);
    }
    EXPECT_EQ(warnings, std::vector<std::string>{});
}

TEST_F(GlRender, DisposeIsRepeatableAndStopsDrawing) {
    DemoScene demo(double(kW) / kH);
    draw(*demo.scene, *demo.camera);
    EXPECT_GT(renderer->stats().drawCalls, 0);
    renderer->dispose();
    renderer->dispose();
    EXPECT_TRUE(renderer->disposed());
    renderer->render(*demo.scene, *demo.camera);
    EXPECT_EQ(renderer->stats().drawCalls, 0);
    EXPECT_EQ(renderer->prefilterEnvironment(*demo.scene, 32), nullptr);
}

TEST_F(GlRender, ReleasesGpuCopiesOfDroppedGeometry) {
    DemoScene demo(double(kW) / kH);
    draw(*demo.scene, *demo.camera);
    const int before = renderer->stats().drawCalls;
    demo.die->removeFromParent();
    demo.die.reset();
    draw(*demo.scene, *demo.camera);
    EXPECT_LT(renderer->stats().drawCalls, before);
}

TEST_F(GlRender, GpuObjectsDoNotGrowOverRepeatedScenesAndDisposeFreesAll) {
    int steady = 0;
    for (int round = 0; round < 5; ++round) {
        DemoScene demo(double(kW) / kH);  // a new scene each time, as a reopened screen makes
        draw(*demo.scene, *demo.camera);
        draw(*demo.scene, *demo.camera);
        if (round == 1)
            steady = renderer->gpuObjectCount();
    }
    DemoScene last(double(kW) / kH);
    draw(*last.scene, *last.camera);
    EXPECT_GT(steady, 0);
    EXPECT_LE(renderer->gpuObjectCount(), steady);
    renderer->dispose();
    EXPECT_EQ(renderer->gpuObjectCount(), 0);
}

}  // namespace

TEST_F(GlRender, SkinnedMeshBendsWithItsJoints) {
    // Two stacked blocks, y 0..1 on "Root" and y 1..2 on "Tip" (at y = 1).
    auto geo = std::make_shared<Geometry>();
    for (int part = 0; part < 2; ++part) {
        const auto block = geometry::box(0.3, 1, 0.3);
        const auto base = std::uint32_t(geo->vertexCount());
        for (size_t i = 0; i < block->vertexCount(); ++i) {
            geo->positions.insert(geo->positions.end(), {block->positions[i * 3],
                                                         block->positions[i * 3 + 1] + 0.5f + part,
                                                         block->positions[i * 3 + 2]});
            geo->skinIndices.insert(geo->skinIndices.end(), {float(part), 0, 0, 0});
            geo->skinWeights.insert(geo->skinWeights.end(), {1, 0, 0, 0});
        }
        for (auto index : block->indices)
            geo->indices.push_back(base + index);
    }
    geo->computeVertexNormals();
    geo->markChanged();
    auto bar = std::make_shared<Mesh>(geo, Material::unlit(Color{1, 0, 0}));
    bar->frustumCulled = false;
    auto root = std::make_shared<Node>();
    auto tip = std::make_shared<Node>();
    tip->position = {0, 1, 0};
    root->add(tip);
    auto skin = std::make_shared<Skin>();
    skin->joints = {root, tip};
    skin->inverseBindMatrices = {Mat4{}, Mat4::translation({0, -1, 0})};
    bar->skin = skin;
    Scene scene;
    scene.add(root);
    scene.add(bar);
    PerspectiveCamera cam(50, double(kW) / kH, 0.1, 50);
    cam.position = {0, 1, 5};

    QImage straight = draw(scene, cam);  // also brings the camera's matrices up to date
    const QPoint top = pixelOf(cam, {0, 1.8, 0});
    const QPoint left = pixelOf(cam, {-0.6, 1.0, 0});
    EXPECT_GT(qRed(straight.pixel(top)), 200);
    EXPECT_LT(qRed(straight.pixel(left)), 30);

    tip->quaternion = Quat::fromAxisAngle({0, 0, 1}, kPi / 2);  // the top swings to -x
    QImage bent = draw(scene, cam);
    EXPECT_LT(qRed(bent.pixel(top)), 30);
    EXPECT_GT(qRed(bent.pixel(left)), 200);
    // The lower half stays.
    EXPECT_GT(qRed(bent.pixel(pixelOf(cam, {0, 0.3, 0}))), 200);
}

// Stripes running into the distance on a floor seen at a grazing angle: isotropic mipmapping
// blurs them to grey far away, anisotropic filtering keeps them apart.
TEST_F(GlRender, AnisotropicFilteringKeepsGrazingStripesApart) {
    if (renderer->maxAnisotropy() <= 1.0f)
        GTEST_SKIP() << "no EXT_texture_filter_anisotropic on this context";
    constexpr int side = 256;
    std::vector<std::uint8_t> rgba(side * side * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const std::uint8_t v = (x / 16) % 2 ? 255 : 0;
            std::uint8_t* px = &rgba[(y * side + x) * 4];
            px[0] = px[1] = px[2] = v;
            px[3] = 255;
        }
    auto contrastFar = [&](float anisotropy) {
        auto texture = Texture::fromRgba(side, side, rgba);
        texture->srgb = false;
        texture->anisotropy = anisotropy;
        auto material = Material::unlit(Color{1, 1, 1});
        material->map = texture;
        Scene scene;
        auto floor = Mesh::create(geometry::plane(4, 40), material);
        floor->setRotation({-kPi / 2, 0, 0});
        scene.add(floor);
        PerspectiveCamera camera(45, double(kW) / kH, 0.1, 100);
        camera.position = {0, 0.6, 20};
        camera.lookAt({0, 0, 0});
        const QImage img = draw(scene, camera);
        const QPoint left = pixelOf(camera, {-1.5, 0, -8});
        const QPoint right = pixelOf(camera, {1.5, 0, -8});
        double sum = 0, sumSq = 0;
        int n = 0;
        for (int x = left.x(); x <= right.x(); ++x) {
            const double l = luminance(img.pixel(x, left.y()));
            sum += l;
            sumSq += l * l;
            ++n;
        }
        const double mean = sum / n;
        return std::sqrt(std::max(0.0, sumSq / n - mean * mean));
    };
    const double isotropic = contrastFar(1);
    const double anisotropic = contrastFar(4);
    EXPECT_GT(anisotropic, isotropic * 1.5 + 5)
        << "isotropic " << isotropic << " anisotropic " << anisotropic;
}
