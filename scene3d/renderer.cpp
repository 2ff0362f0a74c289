#include "scene3d/renderer.h"

#include <bit>

#include <QOpenGLContext>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <cstring>

#include "scene3d/light.h"
#include "scene3d/mesh.h"
#include "scene3d/shader_library.h"

namespace vaylo::scene3d {

namespace {

// Desktop-only enums (absent from the ES headers Qt may be built against).
constexpr GLenum kProgramPointSize = 0x8642;
constexpr GLenum kTextureCubeMapSeamless = 0x884F;
// EXT_texture_filter_anisotropic (not in the ES 3.0 headers).
constexpr GLenum kTextureMaxAnisotropy = 0x84FE;
constexpr GLenum kMaxTextureMaxAnisotropy = 0x84FF;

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
    uDirCount,
    uDirDirection,
    uDirColor,
    uDirShadow,
    uPointCount,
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

const char* const kUniformNames[kUniformCount] = {
    "uModel",         "uNormalMatrix", "uViewProjection", "uView",         "uPointSize",
    "uPointScale",    "uColor",        "uOpacity",        "uEmissive",     "uSpecular",
    "uShininess",     "uMetalness",    "uRoughness",      "uAlphaCutoff",  "uCameraPosition",
    "uExposure",      "uAmbient",      "uHemiSky",        "uHemiGround",   "uHemiDirection",
    "uDirCount",      "uDirDirection", "uDirColor",       "uDirShadow",    "uPointCount",
    "uPointPosition", "uPointColor",   "uPointRange",     "uShadowMatrix", "uShadowParams",
    "uEnvIntensity",  "uEnvMaxLod",    "uFogColor",       "uFogParams",    "uJoints",
};

// Texture units by role.
constexpr int kUnitMap = 0, kUnitEmissive = 1, kUnitMetalRough = 2, kUnitShadow0 = 3,
              kUnitShadow1 = 4, kUnitEnv = 5, kUnitScratch = 7;

std::array<float, 9> normalMatrix(const Mat4& m) {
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

std::array<Plane, 6> frustumPlanes(const Mat4& m) {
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

bool sphereVisible(const std::array<Plane, 6>& planes, const Vec3& c, double r) {
    for (const Plane& p : planes) {
        if (p.a * c.x + p.b * c.y + p.c * c.z + p.d < -r)
            return false;
    }
    return true;
}

void setVec3(QOpenGLExtraFunctions* f, GLint loc, const Color& c) {
    if (loc >= 0)
        f->glUniform3f(loc, float(c.r), float(c.g), float(c.b));
}
void setVec3(QOpenGLExtraFunctions* f, GLint loc, const Vec3& v) {
    if (loc >= 0)
        f->glUniform3f(loc, float(v.x), float(v.y), float(v.z));
}
void setFloat(QOpenGLExtraFunctions* f, GLint loc, double v) {
    if (loc >= 0)
        f->glUniform1f(loc, float(v));
}
void setMat4(QOpenGLExtraFunctions* f, GLint loc, const Mat4& m) {
    if (loc < 0)
        return;
    const auto a = m.toFloat();
    f->glUniformMatrix4fv(loc, 1, GL_FALSE, a.data());
}

// Joint matrices of a skinned mesh relative to the mesh, as the vertex shader expects them.
void uploadJoints(QOpenGLExtraFunctions* f, GLint loc, const Mesh& mesh,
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

}  // namespace

namespace {

// A render order as an unsigned number that sorts as the signed one does.
std::uint64_t orderBits(int order) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(order) + (std::int64_t(1) << 31));
}

// A depth as an unsigned number that sorts as the double does (negative ones included).
std::uint64_t depthBits(double depth) {
    const auto bits = std::bit_cast<std::uint64_t>(depth == 0.0 ? 0.0 : depth);
    return (bits >> 63) ? ~bits : bits | (std::uint64_t(1) << 63);
}

}  // namespace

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
    std::array<GLint, kUniformCount> loc{};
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

void DeletionQueue::push(Kind kind, GLuint name) {
    std::lock_guard lock(m_mutex);
    if (!m_closed && name != 0)
        m_items.emplace_back(kind, name);
}

void DeletionQueue::drain(QOpenGLExtraFunctions* f) {
    std::vector<std::pair<Kind, GLuint>> items;
    {
        std::lock_guard lock(m_mutex);
        items.swap(m_items);
    }
    for (const auto& [kind, name] : items) {
        switch (kind) {
            case Kind::Texture:
                f->glDeleteTextures(1, &name);
                break;
            case Kind::Buffer:
                f->glDeleteBuffers(1, &name);
                break;
            case Kind::VertexArray:
                f->glDeleteVertexArrays(1, &name);
                break;
            case Kind::Framebuffer:
                f->glDeleteFramebuffers(1, &name);
                break;
            case Kind::Renderbuffer:
                f->glDeleteRenderbuffers(1, &name);
                break;
            case Kind::Program:
                f->glDeleteProgram(name);
                break;
        }
    }
}

void DeletionQueue::close() {
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_items.clear();
}

bool Renderer::supports(QOpenGLContext* context) {
    if (!context || !context->isValid())
        return false;
    const QSurfaceFormat fmt = context->format();
    const auto version = qMakePair(fmt.majorVersion(), fmt.minorVersion());
    return context->isOpenGLES() ? version >= qMakePair(3, 0) : version >= qMakePair(3, 3);
}

Renderer::Renderer(QOpenGLContext* context)
    : m_context(context),
      m_f(context->extraFunctions()),
      m_state(std::make_unique<GlState>(m_f)),
      m_queue(std::make_shared<DeletionQueue>()),
      m_es(context->isOpenGLES()) {
    m_f->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &m_maxTextureSize);
    m_floatTargets = !m_es || context->hasExtension("GL_EXT_color_buffer_float");
    if (context->hasExtension("GL_EXT_texture_filter_anisotropic") ||
        context->hasExtension("GL_ARB_texture_filter_anisotropic")) {
        GLfloat max = 1.0f;
        m_f->glGetFloatv(kMaxTextureMaxAnisotropy, &max);
        m_maxAnisotropy = std::max(1.0f, max);
    }
    m_f->glGenVertexArrays(1, &m_emptyVao);
}

Renderer::~Renderer() {
    if (QOpenGLContext::currentContext() == m_context) {
        dispose();
    } else {
        // Without the context nothing can be deleted here; the context frees its objects when it
        // goes. Stop environment maps from queueing names for a renderer that is gone.
        m_queue->close();
    }
}

void Renderer::setDrawingBufferSize(int width, int height) {
    m_width = std::max(1, width);
    m_height = std::max(1, height);
}

void Renderer::dispose() {
    if (m_disposed)
        return;
    m_disposed = true;
    auto* f = m_f;
    // The caches' objects queue their names as they go.
    m_programs.clear();
    m_geometries.clear();
    m_textures.clear();
    m_shadowMaps.clear();
    m_queue->push(DeletionQueue::Kind::Program, std::exchange(m_gradientProgram, 0));
    m_queue->push(DeletionQueue::Kind::Program, std::exchange(m_prefilterProgram, 0));
    m_queue->push(DeletionQueue::Kind::VertexArray, std::exchange(m_emptyVao, 0));
    m_queue->drain(f);
    m_queue->close();
    m_opaque.clear();
    m_transparent.clear();
    m_casters.clear();
    m_state->reset();
}

int Renderer::gpuObjectCount() const {
    const auto maps = std::count_if(m_shadowMaps.begin(), m_shadowMaps.end(),
                                    [](const auto& map) { return map != nullptr; });
    return static_cast<int>(m_programs.size() + m_geometries.size() + m_textures.size()) +
           static_cast<int>(maps);
}

void Renderer::releaseUnused() {
    if (m_disposed)
        return;
    std::erase_if(m_geometries, [](const auto& entry) { return entry.second->owner.expired(); });
    std::erase_if(m_textures, [](const auto& entry) { return entry.second->owner.expired(); });
    m_queue->drain(m_f);
    // Deleted names may be reused by GL: forget the cached bindings.
    m_state->reset();
}

GLuint Renderer::compile(const std::string& vs, const std::string& fs) {
    auto* f = m_f;
    auto stage = [&](GLenum type, const std::string& src) -> GLuint {
        const GLuint s = f->glCreateShader(type);
        const char* text = src.c_str();
        f->glShaderSource(s, 1, &text, nullptr);
        f->glCompileShader(s);
        GLint ok = 0;
        f->glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            f->glGetShaderInfoLog(s, sizeof log, nullptr, log);
            qWarning("scene3d: shader compile failed: %s", log);
            f->glDeleteShader(s);
            return 0;
        }
        return s;
    };
    const GLuint v = stage(GL_VERTEX_SHADER, vs);
    const GLuint fr = stage(GL_FRAGMENT_SHADER, fs);
    if (!v || !fr) {
        if (v)
            f->glDeleteShader(v);
        if (fr)
            f->glDeleteShader(fr);
        return 0;
    }
    const GLuint p = f->glCreateProgram();
    f->glAttachShader(p, v);
    f->glAttachShader(p, fr);
    f->glLinkProgram(p);
    f->glDeleteShader(v);
    f->glDeleteShader(fr);
    GLint ok = 0;
    f->glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        f->glGetProgramInfoLog(p, sizeof log, nullptr, log);
        qWarning("scene3d: program link failed: %s", log);
        f->glDeleteProgram(p);
        return 0;
    }
    return p;
}

