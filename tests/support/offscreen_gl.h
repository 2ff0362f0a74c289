// A GL context made current on an offscreen surface, for tests that draw with the real renderer:
// a 3.3 core profile where Qt gives desktop GL, its default (OpenGL ES) otherwise.
#pragma once

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

namespace vaylo::test {

class OffscreenGl {
public:
    // False where no context can be made or made current here.
    bool makeCurrent() {
        QSurfaceFormat format;
        if (QOpenGLContext::openGLModuleType() == QOpenGLContext::LibGL) {
            format.setVersion(3, 3);
            format.setProfile(QSurfaceFormat::CoreProfile);
        }
        m_context.setFormat(format);
        if (!m_context.create())
            return false;
        m_surface.setFormat(m_context.format());
        m_surface.create();
        return m_context.makeCurrent(&m_surface);
    }
    void doneCurrent() { m_context.doneCurrent(); }
    QOpenGLContext* context() { return &m_context; }

private:
    QOpenGLContext m_context;
    QOffscreenSurface m_surface;
};

}  // namespace vaylo::test
