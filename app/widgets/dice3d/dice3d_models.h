// Die objects of the stage: one template per kind, loaded once from the kind's packaged model
// (or a plain solid of the kind when the model cannot be used), cloned for every die at the
// die's scale and painted in the owner's die colour with numbers that stay readable on it.
//
// Ownership: the cache owns its templates; clones share their geometry and own new materials.
// Threading: UI thread. Loading reads a small file synchronously (a few tens of kilobytes).
#pragma once

#include "app/tactile/die_kind.h"
#include "scene3d/node.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace vaylo {

// The number colour on a die colour: 0x111111 on light dice, white on dark ones.
std::uint32_t dieLabelHex(std::uint32_t argb);

class DieTemplateCache {
public:
    // Where a kind's model file is; the packaged asset unless a test says otherwise.
    using ModelPath = std::function<QString(DieKind)>;

    explicit DieTemplateCache(ModelPath modelPath = {});
    ~DieTemplateCache();

    // The kind's template group "<kind>_template", loaded on first use.
    std::shared_ptr<scene3d::Node> templateFor(DieKind kind);
    bool isLoaded(DieKind kind) const { return m_templates.count(kind) > 0; }
    // A die: a clone of the template scaled by factor, painted in dieColor (ARGB).
    std::shared_ptr<scene3d::Node> makeDie(DieKind kind, double factor, std::uint32_t dieColor);
    // Drops every template (their GPU copies go with the renderer's unused-object sweep).
    void clear();

    // A plain solid of the kind, used when its model cannot be.
    static std::shared_ptr<scene3d::Node> fallbackMesh(DieKind kind, std::uint32_t dieColor);

private:
    ModelPath m_modelPath;
    std::map<DieKind, std::shared_ptr<scene3d::Node>> m_templates;
};

}  // namespace vaylo
