// The draw passes of a frame: collecting and sorting draws, the shadow pass, the scene pass
// with its per-draw uniforms, and the background.
#include "scene3d/renderer.h"

#include "scene3d/renderer_internal.h"

namespace vaylo::scene3d {

using namespace renderer_detail;

// Fills m_opaque, m_transparent and m_casters from the visible meshes. Casters are taken before
// the frustum test, so a mesh outside the camera's view can still shadow what is inside it. Each
// draw item carries the view depth of its mesh's bounding centre, shared by all of that mesh's
// groups.
void Renderer::collect(Scene& scene, Camera& camera, bool cull) {
    m_opaque.clear();
    m_transparent.clear();
    m_casters.clear();
    const Mat4 viewProj = camera.projectionMatrix * camera.matrixWorldInverse;
    const auto planes = frustumPlanes(viewProj);
    scene.traverseVisible([&](Node& node) {
        if (node.kind() != Node::Kind::Mesh)
            return;
        auto& mesh = static_cast<Mesh&>(node);
        // Meshes with no geometry, no material or no vertices add nothing, not even a caster.
        if (!mesh.geometry || mesh.materials.empty() || mesh.geometry->vertexCount() == 0)
            return;
        // Only triangle meshes cast, since the depth pass draws every caster as triangles.
        if (mesh.castShadow && mesh.primitive == Mesh::Primitive::Triangles)
            m_casters.push_back(&mesh);
        const Vec3 centre = mesh.matrixWorld.transformPoint(mesh.geometry->boundingCenter());
        // World bounding sphere: the centre is transformed and the radius grows by the largest
        // axis scale, so radius 1 under scale (1, 3, 1) is tested as 3.
        if (cull && mesh.frustumCulled &&
            !sphereVisible(planes, centre,
                           mesh.geometry->boundingRadius() * mesh.matrixWorld.maxScaleOnAxis())) {
            return;
        }
        // The camera looks down negative z, so a centre 5 units ahead has view z -5 and depth 5.
        const double depth = (camera.matrixWorldInverse.transformPoint(centre)).z * -1.0;
        auto add = [&](Material* mat, std::uint32_t start, std::uint32_t count) {
            if (!mat || count == 0)
                return;
            DrawItem item;
            item.mesh = &mesh;
            item.material = mat;
            item.start = start;
            item.count = count;
            item.depth = depth;
            (mat->transparent ? m_transparent : m_opaque).push_back(item);
        };
        const auto& groups = mesh.geometry->groups;
        const auto total = static_cast<std::uint32_t>(mesh.geometry->drawCount());
        // Groups are used only with more than one material. A group whose material index is out of
        // range, or whose start lies past the draw count, is skipped, and its count is cut to what
        // remains: total 100, start 90, count 20 gives 10.
        if (mesh.materials.size() > 1 && !groups.empty()) {
            for (const auto& g : groups) {
                if (g.materialIndex < 0 ||
                    g.materialIndex >= static_cast<int>(mesh.materials.size()))
                    continue;
                if (g.start >= total)
                    continue;
                add(mesh.materials[g.materialIndex].get(), g.start,
                    std::min(g.count, total - g.start));
            }
        } else {
            // One material, or no groups: the whole draw range goes with the first material.
            add(mesh.materials.front().get(), 0, total);
        }
    });
}

namespace {

// The inputs of one shadow map's depth pass, in a form compared exactly from frame to frame.
// False when the pass must be drawn whatever they are (skinned casters move with their joints).
bool shadowInputs(const Mat4& viewProj, const std::vector<Mesh*>& casters,
                  std::vector<double>& out) {
    // The result is 16 view-projection values, then 19 per caster: geometry id, geometry version,
    // mesh address and 16 world-matrix values; the address tells apart two meshes sharing geometry
    // and placement.
    out.clear();
    out.reserve(16 + casters.size() * 19);
    out.insert(out.end(), viewProj.m.begin(), viewProj.m.end());
    for (const Mesh* mesh : casters) {
        if (mesh->skin && mesh->geometry->skinned()) {
            // Cleared so the caller stores an empty record, which no later true result (always at
            // least 16 values) can match.
            out.clear();
            return false;
        }
        out.push_back(double(mesh->geometry->id()));
        out.push_back(double(mesh->geometry->version()));
        out.push_back(double(reinterpret_cast<std::uintptr_t>(mesh)));
        out.insert(out.end(), mesh->matrixWorld.m.begin(), mesh->matrixWorld.m.end());
    }
    return true;
}

}  // namespace

// For each shadow light, fetches the map for its slot, aims the light's camera and fills that
// slot's matrix and parameters in lights for the scene pass. The depth is redrawn only when
// shadowInputs reports a change. It returns before the loop when there are no shadow lights or no
// depth program, leaving lights untouched.
void Renderer::renderShadows(FrameLights& lights) {
    if (lights.shadowCount == 0)
        return;
    auto* f = m_f;
    Program* depth = program(shaders::kDepthOnly);
    if (!depth || !depth->id)
        return;
    m_state->useProgram(depth->id);
    // Depth only: colour writes stay off for the whole pass and come back on at its end.
    m_state->colorMask(false);
    m_state->depthTest(true);
    m_state->depthMask(true);
    m_state->blend(0);
    m_state->cull(0);
    m_state->enableScissor(false);
    // Slope-scaled offset keeps lit surfaces from shadowing themselves.
    m_state->polygonOffset(true, 2.0f, 4.0f);
    for (int s = 0; s < lights.shadowCount; ++s) {
        DirectionalLight* light = lights.shadowLights[s];
        // Zero or negative map sizes are raised to 1.
        ShadowMap* map =
            shadowMap(s, std::max(1, light->shadow.mapWidth), std::max(1, light->shadow.mapHeight));
        lights.shadowMaps[s] = map;
        OrthographicCamera& cam = light->shadow.camera;
        cam.position = light->matrixWorld.translationPart();
        cam.lookAt(light->target);
        cam.updateMatrixWorld();
        const Mat4 viewProj = cam.projectionMatrix * cam.matrixWorldInverse;
        Mat4 bias;
        // Maps clip space to texture space by halving and adding 0.5 on each axis, so x = -1
        // becomes 0 and x = 1 becomes 1.
        bias.m = {0.5, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0.5, 0, 0.5, 0.5, 0.5, 1};
        lights.shadowMatrix[s] = bias * viewProj;
        lights.shadowParams[s] = {float(light->shadow.bias), float(light->shadow.normalBias),
                                  float(light->shadow.radius), float(map->width)};
        std::vector<double> drawnFrom;
        // A false from shadowInputs forces a redraw on every frame that has skinned casters.
        if (shadowInputs(viewProj, m_casters, drawnFrom) && drawnFrom == map->drawnFrom)
            continue;  // nothing that casts or the light's view moved: the depth is still right
        map->drawnFrom = std::move(drawnFrom);
        m_state->bindFramebuffer(map->fbo);
        m_state->viewport(0, 0, map->width, map->height);
        f->glClear(GL_DEPTH_BUFFER_BIT);
        setMat4(f, depth->loc[uViewProjection], viewProj);
        // Fetched at most once per map, and only when a skinned caster turns up.
        Program* skinnedDepth = nullptr;
        for (Mesh* mesh : m_casters) {
            GpuGeometry* g = gpuGeometry(mesh->geometry);
            Program* caster = depth;
            if (mesh->skin && mesh->geometry->skinned()) {
                if (!skinnedDepth)
                    skinnedDepth = program(shaders::kDepthOnly | shaders::kSkinning);
                if (!skinnedDepth || !skinnedDepth->id)
                    continue;
                caster = skinnedDepth;
            }
            // The view-projection is set on every draw because the plain and skinned programs keep
            // separate uniforms.
            m_state->useProgram(caster->id);
            m_state->bindVertexArray(g->vao);
            setMat4(f, caster->loc[uViewProjection], viewProj);
            setMat4(f, caster->loc[uModel], mesh->matrixWorld);
            if (caster != depth)
                uploadJoints(f, caster->loc[uJoints], *mesh, m_jointScratch);
            // The whole geometry is drawn: material groups are ignored in the depth pass.
            if (g->indexed) {
                f->glDrawElements(GL_TRIANGLES, g->count, GL_UNSIGNED_INT, nullptr);
            } else {
                f->glDrawArrays(GL_TRIANGLES, 0, g->count);
            }
            ++m_stats.drawCalls;
            ++m_stats.shadowDrawCalls;
        }
    }
    m_state->polygonOffset(false);
    m_state->colorMask(true);
}

// Draws one frame of scene into fbo: gathers lights, collects draws and updates shadows, then
// clears, draws the optional background and draws opaque items before transparent ones. With
// linear true, as in environment capture, there are no shadow maps, no sRGB clear conversion and
// no background gradient, and the linear-output bit replaces tone mapping.
void Renderer::renderInto(Scene& scene, Camera& camera, GLuint fbo, int width, int height,
                          bool linear) {
    auto* f = m_f;
    // m_frame is the stamp drawItem compares passStamp with, so each program gets its per-pass
    // uniforms once per call.
    ++m_frame;
    // A scene with a parent is drawn with its matrices as they stand.
    if (!scene.parent())
        scene.updateMatrixWorld();
    camera.updateWorldMatrix(true, false);
    camera.matrixWorldInverse = camera.matrixWorld.inverse();

    if (!m_es) {
        f->glEnable(kProgramPointSize);
        f->glEnable(kTextureCubeMapSeamless);
    }
    // Values for attributes a geometry does not have.
    f->glVertexAttrib4f(1, 0, 0, 1, 0);
    f->glVertexAttrib4f(2, 0, 0, 0, 0);
    f->glVertexAttrib4f(3, 1, 1, 1, 1);

    FrameLights lights;
    // -1 marks a directional light with no shadow map; otherwise the entry is its shadow slot.
    lights.dirShadow.fill(-1);
    scene.traverseVisible([&](Node& node) {
        if (node.kind() != Node::Kind::Light)
            return;
        auto& light = static_cast<Light&>(node);
        // Each light's colour is scaled by its intensity before it is summed or stored.
        const Color c = light.color * light.intensity;
        switch (light.type()) {
            case Light::Type::Ambient:
                lights.ambient = {lights.ambient.r + c.r, lights.ambient.g + c.g,
                                  lights.ambient.b + c.b};
                break;
            // Sky and ground colours add up across hemisphere lights, but the direction comes from
            // the last one visited, its position normalized.
            case Light::Type::Hemisphere: {
                auto& hemi = static_cast<HemisphereLight&>(light);
                const Color g = hemi.groundColor * hemi.intensity;
                lights.hemiSky = {lights.hemiSky.r + c.r, lights.hemiSky.g + c.g,
                                  lights.hemiSky.b + c.b};
                lights.hemiGround = {lights.hemiGround.r + g.r, lights.hemiGround.g + g.g,
                                     lights.hemiGround.b + g.b};
                lights.hemiDirection = hemi.matrixWorld.translationPart().normalized();
                break;
            }
            case Light::Type::Directional: {
                // Lights past the shader limits are dropped in traversal order.
                if (lights.dirCount >= shaders::kMaxDirectional)
                    break;
                auto& dir = static_cast<DirectionalLight&>(light);
                const int i = lights.dirCount++;
                Vec3 toLight = dir.matrixWorld.translationPart() - dir.target;
                // The direction points from the target to the light; a light sitting on its target
                // falls back to straight up.
                toLight = toLight.lengthSq() > 0 ? toLight.normalized() : Vec3{0, 1, 0};
                lights.dirDirection[i * 3] = float(toLight.x);
                lights.dirDirection[i * 3 + 1] = float(toLight.y);
                lights.dirDirection[i * 3 + 2] = float(toLight.z);
                lights.dirColor[i * 3] = float(c.r);
                lights.dirColor[i * 3 + 1] = float(c.g);
                lights.dirColor[i * 3 + 2] = float(c.b);
                // Shadow slots go to the first kMaxShadows casting lights, and dirShadow[i]
                // records which slot.
                if (!linear && shadowMapEnabled && dir.castShadow &&
                    lights.shadowCount < shaders::kMaxShadows) {
                    lights.dirShadow[i] = lights.shadowCount;
                    lights.shadowLights[lights.shadowCount++] = &dir;
                }
                break;
            }
            case Light::Type::Point: {
                if (lights.pointCount >= shaders::kMaxPoint)
                    break;
                auto& point = static_cast<PointLight&>(light);
                const int i = lights.pointCount++;
                const Vec3 p = point.matrixWorld.translationPart();
                lights.pointPosition[i * 3] = float(p.x);
                lights.pointPosition[i * 3 + 1] = float(p.y);
                lights.pointPosition[i * 3 + 2] = float(p.z);
                lights.pointColor[i * 3] = float(c.r);
                lights.pointColor[i * 3 + 1] = float(c.g);
                lights.pointColor[i * 3 + 2] = float(c.b);
                lights.pointRange[i * 2] = float(point.distance);
                lights.pointRange[i * 2 + 1] = float(point.decay);
                break;
            }
        }
    });

    // collect must run first, because renderShadows draws from m_casters.
    collect(scene, camera, true);
    renderShadows(lights);

    m_state->bindFramebuffer(fbo);
    m_state->viewport(0, 0, width, height);
    m_state->enableScissor(false);
    m_state->colorMask(true);
    m_state->depthMask(true);
    // The clear colour is converted to sRGB unless linear. Alpha is 1 whenever the scene has a
    // background or settings.alpha is off; with premultiplied alpha the RGB is scaled by it, so
    // clearAlpha 0.5 turns a red of 0.8 into 0.4.
    Color clear = scene.background.value_or(settings.clearColor);
    if (!linear)
        clear = {Color::linearToSrgb(clear.r), Color::linearToSrgb(clear.g),
                 Color::linearToSrgb(clear.b)};
    const double alpha = (scene.background || !settings.alpha) ? 1.0 : settings.clearAlpha;
    const double pm = settings.premultipliedAlpha ? alpha : 1.0;
    f->glClearColor(float(clear.r * pm), float(clear.g * pm), float(clear.b * pm), float(alpha));
    f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The background gradient is drawn only when the scene has no colour of its own and this is
    // not a linear pass.
    if (!scene.background && !linear && background.kind != Background::Kind::None)
        drawBackground();

    // Opaque: group by program and material to avoid rebinding; transparent: far to near.
    std::uint32_t shared = 0;
    if (linear)
        shared |= shaders::kLinearOutput;
    if (!linear && toneMapping == ToneMapping::AcesFilmic)
        shared |= shaders::kToneMap;
    const bool envMap = scene.environment != nullptr;
    // Builds the shader variant bitmask from model, material, mesh, lights, fog and environment,
    // then resolves the program for it and the mesh's GPU geometry; draws with different bits use
    // different programs.
    auto variantOf = [&](DrawItem& item) {
        const Material& m = *item.material;
        const Mesh& mesh = *item.mesh;
        ShadingModel model = m.model;
        // Points and lines meshes replace the material's model, whatever it is.
        if (mesh.primitive == Mesh::Primitive::Points)
            model = ShadingModel::Points;
        if (mesh.primitive == Mesh::Primitive::Lines)
            model = ShadingModel::Lines;
        std::uint32_t v = static_cast<std::uint32_t>(model);
        const bool lit = model == ShadingModel::Lambert || model == ShadingModel::Phong ||
                         model == ShadingModel::Standard;
        if (m.map)
            v |= shaders::kMap;
        // Vertex colours count only when the colour array matches the position array in size.
        if (m.vertexColors && mesh.geometry->colors.size() == mesh.geometry->positions.size())
            v |= shaders::kVertexColors;
        // Lit programs carry the light counts in their bits, so a change in light count selects
        // other programs.
        if (lit)
            v |= shaders::lightCountBits(lights.dirCount, lights.pointCount);
        if (lit && m.flatShading)
            v |= shaders::kFlat;
        if (lit && mesh.receiveShadow && lights.shadowCount > 0)
            v |= shaders::kShadows |
                 (lights.shadowCount > 1 ? std::uint32_t(shaders::kSecondShadow) : 0u);
        if (scene.fog && m.fog)
            v |= shaders::kFog |
                 (scene.fog->type == Fog::Type::Exp2 ? std::uint32_t(shaders::kFogExp2) : 0u);
        if (model == ShadingModel::Standard && envMap)
            v |= shaders::kEnvMap;
        // Tone mapping is a per-material opt-in, but linear output applies to every draw of the
        // pass.
        if (m.toneMapped)
            v |= shared & shaders::kToneMap;
        v |= shared & shaders::kLinearOutput;
        if (m.side == Side::Double)
            v |= shaders::kDoubleSided;
        if (m.side == Side::Back)
            v |= shaders::kBackSide;
        if (m.emissiveMap)
            v |= shaders::kEmissiveMap;
        if (model == ShadingModel::Standard && m.metalRoughnessMap)
            v |= shaders::kMetalRoughMap;
        if (m.alphaCutoff > 0)
            v |= shaders::kAlphaTest;
        if (model == ShadingModel::Points && m.sizeAttenuation)
            v |= shaders::kPointSizeAttenuation;
        if (mesh.skin && mesh.geometry->skinned())
            v |= shaders::kSkinning;
        // Opaque draws always get kOpaque; transparent ones get the premultiplied bit only when
        // that setting is on.
        if (!m.transparent) {
            v |= shaders::kOpaque;
        } else if (settings.premultipliedAlpha) {
            v |= shaders::kPremultiplied;
        }
        item.variant = v;
        item.program = program(v);
        item.geometry = gpuGeometry(mesh.geometry);
    };
    for (auto& i : m_opaque)
        variantOf(i);
    for (auto& i : m_transparent)
        variantOf(i);
    // Integer keys, the same on every run: opaque draws by render order, program, material and
    // front to back; transparent ones by render order and back to front.
    for (auto& i : m_opaque)
        i.key = {orderBits(i.mesh->renderOrder) << 32 | i.variant, i.material->id(),
                 depthBits(i.depth)};
    // ~depthBits reverses the depth order, giving back to front within one render order.
    for (auto& i : m_transparent)
        i.key = {orderBits(i.mesh->renderOrder) << 32, ~depthBits(i.depth), 0};
    const auto byKey = [](const DrawItem& a, const DrawItem& b) { return a.key < b.key; };
    // stable_sort keeps collection order among equal keys.
    std::stable_sort(m_opaque.begin(), m_opaque.end(), byKey);
    std::stable_sort(m_transparent.begin(), m_transparent.end(), byKey);
    for (const auto& i : m_opaque)
        drawItem(i, camera, lights, scene, linear);
    for (const auto& i : m_transparent)
        drawItem(i, camera, lights, scene, linear);
}

// Per-pass uniforms are set once per program per frame through passStamp. Per-draw textures,
// material uniforms, model matrix and GL state follow, and the draw covers the item's range
// clamped to the geometry. Items without a linked program are skipped.
void Renderer::drawItem(const DrawItem& item, Camera& camera, const FrameLights& lights,
                        Scene& scene, bool) {
    Program* p = item.program;
    if (!p || !p->id)
        return;
    auto* f = m_f;
    const Material& m = *item.material;
    m_state->useProgram(p->id);
    if (p->passStamp != m_frame) {
        // Per-pass uniforms, once per program.
        p->passStamp = m_frame;
        ++m_stats.programSwitches;
        setMat4(f, p->loc[uViewProjection], camera.projectionMatrix * camera.matrixWorldInverse);
        setMat4(f, p->loc[uView], camera.matrixWorldInverse);
        setVec3(f, p->loc[uCameraPosition], camera.matrixWorld.translationPart());
        setFloat(f, p->loc[uExposure], toneMappingExposure);
        const auto& st = m_state->viewportRect();
        setFloat(f, p->loc[uPointScale], st[3] * 0.5);
        setVec3(f, p->loc[uAmbient], lights.ambient);
        setVec3(f, p->loc[uHemiSky], lights.hemiSky);
        setVec3(f, p->loc[uHemiGround], lights.hemiGround);
        setVec3(f, p->loc[uHemiDirection], lights.hemiDirection);
        // Light arrays go up at full shader size; slots past the counts hold the zeros, or the -1
        // for dirShadow, that FrameLights started with.
        if (p->loc[uDirDirection] >= 0)
            f->glUniform3fv(p->loc[uDirDirection], shaders::kMaxDirectional,
                            lights.dirDirection.data());
        if (p->loc[uDirColor] >= 0)
            f->glUniform3fv(p->loc[uDirColor], shaders::kMaxDirectional, lights.dirColor.data());
        if (p->loc[uDirShadow] >= 0)
            f->glUniform1iv(p->loc[uDirShadow], shaders::kMaxDirectional, lights.dirShadow.data());
        if (p->loc[uPointPosition] >= 0)
            f->glUniform3fv(p->loc[uPointPosition], shaders::kMaxPoint,
                            lights.pointPosition.data());
        if (p->loc[uPointColor] >= 0)
            f->glUniform3fv(p->loc[uPointColor], shaders::kMaxPoint, lights.pointColor.data());
        if (p->loc[uPointRange] >= 0)
            f->glUniform2fv(p->loc[uPointRange], shaders::kMaxPoint, lights.pointRange.data());
        if (p->loc[uShadowMatrix] >= 0) {
            // Always two matrices and two parameter sets; a slot with no shadow light stays zero.
            std::array<float, 32> mats{};
            for (int s = 0; s < lights.shadowCount; ++s) {
                const auto a = lights.shadowMatrix[s].toFloat();
                std::copy(a.begin(), a.end(), mats.begin() + s * 16);
            }
            f->glUniformMatrix4fv(p->loc[uShadowMatrix], 2, GL_FALSE, mats.data());
        }
        if (p->loc[uShadowParams] >= 0) {
            std::array<float, 8> params{};
            for (int s = 0; s < lights.shadowCount; ++s)
                std::copy(lights.shadowParams[s].begin(), lights.shadowParams[s].end(),
                          params.begin() + s * 4);
            f->glUniform4fv(p->loc[uShadowParams], 2, params.data());
        }
        if (scene.fog) {
            setVec3(f, p->loc[uFogColor], scene.fog->color);
            if (p->loc[uFogParams] >= 0) {
                f->glUniform3f(p->loc[uFogParams], float(scene.fog->near), float(scene.fog->far),
                               float(scene.fog->density));
            }
        }
        if (scene.environment) {
            // The environment's last LOD, e.g. 6 for a 7-level map.
            setFloat(f, p->loc[uEnvMaxLod], scene.environment->levels() - 1);
        }
    }
    if (item.variant & shaders::kShadows) {
        for (int s = 0; s < lights.shadowCount; ++s) {
            m_state->bindTexture(s == 0 ? kUnitShadow0 : kUnitShadow1, GL_TEXTURE_2D,
                                 lights.shadowMaps[s]->texture);
        }
    }
    // The environment texture and intensity are set only for variants built with kEnvMap.
    if ((item.variant & shaders::kEnvMap) && scene.environment) {
        m_state->bindTexture(kUnitEnv, GL_TEXTURE_CUBE_MAP, scene.environment->texture());
        setFloat(f, p->loc[uEnvIntensity], scene.environmentIntensity * m.envMapIntensity);
    }
    if (m.map)
        m_state->bindTexture(kUnitMap, GL_TEXTURE_2D, gpuTexture(m.map));
    if (m.emissiveMap)
        m_state->bindTexture(kUnitEmissive, GL_TEXTURE_2D, gpuTexture(m.emissiveMap));
    // The metal-rough map is bound only when the variant uses it, which needs the Standard model.
    if (m.metalRoughnessMap && (item.variant & shaders::kMetalRoughMap)) {
        m_state->bindTexture(kUnitMetalRough, GL_TEXTURE_2D, gpuTexture(m.metalRoughnessMap));
    }

    setVec3(f, p->loc[uColor], m.color);
    setFloat(f, p->loc[uOpacity], m.opacity);
    setVec3(f, p->loc[uEmissive], m.emissive * m.emissiveIntensity);
    setVec3(f, p->loc[uSpecular], m.specular);
    // A shininess of 0 is sent as 0.0001.
    setFloat(f, p->loc[uShininess], std::max(m.shininess, 1e-4));
    setFloat(f, p->loc[uMetalness], m.metalness);
    setFloat(f, p->loc[uRoughness], m.roughness);
    setFloat(f, p->loc[uAlphaCutoff], m.alphaCutoff);
    // Without size attenuation the point size is scaled by the pixel ratio, so 4 at ratio 2
    // becomes 8; attenuated sizes are sent as set.
    setFloat(
        f, p->loc[uPointSize],
        m.pointSize * (item.variant & shaders::kPointSizeAttenuation ? 1.0 : settings.pixelRatio));
    setMat4(f, p->loc[uModel], item.mesh->matrixWorld);
    if (item.variant & shaders::kSkinning)
        uploadJoints(f, p->loc[uJoints], *item.mesh, m_jointScratch);
    if (p->loc[uNormalMatrix] >= 0) {
        const auto nm = normalMatrix(item.mesh->matrixWorld);
        f->glUniformMatrix3fv(p->loc[uNormalMatrix], 1, GL_FALSE, nm.data());
    }

    m_state->depthTest(m.depthTest);
    m_state->depthMask(m.depthWrite);
    // Passes 2 for premultiplied transparent, 1 for straight transparent and 0 for opaque.
    m_state->blend(m.transparent ? (settings.premultipliedAlpha ? 2 : 1) : 0);
    // A negative determinant of the upper 3x3, e.g. from scale (-1, 1, 1), mirrors the mesh and
    // reverses its winding, so the culled face swaps.
    const bool mirrored = [&] {
        const Mat4& w = item.mesh->matrixWorld;
        const double det = w.at(0, 0) * (w.at(1, 1) * w.at(2, 2) - w.at(1, 2) * w.at(2, 1)) -
                           w.at(0, 1) * (w.at(1, 0) * w.at(2, 2) - w.at(1, 2) * w.at(2, 0)) +
                           w.at(0, 2) * (w.at(1, 0) * w.at(2, 1) - w.at(1, 1) * w.at(2, 0));
        return det < 0;
    }();
    // Points, lines and double-sided materials draw with no culling.
    GLenum cull = 0;
    if (item.mesh->primitive == Mesh::Primitive::Triangles) {
        if (m.side == Side::Front)
            cull = mirrored ? GL_FRONT : GL_BACK;
        if (m.side == Side::Back)
            cull = mirrored ? GL_BACK : GL_FRONT;
    }
    m_state->cull(cull);
    m_state->bindVertexArray(item.geometry->vao);

    const GLenum mode = item.mesh->primitive == Mesh::Primitive::Points  ? GL_POINTS
                        : item.mesh->primitive == Mesh::Primitive::Lines ? GL_LINES
                                                                         : GL_TRIANGLES;
    // The range is clamped to the geometry: with count 100, start 90 and item count 20, 10 are
    // drawn; a start at or past 100 draws nothing.
    const GLsizei count = GLsizei(std::min<std::uint32_t>(
        item.count, std::uint32_t(item.geometry->count) -
                        std::min<std::uint32_t>(item.start, item.geometry->count)));
    if (count <= 0)
        return;
    if (item.geometry->indexed) {
        // The offset is in bytes of 32-bit indices: start 6 begins 24 bytes in.
        f->glDrawElements(
            mode, count, GL_UNSIGNED_INT,
            reinterpret_cast<const void*>(uintptr_t(item.start) * sizeof(std::uint32_t)));
    } else {
        f->glDrawArrays(mode, GLint(item.start), count);
    }
    ++m_stats.drawCalls;
    // Only triangle draws add to the triangle count.
    if (mode == GL_TRIANGLES)
        m_stats.triangles += count / 3;
}

// Fills the viewport with a gradient from the fullscreen and gradient shaders, compiled on first
// use; nothing is drawn if compilation fails. A Solid background uses top for both ends, and with
// premultiplied alpha each colour's RGB is scaled by its own alpha.
void Renderer::drawBackground() {
    auto* f = m_f;
    if (!m_gradientProgram) {
        m_gradientProgram =
            compile(shaders::fullscreenVertex(m_es), shaders::gradientFragment(m_es));
        if (!m_gradientProgram)
            return;
    }
    m_state->useProgram(m_gradientProgram);
    const auto& top = background.top;
    const auto& bottom = background.bottom;
    const bool solid = background.kind == Background::Kind::Solid;
    const auto& b = solid ? top : bottom;
    const float pt = settings.premultipliedAlpha ? top[3] : 1.0f;
    const float pb = settings.premultipliedAlpha ? b[3] : 1.0f;
    f->glUniform4f(f->glGetUniformLocation(m_gradientProgram, "uTop"), top[0] * pt, top[1] * pt,
                   top[2] * pt, top[3]);
    f->glUniform4f(f->glGetUniformLocation(m_gradientProgram, "uBottom"), b[0] * pb, b[1] * pb,
                   b[2] * pb, b[3]);
    m_state->depthTest(false);
    m_state->depthMask(false);
    m_state->blend(0);
    m_state->cull(0);
    m_state->bindVertexArray(m_emptyVao);
    f->glDrawArrays(GL_TRIANGLES, 0, 3);
    ++m_stats.drawCalls;
    // Depth writes go back on for the scene draws that follow.
    m_state->depthMask(true);
}

}  // namespace vaylo::scene3d