Renderer::Program* Renderer::program(std::uint32_t variant) {
    auto& slot = m_programs[variant];
    if (slot)
        return slot.get();
    slot = std::make_unique<Program>(m_queue);
    slot->id = compile(shaders::sceneVertex(variant, m_es), shaders::sceneFragment(variant, m_es));
    if (slot->id) {
        for (int i = 0; i < kUniformCount; ++i) {
            slot->loc[i] = m_f->glGetUniformLocation(slot->id, kUniformNames[i]);
        }
        m_state->useProgram(slot->id);
        const std::pair<const char*, int> samplers[] = {{"uMap", kUnitMap},
                                                        {"uEmissiveMap", kUnitEmissive},
                                                        {"uMetalRoughMap", kUnitMetalRough},
                                                        {"uShadowMap0", kUnitShadow0},
                                                        {"uShadowMap1", kUnitShadow1},
                                                        {"uEnvMap", kUnitEnv}};
        for (const auto& [name, unit] : samplers) {
            const GLint loc = m_f->glGetUniformLocation(slot->id, name);
            if (loc >= 0)
                m_f->glUniform1i(loc, unit);
        }
    }
    return slot.get();
}

Renderer::GpuGeometry* Renderer::gpuGeometry(const std::shared_ptr<Geometry>& g) {
    auto& slot = m_geometries[g->id()];
    if (slot && slot->version == g->version())
        return slot.get();
    auto* f = m_f;
    if (!slot) {
        slot = std::make_unique<GpuGeometry>(m_queue);
        slot->owner = g;
        f->glGenVertexArrays(1, &slot->vao);
        f->glGenBuffers(GLsizei(slot->vbo.size()), slot->vbo.data());
    }
    slot->version = g->version();
    m_state->bindVertexArray(slot->vao);
    const size_t n = g->vertexCount();
    // Locations 0-3 as in the scene vertex shader; 4 and 5 carry skinning data.
    const std::pair<const std::vector<float>*, int> attributes[6] = {
        {&g->positions, 3}, {&g->normals, 3},     {&g->uvs, 2},
        {&g->colors, 3},    {&g->skinIndices, 4}, {&g->skinWeights, 4}};
    for (int i = 0; i < 6; ++i) {
        const auto& [data, size] = attributes[i];
        if (data->size() == n * size && n > 0) {
            f->glBindBuffer(GL_ARRAY_BUFFER, slot->vbo[i]);
            f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data->size() * sizeof(float)), data->data(),
                            GL_STATIC_DRAW);
            f->glVertexAttribPointer(GLuint(i), size, GL_FLOAT, GL_FALSE, 0, nullptr);
            f->glEnableVertexAttribArray(GLuint(i));
        } else {
            f->glDisableVertexAttribArray(GLuint(i));
        }
    }
    // Indices beyond the vertex count would read outside the buffers: such geometry draws as
    // plain vertices instead.
    bool indexed = !g->indices.empty() && std::all_of(g->indices.begin(), g->indices.end(),
                                                      [n](std::uint32_t i) { return i < n; });
    if (indexed) {
        if (!slot->ebo)
            f->glGenBuffers(1, &slot->ebo);
        f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, slot->ebo);
        f->glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                        GLsizeiptr(g->indices.size() * sizeof(std::uint32_t)), g->indices.data(),
                        GL_STATIC_DRAW);
    }
    slot->indexed = indexed;
    slot->count = GLsizei(indexed ? g->indices.size() : n);
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    return slot.get();
}

