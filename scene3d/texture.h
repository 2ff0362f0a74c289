// CPU-side texture: 8-bit RGBA pixels plus sampling settings. The renderer uploads it on first
// use and again whenever `version` changes. Shared by materials; immutable pixels by convention
// (call markChanged() after editing them).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class QImage;

namespace vaylo::scene3d {

class Texture {
public:
    enum class Wrap { Repeat, ClampToEdge, MirroredRepeat };
    enum class Filter { Nearest, Linear };

    // Row 0 of `rgba` is the top row of the picture. Returns nullptr when the size does not match.
    static std::shared_ptr<Texture> fromRgba(int width, int height, std::vector<std::uint8_t> rgba);
    static std::shared_ptr<Texture> fromImage(const QImage& image);

    int width() const { return m_width; }
    int height() const { return m_height; }
    const std::vector<std::uint8_t>& pixels() const { return m_pixels; }
    std::uint64_t id() const { return m_id; }
    std::uint64_t version() const { return m_version; }
    void markChanged() { ++m_version; }

    // Colour pictures are sRGB-encoded; data maps (metallic-roughness) are linear.
    bool srgb = true;
    // Our generated geometries put v = 1 at the top of the picture; glTF puts v = 0 there.
    bool flipY = true;
    bool mipmaps = true;
    Wrap wrapS = Wrap::ClampToEdge;
    Wrap wrapT = Wrap::ClampToEdge;
    Filter magFilter = Filter::Linear;
    Filter minFilter = Filter::Linear;
    // Maximum anisotropy of the minification filter (1: isotropic). Applied where the context
    // has EXT_texture_filter_anisotropic, capped at its maximum; ignored elsewhere.
    float anisotropy = 1.0f;

private:
    Texture() = default;
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint8_t> m_pixels;
    std::uint64_t m_id = 0;
    std::uint64_t m_version = 1;
};

}  // namespace vaylo::scene3d
