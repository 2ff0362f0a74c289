/*
 * Keeps a camera's view matrix (the inverse of its world matrix) and its projection matrix with
 * that matrix's inverse, and maps points between world space and normalised device coordinates.
 * Each subclass builds the projection from its own fields in updateProjectionMatrix, which its
 * constructor calls; after editing those fields a caller must call it again. Clones are
 * constructed from the same fields and then take all three matrices from the source through
 * copyCameraTo.
 */
#include "scene3d/camera.h"

namespace vaylo::scene3d {

void Camera::updateMatrixWorld() {
    Node::updateMatrixWorld();
    matrixWorldInverse = matrixWorld.inverse();
}

Vec3 Camera::project(const Vec3& world) {
    updateWorldMatrix(true, false);
    // The view matrix is rebuilt from the world matrix just refreshed, so project never works from
    // a stale one.
    matrixWorldInverse = matrixWorld.inverse();
    return (projectionMatrix * matrixWorldInverse).transformPoint(world);
}

Vec3 Camera::unproject(const Vec3& ndc) {
    updateWorldMatrix(true, false);
    // The inverse projection takes NDC to camera space and the world matrix then takes that to
    // world space, so no view inverse is needed.
    return (matrixWorld * projectionMatrixInverse).transformPoint(ndc);
}

void Camera::copyCameraTo(Camera& into) const {
    copyBaseTo(into);
    into.projectionMatrix = projectionMatrix;
    into.projectionMatrixInverse = projectionMatrixInverse;
    into.matrixWorldInverse = matrixWorldInverse;
}

PerspectiveCamera::PerspectiveCamera(double fovDegrees, double a, double n, double f)
    : fov(fovDegrees), aspect(a), near(n), far(f) {
    updateProjectionMatrix();
}

void PerspectiveCamera::updateProjectionMatrix() {
    // A non-positive aspect falls back to 1.
    projectionMatrix = Mat4::perspective(degToRad(fov), aspect > 0 ? aspect : 1, near, far);
    projectionMatrixInverse = projectionMatrix.inverse();
}

std::shared_ptr<Node> PerspectiveCamera::cloneSelf() const {
    auto c = std::make_shared<PerspectiveCamera>(fov, aspect, near, far);
    copyCameraTo(*c);
    return c;
}

OrthographicCamera::OrthographicCamera(double l, double r, double t, double b, double n, double f)
    : left(l), right(r), top(t), bottom(b), near(n), far(f) {
    updateProjectionMatrix();
}

void OrthographicCamera::updateProjectionMatrix() {
    projectionMatrix = Mat4::orthographic(left, right, top, bottom, near, far);
    projectionMatrixInverse = projectionMatrix.inverse();
}

std::shared_ptr<Node> OrthographicCamera::cloneSelf() const {
    auto c = std::make_shared<OrthographicCamera>(left, right, top, bottom, near, far);
    copyCameraTo(*c);
    return c;
}

}  // namespace vaylo::scene3d
