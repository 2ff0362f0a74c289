// GLSL sources, written in the common subset of GLSL ES 3.00 and GLSL 3.30 core; the header
// (#version, precision) is chosen for the running context. A program variant is a bitmask of
// features turned into #defines; the shading model sits in the low bits.
#pragma once

#include <cstdint>
#include <string>

namespace vaylo::scene3d::shaders {

enum Variant : std::uint32_t {
    kModelMask = 0x7,  // ShadingModel value
    kMap = 1u << 3,
    kVertexColors = 1u << 4,
    kFlat = 1u << 5,
    kShadows = 1u << 6,
    kFog = 1u << 7,
    kFogExp2 = 1u << 8,
    kEnvMap = 1u << 9,
    kToneMap = 1u << 10,
    kDoubleSided = 1u << 11,
    kBackSide = 1u << 12,
    kEmissiveMap = 1u << 13,
    kMetalRoughMap = 1u << 14,
    kAlphaTest = 1u << 15,
    kDepthOnly = 1u << 16,
    kLinearOutput = 1u << 17,  // no sRGB encoding (environment capture)
    kPremultiplied = 1u << 18,
    kPointSizeAttenuation = 1u << 19,
    kOpaque = 1u << 20,        // output alpha 1 whatever the colour's alpha
    kSkinning = 1u << 21,      // joint matrices in uJoints, per-vertex joints and weights
    kSecondShadow = 1u << 22,  // with kShadows: a second shadow map is in use
};

std::string header(bool es);
std::string sceneVertex(std::uint32_t variant, bool es);
std::string sceneFragment(std::uint32_t variant, bool es);
// Full-screen triangle helpers.
std::string fullscreenVertex(bool es);
std::string gradientFragment(bool es);
std::string prefilterFragment(bool es);

inline constexpr int kMaxDirectional = 4;
inline constexpr int kMaxPoint = 8;
// Lit variants carry the frame's number of directional and point lights in their high bits, so
// the light loops have fixed lengths: a software rasteriser can unroll them, where a loop with a
// run-time bound costs every pixel the masked work of every step.
inline constexpr int kDirCountShift = 23;    // 3 bits
inline constexpr int kPointCountShift = 26;  // 4 bits
inline constexpr std::uint32_t lightCountBits(int directional, int point) {
    return std::uint32_t(directional) << kDirCountShift | std::uint32_t(point) << kPointCountShift;
}
inline constexpr int kMaxShadows = 2;
// Attribute locations of the skinning data (after position, normal, uv and colour).
inline constexpr int kSkinIndexLocation = 4;
inline constexpr int kSkinWeightLocation = 5;

}  // namespace vaylo::scene3d::shaders
