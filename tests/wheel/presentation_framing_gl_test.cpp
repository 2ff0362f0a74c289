// The wheel as each window size shows it, drawn through real GL: for window sizes from the
// smallest up, 2 to 32 options and the winner in each quadrant of the face, a spin runs in
// virtual time through the real controller and stage, and once the presentation turn has laid
// the winner out, the scene is drawn with the stage's camera widened threefold: every pixel of the
// rotor and the pointer lies in the middle third, which is the stage's own 3D area, and none in
// the band at its bottom kept for the pointer readout. A press on the rim then swings the wheel
// home along its spring, and the labels painted on that face read at 9 px or more (or at the
// largest size their slice holds, where it holds less). After AGAIN on a winner at the bottom, the
// idle wheel's pointer lies clear of the readout.
#include <gtest/gtest.h>

#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/screens/wheel/wheel_area.h"
#include "app/screens/wheel/wheel_screen_layout.h"
#include "app/widgets/wheel3d/wheel3d_face_fit.h"
#include "app/widgets/wheel3d/wheel3d_face_labels.h"
#include "app/widgets/wheel3d/wheel3d_stage_core.h"
#include "scene3d/material.h"
#include "scene3d/renderer.h"
#include "tests/support/offscreen_gl.h"

using namespace vaylo;

namespace {

constexpr double kPi = std::numbers::pi;

// Long and short options, as a user and the activity catalogue give them.
QStringList optionTexts(int n) {
    const QStringList pool = {QStringLiteral("Flower arranging (Ikebana)"),
                              QStringLiteral("Tacos"),
                              QStringLiteral("Visit the Louvre museum"),
                              QStringLiteral("Sushi bar downtown"),
                              QStringLiteral("Board game café with friends"),
                              QStringLiteral("Go"),
                              QStringLiteral("Kaleidoscopes"),
                              QStringLiteral("Night market street food tour")};
    QStringList texts;
    for (int i = 0; i < n; ++i)
        texts << pool[i % pool.size()] + (i >= pool.size() ? QStringLiteral(" %1").arg(i) : "");
    return texts;
}

// The slice whose centre at home lies nearest the middle of quadrant q (0: upper right, then
// counter-clockwise).
int sliceInQuadrant(int n, int q) {
    const double wanted = kPi / 4 + q * kPi / 2;
    int best = 0;
    double bestGap = 10;
    for (int i = 0; i < n; ++i) {
        const double centre = kPi / 2 + i * 2 * kPi / n;
        const double gap = std::abs(std::remainder(centre - wanted, 2 * kPi));
        if (gap < bestGap) {
            bestGap = gap;
            best = i;
        }
    }
    return best;
}

// How wide the face (radius 1.56 about the hub) shows on a view of this size: its smaller extent
// across, in px.
double faceDiameter(Wheel3dScene& scene, QSize view) {
    scene.scene()->updateMatrixWorld();
    scene3d::PerspectiveCamera& camera = *scene.camera();
    camera.updateMatrixWorld();
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (int k = 0; k < 64; ++k) {
        const double a = 2 * kPi * k / 64;
        const scene3d::Vec3 ndc =
            camera.project({1.56 * std::cos(a), 0.04 + 1.56 * std::sin(a), 0.242});
        const double x = (ndc.x + 1) / 2 * view.width();
        const double y = (1 - ndc.y) / 2 * view.height();
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    return std::min(right - left, bottom - top);
}

double rootTurn(Wheel3dScene& scene) {
    scene.scene()->updateMatrixWorld();
    const auto& m = scene.root().matrixWorld.m;
    return std::atan2(m[1], m[0]);
}

class WheelFraming : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_gl.makeCurrent());
        ASSERT_TRUE(scene3d::Renderer::supports(m_gl.context()));
        renderer = std::make_unique<scene3d::Renderer>(m_gl.context());
    }
    void TearDown() override {
        if (renderer)
            renderer->dispose();
        renderer.reset();
        m_fbo.reset();
        m_gl.doneCurrent();
    }

    // The scene through `camera` widened threefold, on a transparent background, at most 720 px
    // on its longer side.
    QImage drawWidened(Wheel3dScene& scene, QSize view) {
        const double scale = std::min(1.0, 720.0 / (3.0 * std::max(view.width(), view.height())));
        const QSize size(static_cast<int>(std::lround(3 * view.width() * scale)),
                         static_cast<int>(std::lround(3 * view.height() * scale)));
        if (!m_fbo || m_fbo->size() != size) {
            QOpenGLFramebufferObjectFormat f;
            f.setAttachment(QOpenGLFramebufferObject::Depth);
            m_fbo = std::make_unique<QOpenGLFramebufferObject>(size, f);
        }
        renderer->setRenderTarget(
            scene3d::RenderTarget{m_fbo->handle(), size.width(), size.height()});
        renderer->settings.alpha = true;
        renderer->settings.clearAlpha = 0;
        const scene3d::PerspectiveCamera& camera = *scene.camera();
        scene3d::PerspectiveCamera wide(camera.fov, camera.aspect, camera.near, camera.far);
        const double halfFov = camera.fov / 2 * kPi / 180;
        wide.fov = 2 * std::atan(3 * std::tan(halfFov)) * 180 / kPi;
        wide.position = camera.position;
        wide.quaternion = camera.quaternion;
        wide.updateProjectionMatrix();
        wide.updateMatrixWorld();
        renderer->render(*scene.scene(), wide);
        return m_fbo->toImage();
    }

    std::unique_ptr<scene3d::Renderer> renderer;

