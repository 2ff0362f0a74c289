/*
 * Builds GLSL source strings: a version and precision header, then #defines taken from a variant
 * bitmask, then a fixed shader body. In the scene shaders, the low bits select the shading model,
 * single bits switch features, and two small fields give the number of directional and point
 * lights. All feature branches in the bodies are chosen at compile time by #ifdef on these
 * defines. The fullscreen vertex shader pairs with the gradient fragment or with the cube-map
 * prefilter fragment.
 */
#include "scene3d/shader_library.h"

#include "scene3d/material.h"
#include "scene3d/skin.h"

namespace vaylo::scene3d::shaders {

namespace {

// Both scene stages use the same text from this function, so they always agree on array sizes and
// features.
std::string defines(std::uint32_t v) {
    std::string d;
    // Only the bits under kModelMask choose the model. A value that matches no enumerator adds no
    // MODEL_ define.
    switch (static_cast<ShadingModel>(v & kModelMask)) {
        case ShadingModel::Unlit:
            d += "#define MODEL_UNLIT\n";
            break;
        case ShadingModel::Lambert:
            d += "#define MODEL_LAMBERT\n";
            break;
        case ShadingModel::Phong:
            d += "#define MODEL_PHONG\n";
            break;
        case ShadingModel::Standard:
            d += "#define MODEL_STANDARD\n";
            break;
        case ShadingModel::Points:
            d += "#define MODEL_POINTS\n";
            break;
        case ShadingModel::Lines:
            d += "#define MODEL_LINES\n";
            break;
    }
    const std::pair<std::uint32_t, const char*> flags[] = {
        {kMap, "USE_MAP"},
        {kVertexColors, "USE_VERTEX_COLORS"},
        {kFlat, "FLAT_SHADED"},
        {kShadows, "USE_SHADOWS"},
        {kSecondShadow, "USE_SECOND_SHADOW"},
        {kFog, "USE_FOG"},
        {kFogExp2, "FOG_EXP2"},
        {kEnvMap, "USE_ENVMAP"},
        {kToneMap, "TONE_MAPPING"},
        {kDoubleSided, "DOUBLE_SIDED"},
        {kBackSide, "BACK_SIDE"},
        {kEmissiveMap, "USE_EMISSIVEMAP"},
        {kMetalRoughMap, "USE_MRMAP"},
        {kAlphaTest, "ALPHA_TEST"},
        {kDepthOnly, "DEPTH_ONLY"},
        {kLinearOutput, "LINEAR_OUTPUT"},
        {kPremultiplied, "PREMULTIPLIED_ALPHA"},
        {kPointSizeAttenuation, "SIZE_ATTENUATION"},
        {kOpaque, "OPAQUE"},
        {kSkinning, "USE_SKINNING"}};
    // Each set bit in the table adds one #define. Their order does not matter, since the bodies
    // only test them with #ifdef.
    for (const auto& [bit, name] : flags) {
        if (v & bit)
            d += std::string("#define ") + name + "\n";
    }
    // MAX_ values size the uniform arrays. NUM_ values bound the light loops.
    d += "#define MAX_DIR " + std::to_string(kMaxDirectional) + "\n";
    d += "#define MAX_POINT " + std::to_string(kMaxPoint) + "\n";
    // The directional count is a 3-bit field (0 to 7) and the point count a 4-bit field (0 to 15).
    // For example, a field value of 2 gives NUM_DIR 2, and the loop reads uDirDirection[0] and
    // [1].
    d += "#define NUM_DIR " + std::to_string((v >> kDirCountShift) & 0x7) + "\n";
    d += "#define NUM_POINT " + std::to_string((v >> kPointCountShift) & 0xF) + "\n";
    d += "#define MAX_JOINTS " + std::to_string(kMaxSkinJoints) + "\n";
    return d;
}

// Attribute locations 0 to 5 match the order in which gpuGeometry uploads them. Skinning blends
// four joint matrices by their weights and transforms the normal with the blended matrix's 3x3
// part. vViewDepth is the positive distance along the view axis, used by fog. With attenuation,
// the point size scales inversely with depth: size 4, scale 100 and depth 50 give 8 pixels. The
// max guards against division by zero.
const char* kSceneVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec3 aColor;
#ifdef USE_SKINNING
layout(location = 4) in vec4 aSkinIndex;
layout(location = 5) in vec4 aSkinWeight;
uniform mat4 uJoints[MAX_JOINTS];
#endif

uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
uniform mat4 uView;
uniform float uPointSize;
uniform float uPointScale;

out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUv;
out vec3 vColor;
out float vViewDepth;

void main() {
#ifdef USE_SKINNING
  mat4 skin = aSkinWeight.x * uJoints[int(aSkinIndex.x)] + aSkinWeight.y * uJoints[int(aSkinIndex.y)] +
              aSkinWeight.z * uJoints[int(aSkinIndex.z)] + aSkinWeight.w * uJoints[int(aSkinIndex.w)];
  vec3 position = (skin * vec4(aPosition, 1.0)).xyz;
  vec3 normal = mat3(skin) * aNormal;
#else
  vec3 position = aPosition;
  vec3 normal = aNormal;
#endif
  vec4 world = uModel * vec4(position, 1.0);
  vWorldPos = world.xyz;
  vNormal = normalize(uNormalMatrix * normal);
  vUv = aUv;
  vColor = aColor;
  vec4 viewPos = uView * world;
  vViewDepth = -viewPos.z;
  gl_Position = uViewProjection * world;
#ifdef MODEL_POINTS
#ifdef SIZE_ATTENUATION
  gl_PointSize = uPointSize * uPointScale / max(-viewPos.z, 1e-4);
#else
  gl_PointSize = uPointSize;
#endif
#endif
}
)";

// Lit models take N from the interpolated normal or, with FLAT_SHADED, from screen derivatives of
// the world position, flipped for back faces. Light is ambient plus hemisphere, then directional
// lights, whose shadow slot 0 or 1 picks a precomputed factor, then point lights with range
// falloff. For example, range 10, decay 2 and distance 5 give (1 - 0.5)^2 = 0.25. Standard reads
// roughness and metalness from the map's green and blue channels and adds environment light.
// Emissive, tone mapping, fog, sRGB encoding and premultiplication follow. DEPTH_ONLY returns at
// once.
const char* kSceneFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
in vec3 vColor;
in float vViewDepth;

out vec4 fragColor;

uniform vec3 uColor;
uniform float uOpacity;
uniform vec3 uEmissive;
uniform vec3 uSpecular;
uniform float uShininess;
uniform float uMetalness;
uniform float uRoughness;
uniform float uAlphaCutoff;
uniform vec3 uCameraPosition;
uniform float uExposure;

#ifdef USE_MAP
uniform sampler2D uMap;
#endif
#ifdef USE_EMISSIVEMAP
uniform sampler2D uEmissiveMap;
#endif
#ifdef USE_MRMAP
uniform sampler2D uMetalRoughMap;
#endif

uniform vec3 uAmbient;
uniform vec3 uHemiSky;
uniform vec3 uHemiGround;
uniform vec3 uHemiDirection;
uniform vec3 uDirDirection[MAX_DIR];  // towards the light
uniform vec3 uDirColor[MAX_DIR];
uniform int uDirShadow[MAX_DIR];      // -1 or shadow slot
uniform vec3 uPointPosition[MAX_POINT];
uniform vec3 uPointColor[MAX_POINT];
uniform vec2 uPointRange[MAX_POINT];  // distance, decay

#ifdef USE_SHADOWS
uniform highp sampler2DShadow uShadowMap0;
uniform highp sampler2DShadow uShadowMap1;
uniform mat4 uShadowMatrix[2];
uniform vec4 uShadowParams[2];  // bias, normal bias, radius, map size
#endif

#ifdef USE_ENVMAP
uniform samplerCube uEnvMap;
uniform float uEnvIntensity;
uniform float uEnvMaxLod;
#endif

#ifdef USE_FOG
uniform vec3 uFogColor;
uniform vec3 uFogParams;  // near, far, density
#endif

const float PI = 3.141592653589793;

#ifdef USE_SHADOWS
float filterShadow(highp sampler2DShadow map, vec4 coord, vec4 params) {
  vec3 c = coord.xyz / coord.w;
  if (c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0 || c.z > 1.0) return 1.0;
  c.z += params.x;
  // Four taps of the hardware-filtered (bilinear) comparison, spread over the filter radius:
  // percentage-closer filtering over about 3 x 3 texels with smooth edges, at half the cost of
  // nine point taps.
  vec2 texel = vec2(params.z / params.w) * 0.5;
  float sum = texture(map, vec3(c.xy + vec2(-texel.x, -texel.y), c.z));
  sum += texture(map, vec3(c.xy + vec2(texel.x, -texel.y), c.z));
  sum += texture(map, vec3(c.xy + vec2(-texel.x, texel.y), c.z));
  sum += texture(map, vec3(c.xy + vec2(texel.x, texel.y), c.z));
  return sum * 0.25;
}

float shadowFactor0(vec3 N) {
  vec4 params = uShadowParams[0];
  return filterShadow(uShadowMap0, uShadowMatrix[0] * vec4(vWorldPos + N * params.y, 1.0), params);
}
#ifdef USE_SECOND_SHADOW
float shadowFactor1(vec3 N) {
  vec4 params = uShadowParams[1];
  return filterShadow(uShadowMap1, uShadowMatrix[1] * vec4(vWorldPos + N * params.y, 1.0), params);
}
#endif
#endif

vec3 fresnelSchlick(vec3 f0, float cosTheta) {
  float f = pow(1.0 - cosTheta, 5.0);
  return f0 + (vec3(1.0) - f0) * f;
}

vec3 toneMapAces(vec3 color) {
  // ACES filmic fit (RRT + ODT) with the sRGB input and output transforms.
  const mat3 inputMat = mat3(0.59719, 0.07600, 0.02840, 0.35458, 0.90834, 0.13383,
                             0.04823, 0.01566, 0.83777);
  const mat3 outputMat = mat3(1.60475, -0.10208, -0.00327, -0.53108, 1.10813, -0.07276,
                              -0.07367, -0.00605, 1.07602);
  color *= uExposure / 0.6;
  color = inputMat * color;
  vec3 a = color * (color + 0.0245786) - 0.000090537;
  vec3 b = color * (0.983729 * color + 0.4329510) + 0.238081;
  color = outputMat * (a / b);
  return clamp(color, 0.0, 1.0);
}

vec3 linearToSrgb(vec3 c) {
  vec3 lo = c * 12.92;
  vec3 hi = 1.055 * pow(max(c, vec3(0.0)), vec3(1.0 / 2.4)) - 0.055;
  return mix(lo, hi, step(vec3(0.0031308), c));
}

void main() {
#ifdef DEPTH_ONLY
  fragColor = vec4(1.0);
  return;
#else
  vec4 base = vec4(uColor, uOpacity);
#ifdef USE_MAP
  base *= texture(uMap, vUv);
#endif
#ifdef USE_VERTEX_COLORS
  base.rgb *= vColor;
#endif
#ifdef MODEL_POINTS
  vec2 pc = gl_PointCoord * 2.0 - 1.0;
  if (dot(pc, pc) > 1.0) discard;
#endif
#ifdef ALPHA_TEST
  if (base.a < uAlphaCutoff) discard;
#endif
#ifdef OPAQUE
  base.a = 1.0;
#endif

  vec3 color;
#if defined(MODEL_UNLIT) || defined(MODEL_POINTS) || defined(MODEL_LINES)
  color = base.rgb;
#else
#ifdef FLAT_SHADED
  vec3 N = normalize(cross(dFdx(vWorldPos), dFdy(vWorldPos)));
#else
  vec3 N = normalize(vNormal);
#endif
#ifdef BACK_SIDE
  N = -N;
#endif
#ifdef DOUBLE_SIDED
  if (!gl_FrontFacing) N = -N;
#endif
  vec3 V = normalize(uCameraPosition - vWorldPos);
  float NdotV = max(dot(N, V), 1e-4);

  vec3 albedo = base.rgb;
  vec3 diffuseColor = albedo;
  vec3 f0 = vec3(0.04);
  float roughness = 1.0;
#ifdef MODEL_STANDARD
  float metal = uMetalness;
  roughness = uRoughness;
#ifdef USE_MRMAP
  vec4 mr = texture(uMetalRoughMap, vUv);
  roughness *= mr.g;
  metal *= mr.b;
#endif
  roughness = clamp(roughness, 0.045, 1.0);
  diffuseColor = albedo * (1.0 - metal);
  f0 = mix(vec3(0.04), albedo, metal);
#endif

  vec3 hemi = mix(uHemiGround, uHemiSky, 0.5 * dot(N, uHemiDirection) + 0.5);
  vec3 irradiance = uAmbient + hemi;
  vec3 diffuse = vec3(0.0);
  vec3 specular = vec3(0.0);

#ifdef USE_SHADOWS
  // Each map is filtered once per fragment, before the light loop: a software rasteriser runs
  // both sides of a branch on every pixel, so a lookup inside the loop cost every light the taps
  // of every map.
  float shadow0 = shadowFactor0(N);
#ifdef USE_SECOND_SHADOW
  float shadow1 = shadowFactor1(N);
#else
  float shadow1 = 1.0;
#endif
#endif

  for (int i = 0; i < NUM_DIR; ++i) {
    vec3 L = uDirDirection[i];
    float NdotL = dot(N, L);
    if (NdotL <= 0.0) continue;
    vec3 radiance = uDirColor[i] * NdotL;
#ifdef USE_SHADOWS
    radiance *= uDirShadow[i] == 0 ? shadow0 : (uDirShadow[i] == 1 ? shadow1 : 1.0);
#endif
    diffuse += radiance;
#if defined(MODEL_PHONG)
    vec3 H = normalize(L + V);
    float NdotH = max(dot(N, H), 0.0);
    specular += radiance * fresnelSchlick(uSpecular, max(dot(V, H), 0.0)) * 0.25 *
                (uShininess * 0.5 + 1.0) * pow(NdotH, uShininess);
#elif defined(MODEL_STANDARD)
    vec3 H = normalize(L + V);
    float NdotH = max(dot(N, H), 0.0);
    float a2 = pow(roughness, 4.0);
    float d = NdotH * NdotH * (a2 - 1.0) + 1.0;
    float D = a2 / (PI * d * d);
    float gv = NdotL * sqrt(NdotV * NdotV * (1.0 - a2) + a2);
    float gl = NdotV * sqrt(NdotL * NdotL * (1.0 - a2) + a2);
    float Vis = 0.5 / max(gv + gl, 1e-6);
    specular += radiance * PI * fresnelSchlick(f0, max(dot(V, H), 0.0)) * Vis * D;
#endif
  }

  for (int i = 0; i < NUM_POINT; ++i) {
    vec3 toLight = uPointPosition[i] - vWorldPos;
    float dist = length(toLight);
    vec3 L = toLight / max(dist, 1e-5);
    float NdotL = dot(N, L);
    if (NdotL <= 0.0) continue;
    float att = 1.0;
    if (uPointRange[i].x > 0.0) att = pow(clamp(1.0 - dist / uPointRange[i].x, 0.0, 1.0), uPointRange[i].y);
    vec3 radiance = uPointColor[i] * (att * NdotL);
    diffuse += radiance;
#if defined(MODEL_PHONG)
    vec3 H = normalize(L + V);
    specular += radiance * fresnelSchlick(uSpecular, max(dot(V, H), 0.0)) * 0.25 *
                (uShininess * 0.5 + 1.0) * pow(max(dot(N, H), 0.0), uShininess);
#elif defined(MODEL_STANDARD)
    vec3 H = normalize(L + V);
    float NdotH = max(dot(N, H), 0.0);
    float a2 = pow(roughness, 4.0);
    float d = NdotH * NdotH * (a2 - 1.0) + 1.0;
    float D = a2 / (PI * d * d);
    float gv = NdotL * sqrt(NdotV * NdotV * (1.0 - a2) + a2);
    float gl = NdotV * sqrt(NdotL * NdotL * (1.0 - a2) + a2);
    specular += radiance * PI * fresnelSchlick(f0, max(dot(V, H), 0.0)) * (0.5 / max(gv + gl, 1e-6)) * D;
#endif
  }

  color = diffuseColor * (irradiance + diffuse) + specular;

#if defined(MODEL_STANDARD) && defined(USE_ENVMAP)
  // Split-sum image-based light: prefiltered radiance by roughness, an analytic environment
  // BRDF, and the roughest level standing in for irradiance.
  vec3 R = reflect(-V, N);
  vec3 prefiltered = textureLod(uEnvMap, R, roughness * uEnvMaxLod).rgb;
  vec3 envDiffuse = textureLod(uEnvMap, N, uEnvMaxLod).rgb;
  const vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022);
  const vec4 c1 = vec4(1.0, 0.0425, 1.04, -0.04);
  vec4 r = roughness * c0 + c1;
  float a004 = min(r.x * r.x, exp2(-9.28 * NdotV)) * r.x + r.y;
  vec2 ab = vec2(-1.04, 1.04) * a004 + r.zw;
  color += (diffuseColor * envDiffuse + prefiltered * (f0 * ab.x + ab.y)) * uEnvIntensity;
#endif
#endif

