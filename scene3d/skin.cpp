/*
 * Skinning on the CPU side: computeJointMatrices builds the per-joint matrices that
 * skinnedPosition then blends for one vertex, and cloneSkinned copies a subtree and rebinds its
 * skins. pairNodes pairs each original node with its copy by walking both trees in step.
 */
#include "scene3d/skin.h"

#include <unordered_map>

#include "scene3d/geometry.h"
#include "scene3d/mesh.h"
#include "scene3d/node.h"

namespace vaylo::scene3d {

void Skin::computeJointMatrices(const Mat4& meshWorld, std::vector<Mat4>& out) const {
    out.resize(joints.size());
    const Mat4 toMesh = meshWorld.inverse();
    for (size_t i = 0; i < joints.size(); ++i) {
        const auto joint = joints[i].lock();
        // A joint without its own inverse bind matrix, or whose node has expired, gets a default
        // Mat4.
        const Mat4 ibm = i < inverseBindMatrices.size() ? inverseBindMatrices[i] : Mat4{};
        out[i] = joint ? toMesh * joint->matrixWorld * ibm : Mat4{};
    }
}

Vec3 skinnedPosition(const Geometry& g, size_t index, const std::vector<Mat4>& jointMatrices) {
    const Vec3 p{g.positions[index * 3], g.positions[index * 3 + 1], g.positions[index * 3 + 2]};
    // Skinning data must hold exactly four entries per vertex, in both arrays: 10 vertices mean 30
    // positions and 40 indices and weights; anything else falls back to the bind position.
    if (g.skinIndices.size() != g.positions.size() / 3 * 4 ||
        g.skinWeights.size() != g.skinIndices.size()) {
        return p;
    }
    Vec3 sum;
    for (int k = 0; k < 4; ++k) {
        const float w = g.skinWeights[index * 4 + k];
        if (w == 0.0f)
            continue;
        const auto j = size_t(g.skinIndices[index * 4 + k]);
        // An out-of-range joint index blends the bind position in with its weight; weights are not
        // normalised, so weights summing to 0.5 pull the point halfway towards the origin.
        const Vec3 q = j < jointMatrices.size() ? jointMatrices[j].transformPoint(p) : p;
        sum += q * double(w);
    }
    return sum;
}

namespace {

void pairNodes(const Node& original, const std::shared_ptr<Node>& copy,
               std::unordered_map<const Node*, std::shared_ptr<Node>>& map) {
    map.emplace(&original, copy);
    const auto& a = original.children();
    const auto& b = copy->children();
    // Children are paired by position, up to the shorter list.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        pairNodes(*a[i], b[i], map);
}

}  // namespace

std::shared_ptr<Node> cloneSkinned(const Node& root) {
    auto copy = root.clone();
    std::unordered_map<const Node*, std::shared_ptr<Node>> map;
    pairNodes(root, copy, map);
    copy->traverse([&](Node& node) {
        if (node.kind() != Node::Kind::Mesh)
            return;
        auto& mesh = static_cast<Mesh&>(node);
        if (!mesh.skin)
            return;
        // The Skin is copied so the original mesh's skin keeps its joints; joints not found in the
        // map stay bound to the originals.
        auto skin = std::make_shared<Skin>(*mesh.skin);
        for (auto& joint : skin->joints) {
            const auto original = joint.lock();
            if (!original)
                continue;
            if (auto it = map.find(original.get()); it != map.end())
                joint = it->second;
        }
        mesh.skin = std::move(skin);
    });
    return copy;
}

}  // namespace vaylo::scene3d
