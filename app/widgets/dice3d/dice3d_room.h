// The dice room built into a new 3D scene: fog, lights, sky and floor in the scene itself; the
// table, rails, posts, glow ring, wall, rings, floor grid, particle clouds and street props in a
// group named "dice_room". Colours and the look come from the stage settings.
//
// Ownership: the scene owns every node; DiceRoomParts only points at the animated ones and is
// dropped with the view.
#pragma once

#include "app/widgets/dice3d/dice3d_controller.h"
#include "app/widgets/dice3d/dice_street_props.h"
#include "scene3d/material.h"
#include "scene3d/math.h"
#include "scene3d/scene.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace vaylo {

struct DiceRoomParts {
    std::shared_ptr<scene3d::Node> room;        // "dice_room"
    std::shared_ptr<scene3d::Node> atmosphere;  // "dice_room_atmosphere"
    std::unique_ptr<DiceStreetProps> streetProps;
    scene3d::MaterialPtr glowRingMaterial;
    bool floatingAtmosphere = false;  // the "neon" and "volt" looks
    int particleCount = 0;
};

struct DiceRoomAnimation {
    double sceneClock = 0.0;
    double shakeEnergy = 0.0;
    double settleElapsed = 0.0;
    DicePhase phase = DicePhase::idle;
    bool reducedMotion = false;
};

// Builds the room for settings into scene.
DiceRoomParts buildDiceRoom(scene3d::Scene& scene, const Dice3dStageSettings& settings);
// One frame of the room's motion: the atmosphere's turn and float, the props, the glow ring.
void animateDiceRoom(DiceRoomParts& parts, const DiceRoomAnimation& state);
// Glow ring opacity for a frame (runs under reduced motion too).
double glowRingOpacity(const DiceRoomAnimation& state);
// Whether any of the room's decorative motion can come into view of a camera with this
// projection times view matrix: the particle clouds anywhere on their turn and float, the
// drifting bills anywhere on their fall. A part it cannot rule out counts as seen, so false means
// that frames of that motion alone would all draw the same picture.
bool diceRoomMotionInView(const DiceRoomParts& parts, const scene3d::Mat4& viewProjection);
// How fast the room's decorative motion crosses the screen now, in pixels per second of a view
// of `viewport` (logical pixels) through this projection times view matrix: the fastest particle
// in view on its turn and float. Infinite when a drifting bill may be in view (it falls fast), 0
// when nothing moving is in view. The clouds turn slowly, so what holds now holds for seconds.
double diceRoomDriftPixelsPerSecond(const DiceRoomParts& parts, const scene3d::Mat4& viewProjection,
                                    double viewportWidth, double viewportHeight);
// A stable hash of a look key (seeds the particle clouds).
std::uint32_t lookKeyHash(const std::string& key);

// The soft shadow under one die: a group "<kind>_contact_shadow" of three flat discs, inner to
// outer, at these opacities when the die rests.
inline constexpr std::array<double, 3> kDiceShadowOpacity{0.18, 0.09, 0.035};
std::shared_ptr<scene3d::Node> buildContactShadow(DieKind kind);
// Shadow pose for a die at height h above its rest height: visible, size and opacity factor.
struct ContactShadowPose {
    bool visible = true;
    double size = 0.0;
    double fade = 1.0;
};
ContactShadowPose contactShadowPose(double heightAboveRest, double dieScale, DieKind kind);

}  // namespace vaylo
