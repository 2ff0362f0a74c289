// The coin room's launcher hand: the thumb (a plank on a spring) that the user bends by holding,
// winds up while the flip is planned, strikes and recoils, and the hand that slides out of the
// picture once the coin is away. It poses the model's nodes; the stage brings the scene's
// matrices up to date after each pose.
//
// No GL. Does not own the nodes (the scene does); bind() is called once the room is loaded and
// every other call but the getters needs a bound hand. Threading: UI thread only.
#pragma once

#include "scene3d/math.h"

namespace vaylo {

namespace scene3d {
class Node;
}

class Coin3dHand {
public:
    // The model's hand, its thumb pivot and (if it has them) the spring coils under the plank;
    // the thumb's rotation now is its rest.
    void bind(scene3d::Node* hand, scene3d::Node* thumb, scene3d::Node* springs);
    bool isBound() const { return m_thumb != nullptr; }

    scene3d::Node* node() const { return m_hand; }
    scene3d::Node* thumb() const { return m_thumb; }
    double thumbRest() const { return m_thumbRest; }
    double thumbAngle() const;
    double bendTarget() const { return m_bendTarget; }

    void setThumbAngle(double angle);
    void setPose(double x, double y, double roll);

    // The user's held bend, 0..1 (not a number: 0); the thumb eases toward it frame by frame.
    void holdBend(double amount);
    void clearBend();
    void applyHeldBend();
    // The coils squeeze as the plank bends down and stretch as it flicks up.
    void syncSprings();

    // The wind-up at `lift` (0..1) of a wind-up of this amplitude.
    void windUp(double lift, double amplitude, bool reducedMotion);
    // The thumb's angle at share `v` (0..1) of the strike of a flip of this strength: down past
    // rest until 0.6, where the coin leaves, then easing out into the follow-through.
    double strikeAngle(double v, double strength) const;
    // The launcher's recoil `airborneTime` seconds after the release.
    void recoil(bool reducedMotion, double airborneTime, double strength);
    // Slides the hand out of the picture over 0.35 s (at once under reduced motion); hidden at
    // the end.
    void leave(double dt, bool reducedMotion);
    void hideSprings();
    // Back at rest, in the picture, with its springs shown.
    void resetToRest();

private:
    scene3d::Node* m_hand = nullptr;
    scene3d::Node* m_thumb = nullptr;
    scene3d::Node* m_springs = nullptr;
    scene3d::Euler m_thumbRestEuler;
    double m_thumbRest = 0;
    double m_exit = 0;
    double m_bendTarget = 0;
    double m_bend = 0;
};

}  // namespace vaylo