GLuint Renderer::gpuTexture(const std::shared_ptr<Texture>& t) {
    auto& slot = m_textures[t->id()];
    if (slot && slot->version == t->version())
        return slot->id;
    auto* f = m_f;
    if (!slot) {
        slot = std::make_unique<GpuTexture>(m_queue);
        slot->owner = t;
        f->glGenTextures(1, &slot->id);
    }
    slot->version = t->version();
    m_state->bindTexture(kUnitScratch, GL_TEXTURE_2D, slot->id);
    const int w = t->width(), h = t->height();
    const std::uint8_t* data = t->pixels().data();
    std::vector<std::uint8_t> flipped;
    if (t->flipY) {
        // GL reads row 0 as the bottom of the picture.
        flipped.resize(t->pixels().size());
        const size_t row = size_t(w) * 4;
        for (int y = 0; y < h; ++y)
            std::memcpy(&flipped[size_t(h - 1 - y) * row], data + size_t(y) * row, row);
        data = flipped.data();
    }
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    f->glTexImage2D(GL_TEXTURE_2D, 0, t->srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, w, h, 0, GL_RGBA,
                    GL_UNSIGNED_BYTE, data);
    auto wrap = [](Texture::Wrap wr) {
        return wr == Texture::Wrap::Repeat           ? GL_REPEAT
               : wr == Texture::Wrap::MirroredRepeat ? GL_MIRRORED_REPEAT
                                                     : GL_CLAMP_TO_EDGE;
    };
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap(t->wrapS));
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap(t->wrapT));
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                       t->magFilter == Texture::Filter::Nearest ? GL_NEAREST : GL_LINEAR);
    GLint minFilter = t->minFilter == Texture::Filter::Nearest ? GL_NEAREST : GL_LINEAR;
    if (t->mipmaps) {
        f->glGenerateMipmap(GL_TEXTURE_2D);
        minFilter = t->minFilter == Texture::Filter::Nearest ? GL_NEAREST_MIPMAP_NEAREST
                                                             : GL_LINEAR_MIPMAP_LINEAR;
    }
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    if (m_maxAnisotropy > 1.0f) {
        f->glTexParameterf(GL_TEXTURE_2D, kTextureMaxAnisotropy,
                           std::clamp(t->anisotropy, 1.0f, m_maxAnisotropy));
    }
    return slot->id;
}

Renderer::ShadowMap* Renderer::shadowMap(int slot, int width, int height) {
    if (static_cast<int>(m_shadowMaps.size()) <= slot)
        m_shadowMaps.resize(slot + 1);
    auto& s = m_shadowMaps[slot];
    if (s && s->width == width && s->height == height)
        return s.get();
    auto* f = m_f;
    s = std::make_unique<ShadowMap>(m_queue);  // the old map's names go to the queue
    s->width = width;
    s->height = height;
    f->glGenTextures(1, &s->texture);
    m_state->bindTexture(kUnitScratch, GL_TEXTURE_2D, s->texture);
    f->glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT,
                    GL_UNSIGNED_INT, nullptr);
    // Linear filtering of a comparison sampler gives bilinear percentage-closer filtering.
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    f->glGenFramebuffers(1, &s->fbo);
    m_state->bindFramebuffer(s->fbo);
    f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, s->texture, 0);
    const GLenum none = GL_NONE;
    f->glDrawBuffers(1, &none);
    f->glReadBuffer(GL_NONE);
    return s.get();
}

void Renderer::render(Scene& scene, Camera& camera) {
    m_stats = {};
    if (m_disposed)
        return;
    m_state->resetCounters();
    releaseUnused();
    const GLuint fbo = m_target ? m_target->framebuffer : m_defaultFbo;
    const int w = m_target ? m_target->width : m_width;
    const int h = m_target ? m_target->height : m_height;
    renderInto(scene, camera, fbo, w, h, false);
    m_stats.stateChanges = m_state->changes();
}

