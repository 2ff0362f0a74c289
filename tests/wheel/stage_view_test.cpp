// The stage widget where no GL is offered (the offscreen platform): its view is kept across
// small resizes, replaced by larger ones and by changed slices, reports readiness for each new
// view, and paints the flat wheel with the winner's slice under the pointer.
#include <gtest/gtest.h>

#include <QTest>

#include "app/widgets/wheel3d/wheel3d_stage.h"
#include "scene3d/view_host.h"
#include "tests/support/frames.h"
#include "tests/support/wait.h"
#include "toolkit/ui/reduced_motion.h"

using namespace vaylo;

namespace {

struct StageFixture {
    StageFixture() : controller(4) {
        colours = {QColor(230, 30, 30), QColor(30, 200, 30), QColor(30, 60, 230),
                   QColor(230, 210, 30)};
        for (const QColor& c : colours)
            materials.push_back(
                scene3d::Material::phong(scene3d::Color::fromHex(c.rgb() & 0xFFFFFF)));
        window.resize(400, 300);
        stage = new Wheel3dStage(controller, params(), &window);
        stage->setGeometry(0, 0, 400, 300);
    }

    Wheel3dStageParams params(const std::string& firstLabel = "zero") {
        Wheel3dStageParams p;
        for (int i = 0; i < 4; ++i)
            p.slices.push_back({"option-" + std::to_string(i),
                                i == 0 ? firstLabel : std::to_string(i), colours[i].rgba()});
        p.sliceMaterialBuilder = [this](const Wheel3dSliceMaterialContext& c) {
            return materials[static_cast<std::size_t>(c.index)];
        };
        p.onReadyChanged = [this](bool r) { readyReports += r; };
        p.onSettled = [this](const Wheel3dSettleEvent& e) { settled = e; };
        return p;
    }

    Wheel3dController controller;
    std::vector<QColor> colours;
    std::vector<scene3d::MaterialPtr> materials;
    QWidget window;
    Wheel3dStage* stage;
    int readyReports = 0;
    std::optional<Wheel3dSettleEvent> settled;
};

}  // namespace

TEST(Wheel3dStageView, KeepsTheViewForSmallResizesAndReplacesItForChanges) {
    StageFixture f;
    f.window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.readyReports == 1; }, test::kHangMs));
    EXPECT_TRUE(f.controller.isReady());
    QPointer<scene3d::ViewHost> first = f.stage->viewHost();
    ASSERT_TRUE(first);

    f.stage->resize(403, 297);
    EXPECT_EQ(f.stage->viewHost(), first);
    f.stage->resize(404, 300);
    EXPECT_NE(f.stage->viewHost(), first);
    EXPECT_FALSE(f.stage->isReady());
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.readyReports == 2; }, test::kHangMs));
    EXPECT_TRUE(first.isNull());  // the old view is released

    // Renaming one option replaces the view even at the same size.
    QPointer<scene3d::ViewHost> second = f.stage->viewHost();
    f.stage->setParams(f.params("renamed"));
    EXPECT_NE(f.stage->viewHost(), second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.readyReports == 3; }, test::kHangMs));
    EXPECT_EQ(f.stage->accessibleName(), QStringLiteral("Decision wheel"));
}

TEST(Wheel3dStageView, FlatWheelShowsTheWinnerUnderThePointer) {
    setReducedMotionOverride(true);  // a short spin
    StageFixture f;
    f.window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.readyReports == 1; }, test::kHangMs));
    ASSERT_FALSE(f.stage->viewHost()->hasRenderer());
    // The platform's setting reaches the model at the end of a frame.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return f.controller.physics().reducedMotion(); }, test::kHangMs));
    f.controller.flick(Wheel3dOutcome{2, "2", "wheel-1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.settled.has_value(); }, test::kHangMs));
    // The wheel swings to present the winner; wait for it to come to rest.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto& m = f.stage->core().motion();
            return m.presentationAngle == m.presentationTarget;
        },
        test::kHangMs));
    ASSERT_TRUE(
        test::waitForStill(*f.stage->viewHost(), [&] { return f.stage->core().isAtRest(); }));
    const QImage shot = f.stage->grab().toImage();
    // The pointer's tip points at the hub; just inside the rim below it lies the winner.
    const double angle = f.stage->core().motion().presentationAngle;
    const QPointF centre(200, 150);
    const double radius = 0.42 * 300 * 0.8;
    const QPointF probe = centre + QPointF(-std::sin(angle), -std::cos(angle)) * radius;
    const QColor seen = shot.pixelColor(probe.toPoint() * shot.devicePixelRatio());
    EXPECT_GT(seen.blue(), 180) << seen.name().toStdString();
    EXPECT_LT(seen.red(), 80) << seen.name().toStdString();
    EXPECT_TRUE(f.controller.physics().reducedMotion());
    setReducedMotionOverride(std::nullopt);
}

// A wheel at rest draws no frames; a spin draws until the wheel and its springs come to rest.
TEST(Wheel3dStageView, DrawsOnlyWhileTheWheelMoves) {
    setReducedMotionOverride(true);  // a short spin
    StageFixture f;
    f.window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.readyReports == 1; }, test::kHangMs));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return f.controller.physics().reducedMotion(); }, test::kHangMs));
    scene3d::ViewHost* host = f.stage->viewHost();
    const auto atRest = [&] { return f.stage->core().isAtRest(); };
    ASSERT_TRUE(test::waitForStill(*host, atRest));
    const quint64 resting = host->framesDrawn();
    EXPECT_TRUE(test::staysStill(*host, atRest)) << "a wheel at rest draws nothing";

    f.controller.flick(Wheel3dOutcome{1, "1", "wheel-1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.settled.has_value(); }, test::kHangMs));
    ASSERT_TRUE(test::waitForStill(*host, atRest));
    EXPECT_GT(host->framesDrawn(), resting + 2) << "the spin was drawn";
    EXPECT_TRUE(test::staysStill(*host, atRest)) << "and drawing stops with the wheel";
    setReducedMotionOverride(std::nullopt);
}
