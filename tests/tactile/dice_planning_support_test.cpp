/*
 * Unit tests for the dice planning helpers. They cover cluster sizing and layout, die shape
 * geometry checked against the face tables, the tray, escape and support predicates, impact
 * spacing, building orientations, and the throw search's seeds, try schedule and try selection.
 * Each test calls a helper with fixed inputs and compares the result with hand-worked numbers. The
 * local `run` builds bare trajectories whose step count encodes a try index, so the selection
 * tests can tell which try was kept.
 */
#include "app/tactile/plans/dice_roll_support.h"
#include "app/tactile/plans/dice_sizing.h"
#include "app/tactile/plans/die_shape_data.h"
#include "app/tactile/plans/throw_search.h"
#include "app/tactile/tactile_errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace vaylo {
namespace {

using K = DieKind;

// Checks each component on its own within `tol`, so a failure names the exact axis that is off.
void expectVec(const physics::Vec3& v, double x, double y, double z, double tol = 1e-4) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

TEST(DiceSizing, GroupFactorsAndClusterLayout) {
    EXPECT_EQ(diceGroupScaleFactor(DiceSpec::d20()), 1.0);
    expectVec(diceClusterOffset(DiceSpec::d20(), 0), 0, 0, 0);

    const auto two = DiceSpec::twoD6();
    EXPECT_NEAR(diceScaleForSpecAt(two, 1), 7.2, 1e-12);
    // Two d6 sit mirrored on the x axis at ±3.312, with y and z both zero.
    expectVec(diceClusterOffset(two, 0), -3.312, 0, 0);
    expectVec(diceClusterOffset(two, 1), 3.312, 0, 0);

    const auto mixed = DiceSpec::mixed({K::d6, K::d8, K::d20});
    EXPECT_NEAR(diceScaleForSpecAt(mixed, 0), 8.0 * 0.82, 1e-12);
    EXPECT_NEAR(diceScaleForSpec(mixed), 8.2, 1e-12);
    // 7.544 equals the group scale 8.2 × 0.92, the same 0.92 factor that `c4` below applies to the
    // per-die scale 8.0 × 0.82.
    const double c = 7.544;
    // Three dice form a triangle: die 0 front-left at (-0.5c, 0, 0.3c) and die 2 alone at the back
    // at (0, 0, -0.58c).
    expectVec(diceClusterOffset(mixed, 0), -0.5 * c, 0, 0.3 * c);
    expectVec(diceClusterOffset(mixed, 2), 0, 0, -0.58 * c);

    const auto four = DiceSpec::multi(K::d6, 4);
    const double c4 = 8.0 * 0.82 * 0.92;
    // Four dice make a 2 by 2 grid; the last one sits at (+0.5c4, +0.5c4).
    expectVec(diceClusterOffset(four, 3), 0.5 * c4, 0, 0.5 * c4);
    // Five dice: 3 columns by 2 rows; die 4 sits at column 1, row 1.
    const auto five = DiceSpec::multi(K::d6, 5);
    expectVec(diceClusterOffset(five, 4), 0, 0, 0.5 * c4);
    // Die 0 is column 0, row 0: one full spacing left (x = -c4) and half a spacing back (z =
    // -0.5c4). So columns are c4 apart and the two rows sit at ±0.5c4.
    expectVec(diceClusterOffset(five, 0), -c4, 0, -0.5 * c4);
}

TEST(DieShapeData, FacesMatchTheFaceTablesAndVerticesLieOnASphere) {
    // Expected circumradius per unit scale for each polyhedral kind. Every vertex must lie at
    // radius × scale, for example 0.4051 × 2 = 0.8102 for the d20.
    const std::pair<K, double> radii[] = {{K::d8, 0.3804}, {K::d12, 0.3464}, {K::d20, 0.4051}};
    const double scale = 2.0;
    for (const auto& [kind, radius] : radii) {
        const auto shape = dieShapeData(kind, scale);
        ASSERT_EQ(shape.type, DieShapeData::Type::convexPolyhedron);
        ASSERT_EQ(static_cast<int>(shape.faces.size()), dieSides(kind));
        for (const auto& v : shape.vertices) {
            // The components are widened to double before squaring so that the radius check runs
            // at double precision.
            EXPECT_NEAR(std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z),
                        radius * scale, 2e-3);
        }
        const auto& table = dieTopology(kind);
        for (std::size_t k = 0; k < shape.faces.size(); ++k) {
            // Counter-clockwise from outside: (b - a) x (c - a) points out.
            const auto& f = shape.faces[k];
            const auto& a = shape.vertices[f[0]];
            const auto& b = shape.vertices[f[1]];
            const auto& cc = shape.vertices[f[2]];
            const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
            const double vx = cc.x - a.x, vy = cc.y - a.y, vz = cc.z - a.z;
            double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
            const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
            // Normalising makes the face normal comparable with the table normals component by
            // component within 1e-3.
            nx /= len, ny /= len, nz /= len;
            bool matched = false;
            // The whole table is scanned instead of reading entry k, because only the d8 and d20
            // are required to keep the table's face order.
            for (std::size_t e = 0; e < table.size(); ++e) {
                const auto& n = table[e].normal;
                if (std::abs(n.x - nx) < 1e-3 && std::abs(n.y - ny) < 1e-3 &&
                    std::abs(n.z - nz) < 1e-3) {
                    matched = true;
                    // The d8 and d20 list faces in the table's order.
                    if (kind != K::d12) {
                        EXPECT_EQ(e, k) << toString(kind);
                    }
                }
            }
            EXPECT_TRUE(matched) << toString(kind) << " face " << k;
        }
    }
    const auto cube = dieShapeData(K::d6, 7.2);
    EXPECT_EQ(cube.type, DieShapeData::Type::box);
    // The d6 is a box rather than a hull; its half extent is 0.253135 × scale, here 7.2 ×
    // 0.253135.
    EXPECT_NEAR(cube.halfExtent, 7.2 * 0.253135, 1e-12);
}

