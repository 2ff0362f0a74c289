// Drawable node: geometry plus one material, or one material per geometry group.
#pragma once

#include <memory>
#include <vector>

#include "scene3d/geometry.h"
#include "scene3d/material.h"
#include "scene3d/node.h"
#include "scene3d/skin.h"

namespace vaylo::scene3d {

// A Node the renderer can draw: kind() reports Mesh, and its geometry, materials, primitive and
// skin are public fields that callers set directly.
class Mesh : public Node {
public:
    enum class Primitive { Triangles, Lines, Points };

    Mesh() = default;
    // Wraps the single material in a one-entry list, so material() returns it.
    Mesh(GeometryPtr g, MaterialPtr m, Primitive p = Primitive::Triangles)
        : geometry(std::move(g)), materials{std::move(m)}, primitive(p) {}
    // Per-group materials; primitive stays Triangles.
    Mesh(GeometryPtr g, std::vector<MaterialPtr> ms)
        : geometry(std::move(g)), materials(std::move(ms)) {}

    // The three factories differ only in the Primitive they pass.
    static std::shared_ptr<Mesh> create(GeometryPtr g, MaterialPtr m) {
        return std::make_shared<Mesh>(std::move(g), std::move(m));
    }
    static std::shared_ptr<Mesh> createPoints(GeometryPtr g, MaterialPtr m) {
        return std::make_shared<Mesh>(std::move(g), std::move(m), Primitive::Points);
    }
    static std::shared_ptr<Mesh> createLines(GeometryPtr g, MaterialPtr m) {
        return std::make_shared<Mesh>(std::move(g), std::move(m), Primitive::Lines);
    }

    Kind kind() const override { return Kind::Mesh; }
    // Only the first entry is returned; nullptr when the list is empty.
    Material* material() const { return materials.empty() ? nullptr : materials.front().get(); }

    GeometryPtr geometry;
    std::vector<MaterialPtr> materials;
    Primitive primitive = Primitive::Triangles;
    // Set for a skinned mesh (its geometry has skin indices and weights); shared by plain clones.
    std::shared_ptr<Skin> skin;

protected:
    // Built through the list constructor, so primitive is restored afterwards; geometry, materials
    // and skin pointers are shared rather than duplicated, and children are attached by
    // Node::clone.
    std::shared_ptr<Node> cloneSelf() const override {
        auto m = std::make_shared<Mesh>(geometry, materials);
        copyBaseTo(*m);
        m->primitive = primitive;
        m->skin = skin;
        return m;
    }
};

using MeshPtr = std::shared_ptr<Mesh>;

}  // namespace vaylo::scene3d