void Renderer::collect(Scene& scene, Camera& camera, bool cull) {
    m_opaque.clear();
    m_transparent.clear();
    m_casters.clear();
    const Mat4 viewProj = camera.projectionMatrix * camera.matrixWorldInverse;
    const auto planes = frustumPlanes(viewProj);
    scene.traverseVisible([&](Node& node) {
        if (node.kind() != Node::Kind::Mesh)
            return;
        auto& mesh = static_cast<Mesh&>(node);
        if (!mesh.geometry || mesh.materials.empty() || mesh.geometry->vertexCount() == 0)
            return;
        if (mesh.castShadow && mesh.primitive == Mesh::Primitive::Triangles)
            m_casters.push_back(&mesh);
        const Vec3 centre = mesh.matrixWorld.transformPoint(mesh.geometry->boundingCenter());
        if (cull && mesh.frustumCulled &&
            !sphereVisible(planes, centre,
                           mesh.geometry->boundingRadius() * mesh.matrixWorld.maxScaleOnAxis())) {
            return;
        }
        const double depth = (camera.matrixWorldInverse.transformPoint(centre)).z * -1.0;
        auto add = [&](Material* mat, std::uint32_t start, std::uint32_t count) {
            if (!mat || count == 0)
                return;
            DrawItem item;
            item.mesh = &mesh;
            item.material = mat;
            item.start = start;
            item.count = count;
            item.depth = depth;
            (mat->transparent ? m_transparent : m_opaque).push_back(item);
        };
        const auto& groups = mesh.geometry->groups;
        const auto total = static_cast<std::uint32_t>(mesh.geometry->drawCount());
        if (mesh.materials.size() > 1 && !groups.empty()) {
            for (const auto& g : groups) {
                if (g.materialIndex < 0 ||
                    g.materialIndex >= static_cast<int>(mesh.materials.size()))
                    continue;
                if (g.start >= total)
                    continue;
                add(mesh.materials[g.materialIndex].get(), g.start,
                    std::min(g.count, total - g.start));
            }
        } else {
            add(mesh.materials.front().get(), 0, total);
        }
    });
}

void Renderer::renderShadows(FrameLights& lights) {
    if (lights.shadowCount == 0)
        return;
    auto* f = m_f;
    Program* depth = program(shaders::kDepthOnly);
    if (!depth || !depth->id)
        return;
    m_state->useProgram(depth->id);
    m_state->colorMask(false);
    m_state->depthTest(true);
    m_state->depthMask(true);
    m_state->blend(0);
    m_state->cull(0);
    m_state->enableScissor(false);
    // Slope-scaled offset keeps lit surfaces from shadowing themselves.
    m_state->polygonOffset(true, 2.0f, 4.0f);
    for (int s = 0; s < lights.shadowCount; ++s) {
        DirectionalLight* light = lights.shadowLights[s];
        ShadowMap* map =
            shadowMap(s, std::max(1, light->shadow.mapWidth), std::max(1, light->shadow.mapHeight));
        lights.shadowMaps[s] = map;
        OrthographicCamera& cam = light->shadow.camera;
        cam.position = light->matrixWorld.translationPart();
        cam.lookAt(light->target);
        cam.updateMatrixWorld();
        const Mat4 viewProj = cam.projectionMatrix * cam.matrixWorldInverse;
        Mat4 bias;
        bias.m = {0.5, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0.5, 0, 0.5, 0.5, 0.5, 1};
        lights.shadowMatrix[s] = bias * viewProj;
        lights.shadowParams[s] = {float(light->shadow.bias), float(light->shadow.normalBias),
                                  float(light->shadow.radius), float(map->width)};
        m_state->bindFramebuffer(map->fbo);
        m_state->viewport(0, 0, map->width, map->height);
        f->glClear(GL_DEPTH_BUFFER_BIT);
        setMat4(f, depth->loc[uViewProjection], viewProj);
        Program* skinnedDepth = nullptr;
        for (Mesh* mesh : m_casters) {
            GpuGeometry* g = gpuGeometry(mesh->geometry);
            Program* caster = depth;
            if (mesh->skin && mesh->geometry->skinned()) {
                if (!skinnedDepth)
                    skinnedDepth = program(shaders::kDepthOnly | shaders::kSkinning);
                if (!skinnedDepth || !skinnedDepth->id)
                    continue;
                caster = skinnedDepth;
            }
            m_state->useProgram(caster->id);
            m_state->bindVertexArray(g->vao);
            setMat4(f, caster->loc[uViewProjection], viewProj);
            setMat4(f, caster->loc[uModel], mesh->matrixWorld);
            if (caster != depth)
                uploadJoints(f, caster->loc[uJoints], *mesh, m_jointScratch);
            if (g->indexed) {
                f->glDrawElements(GL_TRIANGLES, g->count, GL_UNSIGNED_INT, nullptr);
            } else {
                f->glDrawArrays(GL_TRIANGLES, 0, g->count);
            }
            ++m_stats.drawCalls;
            ++m_stats.shadowDrawCalls;
        }
    }
    m_state->polygonOffset(false);
    m_state->colorMask(true);
}

