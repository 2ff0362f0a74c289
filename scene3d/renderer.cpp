// The renderer's life (creation, disposal, what it holds) and the frame entry point; the draw
// passes are in renderer_passes.cpp, the GPU copies in renderer_resources.cpp.
#include "scene3d/renderer.h"

#include "scene3d/renderer_internal.h"

namespace vaylo::scene3d {

using namespace renderer_detail;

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
    if (m_lifetime.ended())
        return;
    m_lifetime.end();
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
    if (m_lifetime.ended())
        return;
    std::erase_if(m_geometries, [](const auto& entry) { return entry.second->owner.expired(); });
    std::erase_if(m_textures, [](const auto& entry) { return entry.second->owner.expired(); });
    m_queue->drain(m_f);
    // Deleted names may be reused by GL: forget the cached bindings.
    m_state->reset();
}

void Renderer::render(Scene& scene, Camera& camera) {
    m_stats = {};
    if (m_lifetime.ended())
        return;
    m_state->resetCounters();
    releaseUnused();
    const GLuint fbo = m_target ? m_target->framebuffer : m_defaultFbo;
    const int w = m_target ? m_target->width : m_width;
    const int h = m_target ? m_target->height : m_height;
    renderInto(scene, camera, fbo, w, h, false);
    m_stats.stateChanges = m_state->changes();
}

}  // namespace vaylo::scene3d
