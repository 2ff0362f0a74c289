#include <gtest/gtest.h>

#include <QImage>

#include "app/widgets/quest3d/quest_stage_painters.h"

using namespace vaylo;

namespace {

constexpr int kW = 400, kH = 200;

template <class Painter>
QImage paint(const Painter& painter) {
    QImage img(kW, kH, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    painter.paint(p, QSizeF(kW, kH));
    return img;
}

// Strongest alpha within a few pixels of a fractional position.
int alphaNear(const QImage& img, double fx, double fy, int radius = 3) {
    int best = 0;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const int x = int(fx * kW) + dx, y = int(fy * kH) + dy;
            if (img.rect().contains(x, y))
                best = std::max(best, qAlpha(img.pixel(x, y)));
        }
    }
    return best;
}

bool blank(const QImage& img) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)))
                return false;
    return true;
}

}  // namespace

TEST(QuestStagePainters, StrikeArcGrowsFromTheAttackerWithItsColours) {
    // Progress 0: nothing, except a spell's three sparkles.
    EXPECT_TRUE(blank(paint(QuestStrikePainter{true, false, false, 0})));
    const QImage sparkles = paint(QuestStrikePainter{true, true, false, 0});
    EXPECT_GT(alphaNear(sparkles, 0.43, 0.4), 100);
    EXPECT_EQ(alphaNear(sparkles, 0.3, 0.53), 0);

    // Halfway: drawn from the attacker's side, cyan for the hero, orange for the villain.
    const QImage hero = paint(QuestStrikePainter{true, false, false, 0.5});
    const QImage villain = paint(QuestStrikePainter{false, false, false, 0.5});
    EXPECT_GT(alphaNear(hero, 0.3, 0.53), 0);
    EXPECT_EQ(alphaNear(hero, 0.69, 0.5), 0);  // not yet at the target
    EXPECT_GT(alphaNear(villain, 0.7, 0.53), 0);
    const QRgb h = hero.pixel(int(0.3 * kW), int(0.53 * kH));
    const QRgb v = villain.pixel(int(0.7 * kW), int(0.53 * kH));
    EXPECT_GT(qBlue(h), qRed(h));
    EXPECT_GT(qRed(v), qBlue(v));

    // The whole arc reaches the target; a miss stops short, higher and fainter.
    const QImage hit = paint(QuestStrikePainter{true, false, false, 1});
    const QImage miss = paint(QuestStrikePainter{true, false, true, 1});
    EXPECT_GT(alphaNear(hit, 0.69, 0.5), 0);
    EXPECT_EQ(alphaNear(miss, 0.69, 0.5), 0);
    EXPECT_GT(alphaNear(miss, 0.62, 0.39), 0);
    EXPECT_LT(alphaNear(miss, 0.3, 0.53), alphaNear(hit, 0.3, 0.53));
}

TEST(QuestStagePainters, ImpactBurstPeaksMidwayAndFadesOut) {
    EXPECT_TRUE(blank(paint(QuestImpactPainter{true, 0})));
    EXPECT_TRUE(blank(paint(QuestImpactPainter{true, 1})));
    const QImage hero = paint(QuestImpactPainter{true, 0.5});
    const QImage villain = paint(QuestImpactPainter{false, 0.5});
    // Spokes start 7 px out from the centre: the hero's at 0.3 w, the villain's at 0.69 w.
    EXPECT_GT(alphaNear(hero, 0.3 + 15.0 / kW, 0.5), 100);
    EXPECT_EQ(alphaNear(hero, 0.69 + 15.0 / kW, 0.5), 0);
    EXPECT_GT(alphaNear(villain, 0.69 + 15.0 / kW, 0.5), 100);
    EXPECT_TRUE(QuestImpactPainter({true, 0.5}).shouldRepaint({true, 0.4}));
    EXPECT_FALSE(QuestImpactPainter({true, 0.5}).shouldRepaint({true, 0.5}));
}
