// What the renderer's files share and nobody else sees: the uniform table, texture units, small
// GL helpers, and the GPU objects and per-frame records the renderer keeps.
#pragma once

#include "scene3d/renderer.h"

#include <QOpenGLContext>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "scene3d/light.h"
#include "scene3d/mesh.h"
#include "scene3d/shader_library.h"

namespace vaylo::scene3d {

namespace renderer_detail {

// Desktop-only enums (absent from the ES headers Qt may be built against).
inline constexpr GLenum kProgramPointSize = 0x8642;
inline constexpr GLenum kTextureCubeMapSeamless = 0x884F;
// EXT_texture_filter_anisotropic (not in the ES 3.0 headers).
inline constexpr GLenum kTextureMaxAnisotropy = 0x84FE;
inline constexpr GLenum kMaxTextureMaxAnisotropy = 0x84FF;

enum Uniform : int {
    uModel,
    uNormalMatrix,
    uViewProjection,
    uView,
    uPointSize,
    uPointScale,
    uColor,
    uOpacity,
    uEmissive,
    uSpecular,
    uShininess,
    uMetalness,
    uRoughness,
    uAlphaCutoff,
    uCameraPosition,
    uExposure,
    uAmbient,
    uHemiSky,
    uHemiGround,
    uHemiDirection,
    uDirDirection,
    uDirColor,
    uDirShadow,
    uPointPosition,
    uPointColor,
    uPointRange,
    uShadowMatrix,
    uShadowParams,
    uEnvIntensity,
    uEnvMaxLod,
    uFogColor,
    uFogParams,
    uJoints,
    kUniformCount
};

inline const char* const kUniformNames[kUniformCount] = {
    "uModel",        "uNormalMatrix", "uViewProjection", "uView",          "uPointSize",
    "uPointScale",   "uColor",        "uOpacity",        "uEmissive",      "uSpecular",
    "uShininess",    "uMetalness",    "uRoughness",      "uAlphaCutoff",   "uCameraPosition",
    "uExposure",     "uAmbient",      "uHemiSky",        "uHemiGround",    "uHemiDirection",
    "uDirDirection", "uDirColor",     "uDirShadow",      "uPointPosition", "uPointColor",
    "uPointRange",   "uShadowMatrix", "uShadowParams",   "uEnvIntensity",  "uEnvMaxLod",
    "uFogColor",     "uFogParams",    "uJoints",
};

// Texture units by role.
inline constexpr int kUnitMap = 0, kUnitEmissive = 1, kUnitMetalRough = 2, kUnitShadow0 = 3,
                     kUnitShadow1 = 4, kUnitEnv = 5, kUnitScratch = 7;

inline std::array<float, 9> normalMatrix(const Mat4& m) {
    // Inverse transpose of the upper 3x3, so normals stay perpendicular under non-uniform scale.
    const double a = m.at(0, 0), b = m.at(0, 1), c = m.at(0, 2);
    const double d = m.at(1, 0), e = m.at(1, 1), f = m.at(1, 2);
    const double g = m.at(2, 0), h = m.at(2, 1), i = m.at(2, 2);
    const double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const double D = -(b * i - c * h), E = a * i - c * g, F = -(a * h - b * g);
    const double G = b * f - c * e, H = -(a * f - c * d), I = a * e - b * d;
    double det = a * A + b * B + c * C;
    if (det == 0)
        det = 1;
    // (M^-1)^T = cofactor matrix / det; stored column-major.
    return {float(A / det), float(D / det), float(G / det), float(B / det), float(E / det),
            float(H / det), float(C / det), float(F / det), float(I / det)};
}

struct Plane {
    double a, b, c, d;
};

inline std::array<Plane, 6> frustumPlanes(const Mat4& m) {
    auto row = [&](int r) {
        return std::array<double, 4>{m.at(r, 0), m.at(r, 1), m.at(r, 2), m.at(r, 3)};
    };
    const auto r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    std::array<Plane, 6> p{};
    auto make = [](const std::array<double, 4>& x, const std::array<double, 4>& y, double s) {
        Plane pl{x[0] + s * y[0], x[1] + s * y[1], x[2] + s * y[2], x[3] + s * y[3]};
        const double len = std::sqrt(pl.a * pl.a + pl.b * pl.b + pl.c * pl.c);
        if (len > 0)
            pl = {pl.a / len, pl.b / len, pl.c / len, pl.d / len};
        return pl;
    };
    p[0] = make(r3, r0, 1);
    p[1] = make(r3, r0, -1);
    p[2] = make(r3, r1, 1);
    p[3] = make(r3, r1, -1);
    p[4] = make(r3, r2, 1);
    p[5] = make(r3, r2, -1);
    return p;
}

inline bool sphereVisible(const std::array<Plane, 6>& planes, const Vec3& c, double r) {
    for (const Plane& p : planes) {
        if (p.a * c.x + p.b * c.y + p.c * c.z + p.d < -r)
            return false;
    }
    return true;
}

inline void setVec3(QOpenGLExtraFunctions* f, GLint loc, const Color& c) {
    if (loc >= 0)
        f->glUniform3f(loc, float(c.r), float(c.g), float(c.b));
}
inline void setVec3(QOpenGLExtraFunctions* f, GLint loc, const Vec3& v) {
    if (loc >= 0)
        f->glUniform3f(loc, float(v.x), float(v.y), float(v.z));
}
inline void setFloat(QOpenGLExtraFunctions* f, GLint loc, double v) {
    if (loc >= 0)
        f->glUniform1f(loc, float(v));
}
inline void setMat4(QOpenGLExtraFunctions* f, GLint loc, const Mat4& m) {
    if (loc < 0)
        return;
    const auto a = m.toFloat();
    f->glUniformMatrix4fv(loc, 1, GL_FALSE, a.data());
}

// Joint matrices of a skinned mesh relative to the mesh, as the vertex shader expects them.
inline void uploadJoints(QOpenGLExtraFunctions* f, GLint loc, const Mesh& mesh,
                         std::vector<float>& scratch) {
    if (loc < 0 || !mesh.skin)
        return;
    std::vector<Mat4> joints;
    mesh.skin->computeJointMatrices(mesh.matrixWorld, joints);
    const size_t n = std::min<size_t>(joints.size(), kMaxSkinJoints);
    scratch.resize(n * 16);
    for (size_t i = 0; i < n; ++i) {
        const auto a = joints[i].toFloat();
        std::copy(a.begin(), a.end(), scratch.begin() + long(i * 16));
    }
    if (n > 0)
        f->glUniformMatrix4fv(loc, GLsizei(n), GL_FALSE, scratch.data());
}

// A render order as an unsigned number that sorts as the signed one does.
inline std::uint64_t orderBits(int order) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(order) + (std::int64_t(1) << 31));
}

