// Root of a scene: background, fog and image-based light for standard materials.
#pragma once

#include <memory>
#include <optional>

#include "scene3d/node.h"

namespace vaylo::scene3d {

class EnvironmentMap;  // GPU cube map built by the renderer (see environment_map.h)

struct Fog {
    enum class Type { Linear, Exp2 };
    Type type = Type::Linear;
    Color color{1, 1, 1};
    double near = 1;
    double far = 1000;
    double density = 0.00025;  // Exp2
};

class Scene : public Node {
public:
    Kind kind() const override { return Kind::Scene; }

    // Cleared to this colour before drawing; none keeps the renderer's clear colour.
    std::optional<Color> background;
    std::optional<Fog> fog;
    std::shared_ptr<EnvironmentMap> environment;
    double environmentIntensity = 1;

protected:
    std::shared_ptr<Node> cloneSelf() const override {
        auto s = std::make_shared<Scene>();
        copyBaseTo(*s);
        s->background = background;
        s->fog = fog;
        s->environment = environment;
        s->environmentIntensity = environmentIntensity;
        return s;
    }
};

using ScenePtr = std::shared_ptr<Scene>;

}  // namespace vaylo::scene3d
