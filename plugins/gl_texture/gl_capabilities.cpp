/*
 * Probes the platform's OpenGL once and answers the "capabilities" method from that result. probe
 * makes a throwaway context on an offscreen surface, reads strings and limits from it, and builds
 * a JSON object. Any failure before the context is current returns the one-key object
 * {"available": false}. glCapabilities keeps the result in a function-local static, and
 * handleGlTexturesMessage decodes each channel call and routes it.
 */
#include "gl_capabilities.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

namespace vaylo::gltextures {

namespace {

// Not in every GL header set Qt builds against.
constexpr GLenum kMaxSamples = 0x8D57;

nlohmann::json probe() {
    // Each early return below hands back this object unchanged.
    nlohmann::json caps = {{"available", false}};
    if (!qGuiApp)
        return caps;
    QOpenGLContext context;
    if (!context.create())
        return caps;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return caps;
    auto* f = context.extraFunctions();
    // glGetString may return null; that becomes an empty string instead of a std::string built
    // from a null pointer.
    auto text = [f](GLenum name) {
        const auto* s = reinterpret_cast<const char*>(f->glGetString(name));
        return std::string(s ? s : "");
    };
    // Zero is what the reply carries if the driver leaves a value unset.
    GLint maxTexture = 0, maxSamples = 0;
    f->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    f->glGetIntegerv(kMaxSamples, &maxSamples);
    const bool es = context.isOpenGLES();
    const QSurfaceFormat fmt = context.format();
    // ES needs 3.0 or later and desktop GL 3.3 or later: desktop 3.2 gives false, 4.1 gives true.
    const bool modern =
        es ? fmt.majorVersion() >= 3
           : (fmt.majorVersion() > 3 || (fmt.majorVersion() == 3 && fmt.minorVersion() >= 3));
    // A context that was made but is too old still reports its renderer and limits, with
    // "available" false.
    caps = {{"available", modern},
            {"renderer", text(GL_RENDERER)},
            {"vendor", text(GL_VENDOR)},
            {"version", text(GL_VERSION)},
            {"es", es},
            {"maxTextureSize", maxTexture},
            {"maxSamples", maxSamples},
            {"floatRenderTargets", !es || context.hasExtension("GL_EXT_color_buffer_float")}};
    context.doneCurrent();
    return caps;
}

}  // namespace

const nlohmann::json& glCapabilities() {
    // The probe runs on the first call only; every later call returns the same object.
    static const nlohmann::json caps = probe();
    return caps;
}

MethodBytes handleGlTexturesMessage(std::span<const std::uint8_t> message) {
    MethodCall call;
    try {
        call = decodeMethodCall(message);
    } catch (const MethodCodecError& e) {
        return encodeErrorReply("invalid-message", e.what());
    }
    if (call.method == "capabilities")
        return encodeSuccessReply(glCapabilities());
    // For example, method "foo" answers "Unknown method: foo".
    return encodeErrorReply("unimplemented", "Unknown method: " + call.method);
}

}  // namespace vaylo::gltextures
