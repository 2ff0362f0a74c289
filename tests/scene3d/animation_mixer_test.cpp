/*
 * Checks the animation mixer on a single bone under a root. The tests cover how an action advances
 * under loop mode, repetitions, clamping and time scale, how zero-length clips end or loop, how
 * fades and cross-fades blend against the rest pose, how track names bind to nodes, and how
 * anchoring root motion rewrites a clip. Each test builds its own rig and mixer, gets an action
 * from clipAction, sets its fields, calls play, and then moves time only through update.
 */
#include <gtest/gtest.h>

#include "scene3d/animation.h"
#include "scene3d/node.h"

using namespace vaylo::scene3d;

namespace {

// A clip moving "Bone" along x from 0 to 10 over `length` seconds.
AnimationClipPtr slide(double length, double from = 0, double to = 10) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "slide";
    KeyframeTrack t;
    t.name = "Bone.position";
    t.times = {0, length};
    // Two keys of three components each: (from,0,0) at time 0 and (to,0,0) at length, so only x
    // moves. With the defaults, x is 5 at half the length.
    t.values = {from, 0, 0, to, 0, 0};
    clip->tracks.push_back(t);
    // The duration equals the last key time, so one play-through ends exactly on the last key.
    clip->duration = length;
    return clip;
}

// The bone rests at x = -1. That differs from 0 and from every key, so a result can tell "back to
// rest" apart from "at the clip's start".
struct Rig {
    std::shared_ptr<Node> root = std::make_shared<Node>();
    std::shared_ptr<Node> bone = std::make_shared<Node>();
    Rig() {
        bone->name = "Bone";
        bone->position = {-1, 0, 0};  // the rest pose
        // The bone hangs under root, so a mixer built on root can find it by the name the tracks
        // use.
        root->add(bone);
    }
};

}  // namespace