  vec3 emissive = uEmissive;
#ifdef USE_EMISSIVEMAP
  emissive *= texture(uEmissiveMap, vUv).rgb;
#endif
  color += emissive;

#ifdef TONE_MAPPING
  color = toneMapAces(color);
#endif
  // Fog after tone mapping, so distant things meet an untouched fog colour (usually the clear
  // colour behind them).
#ifdef USE_FOG
#ifdef FOG_EXP2
  float fogAmount = 1.0 - exp(-uFogParams.z * uFogParams.z * vViewDepth * vViewDepth);
#else
  float fogAmount = smoothstep(uFogParams.x, uFogParams.y, vViewDepth);
#endif
  color = mix(color, uFogColor, clamp(fogAmount, 0.0, 1.0));
#endif

#ifndef LINEAR_OUTPUT
  color = linearToSrgb(color);
#endif
#ifdef PREMULTIPLIED_ALPHA
  fragColor = vec4(color * base.a, base.a);
#else
  fragColor = vec4(color, base.a);
#endif
#endif
}
)";

// Vertex IDs 0, 1 and 2 give p = (0,0), (2,0) and (0,2), which become clip positions (-1,-1),
// (3,-1) and (-1,3). That triangle covers the whole viewport, with vCoord running from 0 to 1
// across it. It needs three vertices and no attribute buffers.
const char* kFullscreenVertex = R"(
out vec2 vCoord;
void main() {
  // One triangle covering the viewport.
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vCoord = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// vCoord.y runs from 0 at the bottom to 1 at the top, and the clamp holds it there where the
// triangle extends past the viewport up to 2.
const char* kGradientFragment = R"(
in vec2 vCoord;
out vec4 fragColor;
uniform vec4 uTop;
uniform vec4 uBottom;
void main() { fragColor = mix(uBottom, uTop, clamp(vCoord.y, 0.0, 1.0)); }
)";

