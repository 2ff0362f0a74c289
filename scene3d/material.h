// Surface description shared by meshes. One class covers every shading model; `model` picks the
// shader and the fields that model reads. Colours are linear (see Color::fromHex).
#pragma once

#include <cstdint>
#include <memory>

#include "scene3d/math.h"
#include "scene3d/texture.h"

namespace vaylo::scene3d {

enum class ShadingModel {
    Unlit,     // colour (and map) only; no lights
    Lambert,   // diffuse
    Phong,     // diffuse + Blinn-Phong specular
    Standard,  // metallic-roughness with image-based light from the scene's environment
    Points,    // point sprites: colour, size
    Lines,     // line segments: colour
};

enum class Side { Front, Back, Double };

// A number given to each material when it is made (a copy is a new material with a new number).
// Materials are made in the same order on every run, so ordering draws by it is repeatable,
// unlike ordering by address.
class MaterialId {
public:
    MaterialId() : m_value(next()) {}
    MaterialId(const MaterialId&) : m_value(next()) {}
    MaterialId& operator=(const MaterialId&) { return *this; }
    std::uint64_t value() const { return m_value; }

private:
    static std::uint64_t next();
    std::uint64_t m_value;
};

class Material {
public:
    explicit Material(ShadingModel m = ShadingModel::Standard) : model(m) {}

    std::uint64_t id() const { return m_id.value(); }

    static std::shared_ptr<Material> unlit(Color c) { return make(ShadingModel::Unlit, c); }
    static std::shared_ptr<Material> lambert(Color c) { return make(ShadingModel::Lambert, c); }
    static std::shared_ptr<Material> phong(Color c) { return make(ShadingModel::Phong, c); }
    static std::shared_ptr<Material> standard(Color c) { return make(ShadingModel::Standard, c); }
    static std::shared_ptr<Material> points(Color c, double size) {
        auto m = make(ShadingModel::Points, c);
        m->pointSize = size;
        return m;
    }
    static std::shared_ptr<Material> lines(Color c) { return make(ShadingModel::Lines, c); }

    std::shared_ptr<Material> clone() const { return std::make_shared<Material>(*this); }

    ShadingModel model;
    Color color{1, 1, 1};
    Color emissive{0, 0, 0};
    double emissiveIntensity = 1;
    Color specular = Color::fromHex(0x111111);  // Phong
    double shininess = 30;                      // Phong
    double metalness = 0;                       // Standard
    double roughness = 1;                       // Standard
    double envMapIntensity = 1;                 // Standard, times the scene's environment intensity
    double opacity = 1;
    bool transparent = false;
    Side side = Side::Front;
    bool depthWrite = true;
    bool depthTest = true;
    bool toneMapped = true;
    bool fog = true;
    bool flatShading = false;
    bool vertexColors = false;
    // Alpha below this is discarded (glTF MASK mode); 0 disables the test.
    double alphaCutoff = 0;
    double pointSize = 1;                  // Points: pixels, or world units with sizeAttenuation
    bool sizeAttenuation = true;           // Points
    std::shared_ptr<Texture> map;          // base colour (sRGB)
    std::shared_ptr<Texture> emissiveMap;  // sRGB
    std::shared_ptr<Texture> metalRoughnessMap;  // linear; roughness in G, metalness in B

private:
    MaterialId m_id;

    static std::shared_ptr<Material> make(ShadingModel m, Color c) {
        auto mat = std::make_shared<Material>(m);
        mat->color = c;
        return mat;
    }
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace vaylo::scene3d