TEST(DiceRollSupport, EscapeAndTrayTests) {
    // A default orientation, so in the table below only the position decides whether a die has
    // escaped.
    const physics::Quat still;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        physics::Vec3 p;
        bool escaped;
        bool inTray;
    };
    // These cases bound the thresholds. The tray floor test flips between y = -0.25 and -0.3, and
    // escaping downward needs y lower than -0.3, as at -1.6. Sideways, x = 20 is outside the tray
    // but not escaped, while 21.5 on x or z escapes. A NaN coordinate always escapes.
    const Case cases[] = {
        {{0, 1, 0}, false, true},     {{0, -0.25, 0}, false, true}, {{0, -0.3, 0}, false, false},
        {{0, -1.6, 0}, true, false},  {{20, 1, 0}, false, false},   {{21.5, 1, 0}, true, false},
        {{0, 1, -21.5}, true, false}, {{nan, 1, 0}, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dieEscaped(c.p, still), c.escaped) << c.p.x << "," << c.p.y << "," << c.p.z;
        EXPECT_EQ(dieInTray(c.p), c.inTray) << c.p.x << "," << c.p.y << "," << c.p.z;
    }
    // Between the inner walls' faces only: a die at 12 lies in the tray but on a wall.
    EXPECT_TRUE(dieInsideInnerWalls({11.8, 1, -11.8}));
    EXPECT_FALSE(dieInsideInnerWalls({12.0, 1, 0}));
    EXPECT_FALSE(dieInsideInnerWalls({0, 1, -13.0}));
    EXPECT_TRUE(dieInTray({12.0, 1, 0}));
    // A body whose orientation blew up counts as escaped too.
    EXPECT_TRUE(dieEscaped({0, 1, 0}, physics::Quat(nan, 0, 0, 1)));
    // 0.49 against 0.5 counts as quiet while 0.5 against 0.5 does not, so the first pair is
    // compared strictly.
    EXPECT_TRUE(dieQuiet(0.49, 0.49, 0.5, 0.5));
    EXPECT_FALSE(dieQuiet(0.5, 0.1, 0.5, 0.5));
}

