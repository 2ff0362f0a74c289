// CPU cost of one stage frame's animation for four actors: each actor's mixer advanced (one
// clip cross-fading into idle), world matrices updated and the joint matrices of every skinned
// part computed, as the renderer does before drawing. Reports the mean and, as counters, the
// 50th and 99th percentile of a frame in microseconds (target: p99 under 500 us).
#include <benchmark/benchmark.h>

#include <QString>
#include <algorithm>
#include <chrono>

#include "bench/quest/frame_timing.h"
#include "scene3d/animation.h"
#include "scene3d/gltf_loader.h"
#include "scene3d/mesh.h"
#include "scene3d/skin.h"

using namespace vaylo::scene3d;

namespace {

struct Actor {
    std::shared_ptr<Node> model;
    std::unique_ptr<AnimationMixer> mixer;
    std::vector<Mesh*> parts;
};

Actor load(const char* actor, const char* clip) {
    const QString dir = QStringLiteral(VAYLO_SOURCE_ASSETS "/quest_roll/meshy/animations/");
    auto one = loadGlbFile(dir + actor + "_" + clip + ".glb");
    auto idle = loadGlbFile(dir + actor + "_idle.glb");
    Actor a;
    if (!one || !idle)
        return a;
    a.model = cloneSkinned(*one.root);
    a.mixer = std::make_unique<AnimationMixer>(a.model);
    auto& action = a.mixer->clipAction(one.animations[0]);
    action.loop = AnimationAction::Loop::Once;
    action.clampWhenFinished = true;
    action.play();
    auto& rest = a.mixer->clipAction(idle.animations[0]);
    action.crossFadeTo(rest, 10.0);  // both clips blend for the whole run
    a.model->traverse([&](Node& n) {
        if (n.kind() == Node::Kind::Mesh && static_cast<Mesh&>(n).skin)
            a.parts.push_back(&static_cast<Mesh&>(n));
    });
    return a;
}

void BM_FourActorsFrame(benchmark::State& state) {
    std::vector<Actor> actors;
    actors.push_back(load("map_seeker", "attack"));
    actors.push_back(load("spark_sage_v2", "spell"));
    actors.push_back(load("lantern_warden", "hit"));
    actors.push_back(load("key_imp_v2", "defeat"));
    for (const auto& a : actors) {
        if (!a.mixer) {
            state.SkipWithError("actor models missing");
            return;
        }
    }
    std::vector<Mat4> joints;
    vaylo::bench::timeFrames(state, [&] {
        for (auto& a : actors) {
            a.mixer->update(1.0 / 60.0);
            a.model->updateMatrixWorld();
            for (Mesh* part : a.parts) {
                part->skin->computeJointMatrices(part->matrixWorld, joints);
                benchmark::DoNotOptimize(joints.data());
            }
        }
    });
}
BENCHMARK(BM_FourActorsFrame)->MinTime(1.0);

}  // namespace
