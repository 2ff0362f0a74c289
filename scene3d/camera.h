// Cameras look down their local -z axis. `project` maps a world point to normalised device
// coordinates (x and y in [-1, 1] inside the view, y up; z in [-1, 1] between near and far).
#pragma once

#include "scene3d/node.h"

namespace vaylo::scene3d {

class Camera : public Node {
public:
    Kind kind() const override { return Kind::Camera; }
    void updateMatrixWorld() override;

    Mat4 projectionMatrix;
    Mat4 projectionMatrixInverse;
    Mat4 matrixWorldInverse;

    virtual void updateProjectionMatrix() = 0;
    // Uses the camera's current world matrix (refreshed here from its parents).
    Vec3 project(const Vec3& world);
    Vec3 unproject(const Vec3& ndc);

protected:
    bool facesNegativeZ() const override { return true; }
    void copyCameraTo(Camera& into) const;
};

class PerspectiveCamera : public Camera {
public:
    PerspectiveCamera(double fovDegrees = 50, double aspect = 1, double near = 0.1,
                      double far = 2000);
    double fov;  // vertical, degrees
    double aspect;
    double near;
    double far;
    void updateProjectionMatrix() override;

protected:
    std::shared_ptr<Node> cloneSelf() const override;
};

class OrthographicCamera : public Camera {
public:
    OrthographicCamera(double left = -1, double right = 1, double top = 1, double bottom = -1,
                       double near = 0.1, double far = 2000);
    double left, right, top, bottom, near, far;
    void updateProjectionMatrix() override;

protected:
    std::shared_ptr<Node> cloneSelf() const override;
};

}  // namespace vaylo::scene3d
