// The overlays laid over the dice stage: the glyph storm and the cyber room's rain.
#include "app/widgets/dice3d/dice_glyph_storm.h"
#include "app/widgets/dice3d/dice_room_atmosphere.h"
#include "toolkit/ui/reduced_motion.h"
#include "toolkit/ui/ticker.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>

using namespace vaylo;

namespace {

// Paints onto a fresh black image of the given size, 320 x 240 unless told otherwise, so two draws
// compare pixel for pixel.
QImage draw(const std::function<void(QPainter&, QSizeF)>& paint, QSize size = {320, 240}) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    paint(p, size);
    return image;
}

// An image with nothing painted, used as the reference for drawing nothing.
QImage blank() {
    return draw([](QPainter&, QSizeF) {});
}

TEST(DiceGlyphStorm, GlyphCountFollowsIntensityAndAJackpotDrawsAlone) {
    DiceGlyphStormPainter storm;
    for (const auto& [a, n] :
         std::vector<std::pair<double, int>>{{0.0, 0}, {0.001, 0}, {0.0011, 12}, {1.0, 26}}) {
        storm.intensity = a;
        EXPECT_EQ(storm.glyphCount(), n) << a;
    }
    storm.intensity = 0;
    EXPECT_EQ(draw([&](QPainter& p, QSizeF s) { storm.paint(p, s); }), blank());
    // A jackpot draws even at zero intensity.
    storm.jackpotActive = true;
    storm.jackpotPhase = 0.5;
    EXPECT_NE(draw([&](QPainter& p, QSizeF s) { storm.paint(p, s); }), blank());

    storm.jackpotActive = false;
    storm.intensity = 0.8;
    storm.rollPhase = 0.3;
    storm.environmentId = "street_cash";
    const QImage a = draw([&](QPainter& p, QSizeF s) { storm.paint(p, s); });
    // The same fields give the same picture, and changing only the seed changes it.
    EXPECT_EQ(draw([&](QPainter& p, QSizeF s) { storm.paint(p, s); }), a);
    storm.seed = 99;
    EXPECT_NE(draw([&](QPainter& p, QSizeF s) { storm.paint(p, s); }), a);
}

TEST(DiceGlyphStorm, JackpotFiresOnEachNewPositiveCount) {
    // With the manual frame clock, time moves only through advance, so the 2000 ms below is what
    // ends the burst.
    FrameClock::instance().setManualForTesting(true);
    DiceGlyphStorm storm;
    storm.resize(200, 200);
    storm.show();
    storm.setJackpotCount(0);
    EXPECT_FALSE(storm.isJackpotRunning());
    storm.setJackpotCount(1);
    EXPECT_TRUE(storm.isJackpotRunning());
    FrameClock::instance().advance(std::chrono::milliseconds(2000));
    EXPECT_FALSE(storm.isJackpotRunning());
    storm.setJackpotCount(1);  // unchanged: no burst
    EXPECT_FALSE(storm.isJackpotRunning());
    storm.setJackpotCount(2);
    EXPECT_TRUE(storm.isJackpotRunning());
    storm.setIntensity(0.5);
    EXPECT_TRUE(storm.isRolling());
    storm.setIntensity(0.0);
    EXPECT_FALSE(storm.isRolling());

    // Reduced motion suppresses the burst; both global overrides are reset at the end so later
    // tests see the defaults.
    setReducedMotionOverride(true);
    storm.setJackpotCount(3);
    EXPECT_FALSE(storm.isJackpotRunning());
    setReducedMotionOverride(std::nullopt);
    FrameClock::instance().setManualForTesting(false);
}

TEST(DiceGlyphStorm, GlyphCacheKeepsAtMost512) {
    DiceGlyphStormPainter storm;
    storm.intensity = 1.0;
    // Sixty seeds at full intensity feed the shared glyph cache, which must end above 100 entries
    // yet never above 512.
    for (int seed = 0; seed < 60; ++seed) {
        storm.seed = seed;
        storm.rollPhase = seed * 0.013;
        draw([&](QPainter& p, QSizeF s) { storm.paint(p, s); });
    }
    EXPECT_LE(diceGlyphCacheSize(), 512);
    EXPECT_GT(diceGlyphCacheSize(), 100);
}

TEST(DiceRoomAtmosphere, RainOnlyInTheCyberRoomWithColumnsByWidth) {
    EXPECT_EQ(diceRainColumns(176), 8);
    EXPECT_EQ(diceRainColumns(500), 23);
    EXPECT_EQ(diceRainColumns(727), 34);
    DiceRoomAtmosphere rain;
    rain.resize(320, 240);
    rain.setEnvironmentId("table");
    EXPECT_FALSE(rain.isSupported());
    rain.setEnvironmentId("cyber_rolls");
    EXPECT_TRUE(rain.isSupported());
    EXPECT_NE(draw([&](QPainter& p, QSizeF s) { rain.paintRain(p, s, 0.4); }), blank());
    // The middle of the table is dimmer than the sides.
    const QImage image = draw([&](QPainter& p, QSizeF s) { rain.paintRain(p, s, 0.4); });
    double middle = 0, side = 0;
    // Sums green over rows 100 to 239 and divides by 140 and 180 columns, so the middle band and
    // the sides compare per column.
    for (int y = 100; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const double g = image.pixelColor(x, y).greenF();
            (x > 90 && x < 230 ? middle : side) += g;
        }
    }
    EXPECT_LT(middle / 140, side / 180);
}

}  // namespace
