// Keyframe animation: clips of tracks that drive node transforms, and a mixer that plays clip
// actions on a node tree (once or looping, time scale, clamp on the last frame, fades and
// cross-fades). GL-free; everything runs on the UI thread.
//
// A track is named "<node name>.<property>" ("/" also separates); the property is "position" or
// "translation", "quaternion" or "rotation", or "scale". Number tracks are kept in clips (for
// callers that edit clips) but drive nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scene3d/math.h"

namespace vaylo::scene3d {

class Node;

struct KeyframeTrack {
    enum class Kind { Vector, Quaternion, Number };
    enum class Interpolation { Linear, Step };

    std::string name;
    Kind kind = Kind::Vector;
    Interpolation interpolation = Interpolation::Linear;
    std::vector<double> times;   // ascending
    std::vector<double> values;  // valueSize() per key

    int valueSize() const { return kind == Kind::Vector ? 3 : kind == Kind::Quaternion ? 4 : 1; }
    // Value at time t (clamped to the first and last key) into out[0..valueSize()).
    void sample(double t, double* out) const;
};

struct AnimationClip {
    std::string name;
    double duration = 0;  // seconds; may be 0
    std::vector<KeyframeTrack> tracks;

    // The last key time over all tracks (0 without keys).
    static double lengthOf(const std::vector<KeyframeTrack>& tracks);
};

using AnimationClipPtr = std::shared_ptr<const AnimationClip>;

class AnimationMixer;

class AnimationAction {
public:
    enum class Loop { Once, Repeat };

    Loop loop = Loop::Repeat;
    int repetitions = -1;            // plays of the clip for Repeat; -1 is endless
    bool clampWhenFinished = false;  // a finished action holds its last frame
    double timeScale = 1;
    double weight = 1;

    const AnimationClip& clip() const { return *m_clip; }
    double time() const { return m_time; }
    bool isRunning() const { return m_enabled && !m_finished; }
    // Contributes to the pose: running, or finished and clamped.
    bool isActive() const { return m_enabled && (!m_finished || clampWhenFinished); }
    bool finished() const { return m_finished; }
    double effectiveWeight() const;

    AnimationAction& play();
    AnimationAction& stop();
    AnimationAction& reset();  // time 0, not finished, fades cleared
    AnimationAction& fadeIn(double seconds);
    AnimationAction& fadeOut(double seconds);  // stops the action at the end of the fade
    // Plays `next` fading in while this one fades out, over the same time.
    AnimationAction& crossFadeTo(AnimationAction& next, double seconds);

private:
    friend class AnimationMixer;
    explicit AnimationAction(AnimationClipPtr clip) : m_clip(std::move(clip)) {}
    void advance(double dt, double mixerTimeScale, std::vector<AnimationAction*>& finishedOut);
    void startFade(double from, double to, double seconds);

    AnimationClipPtr m_clip;
    double m_time = 0;
    int m_loops = 0;
    bool m_enabled = false;
    bool m_finished = false;
    double m_fadeFrom = 1, m_fadeTo = 1, m_fadeElapsed = 0, m_fadeDuration = 0;
    bool m_stopAfterFade = false;
};

class AnimationMixer {
public:
    explicit AnimationMixer(std::shared_ptr<Node> root);
    ~AnimationMixer();
    AnimationMixer(const AnimationMixer&) = delete;
    AnimationMixer& operator=(const AnimationMixer&) = delete;

    // The one action of this mixer for the clip (made on first ask). Tracks whose node is not in
    // the tree are ignored.
    AnimationAction& clipAction(AnimationClipPtr clip);

    // Advances every action by dt seconds (times timeScale) and poses the tree. Nodes driven by
    // no active action return to the transform they had when first bound; with a total weight
    // below 1 the pose is blended towards that transform.
    void update(double dt);

    double timeScale = 1;
    // Called after an update for each action that ended in it (once-actions, and repeat-actions
    // whose repetitions ran out).
    std::function<void(AnimationAction&)> onFinished;

    Node* root() const { return m_root.get(); }

private:
    struct Binding;
    struct Bound;
    std::shared_ptr<Node> m_root;
    std::vector<std::unique_ptr<AnimationAction>> m_actions;
    std::vector<std::unique_ptr<Binding>> m_bindings;
    std::vector<std::vector<Bound>> m_actionTracks;  // per action: track index -> binding
    std::vector<AnimationAction*> m_finished;
    std::vector<double> m_scratch;
};

// Pins a clip's root motion so a character plays in place: tracks of the rig's root
// ("armature"/"root" position and scale) are dropped, stage-root transforms ("armature",
// "char1", "hips", "scene") are frozen to the node's rest value in `model`, and "hips"/"root"
// translation and scale keep their motion relative to the rest value. Returns a new clip named
// "<name>_anchored" with the same duration.
AnimationClip anchorRootMotion(const AnimationClip& clip, Node& model);

// Splits a track name into node name and lower-cased property ("/" reads as "."); empty strings
// when the name has no usable separator.
std::string trackNodeName(const std::string& trackName);
std::string trackPropertyName(const std::string& trackName);

}  // namespace vaylo::scene3d
