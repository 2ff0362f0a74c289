// The wheel face: one slice material per option, and the painted picture of the whole face
// (coloured slices, fitted labels, numbered badges) that becomes their texture. The materials are
// plain-coloured from each option change until the new picture reaches them; only the latest
// repaint is applied. Replaced materials and textures are released after the renderer has drawn
// two more frames, never while it may still use them.
//
// Ownership: owns the materials and the texture; the theme service outlives it. A repaint in
// flight when the face is disposed or destroyed is dropped. Threading: UI thread only.
#pragma once

#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "scene3d/material.h"
#include "scene3d/texture.h"
#include "toolkit/base/lifetime_guard.h"

#include <qcoro/qcorotask.h>

class QScreen;

namespace vaylo {

class CosmeticService;

class WheelFace {
public:
    // Runs an action once the renderer no longer uses what it releases.
    using Retire = std::function<void(std::function<void()>)>;

    // `applied`: a new picture reached the materials.
    WheelFace(CosmeticService& cosmetics, Retire retire, std::function<void()> applied);

    const std::vector<scene3d::MaterialPtr>& materials() const { return m_materials; }
    // Raised at every new list of materials.
    std::uint64_t materialRevision() const { return m_materialRevision; }
    const std::shared_ptr<scene3d::Texture>& texture() const { return m_texture; }

    // New plain-coloured materials for `optionCount` options; the old ones are retired.
    void prepareMaterials(int optionCount);
    // The texture on show is retired (the materials keep it until the next picture).
    void invalidateTexture();
    // The texture side for a screen; true when it was unknown or changed (the face then needs a
    // repaint).
    bool settleSize(const QScreen* screen);
    // How many px across the face shows on screen (0: unknown). Labels are painted to read at
    // 9 px or more there, shortened where they would have to shrink below. True when the labels
    // may change with it (the face then needs a repaint).
    bool setFaceDiameter(double pixels);
    // Paints the face of `options` on a later turn of the event loop and puts it on the current
    // materials; completes when applied or dropped (fewer than two options, or a newer repaint
    // or the disposal came first).
    QCoro::Task<> repaint(QStringList options);
    // Drops a repaint in flight and lets go of the texture and materials.
    void dispose();

private:
    void retire(std::function<void()> release);

    CosmeticService& m_cosmetics;
    Retire m_retire;
    std::function<void()> m_applied;
    std::vector<scene3d::MaterialPtr> m_materials;
    std::uint64_t m_materialRevision = 0;
    std::shared_ptr<scene3d::Texture> m_texture;
    RunGuard m_runs;
    // The smallest label size as a share of the face's side: 9 px over the face's width on
    // screen, taken in steps of 4 % so that small resizes keep the labels. 0: unknown.
    double m_minLabelShare = 0;
    bool m_sizeKnown = false;
    int m_textureSize = 1024;
};

}  // namespace vaylo
