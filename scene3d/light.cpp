/*
 * Each cloneSelf makes a new light of the same class, copies the shared node, colour and intensity
 * fields through copyLightTo, then copies the fields that class adds.
 */
#include "scene3d/light.h"

namespace vaylo::scene3d {

std::shared_ptr<Node> AmbientLight::cloneSelf() const {
    auto l = std::make_shared<AmbientLight>();
    copyLightTo(*l);
    return l;
}

std::shared_ptr<Node> HemisphereLight::cloneSelf() const {
    auto l = std::make_shared<HemisphereLight>();
    copyLightTo(*l);
    l->groundColor = groundColor;
    return l;
}

// A target at the light's own world position has zero length, so the direction falls back to
// straight down instead of normalising a zero vector.
Vec3 DirectionalLight::direction() {
    const Vec3 d = target - worldPosition();
    return d.lengthSq() > 0 ? d.normalized() : Vec3{0, -1, 0};
}

std::shared_ptr<Node> DirectionalLight::cloneSelf() const {
    auto l = std::make_shared<DirectionalLight>();
    copyLightTo(*l);
    l->target = target;
    // The bounds go through setCameraBounds so the copy rebuilds its projection matrix, not just
    // its six numbers.
    const OrthographicCamera& c = shadow.camera;
    l->shadow.setCameraBounds(c.left, c.right, c.top, c.bottom, c.near, c.far);
    l->shadow.mapWidth = shadow.mapWidth;
    l->shadow.mapHeight = shadow.mapHeight;
    l->shadow.bias = shadow.bias;
    l->shadow.normalBias = shadow.normalBias;
    l->shadow.radius = shadow.radius;
    return l;
}

std::shared_ptr<Node> PointLight::cloneSelf() const {
    auto l = std::make_shared<PointLight>();
    copyLightTo(*l);
    l->distance = distance;
    l->decay = decay;
    return l;
}

}  // namespace vaylo::scene3d
