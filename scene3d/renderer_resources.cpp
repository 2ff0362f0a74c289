// GPU copies of scene objects: the deletion queue, shader programs by variant, geometry,
// textures and shadow maps, each cached per renderer.
#include "scene3d/renderer.h"

#include "scene3d/renderer_internal.h"
#include "toolkit/core/debug_log.h"

namespace vaylo::scene3d {

using namespace renderer_detail;

// Keeps GPU copies of scene objects for one renderer and a queue of GL names waiting to be
// deleted. push may be called from any thread, while drain deletes the queued names through the
// given functions and must run where those GL calls are valid. Shader programs are compiled on
// first use of each variant bitmask. Geometry and textures are cached by object id and uploaded
// again only when the object's version changes. Shadow maps are cached per slot and rebuilt when
// their size changes. Each cached object is built with m_queue.
void DeletionQueue::push(Kind kind, GLuint name) {
    std::lock_guard lock(m_mutex);
    // Name 0 is never a GL object, so it is dropped. After close() every push is ignored and the
    // list stays empty.
    if (!m_closed && name != 0)
        m_items.emplace_back(kind, name);
}

// Swaps the pending list out under the lock and deletes the names without holding it, so push is
// not blocked during GL calls. Names pushed meanwhile wait for the next drain.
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
                // glDeleteProgram takes a single name, unlike the other calls, which take a count
                // and an array.
                f->glDeleteProgram(name);
                break;
        }
    }
}

// Pending names are discarded without being deleted, so a drain after this deletes nothing.
void DeletionQueue::close() {
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_items.clear();
}

// Returns 0 if either stage fails to compile or the program fails to link, after logging the info
// log (at most 2048 bytes) and deleting whatever was created. On success, returns the linked
// program name.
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
            debugPrint(std::string("[Scene3d] shader compile failed: ") + log);
            f->glDeleteShader(s);
            return 0;
        }
        return s;
    };
    const GLuint v = stage(GL_VERTEX_SHADER, vs);
    const GLuint fr = stage(GL_FRAGMENT_SHADER, fs);
    // If only one stage compiled, it is deleted here so it does not leak. Callers treat 0 as
    // failure.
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
    // Deleting shaders that are still attached only flags them, and GL frees them together with
    // the program. This lets both the success path and the link-failure path release them.
    f->glDeleteShader(v);
    f->glDeleteShader(fr);
    GLint ok = 0;
    f->glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        f->glGetProgramInfoLog(p, sizeof log, nullptr, log);
        debugPrint(std::string("[Scene3d] program link failed: ") + log);
        f->glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Creates one Program per variant bitmask on first request. A failed compile is cached too, with
// id 0, so a broken variant is not recompiled on every call and the caller must check id. Uniform
// locations are looked up once, in the same order as kUniformNames.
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
        // glUniform1i writes to the program in use, so the program is made current before the
        // sampler units are assigned. The units never change afterwards.
        m_state->useProgram(slot->id);
        const std::pair<const char*, int> samplers[] = {{"uMap", kUnitMap},
                                                        {"uEmissiveMap", kUnitEmissive},
                                                        {"uMetalRoughMap", kUnitMetalRough},
                                                        {"uShadowMap0", kUnitShadow0},
                                                        {"uShadowMap1", kUnitShadow1},
                                                        {"uEnvMap", kUnitEnv}};
        for (const auto& [name, unit] : samplers) {
            const GLint loc = m_f->glGetUniformLocation(slot->id, name);
            // The location is -1 when the variant's defines compiled that sampler out, for example
            // uMap without USE_MAP. Such samplers are skipped.
            if (loc >= 0)
                m_f->glUniform1i(loc, unit);
        }
    }
    return slot.get();
}

