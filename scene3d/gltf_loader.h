// Loads binary glTF 2.0 (.glb) models into scene graph nodes: the node tree with names and
// transforms, triangle meshes, metallic-roughness materials (and KHR_materials_unlit) and the
// textures embedded in the file.
//
// Only self-contained files are accepted: every buffer and image must live in the file's binary
// chunk. A URI of any kind (external path or data URI) refuses the file, as do required
// extensions we cannot honour, out-of-range indices, accessors that reach past their buffer
// views and node cycles. Refusal returns an error, never a partial model.
//
// GL-free and reentrant: safe on a worker thread; the result shares nothing with other loads.
// Skins and animations in a file are skipped (with a warning) until the animation work lands.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "scene3d/node.h"

namespace vaylo::scene3d {

struct GltfLoadResult {
    std::shared_ptr<Node> root;  // null on failure
    std::string error;
    std::vector<std::string> warnings;
    explicit operator bool() const { return root != nullptr; }
};

GltfLoadResult loadGlb(std::span<const std::uint8_t> bytes);
// Reads a file the app ships (or the caller chose); the file's contents are checked as above.
GltfLoadResult loadGlbFile(const QString& path);

}  // namespace vaylo::scene3d
