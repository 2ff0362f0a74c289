// Orbit camera controls: the camera circles `target` at a distance, steered by mouse and touch
// on a watched widget (or by the rotate/dolly/pan calls directly). update() once per frame
// applies the pending motion (eased when damping is on) and makes the camera look at the target.
// UI thread only. The controls do not own the camera or the widget; dispose() (or destruction)
// stops watching the widget.
#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <memory>

#include "scene3d/camera.h"

namespace vaylo::scene3d {

class OrbitControls : public QObject {
    Q_OBJECT
public:
    enum class MouseAction { None, Rotate, Dolly, Pan };
    enum class OneFinger { None, Rotate, Pan };
    enum class TwoFingers { None, DollyPan, DollyRotate };

    OrbitControls(std::shared_ptr<Camera> camera, QObject* eventSource = nullptr);
    ~OrbitControls() override;

    Vec3 target;
    bool enabled = true;
    bool enableDamping = false;
    double dampingFactor = 0.05;
    bool enableRotate = true;
    bool enableZoom = true;
    bool enablePan = true;
    double rotateSpeed = 1;
    double zoomSpeed = 1;
    double minDistance = 0;
    double maxDistance = 1e300;
    double minPolarAngle = 0;
    double maxPolarAngle = kPi;
    MouseAction leftButton = MouseAction::Rotate;
    MouseAction middleButton = MouseAction::Dolly;
    MouseAction rightButton = MouseAction::Pan;
    OneFinger oneFinger = OneFinger::Rotate;
    TwoFingers twoFingers = TwoFingers::DollyPan;

    // Motion requests, applied by the next update(). Angles in radians; dolly scale > 1 moves away.
    void rotateLeft(double angle);
    void rotateUp(double angle);
    void dolly(double scale);
    void pan(double dx, double dy, double viewHeightPixels);

    // Applies pending motion; returns true when the camera moved.
    bool update();
    // Remembers target, camera position for reset().
    void saveState();
    void reset();
    void dispose();

    double polarAngle() const { return m_phi; }
    double azimuthAngle() const { return m_theta; }
    double distance() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pointerDown(MouseAction action, QPointF pos);
    void pointerMove(QPointF pos, double viewHeight);

    std::shared_ptr<Camera> m_camera;
    QPointer<QObject> m_source;
    double m_theta = 0, m_phi = 0;
    double m_deltaTheta = 0, m_deltaPhi = 0;
    double m_scale = 1;
    Vec3 m_panOffset;
    MouseAction m_action = MouseAction::None;
    QPointF m_last;
    double m_lastPinch = 0;
    Vec3 m_savedTarget;
    Vec3 m_savedPosition;
};

}  // namespace vaylo::scene3d
