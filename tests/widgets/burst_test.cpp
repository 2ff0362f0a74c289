/*
 * Tests the two one-shot overlay effects, ImpactBurst and JuiceConfetti. The pure paint functions
 * are checked by rendering single frames into images at chosen progress values and seeds, then
 * comparing the images pixel for pixel. Widget behaviour is checked by changing the trigger,
 * advancing the shared frame clock, and reading progress, the seed and the opaque pixel count of
 * the widget painted alone. The Bursts fixture resets frame time and the reduced-motion switch
 * around each test, so a test that sets reduced motion does not affect the next one.
 */
#include "app/widgets/impact_burst.h"
#include "app/widgets/juice_confetti.h"

#include "frames.h"

#include <QAccessible>
#include <QPainter>

#include <set>

using namespace std::chrono_literals;

namespace vaylo {
namespace {

using test::opaquePixels;
using test::paintedAlone;

// Paints onto an opaque black image, so any pixel the burst lights differs from black and a frame
// with nothing drawn equals a plain black image. t is progress and the seed picks the figure.
QImage burstFrame(double t, std::uint64_t seed, QSize size = {400, 300}) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    ImpactBurst::paintFrame(p, size, t, QColor(0xFF40C4FF), {0, 0}, seed);
    return image;
}

// Confetti frames start transparent instead, so opaquePixels counts exactly the pixels the
// particles drew.
QImage confettiFrame(double t, const std::vector<JuiceConfetti::Particle>& particles) {
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    JuiceConfetti::paintFrame(p, image.size(), t, particles, {0, -0.15});
    return image;
}

class Bursts : public test::VirtualFrames {};

TEST_F(Bursts, ImpactBurstPlaysOnlyWhenTheTriggerChangesAndRestartsOnANewOne) {
    QWidget parent;
    parent.resize(400, 300);
    // The widget is constructed with trigger 3 and a 760 ms duration, and construction alone does
    // not start a play.
    ImpactBurst burst(&parent, 3, Qt::cyan, {0, 0}, 760ms);
    parent.show();
    EXPECT_FALSE(burst.isPlaying());
    burst.setTrigger(3);  // a rebuild with the same value
    advance(100ms);
    EXPECT_FALSE(burst.isPlaying());
    EXPECT_EQ(burst.progress(), 0.0);

    // A changed trigger starts the play and sets the seed to trigger * 7349 + 17, here 4 * 7349 +
    // 17 = 29413.
    burst.setTrigger(4);
    EXPECT_EQ(burst.seed(), 4u * 7349u + 17u);
    // 380 ms of the 760 ms duration is half, so progress should be near 0.5, within 0.03.
    advance(380ms);
    EXPECT_NEAR(burst.progress(), 0.5, 0.03);

    burst.setDuration(420ms);  // a rebuild with a new duration and trigger
    burst.setTrigger(5);       // mid-burst: from the start, new figure
    EXPECT_EQ(burst.progress(), 0.0);
    EXPECT_EQ(burst.seed(), 5u * 7349u + 17u);
    // The full new 420 ms ends the restarted play at exactly 1.0, so the new duration applies to
    // it, not the old 760 ms.
    advance(420ms);
    EXPECT_EQ(burst.progress(), 1.0);
    EXPECT_FALSE(burst.isPlaying());
}

TEST_F(Bursts, SeedsUseWrapping64BitArithmetic) {
    // Seeds wrap modulo 2^64 instead of overflowing, so trigger -1 gives 2^64 - 7349 + 17.
    // Confetti uses its own formula, trigger * 31 + 7, so trigger 2 gives 69.
    EXPECT_EQ(ImpactBurst::seedForTrigger(-1), static_cast<std::uint64_t>(-7349 + 17));
    EXPECT_EQ(ImpactBurst::seedForTrigger(std::int64_t(1) << 40),
              (std::uint64_t(1) << 40) * 7349u + 17u);
    EXPECT_EQ(JuiceConfetti::seedForTrigger(2), 69u);
}

TEST_F(Bursts, BurstFigureRepeatsForTheSameSeedAndTimeAndDiffersOtherwise) {
    // The figure depends only on seed and progress: the same inputs repeat exactly, while another
    // seed or a 0.01 step in t changes the image.
    const QImage a = burstFrame(0.3, ImpactBurst::seedForTrigger(1));
    EXPECT_EQ(a, burstFrame(0.3, ImpactBurst::seedForTrigger(1)));
    EXPECT_NE(a, burstFrame(0.3, ImpactBurst::seedForTrigger(2)));
    EXPECT_NE(a, burstFrame(0.31, ImpactBurst::seedForTrigger(1)));

    // At the endpoints 0 and 1, and outside that range, the burst draws nothing, so the frame
    // stays plain black.
    QImage black(400, 300, QImage::Format_ARGB32_Premultiplied);
    black.fill(Qt::black);
    for (double t : {0.0, 1.0, -0.5, 1.5})
        EXPECT_EQ(burstFrame(t, 99), black) << "t = " << t;
}

TEST_F(Bursts, FlashLightsTheCentreOnlyBeforeProgressReaches042) {
    // Rings and shards stay off the exact centre; only the flash covers it.
    const std::uint64_t seed = ImpactBurst::seedForTrigger(7);
    // (200, 150) is the centre of the 400x300 frame, and the burst colour has a nonzero red
    // channel, so the flash shows up as red there.
    EXPECT_GT(qRed(burstFrame(0.2, seed).pixel(200, 150)), 0);
    // At 0.42 the centre is pure black again, so the flash is over by that progress.
    EXPECT_EQ(burstFrame(0.42, seed).pixel(200, 150), QColor(Qt::black).rgb());
}

TEST_F(Bursts, ReducedMotionDrawsNeitherBurstNorConfetti) {
    QWidget parent;
    parent.resize(400, 300);
    auto* burst = new ImpactBurst(&parent, 0, Qt::yellow);
    auto* confetti = new JuiceConfetti(&parent, 0, {Qt::red});
    parent.show();
    burst->setTrigger(1);
    confetti->setTrigger(1);
    advance(200ms);
    // With reduced motion off, 200 ms into a play both overlays paint something.
    EXPECT_GT(opaquePixels(paintedAlone(*burst)), 0);
    EXPECT_GT(opaquePixels(paintedAlone(*confetti)), 0);

    // Setting the override with no further frame is enough to blank both overlays, so the setting
    // is honoured at paint time.
    setReducedMotionOverride(true);
    EXPECT_EQ(opaquePixels(paintedAlone(*burst)), 0);
    EXPECT_EQ(opaquePixels(paintedAlone(*confetti)), 0);
}

TEST_F(Bursts, OverlaysFillTheParentTakeNoPointerInputAndAreHiddenFromAccessibility) {
    QWidget parent;
    parent.resize(200, 100);
    ImpactBurst burst(&parent, 0, Qt::white);
    JuiceConfetti confetti(&parent, 0);
    parent.show();
    // The parent is resized after show, so the check proves the overlays follow later resizes and
    // not only the size at construction.
    parent.resize(320, 240);
    for (QWidget* overlay : {static_cast<QWidget*>(&burst), static_cast<QWidget*>(&confetti)}) {
        EXPECT_EQ(overlay->geometry(), QRect(0, 0, 320, 240));
        EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
        // Each overlay must have an accessible interface that reports it invisible and gives it an
        // empty name.
        QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(overlay);
        ASSERT_NE(a11y, nullptr);
        EXPECT_TRUE(a11y->state().invisible);
        EXPECT_TRUE(a11y->text(QAccessible::Name).isEmpty());
    }
}

TEST_F(Bursts, ConfettiShowsNothingBeforeItsFirstTriggerChangeThenPlays1900Ms) {
    QWidget parent;
    parent.resize(400, 300);
    JuiceConfetti confetti(&parent, 5, {Qt::green}, {0, -0.15});
    parent.show();
    // Constructed with trigger 5, setting 5 again is no change, so no particles spawn.
    confetti.setTrigger(5);
    advance(500ms);
    EXPECT_TRUE(confetti.particles().empty());
    EXPECT_EQ(opaquePixels(paintedAlone(confetti)), 0);

    // Only the change to 6 spawns particles, from seed 6 * 31 + 7 = 193.
    confetti.setTrigger(6);
    EXPECT_EQ(confetti.particles(), JuiceConfetti::spawn(6u * 31u + 7u, {Qt::green}));
    // 950 ms is half of the 1900 ms play.
    advance(950ms);
    EXPECT_NEAR(confetti.progress(), 0.5, 0.02);
    EXPECT_GT(opaquePixels(paintedAlone(confetti)), 0);
    advance(950ms);
    EXPECT_FALSE(confetti.isPlaying());
    EXPECT_EQ(opaquePixels(paintedAlone(confetti)), 0);  // at rest on 1: nothing
}

TEST_F(Bursts, ConfettiSpawnIsFixedPerSeedWithinItsRangesAndPalette) {
    const std::vector<QColor> colors = {QColor(0xFF112233)};
    const auto a = JuiceConfetti::spawn(JuiceConfetti::seedForTrigger(1), colors);
    // A spawn gives 80 particles and the same seed gives the same list, which makes frames repeat
    // too.
    ASSERT_EQ(a.size(), 80u);
    EXPECT_EQ(a, JuiceConfetti::spawn(JuiceConfetti::seedForTrigger(1), colors));
    EXPECT_NE(a, JuiceConfetti::spawn(JuiceConfetti::seedForTrigger(2), colors));
    EXPECT_EQ(confettiFrame(0.4, a), confettiFrame(0.4, a));

    std::set<QRgb> seen;
    // Each particle has speed in [0.55, 1.6), a negative y velocity (moving up), size in [5, 12)
    // and alpha of at least about 0.55.
    for (const auto& p : a) {
        const double speed = std::hypot(p.velocity.x(), p.velocity.y());
        EXPECT_GE(speed, 0.55 - 1e-9);
        EXPECT_LT(speed, 1.6);
        EXPECT_LT(p.velocity.y(), 0);  // within 1.2 rad of straight up
        EXPECT_GE(p.size, 5);
        EXPECT_LT(p.size, 12);
        EXPECT_GE(p.color.alphaF(), 0.549f);
        seen.insert(p.color.rgb());
    }
    // Colours come from the given palette plus white and gold, and with one given colour all three
    // appear among the 80 particles.
    const std::set<QRgb> palette = {0xFF112233, 0xFFFFFFFF, 0xFFFFD469};
    for (QRgb c : seen)
        EXPECT_TRUE(palette.count(c)) << std::hex << c;
    EXPECT_EQ(seen.size(), 3u);

    // No colours given: white and gold only.
    for (const auto& p : JuiceConfetti::spawn(123, {}))
        EXPECT_TRUE(p.color.rgb() == 0xFFFFFFFF || p.color.rgb() == 0xFFFFD469);

    // Like the burst, confetti draws nothing at progress 0 or 1.
    for (double t : {0.0, 1.0})
        EXPECT_EQ(opaquePixels(confettiFrame(t, a)), 0);
}

TEST(ConfettiShape, ThresholdsFollowTheDraw) {
    using S = JuiceConfetti::Shape;
    // Each row tests a threshold of shapeFor and the value just below it: under 0.55 is a strip,
    // under 0.8 a disc, under 0.93 a triangle, and the rest a glow.
    const std::vector<std::pair<double, S>> rows = {
        {0.0, S::strip},    {0.5499, S::strip},    {0.55, S::disc}, {0.7999, S::disc},
        {0.8, S::triangle}, {0.9299, S::triangle}, {0.93, S::glow}, {0.9999, S::glow}};
    for (const auto& [u, shape] : rows)
        EXPECT_EQ(JuiceConfetti::shapeFor(u), shape) << u;
}

}  // namespace
}  // namespace vaylo