void Renderer::renderInto(Scene& scene, Camera& camera, GLuint fbo, int width, int height,
                          bool linear) {
    auto* f = m_f;
    ++m_frame;
    if (!scene.parent())
        scene.updateMatrixWorld();
    camera.updateWorldMatrix(true, false);
    camera.matrixWorldInverse = camera.matrixWorld.inverse();

    if (!m_es) {
        f->glEnable(kProgramPointSize);
        f->glEnable(kTextureCubeMapSeamless);
    }
    // Values for attributes a geometry does not have.
    f->glVertexAttrib4f(1, 0, 0, 1, 0);
    f->glVertexAttrib4f(2, 0, 0, 0, 0);
    f->glVertexAttrib4f(3, 1, 1, 1, 1);

    FrameLights lights;
    lights.dirShadow.fill(-1);
    scene.traverseVisible([&](Node& node) {
        if (node.kind() != Node::Kind::Light)
            return;
        auto& light = static_cast<Light&>(node);
        const Color c = light.color * light.intensity;
        switch (light.type()) {
            case Light::Type::Ambient:
                lights.ambient = {lights.ambient.r + c.r, lights.ambient.g + c.g,
                                  lights.ambient.b + c.b};
                break;
            case Light::Type::Hemisphere: {
                auto& hemi = static_cast<HemisphereLight&>(light);
                const Color g = hemi.groundColor * hemi.intensity;
                lights.hemiSky = {lights.hemiSky.r + c.r, lights.hemiSky.g + c.g,
                                  lights.hemiSky.b + c.b};
                lights.hemiGround = {lights.hemiGround.r + g.r, lights.hemiGround.g + g.g,
                                     lights.hemiGround.b + g.b};
                lights.hemiDirection = hemi.matrixWorld.translationPart().normalized();
                break;
            }
            case Light::Type::Directional: {
                if (lights.dirCount >= shaders::kMaxDirectional)
                    break;
                auto& dir = static_cast<DirectionalLight&>(light);
                const int i = lights.dirCount++;
                Vec3 toLight = dir.matrixWorld.translationPart() - dir.target;
                toLight = toLight.lengthSq() > 0 ? toLight.normalized() : Vec3{0, 1, 0};
                lights.dirDirection[i * 3] = float(toLight.x);
                lights.dirDirection[i * 3 + 1] = float(toLight.y);
                lights.dirDirection[i * 3 + 2] = float(toLight.z);
                lights.dirColor[i * 3] = float(c.r);
                lights.dirColor[i * 3 + 1] = float(c.g);
                lights.dirColor[i * 3 + 2] = float(c.b);
                if (!linear && shadowMapEnabled && dir.castShadow &&
                    lights.shadowCount < shaders::kMaxShadows) {
                    lights.dirShadow[i] = lights.shadowCount;
                    lights.shadowLights[lights.shadowCount++] = &dir;
                }
                break;
            }
            case Light::Type::Point: {
                if (lights.pointCount >= shaders::kMaxPoint)
                    break;
                auto& point = static_cast<PointLight&>(light);
                const int i = lights.pointCount++;
                const Vec3 p = point.matrixWorld.translationPart();
                lights.pointPosition[i * 3] = float(p.x);
                lights.pointPosition[i * 3 + 1] = float(p.y);
                lights.pointPosition[i * 3 + 2] = float(p.z);
                lights.pointColor[i * 3] = float(c.r);
                lights.pointColor[i * 3 + 1] = float(c.g);
                lights.pointColor[i * 3 + 2] = float(c.b);
                lights.pointRange[i * 2] = float(point.distance);
                lights.pointRange[i * 2 + 1] = float(point.decay);
                break;
            }
        }
    });

    collect(scene, camera, true);
    renderShadows(lights);

    m_state->bindFramebuffer(fbo);
    m_state->viewport(0, 0, width, height);
    m_state->enableScissor(false);
    m_state->colorMask(true);
    m_state->depthMask(true);
    Color clear = scene.background.value_or(settings.clearColor);
    if (!linear)
        clear = {Color::linearToSrgb(clear.r), Color::linearToSrgb(clear.g),
                 Color::linearToSrgb(clear.b)};
    const double alpha = (scene.background || !settings.alpha) ? 1.0 : settings.clearAlpha;
    const double pm = settings.premultipliedAlpha ? alpha : 1.0;
    f->glClearColor(float(clear.r * pm), float(clear.g * pm), float(clear.b * pm), float(alpha));
    f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!scene.background && !linear && background.kind != Background::Kind::None)
        drawBackground();

    // Opaque: group by program and material to avoid rebinding; transparent: far to near.
    std::uint32_t shared = 0;
    if (linear)
        shared |= shaders::kLinearOutput;
    if (!linear && toneMapping == ToneMapping::AcesFilmic)
        shared |= shaders::kToneMap;
    const bool envMap = scene.environment != nullptr;
    auto variantOf = [&](DrawItem& item) {
        const Material& m = *item.material;
        const Mesh& mesh = *item.mesh;
        ShadingModel model = m.model;
        if (mesh.primitive == Mesh::Primitive::Points)
            model = ShadingModel::Points;
        if (mesh.primitive == Mesh::Primitive::Lines)
            model = ShadingModel::Lines;
        std::uint32_t v = static_cast<std::uint32_t>(model);
        const bool lit = model == ShadingModel::Lambert || model == ShadingModel::Phong ||
                         model == ShadingModel::Standard;
        if (m.map)
            v |= shaders::kMap;
        if (m.vertexColors && mesh.geometry->colors.size() == mesh.geometry->positions.size())
            v |= shaders::kVertexColors;
        if (lit && m.flatShading)
            v |= shaders::kFlat;
        if (lit && mesh.receiveShadow && lights.shadowCount > 0)
            v |= shaders::kShadows;
        if (scene.fog && m.fog)
            v |= shaders::kFog |
                 (scene.fog->type == Fog::Type::Exp2 ? std::uint32_t(shaders::kFogExp2) : 0u);
        if (model == ShadingModel::Standard && envMap)
            v |= shaders::kEnvMap;
        if (m.toneMapped)
            v |= shared & shaders::kToneMap;
        v |= shared & shaders::kLinearOutput;
        if (m.side == Side::Double)
            v |= shaders::kDoubleSided;
        if (m.side == Side::Back)
            v |= shaders::kBackSide;
        if (m.emissiveMap)
            v |= shaders::kEmissiveMap;
        if (model == ShadingModel::Standard && m.metalRoughnessMap)
            v |= shaders::kMetalRoughMap;
        if (m.alphaCutoff > 0)
            v |= shaders::kAlphaTest;
        if (model == ShadingModel::Points && m.sizeAttenuation)
            v |= shaders::kPointSizeAttenuation;
        if (mesh.skin && mesh.geometry->skinned())
            v |= shaders::kSkinning;
        if (!m.transparent) {
            v |= shaders::kOpaque;
        } else if (settings.premultipliedAlpha) {
            v |= shaders::kPremultiplied;
        }
        item.variant = v;
        item.program = program(v);
        item.geometry = gpuGeometry(mesh.geometry);
    };
    for (auto& i : m_opaque)
        variantOf(i);
    for (auto& i : m_transparent)
        variantOf(i);
    // Integer keys, the same on every run: opaque draws by render order, program, material and
    // front to back; transparent ones by render order and back to front.
    for (auto& i : m_opaque)
        i.key = {orderBits(i.mesh->renderOrder) << 32 | i.variant, i.material->id(),
                 depthBits(i.depth)};
    for (auto& i : m_transparent)
        i.key = {orderBits(i.mesh->renderOrder) << 32, ~depthBits(i.depth), 0};
    const auto byKey = [](const DrawItem& a, const DrawItem& b) { return a.key < b.key; };
    std::stable_sort(m_opaque.begin(), m_opaque.end(), byKey);
    std::stable_sort(m_transparent.begin(), m_transparent.end(), byKey);
    for (const auto& i : m_opaque)
        drawItem(i, camera, lights, scene, linear);
    for (const auto& i : m_transparent)
        drawItem(i, camera, lights, scene, linear);
}

