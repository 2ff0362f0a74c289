// The coin room's scene: its lights and the loaded room model with shadows set. Plain set-up
// steps, no GL; the stage calls them once as it sets up.
#pragma once

#include "scene3d/light.h"
#include "scene3d/node.h"
#include "scene3d/scene.h"

#include <memory>

namespace vaylo {

// Adds the room's lights (ambient, hemisphere, a shadow-casting key, fill, rim and the glow over
// the coin) and returns the glow.
std::shared_ptr<scene3d::PointLight> addCoinRoomLights(scene3d::Scene& scene);

// Adds the loaded room model: every node casts and receives shadows but the space backdrop.
void addCoinRoomModel(scene3d::Scene& scene, const std::shared_ptr<scene3d::Node>& root);

}  // namespace vaylo