// Draws one cube face per pass (uFace) at a given roughness. Roughness 0 copies level 0 of the
// source. Otherwise, 64 half vectors are drawn from the same distribution term used by the
// Standard model, using pairs of i/64 and the bit-reversed i. Each is reflected into a light
// direction and weighted by NdotL. The source level for each sample comes from the ratio of the
// sample's solid angle to one texel's, so directions that are rarely sampled read blurrier levels.
const char* kPrefilterFragment = R"(
in vec2 vCoord;
out vec4 fragColor;
uniform samplerCube uSource;
uniform int uFace;
uniform float uRoughness;
uniform float uSourceSize;
uniform float uSourceMaxLod;
const float PI = 3.141592653589793;

vec3 faceDirection(int face, vec2 st) {
  vec2 c = st * 2.0 - 1.0;
  if (face == 0) return vec3(1.0, -c.y, -c.x);
  if (face == 1) return vec3(-1.0, -c.y, c.x);
  if (face == 2) return vec3(c.x, 1.0, c.y);
  if (face == 3) return vec3(c.x, -1.0, -c.y);
  if (face == 4) return vec3(c.x, -c.y, 1.0);
  return vec3(-c.x, -c.y, -1.0);
}

float radicalInverse(uint bits) {
  bits = (bits << 16u) | (bits >> 16u);
  bits = ((bits & 0x55555555u) << 1u) | ((bits & 0xAAAAAAAAu) >> 1u);
  bits = ((bits & 0x33333333u) << 2u) | ((bits & 0xCCCCCCCCu) >> 2u);
  bits = ((bits & 0x0F0F0F0Fu) << 4u) | ((bits & 0xF0F0F0F0u) >> 4u);
  bits = ((bits & 0x00FF00FFu) << 8u) | ((bits & 0xFF00FF00u) >> 8u);
  return float(bits) * 2.3283064365386963e-10;
}