void Renderer::drawItem(const DrawItem& item, Camera& camera, const FrameLights& lights,
                        Scene& scene, bool) {
    Program* p = item.program;
    if (!p || !p->id)
        return;
    auto* f = m_f;
    const Material& m = *item.material;
    m_state->useProgram(p->id);
    if (p->passStamp != m_frame) {
        // Per-pass uniforms, once per program.
        p->passStamp = m_frame;
        ++m_stats.programSwitches;
        setMat4(f, p->loc[uViewProjection], camera.projectionMatrix * camera.matrixWorldInverse);
        setMat4(f, p->loc[uView], camera.matrixWorldInverse);
        setVec3(f, p->loc[uCameraPosition], camera.matrixWorld.translationPart());
        setFloat(f, p->loc[uExposure], toneMappingExposure);
        const auto& st = m_state->viewportRect();
        setFloat(f, p->loc[uPointScale], st[3] * 0.5);
        setVec3(f, p->loc[uAmbient], lights.ambient);
        setVec3(f, p->loc[uHemiSky], lights.hemiSky);
        setVec3(f, p->loc[uHemiGround], lights.hemiGround);
        setVec3(f, p->loc[uHemiDirection], lights.hemiDirection);
        if (p->loc[uDirCount] >= 0)
            f->glUniform1i(p->loc[uDirCount], lights.dirCount);
        if (p->loc[uDirDirection] >= 0)
            f->glUniform3fv(p->loc[uDirDirection], shaders::kMaxDirectional,
                            lights.dirDirection.data());
        if (p->loc[uDirColor] >= 0)
            f->glUniform3fv(p->loc[uDirColor], shaders::kMaxDirectional, lights.dirColor.data());
        if (p->loc[uDirShadow] >= 0)
            f->glUniform1iv(p->loc[uDirShadow], shaders::kMaxDirectional, lights.dirShadow.data());
        if (p->loc[uPointCount] >= 0)
            f->glUniform1i(p->loc[uPointCount], lights.pointCount);
        if (p->loc[uPointPosition] >= 0)
            f->glUniform3fv(p->loc[uPointPosition], shaders::kMaxPoint,
                            lights.pointPosition.data());
        if (p->loc[uPointColor] >= 0)
            f->glUniform3fv(p->loc[uPointColor], shaders::kMaxPoint, lights.pointColor.data());
        if (p->loc[uPointRange] >= 0)
            f->glUniform2fv(p->loc[uPointRange], shaders::kMaxPoint, lights.pointRange.data());
        if (p->loc[uShadowMatrix] >= 0) {
            std::array<float, 32> mats{};
            for (int s = 0; s < lights.shadowCount; ++s) {
                const auto a = lights.shadowMatrix[s].toFloat();
                std::copy(a.begin(), a.end(), mats.begin() + s * 16);
            }
            f->glUniformMatrix4fv(p->loc[uShadowMatrix], 2, GL_FALSE, mats.data());
        }
        if (p->loc[uShadowParams] >= 0) {
            std::array<float, 8> params{};
            for (int s = 0; s < lights.shadowCount; ++s)
                std::copy(lights.shadowParams[s].begin(), lights.shadowParams[s].end(),
                          params.begin() + s * 4);
            f->glUniform4fv(p->loc[uShadowParams], 2, params.data());
        }
        if (scene.fog) {
            setVec3(f, p->loc[uFogColor], scene.fog->color);
            if (p->loc[uFogParams] >= 0) {
                f->glUniform3f(p->loc[uFogParams], float(scene.fog->near), float(scene.fog->far),
                               float(scene.fog->density));
            }
        }
        if (scene.environment) {
            setFloat(f, p->loc[uEnvMaxLod], scene.environment->levels() - 1);
        }
    }
    if (item.variant & shaders::kShadows) {
        for (int s = 0; s < lights.shadowCount; ++s) {
            m_state->bindTexture(s == 0 ? kUnitShadow0 : kUnitShadow1, GL_TEXTURE_2D,
                                 lights.shadowMaps[s]->texture);
        }
    }
    if ((item.variant & shaders::kEnvMap) && scene.environment) {
        m_state->bindTexture(kUnitEnv, GL_TEXTURE_CUBE_MAP, scene.environment->texture());
        setFloat(f, p->loc[uEnvIntensity], scene.environmentIntensity * m.envMapIntensity);
    }
    if (m.map)
        m_state->bindTexture(kUnitMap, GL_TEXTURE_2D, gpuTexture(m.map));
    if (m.emissiveMap)
        m_state->bindTexture(kUnitEmissive, GL_TEXTURE_2D, gpuTexture(m.emissiveMap));
    if (m.metalRoughnessMap && (item.variant & shaders::kMetalRoughMap)) {
        m_state->bindTexture(kUnitMetalRough, GL_TEXTURE_2D, gpuTexture(m.metalRoughnessMap));
    }

    setVec3(f, p->loc[uColor], m.color);
    setFloat(f, p->loc[uOpacity], m.opacity);
    setVec3(f, p->loc[uEmissive], m.emissive * m.emissiveIntensity);
    setVec3(f, p->loc[uSpecular], m.specular);
    setFloat(f, p->loc[uShininess], std::max(m.shininess, 1e-4));
    setFloat(f, p->loc[uMetalness], m.metalness);
    setFloat(f, p->loc[uRoughness], m.roughness);
    setFloat(f, p->loc[uAlphaCutoff], m.alphaCutoff);
    setFloat(
        f, p->loc[uPointSize],
        m.pointSize * (item.variant & shaders::kPointSizeAttenuation ? 1.0 : settings.pixelRatio));
    setMat4(f, p->loc[uModel], item.mesh->matrixWorld);
    if (item.variant & shaders::kSkinning)
        uploadJoints(f, p->loc[uJoints], *item.mesh, m_jointScratch);
    if (p->loc[uNormalMatrix] >= 0) {
        const auto nm = normalMatrix(item.mesh->matrixWorld);
        f->glUniformMatrix3fv(p->loc[uNormalMatrix], 1, GL_FALSE, nm.data());
    }

    m_state->depthTest(m.depthTest);
    m_state->depthMask(m.depthWrite);
    m_state->blend(m.transparent ? (settings.premultipliedAlpha ? 2 : 1) : 0);
    const bool mirrored = [&] {
        const Mat4& w = item.mesh->matrixWorld;
        const double det = w.at(0, 0) * (w.at(1, 1) * w.at(2, 2) - w.at(1, 2) * w.at(2, 1)) -
                           w.at(0, 1) * (w.at(1, 0) * w.at(2, 2) - w.at(1, 2) * w.at(2, 0)) +
                           w.at(0, 2) * (w.at(1, 0) * w.at(2, 1) - w.at(1, 1) * w.at(2, 0));
        return det < 0;
    }();
    GLenum cull = 0;
    if (item.mesh->primitive == Mesh::Primitive::Triangles) {
        if (m.side == Side::Front)
            cull = mirrored ? GL_FRONT : GL_BACK;
        if (m.side == Side::Back)
            cull = mirrored ? GL_BACK : GL_FRONT;
    }
    m_state->cull(cull);
    m_state->bindVertexArray(item.geometry->vao);

    const GLenum mode = item.mesh->primitive == Mesh::Primitive::Points  ? GL_POINTS
                        : item.mesh->primitive == Mesh::Primitive::Lines ? GL_LINES
                                                                         : GL_TRIANGLES;
    const GLsizei count = GLsizei(std::min<std::uint32_t>(
        item.count, std::uint32_t(item.geometry->count) -
                        std::min<std::uint32_t>(item.start, item.geometry->count)));
    if (count <= 0)
        return;
    if (item.geometry->indexed) {
        f->glDrawElements(
            mode, count, GL_UNSIGNED_INT,
            reinterpret_cast<const void*>(uintptr_t(item.start) * sizeof(std::uint32_t)));
    } else {
        f->glDrawArrays(mode, GLint(item.start), count);
    }
    ++m_stats.drawCalls;
    if (mode == GL_TRIANGLES)
        m_stats.triangles += count / 3;
}