private:
    vaylo::test::OffscreenGl m_gl;
    std::unique_ptr<QOpenGLFramebufferObject> m_fbo;
};

TEST_F(WheelFraming, PointerAndRotorStayWholeSwingBackOnTheSpringAndLabelsRead) {
    const QSize windows[] = {{400, 560}, {640, 480}, {1280, 720}, {1920, 1080}};
    for (const QSize window : windows) {
        const QSize content(window.width(), window.height() - WheelScreenLayout::kTopBarHeight);
        const WheelScreenLayout layout = WheelScreenLayout::forContent(content, std::nullopt);
        const QSize view = layout.stageBox.size();
        // The bottom of the box that the pointer readout stands over: the wheel keeps out of it.
        const int clear = WheelArea::clearBottomOf(layout);
        for (const int n : {2, 8, 12, 32}) {
            const QStringList texts = optionTexts(n);
            double shortestLabel = 1e9;
            double largestTurn = 0;
            for (int q = 0; q < 4; ++q) {
                const std::string where =
                    std::to_string(window.width()) + "x" + std::to_string(window.height()) + ", " +
                    std::to_string(n) + " options, quadrant " + std::to_string(q);
                SCOPED_TRACE(where);
                const int winner = sliceInQuadrant(n, q);
                Wheel3dController controller(n);
                Wheel3dStageParams params;
                for (int i = 0; i < n; ++i)
                    params.slices.push_back(
                        {"option-" + std::to_string(i), texts[i].toStdString(), 0xFF4080C0u});
                params.outcome = Wheel3dOutcome{winner, texts[winner].toStdString(), "wheel-1"};
                std::optional<Wheel3dSettleEvent> settled;
                params.onSettled = [&](const Wheel3dSettleEvent& e) { settled = e; };
                Wheel3dStageCore core(controller, params);
                core.buildScene(view.width(), view.height(), clear);
                core.semanticsTap();
                int frames = 0;
                while ((!settled || !core.isAtRest()) && frames < 3000) {
                    core.frame(1.0 / 60);
                    ++frames;
                }
                ASSERT_TRUE(settled && core.isAtRest()) << "no rest after " << frames;
                // The rotor's own springs (squash, rocking) die away after the settle.
                while (core.frame(1.0 / 60) && frames < 6000)
                    ++frames;
                ASSERT_EQ(settled->outcome.sliceIndex, winner);
                Wheel3dScene& scene = *core.scene();

                // At rest after the turn: nothing of the wheel outside the middle third.
                const QImage shot = drawWidened(scene, view);
                if (qEnvironmentVariableIsSet("WHEEL_FRAMING_DUMP"))
                    shot.save(qEnvironmentVariable("WHEEL_FRAMING_DUMP") +
                              QStringLiteral("-%1-%2-%3.png").arg(window.width()).arg(n).arg(q));
                const QRect middle(shot.width() / 3, shot.height() / 3, shot.width() / 3,
                                   shot.height() / 3);
                const int band = static_cast<int>(clear * middle.height() / double(view.height()));
                const QRect allowed = middle.adjusted(-1, -1, 1, 1 - band);
                int outside = 0, inside = 0, left = shot.width(), right = -1;
                QPoint firstOutside;
                for (int y = 0; y < shot.height(); ++y) {
                    const auto* row = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
                    for (int x = 0; x < shot.width(); ++x) {
                        if (qAlpha(row[x]) < 8)
                            continue;
                        left = std::min(left, x);
                        right = std::max(right, x);
                        if (allowed.contains(x, y)) {
                            ++inside;
                        } else if (outside++ == 0) {
                            firstOutside = QPoint(x, y);
                        }
                    }
                }
                EXPECT_GT(inside, 0) << "nothing drawn";
                EXPECT_EQ(outside, 0)
                    << "wheel pixels outside the 3D area of " << view.width() << "x"
                    << view.height() << " (" << clear << " px kept clear at the bottom), first at "
                    << firstOutside.x() - middle.x() << "," << firstOutside.y() - middle.y()
                    << " (presentation " << core.motion().presentationAngle * 180 / kPi << " deg)";

                // Two options lay the pointer above or below the hub: the width drawn is the
                // rotor's. In the smallest window it takes at least 60 % of the width.
                if (n == 2 && window == QSize(400, 560)) {
                    const double across =
                        (right - left + 1) * view.width() / double(middle.width());
                    EXPECT_GE(across, 0.6 * window.width()) << "the wheel is " << across << " px";
                }

                // A press on the rim with the winner on show (no outcome), held, released: the
                // wheel swings home along its spring, at the tester's 30 frames a second.
                params.outcome.reset();
                core.setParams(params);
                Wheel3dPointerEvent press;
                press.position =
                    QPointF(view.width() / 2.0 + 0.3 * view.height(), view.height() / 2.0);
                press.timestampMs = 1000;
                double before = rootTurn(scene);
                core.pointerDown(press);
                for (int f = 0; f < 60; ++f) {
                    if (f == 6) {
                        Wheel3dPointerEvent up = press;
                        up.timestampMs = 1200;
                        core.pointerUp(up);
                    }
                    core.frame(1.0 / 30);
                    const double now = rootTurn(scene);
                    largestTurn =
                        std::max(largestTurn, std::abs(std::remainder(now - before, 2 * kPi)));
                    before = now;
                }

                // The labels of this face as the screen paints them for this stage.
                const double diameter = faceDiameter(scene, view);
                ASSERT_GT(diameter, 0);
                const QStringList labels = wheelFaceLabels(texts, 9.0 / diameter);
                for (const QString& label : labels) {
                    const WheelFaceLabelFit fit =
                        fitWheelFaceLabel(label, n, 1024, 9.0 / diameter * 1024);
                    shortestLabel = std::min(shortestLabel, fit.fontSize * diameter / 1024);
                }
            }
            const std::string where = std::to_string(window.width()) + "x" +
                                      std::to_string(window.height()) + ", " + std::to_string(n) +
                                      " options";
            EXPECT_LE(largestTurn * 180 / kPi, 30.0) << where << ": the largest turn in a frame";
            // In the smallest window the wheel is large enough that up to 12 options the slices
            // hold 9 px labels; everywhere a label reads at 9 px, or as large as its slice holds
            // one line where that is less.
            Wheel3dController controller(n);
            const double diameter = [&] {
                Wheel3dStageParams params;
                for (int i = 0; i < n; ++i)
                    params.slices.push_back({"option-" + std::to_string(i), "x", 0xFF000000u});
                Wheel3dStageCore core(controller, params);
                core.buildScene(view.width(), view.height(), clear);
                return faceDiameter(*core.scene(), view);
            }();
            const double holds =
                wheelFaceSmallestLabelSize(n, 1024, 9.0 / diameter * 1024) * diameter / 1024;
            if (n <= 12 && window == QSize(400, 560)) {
                EXPECT_GE(holds, 9.0 - 1e-6) << where << ": the slices hold less than 9 px";
            }
            EXPECT_GE(shortestLabel, std::min(9.0, holds) - 0.5)
                << where << ": the shortest label is " << shortestLabel << " px";
        }
    }
}

