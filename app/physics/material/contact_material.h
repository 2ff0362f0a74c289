// Parameters of the contacts between two materials.
#pragma once

namespace vaylo::physics {

class Material;

class ContactMaterial {
public:
    // The two materials only name the pair; they are not kept.
    ContactMaterial(const Material* m1, const Material* m2);

    int id;
    double friction = 0.3;
    double restitution = 0.0;
    double contactStiffness = 1e7;
    double contactRelaxation = 3.0;
    double frictionStiffness = 1e7;
    double frictionRelaxation = 3.0;
};

}  // namespace vaylo::physics