void Renderer::drawBackground() {
    auto* f = m_f;
    if (!m_gradientProgram) {
        m_gradientProgram =
            compile(shaders::fullscreenVertex(m_es), shaders::gradientFragment(m_es));
        if (!m_gradientProgram)
            return;
    }
    m_state->useProgram(m_gradientProgram);
    const auto& top = background.top;
    const auto& bottom = background.bottom;
    const bool solid = background.kind == Background::Kind::Solid;
    const auto& b = solid ? top : bottom;
    const float pt = settings.premultipliedAlpha ? top[3] : 1.0f;
    const float pb = settings.premultipliedAlpha ? b[3] : 1.0f;
    f->glUniform4f(f->glGetUniformLocation(m_gradientProgram, "uTop"), top[0] * pt, top[1] * pt,
                   top[2] * pt, top[3]);
    f->glUniform4f(f->glGetUniformLocation(m_gradientProgram, "uBottom"), b[0] * pb, b[1] * pb,
                   b[2] * pb, b[3]);
    m_state->depthTest(false);
    m_state->depthMask(false);
    m_state->blend(0);
    m_state->cull(0);
    m_state->bindVertexArray(m_emptyVao);
    f->glDrawArrays(GL_TRIANGLES, 0, 3);
    ++m_stats.drawCalls;
    m_state->depthMask(true);
}

