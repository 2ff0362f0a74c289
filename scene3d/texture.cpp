/*
 * Builds textures from raw RGBA bytes or from a QImage, giving each one an id from a process-wide
 * counter.
 */
#include "scene3d/texture.h"

#include <QImage>
#include <atomic>
#include <cstring>

namespace vaylo::scene3d {

namespace {
std::uint64_t nextTextureId() {
    // Ids start at 1 and the counter is atomic, so threads creating textures at once still get
    // distinct ids.
    static std::atomic<std::uint64_t> next{1};
    return next++;
}
}  // namespace

std::shared_ptr<Texture> Texture::fromRgba(int width, int height, std::vector<std::uint8_t> rgba) {
    if (width <= 0 || height <= 0)
        return nullptr;
    // For example, a 2×3 texture needs exactly 24 bytes.
    if (rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return nullptr;
    std::shared_ptr<Texture> t(new Texture());
    t->m_width = width;
    t->m_height = height;
    t->m_pixels = std::move(rgba);
    t->m_id = nextTextureId();
    return t;
}

std::shared_ptr<Texture> Texture::fromImage(const QImage& image) {
    if (image.isNull())
        return nullptr;
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const int w = rgba.width(), h = rgba.height();
    std::vector<std::uint8_t> bytes(static_cast<size_t>(w) * h * 4);
    // Only w*4 bytes of each scan line are copied, whatever the image's line stride.
    for (int y = 0; y < h; ++y) {
        std::memcpy(bytes.data() + static_cast<size_t>(y) * w * 4, rgba.constScanLine(y),
                    static_cast<size_t>(w) * 4);
    }
    return fromRgba(w, h, std::move(bytes));
}

}  // namespace vaylo::scene3d
