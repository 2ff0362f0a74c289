/*
 * Each contact material takes the next contact-material id; its parameters start at the header
 * defaults.
 */
#include "app/physics/material/contact_material.h"

#include "app/physics/utils/id_counters.h"

namespace vaylo::physics {

ContactMaterial::ContactMaterial(const Material*, const Material*)
    : id(IdCounters::next(IdKind::contactMaterial)) {}

}  // namespace vaylo::physics
