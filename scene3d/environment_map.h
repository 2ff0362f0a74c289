// A prefiltered radiance cube map for image-based light: mip level i holds the environment
// blurred for roughness i / (levels - 1). Made by Renderer::prefilterEnvironment from a scene.
// The texture belongs to the renderer's context; dropping the last reference queues it for
// deletion on that context (see DeletionQueue).
#pragma once

#include <QOpenGLExtraFunctions>
#include <memory>
#include <mutex>
#include <vector>

namespace vaylo::scene3d {

// GL names whose owners died while the context was not current. The renderer drains it at the
// start of each frame and on disposal; after closing it, late pushes are dropped (the context is
// gone and took the objects with it).
class DeletionQueue {
public:
    enum class Kind { Texture, Buffer, VertexArray, Framebuffer, Renderbuffer, Program };
    void push(Kind kind, GLuint name);
    void drain(QOpenGLExtraFunctions* f);
    void close();

private:
    std::mutex m_mutex;
    bool m_closed = false;
    std::vector<std::pair<Kind, GLuint>> m_items;
};

class EnvironmentMap {
public:
    EnvironmentMap(std::shared_ptr<DeletionQueue> queue, GLuint texture, int size, int levels)
        : m_queue(std::move(queue)), m_texture(texture), m_size(size), m_levels(levels) {}
    ~EnvironmentMap() {
        if (m_queue && m_texture)
            m_queue->push(DeletionQueue::Kind::Texture, m_texture);
    }
    EnvironmentMap(const EnvironmentMap&) = delete;
    EnvironmentMap& operator=(const EnvironmentMap&) = delete;

    GLuint texture() const { return m_texture; }
    int size() const { return m_size; }
    int levels() const { return m_levels; }

private:
    std::shared_ptr<DeletionQueue> m_queue;
    GLuint m_texture;
    int m_size;
    int m_levels;
};

}  // namespace vaylo::scene3d