void main() {
  vec3 N = normalize(faceDirection(uFace, vCoord));
  if (uRoughness <= 0.0) {
    fragColor = vec4(textureLod(uSource, N, 0.0).rgb, 1.0);
    return;
  }
  vec3 up = abs(N.z) < 0.999 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
  vec3 tx = normalize(cross(up, N));
  vec3 ty = cross(N, tx);
  float a = uRoughness * uRoughness;
  float a2 = a * a;
  const uint SAMPLES = 64u;
  vec3 sum = vec3(0.0);
  float weight = 0.0;
  for (uint i = 0u; i < SAMPLES; ++i) {
    vec2 xi = vec2(float(i) / float(SAMPLES), radicalInverse(i));
    float phi = 2.0 * PI * xi.x;
    float cosTheta = sqrt((1.0 - xi.y) / (1.0 + (a2 - 1.0) * xi.y));
    float sinTheta = sqrt(1.0 - cosTheta * cosTheta);
    vec3 H = tx * (cos(phi) * sinTheta) + ty * (sin(phi) * sinTheta) + N * cosTheta;
    vec3 L = normalize(2.0 * dot(N, H) * H - N);
    float NdotL = dot(N, L);
    if (NdotL <= 0.0) continue;
    // Read from a blurrier source level where samples are sparse (less noise).
    float NdotH = max(dot(N, H), 0.0);
    float d = NdotH * NdotH * (a2 - 1.0) + 1.0;
    float pdf = a2 / (PI * d * d) * 0.25 + 1e-4;
    float saSample = 1.0 / (float(SAMPLES) * pdf);
    float saTexel = 4.0 * PI / (6.0 * uSourceSize * uSourceSize);
    float lod = clamp(0.5 * log2(saSample / saTexel) + 1.0, 0.0, uSourceMaxLod);
    sum += textureLod(uSource, L, lod).rgb * NdotL;
    weight += NdotL;
  }
  fragColor = vec4(sum / max(weight, 1e-4), 1.0);
}
)";

}  // namespace

// The #version line must come first in GLSL, which is why the header precedes the defines. ES
// builds use GLSL ES 3.00 with highp defaults for float, int and samplerCube. Desktop builds use
// 3.30 core.
std::string header(bool es) {
    if (es) {
        return "#version 300 es\nprecision highp float;\nprecision highp int;\n"
               "precision highp samplerCube;\n";
    }
    return "#version 330 core\n";
}

// The vertex and fragment sources for one variant share the same header and defines.
std::string sceneVertex(std::uint32_t v, bool es) {
    return header(es) + defines(v) + kSceneVertex;
}
std::string sceneFragment(std::uint32_t v, bool es) {
    return header(es) + defines(v) + kSceneFragment;
}
std::string fullscreenVertex(bool es) {
    return header(es) + kFullscreenVertex;
}
std::string gradientFragment(bool es) {
    return header(es) + kGradientFragment;
}
std::string prefilterFragment(bool es) {
    return header(es) + kPrefilterFragment;
}

}  // namespace vaylo::scene3d::shaders
