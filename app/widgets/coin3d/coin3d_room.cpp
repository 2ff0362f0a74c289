/*
 * Adds six lights to a scene and returns its point light so the caller can keep driving it, and
 * adds a loaded model after setting each node's shadow flags by name.
 */
#include "app/widgets/coin3d/coin3d_room.h"

#include <string>

namespace vaylo {

using scene3d::Node;

std::shared_ptr<scene3d::PointLight> addCoinRoomLights(scene3d::Scene& scene) {
    auto ambient = std::make_shared<scene3d::AmbientLight>(scene3d::Color::fromHex(0xFFFFFF), 0.3);
    auto hemi = std::make_shared<scene3d::HemisphereLight>(scene3d::Color::fromHex(0x9DB4E6),
                                                           scene3d::Color::fromHex(0x241A14), 0.55);
    auto key = std::make_shared<scene3d::DirectionalLight>(scene3d::Color::fromHex(0xFFF4DF), 1.18);
    key->position = {-3.5, 7.5, 5.5};
    key->castShadow = true;
    // Only the key light casts shadows, into a 1024 by 1024 map over the bounds set next.
    key->shadow.mapWidth = key->shadow.mapHeight = 1024;
    key->shadow.setCameraBounds(-6, 6, 9, -2, 1, 24);
    auto fill =
        std::make_shared<scene3d::DirectionalLight>(scene3d::Color::fromHex(0x76DCCA), 0.58);
    fill->position = {5.2, 3, 1};
    auto rim = std::make_shared<scene3d::DirectionalLight>(scene3d::Color::fromHex(0xD97CFF), 0.46);
    rim->position = {-4, 2, -4.5};
    auto glow = std::make_shared<scene3d::PointLight>(scene3d::Color::fromHex(0xFFC857), 0.78, 6.5);
    glow->position = {0.35, 2.9, 1.1};
    for (const std::shared_ptr<Node>& light :
         {std::shared_ptr<Node>(ambient), std::shared_ptr<Node>(hemi), std::shared_ptr<Node>(key),
          std::shared_ptr<Node>(fill), std::shared_ptr<Node>(rim), std::shared_ptr<Node>(glow)})
        scene.add(light);
    // Only the glow is handed back; the other five lights are reachable only through the scene.
    return glow;
}

void addCoinRoomModel(scene3d::Scene& scene, const std::shared_ptr<Node>& root) {
    root->traverse([](Node& node) {
        node.matrixAutoUpdate = true;
        // A substring match: any node whose name contains this text is kept out of shadows, and
        // every node's matrix is set to update automatically.
        const bool backdrop = node.name.find("SpaceBackdrop") != std::string::npos;
        node.castShadow = !backdrop;
        node.receiveShadow = !backdrop;
    });
    // Backdrop meshes inside a named backdrop node inherit its exemption.
    if (Node* backdrop = root->findByName("SpaceBackdrop")) {
        backdrop->traverse([](Node& node) {
            node.castShadow = false;
            node.receiveShadow = false;
        });
    }
    scene.add(root);
}

}  // namespace vaylo
