/*
 * Builds die scene nodes. For each kind it loads a template group once from a packaged glTF binary
 * model, taking the node named after the kind and its "<kind>_numbers" node out of the loaded
 * scene. If no body node is found, it uses a plain solid instead. Templates stay cached by kind
 * until clear(). makeDie clones a template, resets its pose, multiplies its scale and gives each
 * mesh a fresh Phong material: the body in the die colour, the numbers in a label colour that
 * dieLabelHex picks from that colour's luminance.
 */
#include "app/widgets/dice3d/dice3d_models.h"

#include "app/shell/app_assets.h"
#include "scene3d/geometry.h"
#include "scene3d/gltf_loader.h"
#include "scene3d/material.h"
#include "scene3d/mesh.h"

#include "toolkit/core/debug_log.h"

#include <cmath>

namespace vaylo {

using namespace scene3d;

namespace {

// Converts one sRGB channel in [0, 1] to linear light. For example, 0.5 is past the 0.04045 knee,
// so it becomes ((0.5 + 0.055) / 1.055)^2.4 ≈ 0.214.
double linearised(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

// Alpha is ignored. Relative luminance uses the Rec. 709 weights on linearised channels. For
// 0x808080, each channel linearises to about 0.216, so luminance is about 0.216 and the label is
// white. For 0xFFFF00, luminance is about 0.93, above 0.48, so the label is 0x111111.
std::uint32_t dieLabelHex(std::uint32_t argb) {
    const double r = linearised(((argb >> 16) & 0xFF) / 255.0);
    const double g = linearised(((argb >> 8) & 0xFF) / 255.0);
    const double b = linearised((argb & 0xFF) / 255.0);
    const double luminance = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    return luminance > 0.48 ? 0x111111u : 0xFFFFFFu;
}

DieTemplateCache::DieTemplateCache(ModelPath modelPath) : m_modelPath(std::move(modelPath)) {
    if (!m_modelPath) {
        m_modelPath = [](DieKind kind) {
            // The asset names carry their folder under the bundle's asset root.
            QString relative = QString::fromStdString(dieModelAsset(kind));
            relative.remove(0, QStringLiteral("assets/").size());
            return appAssetPath(relative);
        };
    }
}

DieTemplateCache::~DieTemplateCache() = default;

void DieTemplateCache::clear() {
    m_templates.clear();
}

// Alpha is dropped from dieColor. The d6 is a box of side 4; the other three kinds are polyhedra
// built with 3.
std::shared_ptr<Node> DieTemplateCache::fallbackMesh(DieKind kind, std::uint32_t dieColor) {
    auto material = Material::phong(Color::fromHex(dieColor & 0xFFFFFFu));
    material->shininess = 10;
    GeometryPtr geometry;
    switch (kind) {
        case DieKind::d6:
            geometry = geometry::box(4, 4, 4);
            break;
        case DieKind::d8:
            geometry = geometry::octahedron(3);
            break;
        case DieKind::d12:
            geometry = geometry::dodecahedron(3);
            break;
        case DieKind::d20:
            geometry = geometry::icosahedron(3);
            break;
    }
    return Mesh::create(geometry, material);
}

// A cached template is returned as the same shared group, not a copy. A kind that fell back to a
// plain solid is cached too, so its model is not tried again until clear().
std::shared_ptr<Node> DieTemplateCache::templateFor(DieKind kind) {
    if (auto it = m_templates.find(kind); it != m_templates.end())
        return it->second;
    const std::string name = dieName(kind);
    auto group = std::make_shared<Group>();
    group->name = name + "_template";
    const QString path = m_modelPath(kind);
    // An empty path skips the loader and leads to the fallback. A failure is logged only when a
    // path was given and the loader returned error text.
    GltfLoadResult loaded = path.isEmpty() ? GltfLoadResult{} : loadGlbFile(path);
    if (!loaded && !path.isEmpty() && !loaded.error.empty())
        debugPrint("Failed to load " + dieModelAsset(kind) + ": " + loaded.error);
    Node* body = nullptr;
    Node* numbers = nullptr;
    if (loaded) {
        // The whole loaded tree is searched by exact name; if names repeat, the last node visited
        // wins.
        loaded.root->traverse([&](Node& node) {
            if (node.name == name)
                body = &node;
            else if (node.name == name + "_numbers")
                numbers = &node;
        });
    }
    // The fallback colour here is replaced anyway when makeDie repaints every mesh.
    if (!body) {
        group->add(fallbackMesh(kind, 0xFF1565C0));
    } else {
        // Keep the nodes alive while they move from the loaded scene into the template.
        std::shared_ptr<Node> bodyNode, numbersNode;
        // traverse yields only raw pointers, so the owning shared_ptr is found among the parent's
        // children. Without it, removeFromParent could free the node. A node without a parent,
        // such as the loaded root, is skipped, and a body found that way falls back to the plain
        // solid.
        for (Node* wanted : {body, numbers}) {
            if (!wanted || !wanted->parent())
                continue;
            for (const auto& child : wanted->parent()->children())
                if (child.get() == wanted)
                    (wanted == body ? bodyNode : numbersNode) = child;
        }
        // The body's own transform is reset so that the template's size comes only from the
        // group's dieScale. The numbers node keeps its local transform inside the group.
        if (bodyNode) {
            bodyNode->removeFromParent();
            bodyNode->position = {0, 0, 0};
            bodyNode->quaternion = Quat{};
            bodyNode->scale = {1, 1, 1};
            group->add(bodyNode);
            const double s = dieScale(kind);
            group->scale = {s, s, s};
            if (numbersNode) {
                numbersNode->removeFromParent();
                group->add(numbersNode);
            }
        } else {
            group->add(fallbackMesh(kind, 0xFF1565C0));
        }
    }
    m_templates.emplace(kind, group);
    return group;
}

std::shared_ptr<Node> DieTemplateCache::makeDie(DieKind kind, double factor,
                                                std::uint32_t dieColor) {
    // The clone's pose is cleared and its scale multiplied: a template scale of 2 with factor 0.75
    // gives 1.5 on each axis.
    auto die = templateFor(kind)->clone();
    die->position = {0, 0, 0};
    die->quaternion = Quat{};
    die->scale = {die->scale.x * factor, die->scale.y * factor, die->scale.z * factor};
    const std::uint32_t body = dieColor & 0xFFFFFFu;
    const std::uint32_t label = dieLabelHex(dieColor);
    const std::string numbersName = dieName(kind) + "_numbers";
    // Every mesh gets its own new material, so repainting one die never changes another or the
    // template.
    die->traverse([&](Node& node) {
        auto* mesh = dynamic_cast<Mesh*>(&node);
        if (!mesh)
            return;
        auto material = Material::phong(Color{});
        if (mesh->name == numbersName) {
            material->color = Color::fromHex(label);
            material->shininess = 30;
            // Only white labels get a faint 0x333333 glow; dark labels get none.
            material->emissive = Color::fromHex(label == 0xFFFFFFu ? 0x333333 : 0);
            // The glyphs are the picture's shape: keep it, blended, so that small far dice keep
            // their numbers where an alpha test would cut the thinned glyphs away.
            if (const Material* old = mesh->material()) {
                // The glyph texture is carried over from the cloned mesh's current material.
                // Blending without depth writes keeps the thin glyph edges from hiding each other.
                material->map = old->map;
                material->transparent = true;
                material->depthWrite = false;
            }
        } else {
            material->color = Color::fromHex(body);
            material->shininess = 26;
            material->emissive = Color::fromHex(0x111111);
        }
        // Every material slot, and at least one, gets the same material, so a multi-material mesh
        // becomes one colour.
        mesh->materials.assign(std::max<std::size_t>(1, mesh->materials.size()), material);
        mesh->castShadow = true;
    });
    return die;
}

}  // namespace vaylo
