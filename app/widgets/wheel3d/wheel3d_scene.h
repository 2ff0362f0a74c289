// The wheel's 3D scene: lights, the rotor (base, rims, slice sectors carrying the face materials,
// pegs, bulbs, hub) under a tilt and a stretch group, and the pointer hung on the root so that it
// never spins; plus the camera placed by the view's aspect ratio. sync() maps one snapshot of the
// spin model and the stage's springs onto the objects, lights and camera.
//
// Everything here is CPU-side scene graph: it builds and runs without a GL context (the renderer
// uploads what it draws), so the presentation is testable without rendering.
//
// Threading: UI thread only. The scene is built once per view and only transformed afterwards.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/game/wheel3d_records.h"
#include "app/widgets/wheel3d/wheel3d_motion.h"
#include "scene3d/camera.h"
#include "scene3d/light.h"
#include "scene3d/material.h"
#include "scene3d/mesh.h"
#include "scene3d/scene.h"

namespace vaylo {

using Wheel3dSliceMaterialBuilder =
    std::function<scene3d::MaterialPtr(const Wheel3dSliceMaterialContext&)>;

// Sizes of the rotor that the input and the tests need.
inline constexpr double kWheel3dSliceInnerRadius = 0.27;
inline constexpr double kWheel3dSliceOuterRadius = 1.56;
inline constexpr double kWheel3dPointerRadius = 1.86;

// Segments along the ring of the rims for n slices, arc segments of one sector, and the gap
// between neighbouring sectors (radians).
int wheel3dRimSegments(int sliceCount);
int wheel3dSliceArcSegments(int sliceCount);
double wheel3dSliceGap(int sliceCount);

class Wheel3dScene {
public:
    // Builds the scene for `sliceCount` slices; `materials` gives each slice's material (null:
    // a plain grey one).
    Wheel3dScene(int sliceCount, const Wheel3dSliceMaterialBuilder& materials);

    // Creates the perspective camera for a view of width x height (nothing for a zero height),
    // placed by framingFor.
    // `clearBottom`: px at the bottom of the view that something stands over (see framingFor).
    void applyCameraFrame(double width, double height, const Wheel3dSnapshot& snapshot,
                          double clearBottom = 0);
    // The camera for a view of width x height: the aspect band's field of view and sideways
    // offset, aimed at the wheel's turning centre from just far enough that the rotor and the
    // pointer stay whole at every presentation angle (the turn lays the pointer anywhere round
    // the face), with a small margin for the springs. The wheel is framed above the bottom
    // `clearBottom` px of the view (at most a quarter of it), which it leaves empty.
    Wheel3dCameraFrame framingFor(double width, double height, double clearBottom = 0);
    // How many px across the face (the picture's disc) shows on a view of width x height through
    // the current camera: its smaller extent. 0 without a camera.
    double faceDiameter(double width, double height);
    void sync(const Wheel3dSnapshot& snapshot, double visualAngle,
              const Wheel3dStageMotion& motion);

    const std::shared_ptr<scene3d::Scene>& scene() const { return m_scene; }
    const std::shared_ptr<scene3d::PerspectiveCamera>& camera() const { return m_camera; }
    const std::optional<Wheel3dCameraFrame>& cameraFrame() const { return m_frame; }
    int sliceCount() const { return m_sliceCount; }

    scene3d::Node& root() const { return *m_root; }
    scene3d::Node& pointer() const { return *m_pointer; }
    scene3d::Mesh& pointerCone() const { return *m_pointerCone; }
    scene3d::Light& ambient() const { return *m_ambient; }
    scene3d::DirectionalLight& key() const { return *m_key; }
    scene3d::DirectionalLight& fill() const { return *m_fill; }
    scene3d::DirectionalLight& rim() const { return *m_rimLight; }

    // The slice whose sector lies under the pointer's tip as the scene now stands (world
    // matrices refreshed), or -1 when the tip is over a gap or off the face.
    int sliceUnderPointer();

private:
    void buildRotor(const Wheel3dSliceMaterialBuilder& materials);
    void buildPointer();
    void syncLighting(const Wheel3dSnapshot& snapshot);
    void syncCamera(const Wheel3dSnapshot& snapshot);

    int m_sliceCount;
    std::shared_ptr<scene3d::Scene> m_scene;
    std::shared_ptr<scene3d::PerspectiveCamera> m_camera;
    std::optional<Wheel3dCameraFrame> m_frame;
    std::shared_ptr<scene3d::Node> m_root, m_tilt, m_stretch, m_rotor, m_pointer;
    std::shared_ptr<scene3d::Mesh> m_pointerCone;
    std::vector<std::shared_ptr<scene3d::Mesh>> m_slices;
    std::shared_ptr<scene3d::AmbientLight> m_ambient;
    std::shared_ptr<scene3d::DirectionalLight> m_key, m_fill, m_rimLight;
};

}  // namespace vaylo
