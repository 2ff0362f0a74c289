/*
 * Builds what the 3D wheel's face needs from the current options and theme: one flat-shaded Phong
 * material per option, and one texture painted from the option labels that every material then
 * shares as its map. prepareFaceMaterials and rebuildFaceTexture swap in new objects and hand the
 * old ones to retireAfterRendererFrames instead of dropping them on the spot. settleTextureSize
 * picks the texture side from the screen and starts a repaint only when that side changes or is
 * first known. rebuildFaceTexture yields one event-loop turn and then checks its run token, so
 * only the latest of several queued repaints installs a texture.
 */
#include "app/screens/wheel/wheel_screen.h"

#include <qcoro/qcorotimer.h>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "app/services/cosmetic_service.h"
#include "app/widgets/wheel3d/wheel3d_face.h"
#include "toolkit/base/fire_and_forget.h"

// The wheel face: one material per option and the painted picture that becomes their texture.

namespace vaylo {

void WheelScreen::prepareFaceMaterials() {
    std::vector<scene3d::MaterialPtr> materials;
    materials.reserve(static_cast<std::size_t>(m_options.size()));
    for (int i = 0; i < m_options.size(); ++i) {
        const QColor c = QColor::fromRgba(theme().wheelColorValue(i));
        auto material = scene3d::Material::phong(
            scene3d::Color::fromHex(static_cast<std::uint32_t>(c.rgb() & 0xFFFFFF)));
        material->shininess = 24;
        material->flatShading = true;
        materials.push_back(std::move(material));
    }
    // The previous set is moved out rather than dropped here, so its release waits for
    // retireAfterRendererFrames; an empty previous set (first build) is not queued at all.
    std::vector<scene3d::MaterialPtr> old = std::move(m_faceMaterials);
    m_faceMaterials = std::move(materials);
    // Bumped on every rebuild, even when the option count stays the same.
    ++m_materialRevision;
    if (!old.empty())
        retireAfterRendererFrames([old = std::move(old)]() mutable { old.clear(); });
}

void WheelScreen::invalidateFaceTexture() {
    std::shared_ptr<scene3d::Texture> old = std::move(m_faceTexture);
    m_faceTexture.reset();
    if (old)
        retireAfterRendererFrames([old = std::move(old)]() mutable { old.reset(); });
}

void WheelScreen::retireAfterRendererFrames(std::function<void()> action) {
    // Exceptions from the release action are swallowed, so a throwing destructor cannot escape
    // from the stage's or the timer's callback.
    auto guarded = [action = std::move(action)] {
        try {
            action();
        } catch (...) {
            // Releasing is best effort.
        }
    };
    if (m_stage)
        m_stage->afterRendererFrames(std::move(guarded));
    else
        QTimer::singleShot(0, std::move(guarded));
}

void WheelScreen::settleTextureSize() {
    const QScreen* s = screen();
    // With no screen the ratio falls back to 1 and the shorter side to 0, and wheelFaceTextureSide
    // decides what that gives.
    const double ratio = s ? s->devicePixelRatio() : 1.0;
    const double shorter = s ? std::min(s->size().width(), s->size().height()) : 0.0;
    const int side = wheelFaceTextureSide(ratio, shorter);
    // The first call always paints. Later calls paint only when the computed side differs from the
    // one in use.
    if (!m_faceSizeKnown || side != m_faceTextureSize) {
        m_faceSizeKnown = true;
        m_faceTextureSize = side;
        fireAndForget(rebuildFaceTexture(), "WheelFace");
    }
}

QCoro::Task<> WheelScreen::rebuildFaceTexture() {
    const int n = static_cast<int>(m_options.size());
    // Fewer than kMinOptions options leaves the current texture and materials as they are.
    if (n < kMinOptions)
        co_return;
    const LifetimeGuard::Token run = m_faceRuns.beginRun();
    QStringList texts;
    std::vector<QColor> colors;
    for (int j = 0; j < n; ++j) {
        texts << m_options[j];
        colors.push_back(QColor::fromRgba(theme().wheelColorValue(j)));
    }
    const QStringList labels = wheelFaceLabels(texts);
    // Texts, colours and side are read before the await, so the paint uses the values from when
    // this run began.
    const int side = m_faceTextureSize;
    // Painted on a later turn of the event loop: a burst of edits paints only the last one.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!run)
        co_return;  // the screen is gone, or a newer repaint began
    const QImage face = paintWheelFace(colors, labels, side);
    std::shared_ptr<scene3d::Texture> texture = scene3d::Texture::fromImage(face);
    // If the image cannot become a texture, the previous texture stays installed.
    if (!texture)
        co_return;
    texture->mipmaps = true;
    texture->minFilter = scene3d::Texture::Filter::Linear;
    texture->magFilter = scene3d::Texture::Filter::Linear;
    // The face is seen at an angle: keep the labels sharp across the tilted disc.
    texture->anisotropy = 4;
    // Each material is set to white and given the same texture, so the per-option colour from
    // prepareFaceMaterials no longer shows as the material colour.
    for (const scene3d::MaterialPtr& material : m_faceMaterials) {
        material->color = scene3d::Color{1, 1, 1};
        material->map = texture;
    }
    std::shared_ptr<scene3d::Texture> previous = std::move(m_faceTexture);
    m_faceTexture = texture;
    if (previous)
        retireAfterRendererFrames([previous = std::move(previous)]() mutable { previous.reset(); });
    if (m_stage)
        m_stage->refreshPicture();
    emit faceTextureApplied();
}

}  // namespace vaylo