TEST(DiceRollSupport, SupportComesFromBelow) {
    // Heights of dice 0, 1 and 2, which `hasSupport` reads to judge whether a touching die lies
    // below.
    const std::vector<double> y{1.0, 1.5, 3.0};
    struct Case {
        const char* what;
        std::vector<SupportContact> contacts;
        int die;
        bool supported;
    };
    // The sign of the third contact field follows which body is the die. With the floor (-1) as
    // body j it is +1.0, and as body i it is -1.0; both count as support. The single contact {0,
    // 1, 0.3} supports die 1 at y 1.5 but not die 0 at y 1.0. Small wall-like values such as 0.1
    // and 0.2 never count.
    const Case cases[] = {
        {"floor under it (die is body j)", {{-1, 0, 1.0}}, 0, true},
        {"floor under it (die is body i)", {{0, -1, -1.0}}, 0, true},
        {"only a wall", {{-1, 0, 0.1}, {0, -1, 0.2}}, 0, false},
        {"a die 0.5 lower, tilted normal", {{0, 1, 0.3}}, 1, true},
        {"a die only 0.4 lower does not count by height", {{0, 1, 0.3}}, 0, false},
        {"a higher die pressing down", {{2, 1, -0.9}}, 1, false},
        {"contacts of other dice", {{-1, 2, 1.0}}, 1, false},
        {"no contacts", {}, 2, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hasSupport(c.contacts, y, c.die), c.supported) << c.what;
    }
}

TEST(DiceImpactRecorder, SpacesImpactsPerDie) {
    DiceImpactRecorder recorder(2);
    // A negative value is stored as its magnitude, and the event's step is the frame plus one
    // (frame 0 becomes step 1, as in `expected`).
    EXPECT_TRUE(recorder.offer(0, -2.0, 0, 1.0, 2.0));  // the very first frame counts
    EXPECT_FALSE(recorder.offer(0, 9.0, 3, 0, 0));      // 3 frames later: too soon
    EXPECT_TRUE(recorder.offer(1, 2.0, 3, 0, 0));       // another die, same frame
    // Die 0's last impact was at frame 0, so a gap of 4 frames is enough while the earlier gap of
    // 3 was not. Each die keeps its own spacing, as die 1 shows.
    EXPECT_TRUE(recorder.offer(0, 1.5, 4, 0, 0));       // 4 frames later
    // Speeds below 1.5 are dropped, and so is NaN on the next line.
    EXPECT_FALSE(recorder.offer(1, 1.49, 20, 0, 0));    // too soft
    EXPECT_FALSE(recorder.offer(1, std::nan(""), 30, 0, 0));
    // Each event is {step, speed, x, z}. Frames 0, 3 and 4 became steps 1, 4 and 5.
    const std::vector<DiceImpactEvent> expected{{1, 2.0, 1.0, 2.0}, {4, 2.0, 0, 0}, {5, 1.5, 0, 0}};
    EXPECT_EQ(recorder.impacts(), expected);
}

TEST(DiceRollSupport, DirectionToCentreFallsBackAgainstTheThrow) {
    // Height is ignored: (3, 4) horizontally, negated and normalised, gives (-0.6, 0, -0.8).
    expectVec(horizontalDirectionToCentre({3, 5, 4}, 0.0), -0.6, 0, -0.8, 1e-6);
    // Straight over the centre there is no direction: back against a throw toward +x.
    expectVec(horizontalDirectionToCentre({0.0002, 5, 0}, 0.0), -1, 0, 0, 1e-6);
    // The fallback is -(cos a, 0, sin a) for throw angle a. With a = π/2 it gives (0, 0, -1), and
    // with a = 0 it gives (-1, 0, 0) as above.
    expectVec(horizontalDirectionToCentre({0, 5, 0}, std::numbers::pi / 2), 0, 0, -1, 1e-6);
}

TEST(DiceRollSupport, EulerYawTurnsAboutTheVertical) {
    const auto q = eulerOrientation(std::numbers::pi / 2, 0, 0);
    // Yaw π/2 about +y carries +x onto -z, a right-handed turn seen from above.
    expectVec(rotate(q, {1, 0, 0}), 0, 0, -1, 1e-6);
    const auto any = eulerOrientation(1.1, 2.2, 3.3);
    // Any Euler angles must yield a unit quaternion.
    EXPECT_NEAR(double(any.x) * any.x + double(any.y) * any.y + double(any.z) * any.z +
                    double(any.w) * any.w,
                1.0, 1e-6);
}

