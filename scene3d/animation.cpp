/*
 * Samples keyframe tracks, moves clip actions through time with loops and fades, and blends their
 * values onto node transforms. clipAction creates one action per clip and binds each usable track
 * to a Binding that is shared per node and property and records the node's rest transform. update
 * advances every action, collecting the finished ones, then sums each active action's weighted
 * samples into its bindings. It then blends each binding from rest toward that sum and writes the
 * node before calling onFinished. anchorRootMotion separately builds a rewritten copy of a clip
 * with its root motion pinned.
 */
#include "scene3d/animation.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "scene3d/node.h"

namespace vaylo::scene3d {

void KeyframeTrack::sample(double t, double* out) const {
    const int n = valueSize();
    // Only whole keys that both arrays provide are used: 3 times with 7 values of a vector track
    // (3 per key) give 2 keys.
    const size_t keys = std::min(times.size(), values.size() / size_t(n));
    // With no keys the output is the identity value: zeros, except w = 1 for a quaternion.
    if (keys == 0) {
        for (int c = 0; c < n; ++c)
            out[c] = kind == Kind::Quaternion && c == 3 ? 1 : 0;
        return;
    }
    auto copyKey = [&](size_t k) {
        for (int c = 0; c < n; ++c)
            out[c] = values[k * n + c];
    };
    // Times before the first key, or a track with a single key, clamp to the first key.
    if (keys == 1 || t <= times.front()) {
        copyKey(0);
        return;
    }
    if (t >= times[keys - 1]) {
        copyKey(keys - 1);
        return;
    }
    // First key after t; keys >= 2 and times.front() < t < times.back() here.
    const auto it = std::upper_bound(times.begin(), times.begin() + long(keys), t);
    // For times {0, 1, 3} and t = 2, upper_bound gives b = 2 and a = 1, so u = (2 - 1) / 2 = 0.5.
    const size_t b = size_t(it - times.begin());
    const size_t a = b - 1;
    const double span = times[b] - times[a];
    const double u = span > 0 ? (t - times[a]) / span : 0;
    // Step holds the earlier key for the whole span.
    if (interpolation == Interpolation::Step) {
        copyKey(a);
        return;
    }
    // Quaternion keys are stored x, y, z, w and blend along the arc with slerp instead of per
    // component.
    if (kind == Kind::Quaternion) {
        const Quat qa{values[a * 4], values[a * 4 + 1], values[a * 4 + 2], values[a * 4 + 3]};
        const Quat qb{values[b * 4], values[b * 4 + 1], values[b * 4 + 2], values[b * 4 + 3]};
        const Quat q = Quat::slerp(qa, qb, u);
        out[0] = q.x;
        out[1] = q.y;
        out[2] = q.z;
        out[3] = q.w;
        return;
    }
    // Per-component lerp: values 0 and 10 at u = 0.25 give 2.5.
    for (int c = 0; c < n; ++c)
        out[c] = values[a * n + c] + (values[b * n + c] - values[a * n + c]) * u;
}

// Relies on ascending times, taking each track's last entry. The result starts at 0, so only
// negative key times still give 0.
double AnimationClip::lengthOf(const std::vector<KeyframeTrack>& tracks) {
    double length = 0;
    for (const auto& t : tracks) {
        if (!t.times.empty())
            length = std::max(length, t.times.back());
    }
    return length;
}

// ----------------------------------------------------------------------------- actions

double AnimationAction::effectiveWeight() const {
    // An action that is disabled, or finished without clamp, contributes nothing.
    if (!isActive())
        return 0;
    double fade = m_fadeTo;
    // Weight during a fade moves linearly from m_fadeFrom to m_fadeTo. After 0.5 s of a 2 s
    // fade-in, fade is 0.25, and with weight 0.8 the action counts 0.2.
    if (m_fadeDuration > 0 && m_fadeElapsed < m_fadeDuration)
        fade = m_fadeFrom + (m_fadeTo - m_fadeFrom) * (m_fadeElapsed / m_fadeDuration);
    return weight * fade;
}

// Only enables. A finished action stays finished, at its last time, until reset or stop.
AnimationAction& AnimationAction::play() {
    m_enabled = true;
    return *this;
}

// Stopping also rewinds and clears fades, so the next play starts from time 0.
AnimationAction& AnimationAction::stop() {
    m_enabled = false;
    return reset();
}

// Leaves m_enabled, weight, timeScale and the loop settings as they are.
AnimationAction& AnimationAction::reset() {
    m_time = 0;
    m_loops = 0;
    m_finished = false;
    m_fadeFrom = m_fadeTo = 1;
    m_fadeElapsed = m_fadeDuration = 0;
    m_stopAfterFade = false;
    return *this;
}

// A negative length becomes 0, and a zero-length fade counts as complete, so the weight is
// m_fadeTo at once.
void AnimationAction::startFade(double from, double to, double seconds) {
    m_fadeFrom = from;
    m_fadeTo = to;
    m_fadeElapsed = 0;
    m_fadeDuration = std::max(0.0, seconds);
}

// Cancels a pending stop from an earlier fadeOut. It does not enable the action; crossFadeTo calls
// play first.
AnimationAction& AnimationAction::fadeIn(double seconds) {
    m_stopAfterFade = false;
    startFade(0, 1, seconds);
    return *this;
}

AnimationAction& AnimationAction::fadeOut(double seconds) {
    // Fade from wherever a running fade has got to, so a quick re-fade does not jump.
    double current = m_fadeTo;
    if (m_fadeDuration > 0 && m_fadeElapsed < m_fadeDuration)
        current = m_fadeFrom + (m_fadeTo - m_fadeFrom) * (m_fadeElapsed / m_fadeDuration);
    startFade(current, 0, seconds);
    m_stopAfterFade = true;
    // A zero-length fade never enters advance's fade branch, so the stop has to happen here.
    if (m_fadeDuration == 0)
        m_enabled = false;
    return *this;
}

AnimationAction& AnimationAction::crossFadeTo(AnimationAction& next, double seconds) {
    // Crossing to itself would fade in and then out, leaving the action set to stop.
    if (&next == this)
        return *this;
    next.play();
    next.fadeIn(seconds);
    fadeOut(seconds);
    return *this;
}

void AnimationAction::advance(double dt, double mixerTimeScale,
                              std::vector<AnimationAction*>& finishedOut) {
    // Disabled actions neither fade nor move in time.
    if (!m_enabled)
        return;
    const double mixerDt = dt * mixerTimeScale;
    if (m_fadeDuration > 0 && m_fadeElapsed < m_fadeDuration) {
        // Fades run on the absolute mixer step, unaffected by the action's own timeScale, so they
        // progress under a negative mixer scale as well.
        m_fadeElapsed = std::min(m_fadeDuration, m_fadeElapsed + std::abs(mixerDt));
        // A fade-out that completes disables the action before its time moves in this step.
        if (m_fadeElapsed >= m_fadeDuration && m_stopAfterFade) {
            m_enabled = false;
            return;
        }
    }
    // Finished actions keep their final time, which a clamped action then keeps showing.
    if (m_finished)
        return;
    const double d = m_clip->duration;
    // The action's time step is the mixer step scaled again by the action's timeScale.
    const double t = m_time + mixerDt * timeScale;
    auto finish = [&](double at) {
        m_time = at;
        m_finished = true;
        finishedOut.push_back(this);
    };
    // Once clamps to the clip: forward play ends at d, backward play ends at 0, and a zero-length
    // clip ends at once.
    if (loop == Loop::Once) {
        if (d <= 0)
            finish(0);
        else if (t >= d)
            finish(d);
        else if (t < 0)
            finish(0);
        else
            m_time = t;
        return;
    }
    if (d <= 0) {
        // Nothing to loop over: a counted repeat ends at once, an endless one rests at 0.
        if (repetitions >= 0)
            finish(0);
        else
            m_time = 0;
        return;
    }
    // With d = 2, m_time = 1.5 and a step of 1, t = 2.5 gives wraps = 1 and m_time = 0.5.
    // Backwards, t = -0.5 gives wraps = -1 and m_time = 1.5.
    const double wraps = std::floor(t / d);
    // Each step adds the magnitude of its wraps, capped at one million so the int conversion stays
    // in range.
    m_loops += int(std::min(std::abs(wraps), 1e6));
    // Compares completed wraps with repetitions, so repetitions 0 ends on the first advance.
    if (repetitions >= 0 && m_loops >= repetitions) {
        // Ends at the clip edge in the direction of play: d when the combined scale is forward, 0
        // when it is backward.
        finish(timeScale * mixerTimeScale >= 0 ? d : 0);
        return;
    }
    m_time = t - wraps * d;
}

// ----------------------------------------------------------------------------- mixer

namespace {

enum class Property { Position, Quaternion, Scale, None };

// The unsigned char cast keeps tolower defined for bytes above 127; only ASCII letters change.
std::string lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string dotted(std::string s) {
    std::replace(s.begin(), s.end(), '/', '.');
    return s;
}

// "Armature.Hips" gives "Hips"; a name without a dot is returned whole.
std::string lastSegment(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

// Accepts the aliases named in the header, and only in lower case, which trackPropertyName
// guarantees.
Property propertyOf(const std::string& p) {
    if (p == "position" || p == "translation")
        return Property::Position;
    if (p == "quaternion" || p == "rotation")
        return Property::Quaternion;
    if (p == "scale")
        return Property::Scale;
    return Property::None;
}

// First node in traversal order named `name`, or named the last segment of `name`.
std::shared_ptr<Node> findShared(const std::shared_ptr<Node>& root, const std::string& name) {
    // An exact match anywhere in the tree wins over a segment match. Otherwise the first node in
    // pre-order named the last segment is used, e.g. "Hips" for "Armature.Hips".
    std::shared_ptr<Node> exact, bySegment;
    const std::string segment = lastSegment(name);
    std::function<void(const std::shared_ptr<Node>&)> walk = [&](const std::shared_ptr<Node>& n) {
        if (exact)
            return;
        if (n->name == name) {
            exact = n;
            return;
        }
        if (!bySegment && !segment.empty() && n->name == segment)
            bySegment = n;
        for (const auto& c : n->children())
            walk(c);
    };
    walk(root);
    return exact ? exact : bySegment;
}

}  // namespace

// "Armature/Hips.position" gives "Armature.Hips". No dot, or a dot at the start, gives an empty
// name.
std::string trackNodeName(const std::string& trackName) {
    const std::string s = dotted(trackName);
    const auto dot = s.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    return s.substr(0, dot);
}

// "Hips.Position" gives "position"; a trailing dot or no dot gives an empty name.
std::string trackPropertyName(const std::string& trackName) {
    const std::string s = dotted(trackName);
    const auto dot = s.rfind('.');
    if (dot == std::string::npos || dot + 1 >= s.size())
        return {};
    return lower(s.substr(dot + 1));
}

// One per node and property, shared by every action that drives it. rest is the node's transform
// when first bound, acc the running blend of this update, and total the weight summed into acc.
// The weak_ptr does not keep a node alive; expired nodes are skipped in update.
struct AnimationMixer::Binding {
    std::weak_ptr<Node> node;
    Property property = Property::None;
    std::array<double, 4> rest{};
    std::array<double, 4> acc{};
    double total = 0;
};

// Binding objects live behind unique_ptr, so this pointer stays valid while m_bindings grows.
struct AnimationMixer::Bound {
    size_t track = 0;
    Binding* binding = nullptr;
};

AnimationMixer::AnimationMixer(std::shared_ptr<Node> root) : m_root(std::move(root)) {}
AnimationMixer::~AnimationMixer() = default;

// Clips are matched by pointer, so two equal clips held in separate shared_ptrs get separate
// actions.
AnimationAction& AnimationMixer::clipAction(AnimationClipPtr clip) {
    for (auto& a : m_actions) {
        if (a->m_clip == clip)
            return *a;
    }
    // m_actions and m_actionTracks are appended together, so index i in one matches index i in the
    // other.
    m_actions.push_back(std::unique_ptr<AnimationAction>(new AnimationAction(clip)));
    std::vector<Bound> bound;
    for (size_t i = 0; i < clip->tracks.size(); ++i) {
        const auto& track = clip->tracks[i];
        const Property property = propertyOf(trackPropertyName(track.name));
        const std::string nodeName = trackNodeName(track.name);
        if (property == Property::None || nodeName.empty() || !m_root)
            continue;
        // The track kind must suit the property: quaternion tracks for rotation, vector tracks for
        // position and scale. Number tracks never bind.
        if ((property == Property::Quaternion) != (track.kind == KeyframeTrack::Kind::Quaternion) ||
            track.kind == KeyframeTrack::Kind::Number) {
            continue;
        }
        const auto node = findShared(m_root, nodeName);
        if (!node)
            continue;
        Binding* binding = nullptr;
        // Reusing an existing binding is what lets several actions blend into the same node
        // property.
        for (auto& b : m_bindings) {
            if (b->node.lock() == node && b->property == property)
                binding = b.get();
        }
        if (!binding) {
            auto b = std::make_unique<Binding>();
            b->node = node;
            b->property = property;
            // rest is captured once, on first binding, and is what update blends back toward.
            if (property == Property::Position)
                b->rest = {node->position.x, node->position.y, node->position.z, 0};
            else if (property == Property::Scale)
                b->rest = {node->scale.x, node->scale.y, node->scale.z, 0};
            else
                b->rest = {node->quaternion.x, node->quaternion.y, node->quaternion.z,
                           node->quaternion.w};
            binding = b.get();
            m_bindings.push_back(std::move(b));
        }
        bound.push_back({i, binding});
    }
    m_actionTracks.push_back(std::move(bound));
    return *m_actions.back();
}

void AnimationMixer::update(double dt) {
    // Cleared per update, so onFinished sees only the actions that ended in this step.
    m_finished.clear();
    for (auto& a : m_actions)
        a->advance(dt, timeScale, m_finished);
    for (auto& b : m_bindings)
        b->total = 0;
    std::array<double, 4> v{};
    for (size_t i = 0; i < m_actions.size(); ++i) {
        const AnimationAction& action = *m_actions[i];
        const double w = action.effectiveWeight();
        if (w <= 0)
            continue;
        for (const Bound& bound : m_actionTracks[i]) {
            Binding& b = *bound.binding;
            action.clip().tracks[bound.track].sample(action.time(), v.data());
            // Running weighted mean: weights 0.6 and 0.4 on values 0 and 10 give acc = 0, then 0 +
            // 10 × 0.4 / 1.0 = 4. Position and scale use the first three components only.
            const double total = b.total + w;
            const double u = w / total;
            // The first contribution is copied, so a lone action's value is used unchanged.
            if (b.total == 0) {
                b.acc = v;
            } else if (b.property == Property::Quaternion) {
                const Quat q = Quat::slerp({b.acc[0], b.acc[1], b.acc[2], b.acc[3]},
                                           {v[0], v[1], v[2], v[3]}, u);
                b.acc = {q.x, q.y, q.z, q.w};
            } else {
                for (int c = 0; c < 3; ++c)
                    b.acc[c] += (v[c] - b.acc[c]) * u;
            }
            b.total = total;
        }
    }
    for (auto& b : m_bindings) {
        const auto node = b->node.lock();
        if (!node)
            continue;
        std::array<double, 4> out = b->rest;
        if (b->total > 0) {
            // Blends rest toward acc by the summed weight, capped at 1. A total of 0.5 gives the
            // midpoint, and 0 leaves the node at rest.
            const double u = std::min(1.0, b->total);
            if (b->property == Property::Quaternion) {
                const Quat q = Quat::slerp({b->rest[0], b->rest[1], b->rest[2], b->rest[3]},
                                           {b->acc[0], b->acc[1], b->acc[2], b->acc[3]}, u);
                out = {q.x, q.y, q.z, q.w};
            } else {
                for (int c = 0; c < 3; ++c)
                    out[c] = b->rest[c] + (b->acc[c] - b->rest[c]) * u;
            }
        }
        switch (b->property) {
            case Property::Position:
                node->position = {out[0], out[1], out[2]};
                break;
            case Property::Scale:
                node->scale = {out[0], out[1], out[2]};
                break;
            case Property::Quaternion:
                // Renormalized after the chain of slerps, before being written to the node.
                node->quaternion = Quat{out[0], out[1], out[2], out[3]}.normalized();
                break;
            case Property::None:
                break;
        }
    }
    // Callbacks run after the pose is written, so they observe this update's transforms.
    if (onFinished) {
        for (AnimationAction* a : m_finished)
            onFinished(*a);
    }
}

// ----------------------------------------------------------------------------- root motion

namespace {

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Takes the first node in traversal order whose name equals either the full name or its last
// segment; an exact match later in the tree does not take priority.
Node* findForTrack(Node& model, const std::string& nodeName) {
    const std::string segment = lastSegment(nodeName);
    Node* found = nullptr;
    model.traverse([&](Node& n) {
        if (!found && (n.name == nodeName || n.name == segment))
            found = &n;
    });
    return found;
}

// Overwrites every whole x, y, z triple with the rest value; a trailing partial group is left as
// is.
void freezeVector(KeyframeTrack& t, const Vec3& rest) {
    if (t.values.size() < 3)
        return;
    for (size_t i = 0; i + 2 < t.values.size(); i += 3) {
        t.values[i] = rest.x;
        t.values[i + 1] = rest.y;
        t.values[i + 2] = rest.z;
    }
}

void anchorVector(KeyframeTrack& t, const Vec3& rest, bool isScale) {
    if (t.values.size() < 3)
        return;
    // The first key is the anchor f, and every key keeps its offset or ratio from it.
    const double f[3] = {t.values[0], t.values[1], t.values[2]};
    const double r[3] = {rest.x, rest.y, rest.z};
    for (size_t i = 0; i + 2 < t.values.size(); i += 3) {
        for (int c = 0; c < 3; ++c) {
            double& v = t.values[i + c];
            // Translation shifts so the first key lands on rest: first x = 5, rest 1, key 7 gives
            // 3. Scale keeps the ratio: first 2, rest 1, key 4 gives 2; a near-zero first key
            // gives rest.
            if (!isScale)
                v = r[c] + v - f[c];
            else
                v = std::abs(f[c]) >= 1e-6 ? r[c] * (v / f[c]) : r[c];
        }
    }
}

void freezeRotation(KeyframeTrack& t) {
    const size_t n = t.values.size();
    // Groups of 4 when the count divides by 4, otherwise 3, otherwise nothing changes. Every later
    // key becomes a copy of the first.
    const size_t group = (n >= 4 && n % 4 == 0) ? 4 : (n >= 3 && n % 3 == 0) ? 3 : 0;
    if (!group)
        return;
    for (size_t i = group; i < n; ++i)
        t.values[i] = t.values[i % group];
}

}  // namespace

AnimationClip anchorRootMotion(const AnimationClip& clip, Node& model) {
    AnimationClip out;
    out.name = clip.name + "_anchored";
    out.duration = clip.duration;
    // Matching uses the lower-cased, dot-separated track name, so "Armature/Position" is dropped
    // too.
    for (const auto& track : clip.tracks) {
        const std::string full = lower(dotted(track.name));
        if (endsWith(full, "armature.position") || endsWith(full, "armature.scale") ||
            endsWith(full, "root.position") || endsWith(full, "root.scale")) {
            continue;
        }
        KeyframeTrack copy = track;
        // Every kept track is switched to linear interpolation.
        copy.interpolation = KeyframeTrack::Interpolation::Linear;
        const std::string nodeName = trackNodeName(track.name);
        const std::string p = trackPropertyName(track.name);
        // The role tests use only the lower-cased last segment of the node name.
        const std::string n = lastSegment(lower(dotted(nodeName)));
        Node* node = nodeName.empty() ? nullptr : findForTrack(model, nodeName);
        // Without a matching node, rest defaults to the origin and unit scale.
        const Vec3 restPosition = node ? node->position : Vec3{};
        const Vec3 restScale = node ? node->scale : Vec3{1, 1, 1};
        const bool isVector = p == "position" || p == "translation" || p == "scale";
        const bool isRotation = p == "quaternion" || p == "rotation";
        const bool stageRoot = n == "armature" || n == "char1" || n == "hips" || n == "scene";
        const bool rigRoot = n == "hips" || n == "root";
        // The stage-root tests come first, so a "hips" track is frozen rather than anchored.
        // Tracks that match no rule are copied unchanged apart from interpolation.
        if (stageRoot && isVector) {
            freezeVector(copy, p == "scale" ? restScale : restPosition);
        } else if (stageRoot && isRotation) {
            freezeRotation(copy);
        } else if (rigRoot && (p == "position" || p == "translation")) {
            anchorVector(copy, restPosition, false);
        } else if (rigRoot && isRotation) {
            freezeRotation(copy);
        } else if (rigRoot && p == "scale") {
            anchorVector(copy, restScale, true);
        }
        out.tracks.push_back(std::move(copy));
    }
    return out;
}

}  // namespace vaylo::scene3d
