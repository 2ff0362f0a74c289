// The demo scene of the 3D tests and benchmark: a die-like polyhedron over a shadowed floor, a
// textured box and a transparent unlit quad, under an ambient and a shadow-casting key light.
#pragma once

#include "scene3d/geometry.h"
#include "scene3d/light.h"
#include "scene3d/material.h"
#include "scene3d/mesh.h"
#include "scene3d/scene.h"

namespace vaylo::scene3d {

struct DemoScene {
    std::shared_ptr<Scene> scene = std::make_shared<Scene>();
    std::shared_ptr<PerspectiveCamera> camera;
    std::shared_ptr<DirectionalLight> key;
    std::shared_ptr<Mesh> die, floor, box, quad;
    Vec3 toLight = Vec3{-3, 6, -4}.normalized();

    explicit DemoScene(double aspect)
        : camera(std::make_shared<PerspectiveCamera>(45, aspect, 0.1, 100)) {
        camera->position = {0, 5, 8};
        camera->lookAt({0, 0.3, 0});
        scene->add(std::make_shared<AmbientLight>(Color{1, 1, 1}, 0.25));
        key = std::make_shared<DirectionalLight>(Color{1, 1, 1}, 2.2);
        key->position = toLight * 10;
        key->castShadow = true;
        key->shadow.setCameraBounds(-6, 6, 6, -6, 1, 30);
        scene->add(key);

        floor = Mesh::create(geometry::plane(14, 14), Material::lambert(Color::fromHex(0xB0B0B0)));
        floor->setRotation({-kPi / 2, 0, 0});
        floor->receiveShadow = true;
        scene->add(floor);

        auto dieMat = Material::phong(Color::fromHex(0xE8E8F0));
        dieMat->flatShading = true;
        dieMat->shininess = 60;
        die = Mesh::create(geometry::icosahedron(0.8), dieMat);
        die->name = "die";
        die->position = {0, 1.6, 0};
        die->castShadow = true;
        scene->add(die);

        // 2 x 2 checker: red and blue on the top row, blue and red below.
        auto tex = Texture::fromRgba(
            2, 2, {255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255});
        tex->magFilter = Texture::Filter::Nearest;
        tex->minFilter = Texture::Filter::Nearest;
        tex->mipmaps = false;
        auto boxMat = Material::unlit(Color{1, 1, 1});
        boxMat->map = tex;
        boxMat->toneMapped = false;
        box = Mesh::create(geometry::box(1.2, 1.2, 1.2), boxMat);
        box->position = {2.4, 0.6, 0.5};
        scene->add(box);

        auto quadMat = Material::unlit(Color{0, 1, 0});
        quadMat->transparent = true;
        quadMat->opacity = 0.5;
        quadMat->depthWrite = false;
        quadMat->toneMapped = false;
        quad = Mesh::create(geometry::plane(1.4, 1.4), quadMat);
        quad->position = {-2.4, 0.02, 1.0};
        quad->setRotation({-kPi / 2, 0, 0});
        scene->add(quad);
    }
};

}  // namespace vaylo::scene3d