TEST(DiceRollSupport, OrientationWithFaceUpShowsThatFace) {
    for (K kind : kDieKinds) {
        for (const auto& face : dieTopology(kind)) {
            for (double tilt : {0.0, 0.08, 0.25}) {
                // A distinct seed for each face and tilt, so the random yaw differs across cases;
                // `tilt * 100` is truncated by the cast.
                SeededRandom random(static_cast<std::uint64_t>(face.value * 131 + tilt * 100));
                const auto q = orientationWithFaceUp(kind, face.value, random, tilt);
                EXPECT_EQ(dieFaceUp(kind, q), face.value) << toString(kind) << " tilt " << tilt;
                // Flatness can drop at most to cos(tilt), which means the requested tilt is an
                // upper bound.
                EXPECT_GE(dieFlatness(kind, q), std::cos(tilt) - 1e-5);
                if (tilt == 0.0) {
                    expectVec(localToWorld(q, face), 0, 1, 0, 1e-5);
                }
            }
        }
    }
    // Exactly three draws are taken.
    SeededRandom used(5), reference(5);
    orientationWithFaceUp(K::d12, 7, used, 0.25);
    for (int i = 0; i < 3; ++i)
        reference.nextDouble();
    EXPECT_EQ(used.nextU64(), reference.nextU64());
    // A d6 has no face 7, so the call throws instead of returning an orientation.
    EXPECT_THROW(orientationWithFaceUp(K::d6, 7, used, 0.1), TactileStateError);
}

TEST(ThrowSearch, SeedsDoNotOverflow32Bits) {
    // The seed for try i is base + i × 7919, so try 3 from base 100 is 23857.
    EXPECT_EQ(throwTrySeed(100, 3), 100 + 3 * 7919);
    // The sum is formed in 64 bits; even try 1 from 2147483646 passes 2^31 - 1.
    EXPECT_EQ(throwTrySeed(2147483646, 35), 2147483646LL + 35LL * 7919LL);
    EXPECT_GT(throwTrySeed(2147483646, 1), 2147483647LL);
}

TEST(ThrowSearch, DiceTrySchedule) {
    struct Case {
        int index;
        bool onTicket;
        bool gentle;
        double spin;
    };
    // Tries 0–17 start free with spin growing from 1.0 to 2.02. Tries 18–26 start on the ticket's
    // faces with spin 0.02, and tries 27–35 also drop gently with spin 0.01.
    const Case cases[] = {{0, false, false, 1.0},  {17, false, false, 2.02},
                          {18, true, false, 0.02}, {26, true, false, 0.02},
                          {27, true, true, 0.01},  {35, true, true, 0.01}};
    for (const auto& c : cases) {
        const auto config = diceTryConfig(c.index);
        EXPECT_EQ(config.startOnTicketFaces, c.onTicket) << c.index;
        EXPECT_EQ(config.gentleDrop, c.gentle) << c.index;
        EXPECT_NEAR(config.spinScale, c.spin, 1e-12) << c.index;
    }
}

DiceRollTrajectory run(int tag, bool matches) {
    DiceRollTrajectory t;
    // One die with `tag + 1` frames, so `stepCount()` of the kept trajectory reveals the try index
    // plus one.
    t.frames = {std::vector<DiceBodyFrame>(static_cast<std::size_t>(tag) + 1)};
    t.matchesTicket = matches;
    return t;
}

TEST(ThrowSearch, DiceSelectionKeepsMatchThenFirstLandedThenLast) {
    // Try 3 landed without matching, try 20 matches: try 20.
    DiceTrySelection withMatch;
    int offered = 0;
    for (int i = 0; i < kDiceSearchTries && !withMatch.done(); ++i, ++offered) {
        withMatch.offer(i == 3 || i == 20, run(i, i == 20));
    }
    // Try 20 matches, `done()` turns true, and the loop stops after 21 offers. The kept trajectory
    // has 21 steps, which is try 20.
    EXPECT_EQ(offered, 21);  // nothing after the match is run
    EXPECT_EQ(withMatch.take().stepCount(), 21);

    DiceTrySelection landedOnly;
    for (int i = 0; i < kDiceSearchTries; ++i)
        landedOnly.offer(i == 3 || i == 9, run(i, false));
    const auto kept = landedOnly.take();
    // With no match, the first landed try (3, giving 4 steps) wins over the later landed try 9.
    EXPECT_EQ(kept.stepCount(), 4);
    EXPECT_FALSE(kept.matchesTicket);

    DiceTrySelection allEscaped;
    for (int i = 0; i < kDiceSearchTries; ++i)
        allEscaped.offer(false, run(i, false));
    // With nothing landed, the last of the 36 tries is kept (36 steps).
    EXPECT_EQ(allEscaped.take().stepCount(), 36);

    // An empty selection yields an empty trajectory rather than failing.
    EXPECT_EQ(DiceTrySelection().take().stepCount(), 0);
}

}  // namespace
}  // namespace vaylo
