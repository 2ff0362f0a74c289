// Surface of a body. Negative friction or restitution means "not set".
#pragma once

#include <string>

namespace vaylo::physics {

class Material {
public:
    explicit Material(std::string name = {});

    std::string name;
    int id;
    double friction = -1.0;
    double restitution = -1.0;
};

}  // namespace vaylo::physics
