/*
 * Each setter compares its arguments with the value it last sent and calls GL through m_f only
 * when they differ, adding one to m_changes for each change it makes. Records start at sentinels
 * (-1, ~0u, or the framebuffer marked unknown) that no real argument matches. So the first call of
 * each setter after reset() or forgetTargetBindings() always reaches GL. Texture binds also track
 * the active unit, so glActiveTexture is issued only when the unit moves.
 */
#include "scene3d/gl_state.h"

namespace vaylo::scene3d {

// Puts every record back to its sentinel so that each setter's next call is issued. m_changes is
// left as it is; resetCounters() clears it.
void GlState::reset() {
    forgetTargetBindings();
    m_scissorOn = -1;
    m_program = ~0u;
    m_vao = ~0u;
    m_activeUnit = -1;
    // A bind is skipped only when both texture and target match, so these values force the first
    // bind on every unit.
    m_textures.fill(~0u);
    m_textureTargets.fill(0);
    m_depthTest = m_depthMask = m_colorMask = -1;
    m_cull = -1;
    m_blend = -1;
    m_offset = -1;
}

void GlState::forgetTargetBindings() {
    m_fboKnown = false;
    m_fbo = 0;
    m_viewport = {-1, -1, -1, -1};
    m_scissor = {-1, -1, -1, -1};
}

void GlState::bindFramebuffer(GLuint fbo) {
    if (m_fboKnown && m_fbo == fbo)
        return;
    m_f->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    m_fbo = fbo;
    m_fboKnown = true;
    ++m_changes;
}

void GlState::viewport(int x, int y, int w, int h) {
    const std::array<int, 4> r{x, y, w, h};
    if (r == m_viewport)
        return;
    m_f->glViewport(x, y, w, h);
    m_viewport = r;
    ++m_changes;
}

void GlState::scissor(int x, int y, int w, int h) {
    const std::array<int, 4> r{x, y, w, h};
    if (r == m_scissor)
        return;
    m_f->glScissor(x, y, w, h);
    m_scissor = r;
    ++m_changes;
}

void GlState::enableScissor(bool on) {
    // -1 means unknown, and int(on) is only 0 or 1, so an unknown record never matches.
    if (m_scissorOn == int(on))
        return;
    on ? m_f->glEnable(GL_SCISSOR_TEST) : m_f->glDisable(GL_SCISSOR_TEST);
    m_scissorOn = on;
    ++m_changes;
}

void GlState::useProgram(GLuint program) {
    if (m_program == program)
        return;
    m_f->glUseProgram(program);
    m_program = program;
    ++m_changes;
}

void GlState::bindVertexArray(GLuint vao) {
    if (m_vao == vao)
        return;
    m_f->glBindVertexArray(vao);
    m_vao = vao;
    ++m_changes;
}

void GlState::bindTexture(int unit, GLenum target, GLuint texture) {
    // Units outside the 16 cached slots are ignored without any GL call.
    if (unit < 0 || unit >= static_cast<int>(m_textures.size()))
        return;
    if (m_textures[unit] == texture && m_textureTargets[unit] == target)
        return;
    // glBindTexture acts on the active unit, so the unit is switched first. The switch itself is
    // not counted in m_changes.
    if (m_activeUnit != unit) {
        m_f->glActiveTexture(GL_TEXTURE0 + unit);
        m_activeUnit = unit;
    }
    m_f->glBindTexture(target, texture);
    m_textures[unit] = texture;
    m_textureTargets[unit] = target;
    ++m_changes;
}

void GlState::depthTest(bool on) {
    if (m_depthTest == int(on))
        return;
    on ? m_f->glEnable(GL_DEPTH_TEST) : m_f->glDisable(GL_DEPTH_TEST);
    m_depthTest = on;
    ++m_changes;
}

void GlState::depthMask(bool on) {
    if (m_depthMask == int(on))
        return;
    m_f->glDepthMask(on ? GL_TRUE : GL_FALSE);
    m_depthMask = on;
    ++m_changes;
}

void GlState::colorMask(bool on) {
    if (m_colorMask == int(on))
        return;
    const GLboolean b = on ? GL_TRUE : GL_FALSE;
    m_f->glColorMask(b, b, b, b);
    m_colorMask = on;
    ++m_changes;
}

void GlState::cull(GLenum mode) {
    if (m_cull == int(mode))
        return;
    if (mode == 0) {
        m_f->glDisable(GL_CULL_FACE);
    } else {
        // GL_CULL_FACE is enabled only when culling was off (0) or unknown (-1). Moving between
        // GL_BACK and GL_FRONT only changes the face.
        if (m_cull <= 0)
            m_f->glEnable(GL_CULL_FACE);
        m_f->glCullFace(mode);
    }
    m_cull = int(mode);
    ++m_changes;
}

void GlState::blend(int mode) {
    if (m_blend == mode)
        return;
    if (mode == 0) {
        m_f->glDisable(GL_BLEND);
    } else {
        m_f->glEnable(GL_BLEND);
        m_f->glBlendEquation(GL_FUNC_ADD);
        // Mode 2 uses ONE as the colour source factor; mode 1 and any other non-zero mode use
        // SRC_ALPHA. Alpha blends the same way in both.
        if (mode == 2) {
            m_f->glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                     GL_ONE_MINUS_SRC_ALPHA);
        } else {
            m_f->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                     GL_ONE_MINUS_SRC_ALPHA);
        }
    }
    m_blend = mode;
    ++m_changes;
}

void GlState::polygonOffset(bool on, float factor, float units) {
    const int key = on ? 1 : 0;
    // Factor and units are not cached, so turning the offset on always reissues enable and
    // glPolygonOffset. Only a repeated off is skipped.
    if (m_offset == key && !on)
        return;
    if (on) {
        m_f->glEnable(GL_POLYGON_OFFSET_FILL);
        m_f->glPolygonOffset(factor, units);
    } else {
        m_f->glDisable(GL_POLYGON_OFFSET_FILL);
    }
    // Only on/off transitions are counted, not reissued offsets.
    if (m_offset != key)
        ++m_changes;
    m_offset = key;
}

}  // namespace vaylo::scene3d
