// CPU cost of one quest stage frame without GL: the room's frame step for the two loaded actors
// (holder motion, mixers), and the 2D overlays painted over it while the stand-in is shown (the
// 2D stage with both preview pictures and the strike arc, at 480 x 240). Reports the mean and, as
// counters, the 50th and 99th percentile of a frame in microseconds (target: p99 under 1000 us).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "app/widgets/quest3d/quest_fallback_stage.h"
#include "app/widgets/quest3d/quest_stage_scene.h"
#include "bench/quest/frame_timing.h"

using namespace vaylo;

namespace {

QString sourceAsset(const QString& relative) {
    const QString path = QStringLiteral(VAYLO_SOURCE_ASSETS "/") + relative;
    return QFileInfo::exists(path) ? path : QString();
}

QApplication& app() {
    static int argc = 1;
    static char name[] = "quest_stage_frame_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication instance(argc, argv);
    return instance;
}

const QuestRoll3dActor kHero{"lantern_warden", "Warden", "W", QColor(0xFF, 0xD7, 0x40)};
const QuestRoll3dActor kFoe{"key_imp_v2", "Imp", "I", QColor(0xFF, 0x52, 0x52)};

void BM_StageSceneFrame(benchmark::State& state) {
    QuestStageScene stage(2.0);
    QuestModelCache cache;
    QuestActorRequest hero{kHero, "attack", true, false, -1.24, 0.78, 1.0, 0.0};
    QuestActorRequest foe{kFoe, "hit", false, false, 1.24, -0.78, 1.0, 0.0};
    if (!stage.finishLoad(stage.beginLoad(), loadQuestActor(hero, {}, sourceAsset, cache),
                          loadQuestActor(foe, {}, sourceAsset, cache)) ||
        stage.actorsMissing()) {
        state.SkipWithError("actor models missing");
        return;
    }
    bench::timeFrames(state, [&] { stage.frame(1.0 / 60.0); });
}
BENCHMARK(BM_StageSceneFrame)->MinTime(1.0);

void BM_StandInOverlayPaint(benchmark::State& state) {
    app();
    QWidget owner;
    QuestFallbackStage fallback(&owner, sourceAsset, [] {});
    fallback.setInputs({kHero, kFoe, "hero_attack", 1, QuestStageActorMode::both});
    fallback.precachePictures();
    if (fallback.pictureFor(kHero).isNull()) {
        state.SkipWithError("preview pictures missing");
        return;
    }
    QImage target(480, 240, QImage::Format_ARGB32_Premultiplied);
    const auto strike = questStrikeFor("hero_attack", 0.7);
    bench::timeFrames(state, [&] {
        target.fill(Qt::black);
        QPainter p(&target);
        p.setOpacity(0.28);
        fallback.paint(p, QSizeF(480, 240));
        p.setOpacity(1);
        strike->paint(p, QSizeF(480, 240));
    });
}
BENCHMARK(BM_StandInOverlayPaint)->MinTime(1.0);

}  // namespace
