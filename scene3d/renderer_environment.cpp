// Prefiltering of an environment scene into a radiance cube map for image-based light.
#include "scene3d/renderer.h"

#include "scene3d/renderer_internal.h"

namespace vaylo::scene3d {

using namespace renderer_detail;

// Returns null when m_lifetime has ended, when either framebuffer check fails or when the
// prefilter program will not compile. Otherwise it renders envScene from position into the six
// faces of a source cube and builds that cube's mip chain. It then draws each level of a target
// cube through the prefilter program, one roughness per level.
std::shared_ptr<EnvironmentMap> Renderer::prefilterEnvironment(Scene& envScene, int size,
                                                               const Vec3& position) {
    if (m_lifetime.ended())
        return nullptr;
    auto* f = m_f;
    // Size is clamped to 16..512, and the loop then counts a full mip chain: 256 gives 9 levels
    // (256 down to 1), and 100 gives 7 (100 down to 1).
    size = std::clamp(size, 16, 512);
    int sourceLevels = 1;
    while ((size >> sourceLevels) > 0)
        ++sourceLevels;
    // With 256, levels is 7 and the last target level is 256 >> 6 = 4; with 16 it is 3 (16, 8, 4).
    const int levels = std::max(1, sourceLevels - 2);  // stop at 4 x 4
    m_state->reset();

    // Storage for all six faces is made at once and bound on the scratch unit, so material units
    // keep their textures; trilinear minification is needed because the source is read by LOD.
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
    // Only a float attempt is retried; an RGBA8 cube that fails falls through to the check below.
    if (f->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE && useFloat) {
        // No float colour buffers here: fall back to 8 bits (bright emitters clip at 1).
        f->glDeleteTextures(1, &source);
        useFloat = false;
        source = makeCube(sourceLevels, false);
        f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                  GL_TEXTURE_CUBE_MAP_POSITIVE_X, source, 0);
    }
    // Captures by reference, so it deletes whichever source cube survived the fallback; target is
    // left alone because the returned EnvironmentMap takes it.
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
    // A 90 degree field of view at aspect 1 makes each face cover exactly its quarter of the view,
    // so faces meet at their edges.
    PerspectiveCamera cam(90, 1, 0.1, 1000);
    // renderInto already skips shadow lights when linear is true; the flag is turned off as well
    // and restored after the six faces.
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
    // The prefilter reads lower LODs of the source, up to uSourceMaxLod = sourceLevels - 1.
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
    // The prefilter draws need no depth, and every level after the first is smaller than the size
    // by size renderbuffer.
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
        // Roughness climbs evenly: with 7 levels, level 0 gets 0, level 3 gets 0.5 and level 6
        // gets 1; a single level gets 0 instead of dividing by zero.
        const float roughness = levels > 1 ? float(level) / float(levels - 1) : 0.0f;
        f->glUniform1f(f->glGetUniformLocation(prog, "uRoughness"), roughness);
        m_state->viewport(0, 0, s, s);
        for (int face = 0; face < 6; ++face) {
            f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                      GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, target, level);
            // All six faces use the same three vertices from the empty VAO, so uFace is what tells
            // the shader which face is attached.
            f->glUniform1i(f->glGetUniformLocation(prog, "uFace"), face);
            f->glDrawArrays(GL_TRIANGLES, 0, 3);
        }
    }
    m_state->depthMask(true);
    cleanup();
    // drawItem later sets uEnvMaxLod to levels - 1 from this map.
    return std::make_shared<EnvironmentMap>(m_queue, target, size, levels);
}

}  // namespace vaylo::scene3d
