// The real stage in a window under Xvfb: the 3D wheel is drawn, a spin to a chosen slice comes
// to rest, and the pixel just under the pointer's tip shows that slice's colour.
#include <gtest/gtest.h>

#include <QScreen>
#include <QTest>

#include "app/widgets/wheel3d/wheel3d_stage.h"
#include "scene3d/view_host.h"
#include "tests/support/frames.h"
#include "tests/support/wait.h"
#include "toolkit/ui/reduced_motion.h"

using namespace vaylo;

TEST(Wheel3dStageRender, WinnerSliceShowsUnderThePointer) {
    ASSERT_TRUE(scene3d::ViewHost::glAvailable());
    setReducedMotionOverride(true);  // a short spin with no extra turns
    const std::vector<QColor> colours = {QColor(230, 30, 30), QColor(30, 200, 30),
                                         QColor(30, 60, 230), QColor(230, 210, 30)};
    std::vector<scene3d::MaterialPtr> materials;
    for (const QColor& c : colours) {
        auto m = scene3d::Material::phong(scene3d::Color::fromHex(c.rgb() & 0xFFFFFF));
        m->flatShading = true;
        materials.push_back(m);
    }
    Wheel3dController controller(4);
    Wheel3dStageParams params;
    for (int i = 0; i < 4; ++i)
        params.slices.push_back(
            {"option-" + std::to_string(i), std::to_string(i), colours[i].rgba()});
    params.sliceMaterialBuilder = [&](const Wheel3dSliceMaterialContext& c) {
        return materials[static_cast<std::size_t>(c.index)];
    };
    std::optional<Wheel3dSettleEvent> settled;
    int ready = 0;
    params.onSettled = [&](const Wheel3dSettleEvent& e) { settled = e; };
    params.onReadyChanged = [&](bool r) { ready += r; };
    const int winner = 2;
    params.outcome = Wheel3dOutcome{winner, "2", "wheel-1"};

    QWidget window;
    window.resize(480, 480);
    auto* stage = new Wheel3dStage(controller, params, &window);
    stage->setGeometry(0, 0, 480, 480);
    stage->setBackdrop(Qt::black, Qt::black);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready == 1; }, test::kHangMs));
    ASSERT_TRUE(stage->viewHost()->hasRenderer());
    // Reduced motion reaches the model at the end of a frame.
    ASSERT_TRUE(test::waitUntil([&] { return controller.physics().reducedMotion(); }));
    stage->core().semanticsTap();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled.has_value(); }, test::kHangMs));
    EXPECT_EQ(settled->outcome.sliceIndex, winner);
    // The presentation turn over, the wheel at rest and its last frame drawn.
    ASSERT_TRUE(test::waitForStill(*stage->viewHost(), [&] { return stage->core().isAtRest(); }));

    // Just inside the face below the pointer's tip, projected through the scene's camera.
    Wheel3dScene& scene = *stage->core().scene();
    scene.scene()->updateMatrixWorld();
    const scene3d::Vec3 tip = scene.pointerCone().matrixWorld.transformPoint({0, 0.27, 0});
    const scene3d::Vec3 probe = tip + (scene3d::Vec3{0, 0.04, tip.z} - tip).normalized() * 0.3;
    scene.camera()->updateMatrixWorld();
    const scene3d::Vec3 ndc = scene.camera()->project({probe.x, probe.y, 0.162});
    const QPoint pixel(static_cast<int>((ndc.x + 1) / 2 * 480),
                       static_cast<int>((1 - ndc.y) / 2 * 480));
    const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
    if (qEnvironmentVariableIsSet("WHEEL_RENDER_DUMP"))
        shot.save(qEnvironmentVariable("WHEEL_RENDER_DUMP"));
    const QColor seen = shot.pixelColor(pixel);
    // Slice 2 is blue; the others are red, green and yellow.
    EXPECT_GT(seen.blue(), seen.red() + 40)
        << seen.name().toStdString() << " at " << pixel.x() << "," << pixel.y();
    EXPECT_GT(seen.blue(), seen.green() + 40) << seen.name().toStdString();
    EXPECT_EQ(scene.sliceUnderPointer(), winner);
    setReducedMotionOverride(std::nullopt);
}
