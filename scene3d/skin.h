// Skeletal skinning: a skin binds a mesh's vertices to joint nodes of the same scene. Each vertex
// carries up to four joint indices and weights (Geometry::skinIndices / skinWeights); its drawn
// position is the weighted sum of jointMatrix[i] * bindPosition, where
//   jointMatrix[i] = inverse(meshWorld) * jointWorld[i] * inverseBindMatrix[i]
// so the mesh's own world matrix is applied afterwards exactly once, as for any other mesh.
#pragma once

#include <memory>
#include <vector>

#include "scene3d/math.h"

namespace vaylo::scene3d {

class Node;
class Geometry;

// The most joints one skinned mesh may use: the vertex shader holds this many matrices.
inline constexpr int kMaxSkinJoints = 32;

class Skin {
public:
    // Joints are held weakly: a joint removed from the scene counts as the identity.
    std::vector<std::weak_ptr<Node>> joints;
    std::vector<Mat4> inverseBindMatrices;  // one per joint

    // Writes one matrix per joint (the joints' world matrices must be current).
    void computeJointMatrices(const Mat4& meshWorld, std::vector<Mat4>& out) const;
};

// Where vertex `index` of `geometry` lands in the mesh's local space under `jointMatrices`.
// Matches the vertex shader; an unskinned geometry returns its bind position.
Vec3 skinnedPosition(const Geometry& geometry, size_t index,
                     const std::vector<Mat4>& jointMatrices);

// Deep copy of a subtree whose skinned meshes are rebound to the copies of their joints, so the
// copy can be posed independently. Joints outside the subtree stay bound to the originals.
// Geometry, materials and textures are shared, as with Node::clone.
std::shared_ptr<Node> cloneSkinned(const Node& root);

}  // namespace vaylo::scene3d
