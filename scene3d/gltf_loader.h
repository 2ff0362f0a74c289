// Loads binary glTF 2.0 (.glb) models into scene graph nodes: the node tree with names and
// transforms, triangle meshes, metallic-roughness materials (and KHR_materials_unlit) and the
// textures embedded in the file.
//
// Only self-contained files are accepted: every buffer and image must live in the file's binary
// chunk. A URI of any kind (external path or data URI) refuses the file, as do required
// extensions we cannot honour, out-of-range indices, accessors that reach past their buffer
// views and node cycles. Refusal returns an error, never a partial model.
//
// Skins (joints and inverse bind matrices, with JOINTS_0/WEIGHTS_0 vertex data) and animations
// (translation, rotation and scale channels) are read; a node that an animation targets and that
// has no name (or shares its name) is named "node<index>" so its tracks bind to it alone. Cubic
// spline channels keep their key values and play linearly; morph-weight channels are skipped
// with a warning.
//
// GL-free and reentrant: safe on a worker thread; the result shares nothing with other loads.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "scene3d/animation.h"
#include "scene3d/node.h"
#include "scene3d/skin.h"

namespace vaylo::scene3d {

// Caps for files from outside the app (a file is refused when it exceeds one). The defaults
// only hold what the renderer can draw.
struct GlbLimits {
    size_t maxBytes = size_t(-1);
    size_t maxNodes = size_t(-1);
    size_t maxVertices = size_t(-1);  // summed over every primitive
    size_t maxAnimations = size_t(-1);
    size_t maxKeys = size_t(-1);  // summed over every channel
    size_t maxImagePixels = size_t(-1);
    int maxJoints = kMaxSkinJoints;  // per skin; never above kMaxSkinJoints
};

struct GltfLoadResult {
    std::shared_ptr<Node> root;  // null on failure
    std::vector<std::shared_ptr<AnimationClip>> animations;
    std::string error;
    std::vector<std::string> warnings;
    explicit operator bool() const { return root != nullptr; }
};

GltfLoadResult loadGlb(std::span<const std::uint8_t> bytes, const GlbLimits& limits = {});
// Reads a file the app ships (or the caller chose); the file's contents are checked as above,
// and a file larger than limits.maxBytes is not read at all.
GltfLoadResult loadGlbFile(const QString& path, const GlbLimits& limits = {});

}  // namespace vaylo::scene3d
