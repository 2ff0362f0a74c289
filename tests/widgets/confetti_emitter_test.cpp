/*
 * Tests ConfettiSimulation, a stepped particle model, and ConfettiEmitter, the overlay widget that
 * drives it. The simulation tests call emitBatch and step directly with a fixed random seed, and
 * check speed, angle, size, colour, gravity, drag and the removal of pieces against worked values.
 * The widget tests use the virtual frame clock to play, advance, and then check emitting, running
 * and painted pixels. diceCelebration provides the base settings, which each test copies and
 * changes.
 */
#include "app/widgets/confetti_emitter.h"

#include "frames.h"

#include <cmath>

using namespace std::chrono_literals;

namespace vaylo {
namespace {

using test::opaquePixels;
using test::paintedAlone;

// The dice screen's celebration: straight down, 30 per batch, force 3..8, gravity 0.2.
ConfettiEmitterSettings diceCelebration() {
    ConfettiEmitterSettings s;
    // An angle of pi/2 points along +y, which is downward in widget coordinates.
    s.blastDirection = M_PI / 2;
    s.emissionFrequency = 0.04;
    s.particlesPerEmission = 30;
    s.minBlastForce = 3;
    s.maxBlastForce = 8;
    s.gravity = 0.2;
    s.minimumSize = {20, 10};
    s.maximumSize = {30, 15};
    // A drag of 0.05 removes 5% of the velocity on each step.
    s.particleDrag = 0.05;
    s.colors = {QColor(Qt::red), QColor(Qt::blue)};
    return s;
}

TEST(ConfettiSimulation, BatchesFollowDirectionForceSizeAndPalette) {
    // Seed 42 fixes the random draws, so the same batch is checked on every run.
    ConfettiSimulation sim(diceCelebration(), 42);
    sim.emitBatch({200, 0});
    ASSERT_EQ(sim.pieces().size(), 30u);
    for (const auto& piece : sim.pieces()) {
        const double speed = std::hypot(piece.velocity.x(), piece.velocity.y());
        EXPECT_GE(speed, 3 - 1e-9);
        EXPECT_LE(speed, 8 + 1e-9);
        const double angle = std::atan2(piece.velocity.y(), piece.velocity.x());
        // In directional mode every angle stays within kDirectionalSpread of blastDirection.
        EXPECT_LE(std::abs(angle - M_PI / 2), ConfettiSimulation::kDirectionalSpread + 1e-9);
        EXPECT_GE(piece.size.width(), 20);
        EXPECT_LE(piece.size.width(), 30);
        EXPECT_GE(piece.size.height(), 10);
        EXPECT_LE(piece.size.height(), 15);
        EXPECT_TRUE(piece.color == QColor(Qt::red) || piece.color == QColor(Qt::blue));
        EXPECT_EQ(piece.position, QPointF(200, 0));
    }

    ConfettiEmitterSettings explosive = diceCelebration();
    explosive.directionality = BlastDirectionality::explosive;
    explosive.particlesPerEmission = 200;
    ConfettiSimulation burst(explosive, 7);
    burst.emitBatch({0, 0});
    // With explosive directionality, more than 50 of the 200 pieces moving up shows that
    // directions are not tied to the downward blast.
    int upward = 0;
    for (const auto& piece : burst.pieces())
        upward += piece.velocity.y() < 0;
    EXPECT_GT(upward, 50);  // every direction, not only the blast's
}

TEST(ConfettiSimulation, GravityAndDragShapeTheFall) {
    ConfettiEmitterSettings s = diceCelebration();
    s.particlesPerEmission = 1;
    // With zero force, gravity and drag are the only things that move the single piece.
    s.minBlastForce = s.maxBlastForce = 0;
    ConfettiSimulation sim(s, 1);
    sim.emitBatch({100, 0});
    const QSizeF area(200, 100000);
    sim.step({100, 0}, false, area);
    // One step adds gravity and then applies drag: (0 + 0.2) * (1 - 0.05) = 0.19.
    EXPECT_NEAR(sim.pieces()[0].velocity.y(), 0.2 * 0.95, 1e-12);
    // The gap to the fixed point shrinks by a factor of 0.95 each step, so after 2000 steps the
    // velocity sits at 3.8 to well within 1e-6.
    for (int i = 0; i < 2000; ++i)
        sim.step({100, 0}, false, area);
    // Terminal speed: v = (v + g)(1 - d)  =>  v = g (1 - d) / d.
    EXPECT_NEAR(sim.pieces()[0].velocity.y(), 0.2 * 0.95 / 0.05, 1e-6);

    // With no drag the velocity after step k is 0.2k and the position adds these up, so 10 steps
    // give 0.2 * 55 = 11.
    s.particleDrag = 0;
    ConfettiSimulation free(s, 1);
    free.emitBatch({100, 0});
    for (int i = 0; i < 10; ++i)
        free.step({100, 0}, false, area);
    EXPECT_NEAR(free.pieces()[0].position.y(), 0.2 * 55, 1e-9);  // g * n(n+1)/2
}

TEST(ConfettiSimulation, EmissionFrequencyIsAChancePerFrameAndTheFirstFrameAlwaysEmits) {
    const QSizeF area(400, 1e9);
    struct Row {
        double frequency;
        int frames;
        std::size_t minBatches;
        std::size_t maxBatches;
    };
    // Frequency 0 emits only the guaranteed first batch, 1 emits on each of the 10 frames, and 0.5
    // over 400 frames should give about 200, accepted between 150 and 250.
    for (const Row& row : {Row{0.0, 100, 1, 1}, Row{1.0, 10, 10, 10}, Row{0.5, 400, 150, 250}}) {
        ConfettiEmitterSettings s = diceCelebration();
        s.emissionFrequency = row.frequency;
        s.particlesPerEmission = 1;
        // Gravity is off, the area is very tall and each batch has one piece, so nothing is
        // removed and the piece count equals the batch count.
        s.gravity = 0;
        ConfettiSimulation sim(s, 3);
        sim.startPlay();
        for (int i = 0; i < row.frames; ++i)
            sim.step({200, 0}, true, area);
        EXPECT_GE(sim.pieces().size(), row.minBatches) << row.frequency;
        EXPECT_LE(sim.pieces().size(), row.maxBatches) << row.frequency;
    }
}

TEST(ConfettiSimulation, PiecesThatLeaveTheAreaAreDropped) {
    ConfettiEmitterSettings s = diceCelebration();
    s.particlesPerEmission = 5;
    ConfettiSimulation sim(s, 9);
    sim.emitBatch({50, 0});
    // The loop stops early once the area is empty, and 600 steps is the limit for all five pieces
    // to leave the 100x100 area.
    for (int i = 0; i < 600 && !sim.pieces().empty(); ++i)
        sim.step({50, 0}, false, QSizeF(100, 100));
    EXPECT_TRUE(sim.pieces().empty());
}

class Emitter : public test::VirtualFrames {};

TEST_F(Emitter, APlayEmitsForItsDurationThenThePiecesFallAway) {
    QWidget parent;
    parent.resize(400, 300);
    // The play lasts 2000 ms, and the {0, -1} argument puts the origin at the top centre, (200, 0)
    // in a 400x300 parent.
    ConfettiEmitter emitter(&parent, diceCelebration(), 2000ms, {0, -1}, 5);
    parent.show();
    EXPECT_EQ(emitter.originPoint(), QPointF(200, 0));
    EXPECT_FALSE(emitter.isRunning());

    emitter.play();
    advance(100ms);
    EXPECT_TRUE(emitter.isEmitting());
    // Within 100 ms at least one batch of 30 has been emitted.
    EXPECT_GE(emitter.simulation().pieces().size(), 30u);
    EXPECT_GT(opaquePixels(paintedAlone(emitter)), 0);
    // At 2050 ms the duration is over and emission stops. The pieces stay until they fall out, and
    // by 20 s later all are gone and the emitter has stopped.
    advance(1950ms);
    EXPECT_FALSE(emitter.isEmitting());
    advance(20s);
    EXPECT_TRUE(emitter.simulation().pieces().empty());
    EXPECT_FALSE(emitter.isRunning());
    EXPECT_TRUE(emitter.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(Emitter, ReducedMotionPlaysNothingAndClearsAPlayInFlight) {
    QWidget parent;
    parent.resize(400, 300);
    ConfettiEmitter emitter(&parent, diceCelebration(), 3000ms, {0, -1}, 5);
    parent.show();
    // Reduced motion set before play makes play do nothing.
    setReducedMotionOverride(true);
    emitter.play();
    advance(200ms);
    EXPECT_TRUE(emitter.simulation().pieces().empty());

    setReducedMotionOverride(false);
    emitter.play();
    advance(100ms);
    EXPECT_FALSE(emitter.simulation().pieces().empty());
    // Turning reduced motion on during a play clears the pieces within one 16 ms frame and stops
    // the emitter.
    setReducedMotionOverride(true);
    advance(16ms);
    EXPECT_TRUE(emitter.simulation().pieces().empty());
    EXPECT_FALSE(emitter.isRunning());
    EXPECT_EQ(opaquePixels(paintedAlone(emitter)), 0);
}

}  // namespace
}  // namespace vaylo
