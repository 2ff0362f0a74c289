// What the OpenGL ES textures plug-in answers on its channel: the capabilities of the GL the 3D
// views will get (renderer, version, limits), which the app uses to choose its 3D quality
// (multisampling, texture sizes) before it creates a view.
//
// Methods on "vaylo/gl_textures":
//   "capabilities" {} -> {"available": bool, "renderer": text, "vendor": text, "version": text,
//                         "es": bool, "maxTextureSize": int, "maxSamples": int,
//                         "floatRenderTargets": bool}
//   ("available" false and nothing else when no usable context can be made.)
// Unknown methods answer the error "unimplemented"; undecodable messages "invalid-message".
//
// UI thread only (GL contexts are made on it); the probe runs once and is cached.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <span>
#include "toolkit/core/method_codec.h"

namespace vaylo::gltextures {

// Probes the platform's GL once (needs a QGuiApplication; without one, not available).
const nlohmann::json& glCapabilities();

// Decodes one channel message and encodes its reply.
MethodBytes handleGlTexturesMessage(std::span<const std::uint8_t> message);

}  // namespace vaylo::gltextures