// A depth as an unsigned number that sorts as the double does (negative ones included).
inline std::uint64_t depthBits(double depth) {
    const auto bits = std::bit_cast<std::uint64_t>(depth == 0.0 ? 0.0 : depth);
    return (bits >> 63) ? ~bits : bits | (std::uint64_t(1) << 63);
}

}  // namespace renderer_detail

// Every GPU object below owns its GL names and hands them to the renderer's deletion queue when it
// goes (erased from a cache, replaced, or at dispose()), so there is one path by which names are
// deleted: the queue, drained with the context current. They are held by unique_ptr and are
// neither copied nor moved.
struct Renderer::GpuObject {
    explicit GpuObject(std::shared_ptr<DeletionQueue> queue) : queue(std::move(queue)) {}
    GpuObject(const GpuObject&) = delete;
    GpuObject& operator=(const GpuObject&) = delete;

    void release(DeletionQueue::Kind kind, GLuint name) const {
        if (name)
            queue->push(kind, name);
    }

    std::shared_ptr<DeletionQueue> queue;
};

struct Renderer::Program : GpuObject {
    using GpuObject::GpuObject;
    ~Program() { release(DeletionQueue::Kind::Program, id); }
    GLuint id = 0;
    std::array<GLint, renderer_detail::kUniformCount> loc{};
    std::uint64_t passStamp = 0;
};

struct Renderer::GpuGeometry : GpuObject {
    using GpuObject::GpuObject;
    ~GpuGeometry() {
        release(DeletionQueue::Kind::VertexArray, vao);
        for (GLuint buffer : vbo)
            release(DeletionQueue::Kind::Buffer, buffer);
        release(DeletionQueue::Kind::Buffer, ebo);
    }
    std::weak_ptr<Geometry> owner;
    std::uint64_t version = 0;
    GLuint vao = 0;
    std::array<GLuint, 6> vbo{};
    GLuint ebo = 0;
    GLsizei count = 0;
    bool indexed = false;
};

struct Renderer::GpuTexture : GpuObject {
    using GpuObject::GpuObject;
    ~GpuTexture() { release(DeletionQueue::Kind::Texture, id); }
    std::weak_ptr<Texture> owner;
    std::uint64_t version = 0;
    GLuint id = 0;
};

struct Renderer::ShadowMap : GpuObject {
    using GpuObject::GpuObject;
    ~ShadowMap() {
        release(DeletionQueue::Kind::Framebuffer, fbo);
        release(DeletionQueue::Kind::Texture, texture);
    }
    GLuint texture = 0;
    GLuint fbo = 0;
    int width = 0;
    int height = 0;
    // What the depth in the map was drawn from (the light's view, each caster's geometry and
    // place); empty when it must be drawn again. A frame where only colours or intensities
    // changed finds the same and keeps the map.
    std::vector<double> drawnFrom;
};

struct Renderer::DrawItem {
    Mesh* mesh = nullptr;
    Material* material = nullptr;
    GpuGeometry* geometry = nullptr;
    Program* program = nullptr;
    std::uint32_t variant = 0;
    std::uint32_t start = 0;
    std::uint32_t count = 0;
    double depth = 0;
    std::array<std::uint64_t, 3> key{};  // the draw order, compared as integers
};

struct Renderer::FrameLights {
    Color ambient{0, 0, 0};
    Color hemiSky{0, 0, 0};
    Color hemiGround{0, 0, 0};
    Vec3 hemiDirection{0, 1, 0};
    int dirCount = 0;
    std::array<float, 3 * shaders::kMaxDirectional> dirDirection{};
    std::array<float, 3 * shaders::kMaxDirectional> dirColor{};
    std::array<GLint, shaders::kMaxDirectional> dirShadow{};
    int pointCount = 0;
    std::array<float, 3 * shaders::kMaxPoint> pointPosition{};
    std::array<float, 3 * shaders::kMaxPoint> pointColor{};
    std::array<float, 2 * shaders::kMaxPoint> pointRange{};
    int shadowCount = 0;
    std::array<DirectionalLight*, shaders::kMaxShadows> shadowLights{};
    std::array<Mat4, shaders::kMaxShadows> shadowMatrix{};
    std::array<std::array<float, 4>, shaders::kMaxShadows> shadowParams{};
    std::array<ShadowMap*, shaders::kMaxShadows> shadowMaps{};
};

}  // namespace vaylo::scene3d