// A winner at the bottom of the face turns the wheel so that the pointer stands at 6 o'clock;
// AGAIN then hands the stage the next spin's outcome and the wheel swings home. Wherever the
// pointer readout stands over the view, it shows only while the pointer is not low: in every
// frame of the swing that it shows, and at rest, none of the pointer's pixels lie under it.
TEST_F(WheelFraming, AfterAgainTheReadoutLeavesThePointerWhole) {
    const int n = 4;
    const int bottom = 2;  // centred at 3 pi / 2
    const QStringList texts = optionTexts(n);
    for (const QSize window : {QSize(400, 560), QSize(640, 480), QSize(1280, 720)}) {
        const std::string size =
            std::to_string(window.width()) + "x" + std::to_string(window.height());
        SCOPED_TRACE(size);
        const QSize content(window.width(), window.height() - WheelScreenLayout::kTopBarHeight);
        const WheelScreenLayout layout = WheelScreenLayout::forContent(content, std::nullopt);
        const QSize view = layout.stageBox.size();
        const QRect readout = layout.readout.translated(-layout.stageBox.topLeft());
        const bool overView = readout.intersects(QRect(QPoint(0, 0), view));

        Wheel3dController controller(n);
        Wheel3dStageParams params;
        for (int i = 0; i < n; ++i)
            params.slices.push_back(
                {"option-" + std::to_string(i), texts[i].toStdString(), 0xFF4080C0u});
        params.outcome = Wheel3dOutcome{bottom, texts[bottom].toStdString(), "wheel-1"};
        bool settled = false;
        params.onSettled = [&](const Wheel3dSettleEvent&) { settled = true; };
        std::vector<bool> lowReports;
        params.onPointerLowChanged = [&](bool low) { lowReports.push_back(low); };
        Wheel3dStageCore core(controller, params);
        core.buildScene(view.width(), view.height(), WheelArea::clearBottomOf(layout));
        Wheel3dScene& scene = *core.scene();

        // The pointer's pixels under the readout, with only the pointer drawn.
        const auto pointerUnderReadout = [&](int& drawn) {
            std::vector<bool> shown;
            for (const auto& child : scene.root().children()) {
                shown.push_back(child->visible);
                child->visible = child.get() == &scene.pointer();
            }
            const QImage shot = drawWidened(scene, view);
            for (std::size_t i = 0; i < shown.size(); ++i)
                scene.root().children()[i]->visible = shown[i];
            const QRect middle(shot.width() / 3, shot.height() / 3, shot.width() / 3,
                               shot.height() / 3);
            const double scale = middle.width() / double(view.width());
            const QRectF under(middle.x() + readout.x() * scale, middle.y() + readout.y() * scale,
                               readout.width() * scale, readout.height() * scale);
            int covered = 0;
            drawn = 0;
            for (int y = 0; y < shot.height(); ++y) {
                const auto* row = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
                for (int x = 0; x < shot.width(); ++x) {
                    if (qAlpha(row[x]) < 8)
                        continue;
                    ++drawn;
                    if (under.contains(x + 0.5, y + 0.5))
                        ++covered;
                }
            }
            return covered;
        };

        core.semanticsTap();
        for (int frames = 0; frames < 6000 && (core.frame(1.0 / 60) || !core.isAtRest());)
            ++frames;
        ASSERT_TRUE(settled && core.isAtRest());
        // The winner on show: the screen's banner is up and its readout hidden; the stage has
        // no outcome.
        params.outcome.reset();
        params.onSettled = nullptr;
        core.setParams(params);
        EXPECT_TRUE(core.pointerLow()) << "the bottom winner leaves the pointer up";
        int drawn = 0;
        if (window == QSize(400, 560)) {
            EXPECT_GT(pointerUnderReadout(drawn), 0)
                << "the readout would not cover the presenting pointer: the case shows nothing";
        }

        // AGAIN.
        params.outcome = Wheel3dOutcome{0, texts[0].toStdString(), "wheel-2"};
        core.setParams(params);
        int frames = 0;
        do {
            const bool readoutShows = !core.pointerLow() || !overView;
            if (readoutShows) {
                const int covered = pointerUnderReadout(drawn);
                EXPECT_GT(drawn, 0) << "no pointer drawn";
                EXPECT_EQ(covered, 0)
                    << "frame " << frames << " after AGAIN: " << covered << " of the pointer's "
                    << drawn << " px lie under the readout";
            }
        } while (++frames < 600 && (core.frame(1.0 / 60) || !core.isAtRest()));
        ASSERT_TRUE(core.isAtRest());
        EXPECT_FALSE(core.pointerLow()) << "the idle wheel keeps its pointer at the bottom";
        EXPECT_EQ(lowReports, (std::vector<bool>{true, false}));
    }
}

}  // namespace
