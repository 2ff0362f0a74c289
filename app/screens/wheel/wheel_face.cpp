/*
 * Keeps the 3D wheel's slice materials and painted face texture in step with the options and the
 * screen size. prepareMaterials() swaps in colour-only materials; repaint() then paints a picture
 * on a later event-loop turn and maps it onto whichever materials are current. Replaced material
 * lists and textures go through the retire callback rather than being freed at once. settleSize()
 * and setFaceDiameter() only record sizes and report whether a repaint is due, so the caller must
 * start it. RunGuard tokens let a newer repaint or dispose() cancel one still waiting.
 */
#include "app/screens/wheel/wheel_face.h"

#include <qcoro/qcorotimer.h>
#include <QColor>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "app/screens/wheel/wheel_options.h"
#include "app/services/cosmetic_service.h"
#include "app/widgets/wheel3d/wheel3d_face.h"
#include "app/widgets/wheel3d/wheel3d_face_labels.h"

namespace vaylo {

WheelFace::WheelFace(CosmeticService& cosmetics, Retire retire, std::function<void()> applied)
    : m_cosmetics(cosmetics), m_retire(std::move(retire)), m_applied(std::move(applied)) {}

void WheelFace::retire(std::function<void()> release) {
    m_retire([release = std::move(release)] {
        // Any exception from the release is swallowed, so it cannot escape from the retire
        // callback.
        try {
            release();
        } catch (...) {
            // Releasing is best effort.
        }
    });
}

void WheelFace::prepareMaterials(int optionCount) {
    const CosmeticTheme& theme = m_cosmetics.activeTheme();
    std::vector<scene3d::MaterialPtr> materials;
    materials.reserve(static_cast<std::size_t>(std::max(optionCount, 0)));
    for (int i = 0; i < optionCount; ++i) {
        // Slice i takes theme colour i, and only the RGB bits are kept, so any alpha is dropped.
        const QColor c = QColor::fromRgba(theme.wheelColorValue(i));
        auto material = scene3d::Material::phong(
            scene3d::Color::fromHex(static_cast<std::uint32_t>(c.rgb() & 0xFFFFFF)));
        material->shininess = 24;
        material->flatShading = true;
        materials.push_back(std::move(material));
    }
    // The old list is moved out before the new one is stored, so it stays alive until the retire
    // callback clears it. The revision rises even when the count is unchanged.
    std::vector<scene3d::MaterialPtr> old = std::move(m_materials);
    m_materials = std::move(materials);
    ++m_materialRevision;
    // Nothing is retired for the first list or after dispose() emptied it.
    if (!old.empty())
        retire([old = std::move(old)]() mutable { old.clear(); });
}

void WheelFace::invalidateTexture() {
    // The materials still hold this texture in their map; only the face's own reference is handed
    // to retire.
    std::shared_ptr<scene3d::Texture> old = std::move(m_texture);
    m_texture.reset();
    if (old)
        retire([old = std::move(old)]() mutable { old.reset(); });
}

bool WheelFace::settleSize(const QScreen* screen) {
    // Without a screen the ratio is 1 and the shorter side is 0; wheelFaceTextureSide derives the
    // side from these.
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    const double shorter = screen ? std::min(screen->size().width(), screen->size().height()) : 0.0;
    const int side = wheelFaceTextureSide(ratio, shorter);
    // The first call always reports a change, even when the side equals the 1024 default.
    if (m_sizeKnown && side == m_textureSize)
        return false;
    m_sizeKnown = true;
    m_textureSize = side;
    return true;
}

bool WheelFace::setFaceDiameter(double pixels) {
    // Labels this small on screen still read.
    constexpr double kMinLabelPixels = 9;
    constexpr double kStep = 1.04;
    double share = 0;
    // At 1 px or less, including 0 for unknown, the share stays 0.
    if (pixels > 1) {
        // The diameter is rounded down to a power of 1.04, so resizes inside one 4 % band keep the
        // share: 395 px and 400 px both become 1.04^152 ≈ 388 px, giving 9 / 388 ≈ 0.023.
        const double stepped = std::pow(kStep, std::floor(std::log(pixels) / std::log(kStep)));
        share = kMinLabelPixels / stepped;
    }
    if (share == m_minLabelShare)
        return false;
    m_minLabelShare = share;
    return true;
}

QCoro::Task<> WheelFace::repaint(QStringList options) {
    const int n = static_cast<int>(options.size());
    if (n < WheelOptions::kMinOptions)
        co_return;
    // Taking a token invalidates the token of any repaint still waiting, so only the newest one
    // paints.
    const RunGuard::Token run = m_runs.beginRun();
    const CosmeticTheme& theme = m_cosmetics.activeTheme();
    std::vector<QColor> colors;
    for (int j = 0; j < n; ++j)
        colors.push_back(QColor::fromRgba(theme.wheelColorValue(j)));
    // The share, the labels, the colours and the side are read before the wait, so the picture
    // reflects the state at the time of the call.
    const double minLabelShare = m_minLabelShare;
    const QStringList labels = wheelFaceLabels(options, minLabelShare);
    const int side = m_textureSize;
    // Painted on a later turn of the event loop: a burst of edits paints only the last one.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!run)
        co_return;  // the face is gone, or a newer repaint began
    // Painting happens only after the token check, so a dropped run costs no painting work.
    const QImage face = paintWheelFace(colors, labels, side, minLabelShare);
    std::shared_ptr<scene3d::Texture> texture = scene3d::Texture::fromImage(face);
    // If no texture can be made, the materials keep whatever they had and applied is not called.
    if (!texture)
        co_return;
    texture->mipmaps = true;
    texture->minFilter = scene3d::Texture::Filter::Linear;
    texture->magFilter = scene3d::Texture::Filter::Linear;
    // The face is seen at an angle: keep the labels sharp across the tilted disc.
    texture->anisotropy = 4;
    // Every current material gets the same texture on a white base. Materials made by a later
    // prepareMaterials() stay plain until the next repaint.
    for (const scene3d::MaterialPtr& material : m_materials) {
        material->color = scene3d::Color{1, 1, 1};
        material->map = texture;
    }
    std::shared_ptr<scene3d::Texture> previous = std::move(m_texture);
    m_texture = texture;
    if (previous)
        retire([previous = std::move(previous)]() mutable { previous.reset(); });
    if (m_applied)
        m_applied();
}

void WheelFace::dispose() {
    // Ending the run makes a repaint waiting on its sleep return without touching the cleared
    // members. Here the texture and materials are dropped directly, not retired.
    m_runs.endRun();
    m_texture.reset();
    m_materials.clear();
}

}  // namespace vaylo
