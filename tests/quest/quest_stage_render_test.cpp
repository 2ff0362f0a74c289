// The battle room with two loaded actors, drawn offscreen: the actors show at their slots and
// the clip playing on the hero changes what is drawn there.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QOpenGLFramebufferObject>

#include "app/widgets/quest3d/quest_stage_scene.h"
#include "scene3d/renderer.h"
#include "tests/support/offscreen_gl.h"

using namespace vaylo;
using namespace vaylo::scene3d;

TEST(QuestStageRender, ActorsDrawAtTheirSlotsAndMove) {
    constexpr int kW = 480, kH = 240;
    vaylo::test::OffscreenGl gl;
    ASSERT_TRUE(gl.makeCurrent());
    QOpenGLFramebufferObjectFormat ff;
    ff.setAttachment(QOpenGLFramebufferObject::Depth);
    QOpenGLFramebufferObject fbo(kW, kH, ff);
    Renderer renderer(gl.context());
    renderer.setRenderTarget(RenderTarget{fbo.handle(), kW, kH});

    QuestStageScene stage(double(kW) / kH);
    const QImage empty = [&] {
        renderer.render(stage.scene(), stage.camera());
        return fbo.toImage();
    }();

    const auto packaged = [](const QString& relative) {
        const QString path = QStringLiteral(VAYLO_SOURCE_ASSETS "/") + relative;
        return QFileInfo::exists(path) ? path : QString();
    };
    QuestModelCache cache;
    QuestActorRequest hero{{"lantern_warden", "Warden", "W", Qt::yellow},
                           "attack",
                           true,
                           false,
                           -1.24,
                           0.78,
                           1.0,
                           0.0};
    QuestActorRequest foe{
        {"key_imp_v2", "Imp", "I", Qt::red}, "hit", false, false, 1.24, -0.78, 1.0, 0.0};
    ASSERT_TRUE(stage.finishLoad(stage.beginLoad(), loadQuestActor(hero, {}, packaged, cache),
                                 loadQuestActor(foe, {}, packaged, cache)));
    ASSERT_FALSE(stage.actorsMissing());
    stage.frame(0.05);
    renderer.render(stage.scene(), stage.camera());
    const QImage start = fbo.toImage();
    for (int i = 0; i < 8; ++i)
        stage.frame(0.05);
    renderer.render(stage.scene(), stage.camera());
    const QImage later = fbo.toImage();
    if (qEnvironmentVariableIsSet("VAYLO_QUEST_RENDER_DUMP"))
        later.save(qEnvironmentVariable("VAYLO_QUEST_RENDER_DUMP"));

    // Pixels that differ inside a column band of the picture.
    auto changed = [&](const QImage& a, const QImage& b, double from, double to) {
        int n = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = int(from * kW); x < int(to * kW); ++x)
                n += a.pixel(x, y) != b.pixel(x, y);
        }
        return n;
    };
    EXPECT_GT(changed(empty, start, 0.1, 0.45), 800);  // the hero on the left
    EXPECT_GT(changed(empty, start, 0.55, 0.9), 800);  // the foe on the right
    EXPECT_GT(changed(start, later, 0.1, 0.5), 200);   // the attack moved the hero
}
