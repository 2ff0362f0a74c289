// Lights. Intensities scale the light's colour directly: a white light of intensity 1 shining
// straight onto a white matte surface lights it to 1.
#pragma once

#include "scene3d/camera.h"
#include "scene3d/node.h"

namespace vaylo::scene3d {

class Light : public Node {
public:
    enum class Type { Ambient, Hemisphere, Directional, Point };
    Light(Type t, Color c, double i) : color(c), intensity(i), m_type(t) {}
    Kind kind() const override { return Kind::Light; }
    Type type() const { return m_type; }

    Color color;
    double intensity;

protected:
    bool facesNegativeZ() const override { return true; }
    void copyLightTo(Light& into) const {
        copyBaseTo(into);
        into.color = color;
        into.intensity = intensity;
    }

private:
    Type m_type;
};

class AmbientLight : public Light {
public:
    AmbientLight(Color c = {1, 1, 1}, double i = 1) : Light(Type::Ambient, c, i) {}

protected:
    std::shared_ptr<Node> cloneSelf() const override;
};

// Sky colour from the direction of `position` (default straight up), ground colour from below.
class HemisphereLight : public Light {
public:
    HemisphereLight(Color sky = {1, 1, 1}, Color ground = {0, 0, 0}, double i = 1)
        : Light(Type::Hemisphere, sky, i), groundColor(ground) {
        position = {0, 1, 0};
    }
    Color groundColor;

protected:
    std::shared_ptr<Node> cloneSelf() const override;
};

struct LightShadow {
    OrthographicCamera camera{-5, 5, 5, -5, 0.5, 500};
    int mapWidth = 1024;
    int mapHeight = 1024;
    double bias = -0.0005;     // depth offset in shadow-map depth units
    double normalBias = 0.02;  // offset along the normal, world units
    double radius = 2.0;       // filter width in texels (taps sit at +-radius / 2)

    void setCameraBounds(double left, double right, double top, double bottom, double near,
                         double far) {
        camera.left = left;
        camera.right = right;
        camera.top = top;
        camera.bottom = bottom;
        camera.near = near;
        camera.far = far;
        camera.updateProjectionMatrix();
    }
};

// Shines from its world position towards `target` (world space). With castShadow it renders a
// shadow map through `shadow.camera`, which is placed at the light looking at the target.
class DirectionalLight : public Light {
public:
    DirectionalLight(Color c = {1, 1, 1}, double i = 1) : Light(Type::Directional, c, i) {
        position = {0, 1, 0};
    }
    Vec3 target;
    LightShadow shadow;
    Vec3 direction();  // unit vector from the light towards the target

protected:
    std::shared_ptr<Node> cloneSelf() const override;
};

// Omnidirectional light. With distance > 0 it fades to zero at that range:
// attenuation = (1 - d / distance)^decay, clamped to [0, 1]; with distance 0 it does not fade.
class PointLight : public Light {
public:
    PointLight(Color c = {1, 1, 1}, double i = 1, double dist = 0, double dec = 2)
        : Light(Type::Point, c, i), distance(dist), decay(dec) {}
    double distance;
    double decay;

protected:
    std::shared_ptr<Node> cloneSelf() const override;
};

}  // namespace vaylo::scene3d