TEST(AnimationMixer, TimingTable) {
    struct Case {
        const char* what;
        AnimationAction::Loop loop;
        int repetitions;
        bool clamp;
        double timeScale;
        std::vector<double> steps;
        double x;
        bool finished;
    };
    using L = AnimationAction::Loop;
    // Traces for the 1 s clip: midway 0.25+0.25 = 0.5 s gives x = 5; half speed 1.0*0.5 = 0.5 s
    // also gives 5; loop 1.0+0.25 wraps to 0.25 s, giving 2.5; one step of 3.75 wraps to 0.75,
    // giving 7.5; two repetitions need 2 s, so 2.4 s finishes, and clamping holds 10; with
    // timeScale -1 a 0.3 s step would go below 0, so the action ends at the first frame, x = 0.
    const Case cases[] = {
        {"once, midway", L::Once, -1, false, 1, {0.25, 0.25}, 5, false},
        {"once, past the end, not clamped: back to rest",
         L::Once,
         -1,
         false,
         1,
         {0.6, 0.6},
         -1,
         true},
        {"once, past the end, clamped: holds the last frame",
         L::Once,
         -1,
         true,
         1,
         {1.7},
         10,
         true},
        {"once, half speed", L::Once, -1, false, 0.5, {1.0}, 5, false},
        {"once, double speed reaches the end sooner", L::Once, -1, true, 2, {0.6}, 10, true},
        {"loop wraps", L::Repeat, -1, false, 1, {1.0, 0.25}, 2.5, false},
        {"loop, double speed", L::Repeat, -1, false, 2, {0.3}, 6, false},
        {"loop, one big step wraps several times", L::Repeat, -1, false, 1, {3.75}, 7.5, false},
        {"two repetitions, clamped", L::Repeat, 2, true, 1, {1.2, 1.2}, 10, true},
        {"backwards from the start, once", L::Once, -1, true, -1, {0.3}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        AnimationMixer mixer(rig.root);
        int finishedCalls = 0;
        mixer.onFinished = [&](AnimationAction&) { ++finishedCalls; };
        // Because the clip lasts 1.0 s, each step's clip time is simply dt times timeScale.
        auto& action = mixer.clipAction(slide(1.0));
        action.loop = c.loop;
        action.repetitions = c.repetitions;
        action.clampWhenFinished = c.clamp;
        action.timeScale = c.timeScale;
        action.play();
        for (double dt : c.steps)
            mixer.update(dt);
        EXPECT_NEAR(rig.bone->position.x, c.x, 1e-9);
        EXPECT_EQ(action.finished(), c.finished);
        // onFinished must fire exactly once for each finished case and never for running ones.
        EXPECT_EQ(finishedCalls, c.finished ? 1 : 0);
        // Further updates never report the end again.
        mixer.update(0.1);
        EXPECT_EQ(finishedCalls, c.finished ? 1 : 0);
    }
}

TEST(AnimationMixer, ZeroLengthClipsCannotStall) {
    Rig rig;
    AnimationMixer mixer(rig.root);
    int finished = 0;
    mixer.onFinished = [&](AnimationAction&) { ++finished; };
    auto once = slide(0, 4, 4);
    auto& a = mixer.clipAction(once);
    a.loop = AnimationAction::Loop::Once;
    a.clampWhenFinished = true;
    a.play();
    // The clip goes from 4 to 4 and lasts 0 s, so the clamped hold must leave the bone at 4.
    mixer.update(0);  // even a zero step ends it
    EXPECT_TRUE(a.finished());
    EXPECT_EQ(finished, 1);
    EXPECT_DOUBLE_EQ(rig.bone->position.x, 4);

    Rig rig2;
    AnimationMixer loopMixer(rig2.root);
    auto& l = loopMixer.clipAction(slide(0, 7, 7));
    l.play();
    // Five steps of 1e9 s on a zero-length clip with the loop mode left at its default: time must
    // stay at 0, the action must not finish, and the bone must sit on the clip's single value, 7.
    for (int i = 0; i < 5; ++i)
        loopMixer.update(1e9);
    EXPECT_FALSE(l.finished());
    EXPECT_DOUBLE_EQ(l.time(), 0);
    EXPECT_DOUBLE_EQ(rig2.bone->position.x, 7);
}

TEST(AnimationMixer, FadesAndCrossFadesBlendWeights) {
    Rig rig;
    AnimationMixer mixer(rig.root);
    auto& a = mixer.clipAction(slide(1, 10, 10));
    auto& b = mixer.clipAction(slide(1, 20, 20));

    // Fading in from the rest pose (x = -1).
    a.play().fadeIn(1.0);
    // A quarter of a 1 s fade-in gives weight 0.25 between rest and the clip: -1 + (10 - (-1)) *
    // 0.25 = 1.75.
    mixer.update(0.25);
    EXPECT_NEAR(rig.bone->position.x, -1 + 11 * 0.25, 1e-9);
    // This step passes the fade's end, so the weight is 1 and the bone sits fully on a's value.
    mixer.update(1.0);
    EXPECT_NEAR(rig.bone->position.x, 10, 1e-9);

    // Cross-fade: halfway both weigh the same, at the end only the new action remains and the
    // old one has stopped.
    a.crossFadeTo(b, 0.5);
    mixer.update(0.25);
    // Halfway through the 0.5 s cross-fade both weights are 0.5: (10 + 20) / 2 = 15.
    EXPECT_NEAR(rig.bone->position.x, 15, 1e-9);
    mixer.update(0.25);
    EXPECT_NEAR(rig.bone->position.x, 20, 1e-9);
    EXPECT_FALSE(a.isActive());
    EXPECT_TRUE(b.isRunning());

    // A fade-out of the last action returns the bone to rest, not to the origin.
    b.fadeOut(0.2);
    mixer.update(0.1);
    // Half of the 0.2 s fade-out gives weight 0.5 towards rest: -1 + 21 * 0.5 = 9.5.
    EXPECT_NEAR(rig.bone->position.x, -1 + 21 * 0.5, 1e-9);
    mixer.update(0.1);
    EXPECT_NEAR(rig.bone->position.x, -1, 1e-9);
    EXPECT_FALSE(b.isActive());

    // The mixer's time scale drives actions and fades alike.
    a.stop();
    a.play().fadeIn(1.0);
    mixer.timeScale = 0.5;
    // With the mixer's scale at 0.5, a 1.0 s update advances the fade by 0.5 s: -1 + 11 * 0.5 =
    // 4.5.
    mixer.update(1.0);
    EXPECT_NEAR(rig.bone->position.x, -1 + 11 * 0.5, 1e-9);
}

TEST(AnimationMixer, QuaternionTracksSlerpAndUnknownTargetsAreIgnored) {
    Rig rig;
    auto clip = std::make_shared<AnimationClip>();
    KeyframeTrack turn;
    turn.name = "Armature/Bone.quaternion";  // "/" separates like "."; last segment names the node
    turn.kind = KeyframeTrack::Kind::Quaternion;
    turn.times = {0, 2};
    const Quat end = Quat::fromAxisAngle({0, 0, 1}, kPi / 2);
    // Four values per key (x, y, z, w): the identity at time 0, then a quarter turn about z at
    // time 2.
    turn.values = {0, 0, 0, 1, end.x, end.y, end.z, end.w};
    KeyframeTrack ghost;
    ghost.name = "Nobody.position";
    ghost.times = {0, 1};
    ghost.values = {5, 5, 5, 6, 6, 6};
    clip->tracks = {turn, ghost};
    // The tracks end at times 2 and 1, and the duration must come out as 2, the later of the two.
    clip->duration = AnimationClip::lengthOf(clip->tracks);
    EXPECT_DOUBLE_EQ(clip->duration, 2);
    AnimationMixer mixer(rig.root);
    mixer.clipAction(clip).play();
    mixer.update(1.0);
    // At t = 1, halfway between the keys, the slerp gives an eighth turn about z.
    EXPECT_NEAR(rig.bone->rotation().z, kPi / 4, 1e-9);
    EXPECT_NEAR(rig.bone->position.x, -1, 1e-12);  // untouched: no track for it
}

TEST(RootMotion, AnchoringPinsTheRigInPlace) {
    auto model = std::make_shared<Node>();
    auto hips = std::make_shared<Node>();
    hips->name = "Hips";
    hips->position = {0, 1, 0};
    auto root = std::make_shared<Node>();
    root->name = "Root";
    root->position = {2, 0, 0};
    root->scale = {3, 3, 3};
    model->add(hips);
    model->add(root);

    AnimationClip clip;
    clip.name = "walk";
    clip.duration = 1.5;
    // Builds a step-interpolated track with one key per valueSize() values, at times 0, 1, 2 and
    // so on.
    auto track = [](std::string name, KeyframeTrack::Kind kind, std::vector<double> values) {
        KeyframeTrack t;
        t.name = std::move(name);
        t.kind = kind;
        t.interpolation = KeyframeTrack::Interpolation::Step;
        t.values = std::move(values);
        t.times.resize(t.values.size() / size_t(t.valueSize()));
        for (size_t i = 0; i < t.times.size(); ++i)
            t.times[i] = double(i);
        return t;
    };
    using K = KeyframeTrack::Kind;
    // Going by the assertion below, root.position, Root.scale and Armature.scale are dropped, and
    // the other five tracks are kept in order.
    clip.tracks = {
        track("Hips.position", K::Vector, {0, 1.2, 0.5, 3, 1.4, 2}),
        track("root.position", K::Vector, {0, 0, 0, 5, 0, 0}),
        track("Root.translation", K::Vector, {1, 0, 0, 4, 0, 1}),
        track("Root.quaternion", K::Quaternion, {0, 0, 0, 1, 0, 0.7071, 0, 0.7071}),
        track("Root.scale", K::Vector, {2, 2, 2, 4, 1, 0}),  // "root.scale": dropped
        track("Hips.scale", K::Vector, {2, 2, 2, 4, 1, 0}),
        track("Arm.quaternion", K::Quaternion, {0, 0, 0, 1, 1, 0, 0, 0}),
        track("Armature.scale", K::Vector, {1, 1, 1}),
    };
    const AnimationClip anchored = anchorRootMotion(clip, *model);
    EXPECT_EQ(anchored.name, "walk_anchored");
    EXPECT_DOUBLE_EQ(anchored.duration, 1.5);
    std::vector<std::string> names;
    for (const auto& t : anchored.tracks)
        names.push_back(t.name);
    ASSERT_EQ(names, (std::vector<std::string>{"Hips.position", "Root.translation",
                                               "Root.quaternion", "Hips.scale", "Arm.quaternion"}));
    // Hips position: every key is the rest position.
    EXPECT_EQ(anchored.tracks[0].values, (std::vector<double>{0, 1, 0, 0, 1, 0}));
    // Root translation keeps its motion, shifted to start at rest.
    EXPECT_EQ(anchored.tracks[1].values, (std::vector<double>{2, 0, 0, 5, 0, 1}));
    // Root rotation: both keys become the first.
    EXPECT_EQ(anchored.tracks[2].values, (std::vector<double>{0, 0, 0, 1, 0, 0, 0, 1}));
    // Hips scale: frozen to the rest scale.
    EXPECT_EQ(anchored.tracks[3].values, (std::vector<double>{1, 1, 1, 1, 1, 1}));
    // Other bones are copied unchanged, with linear interpolation.
    EXPECT_EQ(anchored.tracks[4].values, clip.tracks[6].values);
    // Even a copied track comes out with linear interpolation, though its input used step.
    EXPECT_EQ(anchored.tracks[4].interpolation, KeyframeTrack::Interpolation::Linear);
}

TEST(RootMotion, TrackNameParts) {
    struct Case {
        const char* name;
        const char* node;
        const char* property;
    };
    // The slash becomes a dot in the node part, the property is lowercased, and a name with no dot
    // yields empty strings for both parts.
    const Case cases[] = {{"Hips.position", "Hips", "position"},
                          {"mixamorig/Hips.Position", "mixamorig.Hips", "position"},
                          {".position", "", "position"},
                          {"Hips.", "Hips", ""},
                          {"nodot", "", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trackNodeName(c.name), c.node);
        EXPECT_EQ(trackPropertyName(c.name), c.property);
    }
}