std::shared_ptr<EnvironmentMap> Renderer::prefilterEnvironment(Scene& envScene, int size,
                                                               const Vec3& position) {
    if (m_disposed)
        return nullptr;
    auto* f = m_f;
    size = std::clamp(size, 16, 512);
    int sourceLevels = 1;
    while ((size >> sourceLevels) > 0)
        ++sourceLevels;
    const int levels = std::max(1, sourceLevels - 2);  // stop at 4 x 4
    m_state->reset();

    auto makeCube = [&](int mipLevels, bool floatFormat) {
        GLuint tex = 0;
        f->glGenTextures(1, &tex);
        m_state->bindTexture(kUnitScratch, GL_TEXTURE_CUBE_MAP, tex);
        f->glTexStorage2D(GL_TEXTURE_CUBE_MAP, mipLevels, floatFormat ? GL_RGBA16F : GL_RGBA8, size,
                          size);
        f->glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        f->glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        for (GLenum p : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R}) {
            f->glTexParameteri(GL_TEXTURE_CUBE_MAP, p, GL_CLAMP_TO_EDGE);
        }
        return tex;
    };

    GLuint fbo = 0, depth = 0;
    f->glGenFramebuffers(1, &fbo);
    f->glGenRenderbuffers(1, &depth);
    f->glBindRenderbuffer(GL_RENDERBUFFER, depth);
    f->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size, size);
    m_state->bindFramebuffer(fbo);
    f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);

    bool useFloat = m_floatTargets;
    GLuint source = makeCube(sourceLevels, useFloat);
    f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X,
                              source, 0);
    if (f->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE && useFloat) {
        // No float colour buffers here: fall back to 8 bits (bright emitters clip at 1).
        f->glDeleteTextures(1, &source);
        useFloat = false;
        source = makeCube(sourceLevels, false);
        f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                  GL_TEXTURE_CUBE_MAP_POSITIVE_X, source, 0);
    }
    auto cleanup = [&]() {
        m_state->bindFramebuffer(m_defaultFbo);
        f->glDeleteFramebuffers(1, &fbo);
        f->glDeleteRenderbuffers(1, &depth);
        f->glDeleteTextures(1, &source);
        m_state->reset();
    };
    if (f->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        cleanup();
        return nullptr;
    }

    // Face order and up vectors follow the cube map layout, so sampling by direction matches.
    const Vec3 dirs[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const Vec3 ups[6] = {{0, -1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, -1, 0}};
    PerspectiveCamera cam(90, 1, 0.1, 1000);
    const auto savedShadows = shadowMapEnabled;
    shadowMapEnabled = false;
    for (int face = 0; face < 6; ++face) {
        cam.position = position;
        cam.lookAt(position + dirs[face], ups[face]);
        cam.updateMatrixWorld();
        m_state->bindFramebuffer(fbo);
        f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                  GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, source, 0);
        renderInto(envScene, cam, fbo, size, size, true);
    }
    shadowMapEnabled = savedShadows;
    m_state->bindTexture(kUnitScratch, GL_TEXTURE_CUBE_MAP, source);
    f->glGenerateMipmap(GL_TEXTURE_CUBE_MAP);

    if (!m_prefilterProgram) {
        m_prefilterProgram =
            compile(shaders::fullscreenVertex(m_es), shaders::prefilterFragment(m_es));
    }
    if (!m_prefilterProgram) {
        cleanup();
        return nullptr;
    }
    const GLuint target = makeCube(levels, useFloat);
    f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    m_state->useProgram(m_prefilterProgram);
    m_state->bindTexture(0, GL_TEXTURE_CUBE_MAP, source);
    const GLuint prog = m_prefilterProgram;
    f->glUniform1i(f->glGetUniformLocation(prog, "uSource"), 0);
    f->glUniform1f(f->glGetUniformLocation(prog, "uSourceSize"), float(size));
    f->glUniform1f(f->glGetUniformLocation(prog, "uSourceMaxLod"), float(sourceLevels - 1));
    m_state->depthTest(false);
    m_state->depthMask(false);
    m_state->blend(0);
    m_state->cull(0);
    m_state->bindVertexArray(m_emptyVao);
    for (int level = 0; level < levels; ++level) {
        const int s = std::max(1, size >> level);
        const float roughness = levels > 1 ? float(level) / float(levels - 1) : 0.0f;
        f->glUniform1f(f->glGetUniformLocation(prog, "uRoughness"), roughness);
        m_state->viewport(0, 0, s, s);
        for (int face = 0; face < 6; ++face) {
            f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                      GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, target, level);
            f->glUniform1i(f->glGetUniformLocation(prog, "uFace"), face);
            f->glDrawArrays(GL_TRIANGLES, 0, 3);
        }
    }
    m_state->depthMask(true);
    cleanup();
    return std::make_shared<EnvironmentMap>(m_queue, target, size, levels);
}

}  // namespace vaylo::scene3d