// The vertex array and buffer names are created once per geometry id. Later version changes upload
// again into the same names.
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
    // Attribute pointers, enables and the element buffer binding are recorded in the bound vertex
    // array, so it must be bound before any of them are set.
    m_state->bindVertexArray(slot->vao);
    const size_t n = g->vertexCount();
    // Locations 0-3 as in the scene vertex shader; 4 and 5 carry skinning data.
    const std::pair<const std::vector<float>*, int> attributes[6] = {
        {&g->positions, 3}, {&g->normals, 3},     {&g->uvs, 2},
        {&g->colors, 3},    {&g->skinIndices, 4}, {&g->skinWeights, 4}};
    for (int i = 0; i < 6; ++i) {
        const auto& [data, size] = attributes[i];
        // An attribute is uploaded only when its length is exactly vertex count times components.
        // For example, 100 vertices need 300 position floats and 200 uv floats. Any other length
        // disables that location, and the shader then reads the constant attribute value instead.
        if (data->size() == n * size && n > 0) {
            f->glBindBuffer(GL_ARRAY_BUFFER, slot->vbo[i]);
            f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data->size() * sizeof(float)), data->data(),
                            GL_STATIC_DRAW);
            // The null offset refers to the start of the buffer bound just above. A stride of 0
            // means the floats are tightly packed.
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
        // The element buffer is generated only on the first indexed upload and is reused
        // afterwards.
        if (!slot->ebo)
            f->glGenBuffers(1, &slot->ebo);
        f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, slot->ebo);
        f->glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                        GLsizeiptr(g->indices.size() * sizeof(std::uint32_t)), g->indices.data(),
                        GL_STATIC_DRAW);
    }
    slot->indexed = indexed;
    // For example, 36 valid indices over 24 vertices give an indexed count of 36. A single index
    // of 24 or more gives a plain count of 24.
    slot->count = GLsizei(indexed ? g->indices.size() : n);
    // The vertex array keeps the buffer captured by each attribute pointer, so unbinding
    // GL_ARRAY_BUFFER leaves it intact.
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    return slot.get();
}

// Uses the same id and version caching as gpuGeometry and returns the GL texture name. Pixels are
// read as 4 bytes per pixel (RGBA) into level 0.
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
    // Binds to kUnitScratch rather than to a unit assigned in program(), so material samplers keep
    // their textures.
    m_state->bindTexture(kUnitScratch, GL_TEXTURE_2D, slot->id);
    const int w = t->width(), h = t->height();
    const std::uint8_t* data = t->pixels().data();
    std::vector<std::uint8_t> flipped;
    if (t->flipY) {
        // GL reads row 0 as the bottom of the picture.
        flipped.resize(t->pixels().size());
        // Each row is w × 4 bytes. With h = 4, source row 0 is written to row 3 and source row 3
        // to row 0.
        const size_t row = size_t(w) * 4;
        for (int y = 0; y < h; ++y)
            std::memcpy(&flipped[size_t(h - 1 - y) * row], data + size_t(y) * row, row);
        data = flipped.data();
    }
    // Every row is a multiple of 4 bytes, so an alignment of 4 adds no padding between rows.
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
    // Mipmaps are built from level 0, so this step must follow the upload. Without mipmaps the min
    // filter stays non-mip, because a mip filter over level 0 alone would leave the texture
    // incomplete.
    if (t->mipmaps) {
        f->glGenerateMipmap(GL_TEXTURE_2D);
        minFilter = t->minFilter == Texture::Filter::Nearest ? GL_NEAREST_MIPMAP_NEAREST
                                                             : GL_LINEAR_MIPMAP_LINEAR;
    }
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    // The requested anisotropy is clamped into [1, maximum]. For example, a request of 16 with a
    // maximum of 8 gives 8. Nothing is set when the renderer's maximum is not above 1.
    if (m_maxAnisotropy > 1.0f) {
        f->glTexParameterf(GL_TEXTURE_2D, kTextureMaxAnisotropy,
                           std::clamp(t->anisotropy, 1.0f, m_maxAnisotropy));
    }
    return slot->id;
}

// The slot vector grows as needed, and the map for a slot is kept while its size matches. The
// result is a depth-only framebuffer with no colour attachment, and the framebuffer stays bound on
// return.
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
    // Comparison mode makes sampling return the result of comparing the reference depth against
    // the stored depth, which the shader's sampler2DShadow needs. LEQUAL gives 1 (lit) when the
    // reference depth is not farther than the stored depth.
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    f->glGenFramebuffers(1, &s->fbo);
    // Attachments go to the framebuffer that is currently bound, so the new one is bound first.
    m_state->bindFramebuffer(s->fbo);
    f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, s->texture, 0);
    const GLenum none = GL_NONE;
    // Without a colour attachment, the draw and read buffers must be NONE for the framebuffer to
    // be complete.
    f->glDrawBuffers(1, &none);
    f->glReadBuffer(GL_NONE);
    return s.get();
}

}  // namespace vaylo::scene3d
