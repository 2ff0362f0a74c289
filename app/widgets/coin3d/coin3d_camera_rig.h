// The coin room's camera: it stands at a home that suits the view's aspect, shakes and leans in
// with a wind-up, turns with the held aim, follows the coin in flight and while it tumbles in the
// playground, and frames the revealed coin whole in the part of the view that the screen leaves
// uncovered. Every move eases out by a blend and in by a step limit, so none starts with a jump.
// Under reduced motion the camera never chases the coin: it holds at home, cuts once to the
// revealed view of the landing spot as the coin leaves the hand and holds there.
//
// No GL: it places a scene3d camera, which the stage's view draws from. Owns the camera.
// Threading: UI thread only.
#pragma once

#include "app/widgets/coin3d/coin3d_math.h"
#include "app/widgets/coin3d/coin3d_phase.h"
#include "scene3d/camera.h"
#include "scene3d/math.h"

#include <QPointF>

#include <memory>
#include <optional>

namespace vaylo {

namespace scene3d {
class Node;
}

// What the camera frames in one frame: the flip's phase and the coin, from the stage.
struct CoinCameraCue {
    CoinPhase phase = CoinPhase::idle;
    // The coin's world position; none before the room is loaded.
    std::optional<scene3d::Vec3> coin;
    // The revealed coin is a live body that moves.
    bool coinAwake = false;
    // The wind-up's energy (0 outside a wind-up): how hard the camera shakes and leans in.
    double windupEnergy = 0;
    // The held aim, radians: the camera turns about the room's middle with it while idle.
    double aim = 0;
    // The stage's clock, seconds.
    double clock = 0;
    bool reducedMotion = false;
    // Where the coin comes to rest, once a flight's poses are known: under reduced motion the
    // camera cuts to its revealed view of that spot as the coin leaves, and holds still there.
    std::optional<scene3d::Vec3> landing;
    CoinViewBand band;
};

// The band that covered shares of the view's height leave (each share clamped to 0..1); the
// whole view when they would leave less than a tenth of it.
CoinViewBand coinViewBandFor(double coveredTop, double coveredBottom);

class Coin3dCameraRig {
public:
    // Makes the camera for this view aspect (width / height) and places it at home.
    void create(double aspect);
    // A new view aspect: a new home and projection (the camera moves there on later frames).
    void setAspect(double aspect);
    // One frame's move toward what `cue` frames; `immediate` jumps there (the reveal).
    void follow(const CoinCameraCue& cue, bool immediate = false);

    // Where `coin` is on screen: x and y in -1..1, y down; the centre without a coin or camera.
    QPointF screenAlignment(scene3d::Node* coin) const;

    const std::shared_ptr<scene3d::PerspectiveCamera>& camera() const { return m_camera; }
    double aspect() const { return m_aspect; }

private:
    void placeHome();
    // The revealed view of a coin at rest at `coin`.
    CoinCameraFrame revealedView(const scene3d::Vec3& coin, CoinViewBand band) const;

    std::shared_ptr<scene3d::PerspectiveCamera> m_camera;
    double m_aspect = 1;
    double m_homeX = 3.6;
    double m_homeZ = 9;
    scene3d::Vec3 m_lookTarget{0, 1.35, 0};
    // How far the camera and its look target moved in the last frame: the next frame moves
    // each at most twice as far, so every move starts gently.
    double m_cameraStep = 0;
    double m_lookStep = 0;
};

}  // namespace vaylo
