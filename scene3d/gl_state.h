// Compare-before-set cache of the GL state the renderer touches, with a count of the calls it
// actually made. Qt shares the context with its own compositor, so the cache is reset at the
// start of every frame (reset()) and the framebuffer/viewport/scissor records can be dropped on
// their own (forgetTargetBindings()) when something else may have rebound them.
// Must be used with its context current.
#pragma once

#include <QOpenGLExtraFunctions>
#include <array>

namespace vaylo::scene3d {

class GlState {
public:
    explicit GlState(QOpenGLExtraFunctions* f) : m_f(f) { reset(); }

    void reset();
    // Forget which framebuffer is bound and the viewport/scissor rectangles: they are set again
    // by the next call whatever they are.
    void forgetTargetBindings();

    void bindFramebuffer(GLuint fbo);
    void viewport(int x, int y, int w, int h);
    void scissor(int x, int y, int w, int h);
    void enableScissor(bool on);
    void useProgram(GLuint program);
    void bindVertexArray(GLuint vao);
    void bindTexture(int unit, GLenum target, GLuint texture);
    void depthTest(bool on);
    void depthMask(bool on);
    void colorMask(bool on);
    // mode: 0 none, GL_BACK or GL_FRONT culled
    void cull(GLenum mode);
    // mode: 0 off, 1 normal alpha, 2 premultiplied alpha
    void blend(int mode);
    void polygonOffset(bool on, float factor = 0, float units = 0);

    int changes() const { return m_changes; }
    void resetCounters() { m_changes = 0; }

    // Exposed for the render-target reset and for tests.
    bool framebufferKnown() const { return m_fboKnown; }
    std::array<int, 4> viewportRect() const { return m_viewport; }
    std::array<int, 4> scissorRect() const { return m_scissor; }

private:
    QOpenGLExtraFunctions* m_f;
    int m_changes = 0;
    bool m_fboKnown = false;
    GLuint m_fbo = 0;
    std::array<int, 4> m_viewport{-1, -1, -1, -1};
    std::array<int, 4> m_scissor{-1, -1, -1, -1};
    int m_scissorOn = -1;
    GLuint m_program = ~0u;
    GLuint m_vao = ~0u;
    int m_activeUnit = -1;
    std::array<GLuint, 16> m_textures{};
    std::array<GLenum, 16> m_textureTargets{};
    int m_depthTest = -1, m_depthMask = -1, m_colorMask = -1;
    int m_cull = -1;
    int m_blend = -1;
    int m_offset = -1;
};

}  // namespace vaylo::scene3d
