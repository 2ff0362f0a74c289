// Draws a scene through a camera with OpenGL ES 3.0 / OpenGL 3.3 core: shadow maps with soft
// percentage-closer filtering, ACES filmic tone mapping, image-based light, fog, transparency.
//
// Threading and lifetime: create, use and dispose with the owning context current, on the thread
// of that context. GPU copies of geometry and textures are cached per renderer and freed once
// their scene objects are gone (checked each frame) or on dispose(). dispose() is idempotent and
// must run while the context is still alive; after it the renderer draws nothing.
#pragma once

#include <QOpenGLExtraFunctions>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "scene3d/camera.h"
#include "scene3d/environment_map.h"
#include "scene3d/gl_state.h"
#include "scene3d/scene.h"
#include "toolkit/base/lifetime_guard.h"  // header only: scene3d links nothing of the toolkit

class QOpenGLContext;

namespace vaylo::scene3d {

class Mesh;
class Material;
class Geometry;
class Texture;

struct RendererSettings {
    double pixelRatio = 1;
    bool alpha = false;
    Color clearColor{0, 0, 0};  // linear
    double clearAlpha = 1;
    bool premultipliedAlpha = true;
};

enum class ToneMapping { None, AcesFilmic };

// A framebuffer to draw into instead of the default one.
struct RenderTarget {
    GLuint framebuffer = 0;
    int width = 0;
    int height = 0;
};

// Background painted under the scene when the scene has none of its own.
struct Background {
    enum class Kind { None, Solid, Gradient };
    Kind kind = Kind::None;
    // sRGB colours with alpha, as shown on screen.
    std::array<float, 4> top{0, 0, 0, 1};
    std::array<float, 4> bottom{0, 0, 0, 1};
};

struct FrameStats {
    int drawCalls = 0;
    int stateChanges = 0;
    int programSwitches = 0;
    int triangles = 0;
    int shadowDrawCalls = 0;
};

class Renderer {
public:
    // The context must be current and offer OpenGL ES 3.0 or OpenGL 3.3.
    explicit Renderer(QOpenGLContext* context);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    static bool supports(QOpenGLContext* context);

    RendererSettings settings;
    bool shadowMapEnabled = false;
    ToneMapping toneMapping = ToneMapping::None;
    double toneMappingExposure = 1;
    Background background;

    // Size of the drawing buffer in device pixels (used when no render target is set).
    void setDrawingBufferSize(int width, int height);
    // The framebuffer that "no render target" means (a QOpenGLWidget's FBO is not 0).
    void setDefaultFramebuffer(GLuint fbo) { m_defaultFbo = fbo; }
    GLuint defaultFramebuffer() const { return m_defaultFbo; }
    void setRenderTarget(std::optional<RenderTarget> target) { m_target = target; }
    const std::optional<RenderTarget>& renderTarget() const { return m_target; }

    // Clears the target (colour and depth) and draws the scene. Stats cover this call.
    void render(Scene& scene, Camera& camera);
    // Renders `envScene` into a cube around `position` and prefilters it for roughness levels.
    // Returns nullptr when the context cannot render to the needed formats.
    std::shared_ptr<EnvironmentMap> prefilterEnvironment(Scene& envScene, int size = 128,
                                                         const Vec3& position = {});

    GlState& state() { return *m_state; }
    const FrameStats& stats() const { return m_stats; }
    // Highest texture anisotropy the context offers (1 without the extension).
    float maxAnisotropy() const { return m_maxAnisotropy; }
    bool disposed() const { return m_lifetime.ended(); }

    // Frees every GPU object of this renderer. Idempotent.
    void dispose();
    // Frees GPU copies whose scene objects are gone; render() calls it.
    void releaseUnused();
    // GPU objects this renderer holds now (programs, geometry and texture copies, shadow maps):
    // what a screen opened and closed many times must not grow.
    int gpuObjectCount() const;

private:
    struct GpuObject;
    struct Program;
    struct GpuGeometry;
    struct GpuTexture;
    struct ShadowMap;
    struct DrawItem;
    struct FrameLights;

    Program* program(std::uint32_t variant);
    GpuGeometry* gpuGeometry(const std::shared_ptr<Geometry>& g);
    GLuint gpuTexture(const std::shared_ptr<Texture>& t);
    ShadowMap* shadowMap(int slot, int width, int height);
    void renderInto(Scene& scene, Camera& camera, GLuint fbo, int width, int height, bool linear);
    void collect(Scene& scene, Camera& camera, bool cull);
    void renderShadows(FrameLights& lights);
    void drawItem(const DrawItem& item, Camera& camera, const FrameLights& lights, Scene& scene,
                  bool linearOutput);
    void drawBackground();
    GLuint compile(const std::string& vs, const std::string& fs);

    QOpenGLContext* m_context;
    QOpenGLExtraFunctions* m_f;
    std::unique_ptr<GlState> m_state;
    std::shared_ptr<DeletionQueue> m_queue;
    bool m_es = false;
    // Ended by dispose(): the renderer draws and prefilters nothing after it.
    LifetimeGuard m_lifetime;
    bool m_floatTargets = false;
    float m_maxAnisotropy = 1.0f;
    int m_width = 1;
    int m_height = 1;
    GLuint m_defaultFbo = 0;
    std::optional<RenderTarget> m_target;
    FrameStats m_stats;
    std::uint64_t m_frame = 0;
    GLuint m_emptyVao = 0;
    GLuint m_gradientProgram = 0;
    GLuint m_prefilterProgram = 0;
    std::unordered_map<std::uint32_t, std::unique_ptr<Program>> m_programs;
    std::unordered_map<std::uint64_t, std::unique_ptr<GpuGeometry>> m_geometries;
    std::unordered_map<std::uint64_t, std::unique_ptr<GpuTexture>> m_textures;
    std::vector<std::unique_ptr<ShadowMap>> m_shadowMaps;
    std::vector<DrawItem> m_opaque;
    std::vector<DrawItem> m_transparent;
    std::vector<Mesh*> m_casters;
    std::vector<float> m_jointScratch;
};

}  // namespace vaylo::scene3d
