/*
 * Turns pointer, wheel and touch input on a watched object into pending orbit motion and applies
 * it to the camera once per frame. Drags go through pointerDown and pointerMove into rotateLeft,
 * rotateUp, dolly and pan, which only accumulate deltas; the wheel calls dolly directly. update()
 * reads the camera's offset from the target as spherical angles, adds the deltas, clamps, rebuilds
 * the position, then decays or clears them.
 */
#include "scene3d/orbit_controls.h"

#include <QMouseEvent>
#include <QTouchEvent>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>

namespace vaylo::scene3d {

namespace {
// Keeps the polar angle strictly inside (0, π), so the camera is never exactly above or below the
// target.
constexpr double kEps = 1e-6;
// Widget height, at least 1 pixel, serves as the divisor for pointer deltas; any other source
// counts as 1.
double viewHeightOf(QObject* o) {
    if (auto* w = qobject_cast<QWidget*>(o))
        return std::max(1, w->height());
    return 1;
}
}  // namespace

OrbitControls::OrbitControls(std::shared_ptr<Camera> camera, QObject* eventSource)
    : m_camera(std::move(camera)), m_source(eventSource) {
    if (m_source)
        m_source->installEventFilter(this);
    // Saved before update() so reset() returns to the caller's own placement.
    saveState();
    update();
}

OrbitControls::~OrbitControls() {
    dispose();
}

void OrbitControls::dispose() {
    if (m_source)
        m_source->removeEventFilter(this);
    m_source = nullptr;
    m_action = MouseAction::None;
}

double OrbitControls::distance() const {
    return m_camera ? (m_camera->position - target).length() : 0;
}

void OrbitControls::rotateLeft(double angle) {
    m_deltaTheta -= angle;
}
void OrbitControls::rotateUp(double angle) {
    m_deltaPhi -= angle;
}
// Scales multiply until update(): two wheel steps in one frame give 0.95² with zoomSpeed 1. Zero
// or negative scales are ignored.
void OrbitControls::dolly(double scale) {
    if (scale > 0)
        m_scale *= scale;
}

void OrbitControls::pan(double dx, double dy, double viewHeight) {
    if (!m_camera)
        return;
    // Move the target in the camera's view plane; the factor keeps the grabbed point under the
    // pointer for a perspective camera.
    double perPixel = 1.0 / std::max(1.0, viewHeight);
    // Visible height at the target distance over pixel height: distance 10, fov 60° and 600 px
    // give 2·10·tan 30° / 600 ≈ 0.019 units per pixel. Other cameras move 1/viewHeight.
    if (auto* p = dynamic_cast<PerspectiveCamera*>(m_camera.get())) {
        perPixel *= 2 * distance() * std::tan(degToRad(p->fov) / 2);
    }
    // Columns 0 and 1 of the camera's local matrix are its right and up axes.
    const Mat4& m = m_camera->matrix;
    const Vec3 right = Vec3{m.at(0, 0), m.at(1, 0), m.at(2, 0)}.normalized();
    const Vec3 up = Vec3{m.at(0, 1), m.at(1, 1), m.at(2, 1)}.normalized();
    // The signs make the scene follow the pointer, since screen y grows downward.
    m_panOffset += right * (-dx * perPixel) + up * (dy * perPixel);
}

bool OrbitControls::update() {
    if (!m_camera)
        return false;
    const Vec3 before = m_camera->position;
    Vec3 offset = m_camera->position - target;
    double radius = offset.length();
    // Angles are re-read from the camera each call, so moves made elsewhere are kept; offset (0,
    // 0, 10) gives theta 0 and phi π/2.
    m_theta = std::atan2(offset.x, offset.z);
    m_phi = radius > 0 ? std::acos(clampd(offset.y / radius, -1, 1)) : 0;

    // With damping, each frame applies a fraction and keeps the rest: factor 0.05 on 1 rad applies
    // 0.05, then 0.0475, and so on, summing to 1 rad.
    const double k = enableDamping ? dampingFactor : 1.0;
    m_theta += m_deltaTheta * k;
    m_phi += m_deltaPhi * k;
    m_phi = clampd(m_phi, minPolarAngle, maxPolarAngle);
    m_phi = clampd(m_phi, kEps, kPi - kEps);
    // Zoom is applied in full rather than damped, then clamped to the distance limits.
    radius = clampd(radius * m_scale, minDistance, maxDistance);
    target += m_panOffset * k;

    offset = {radius * std::sin(m_phi) * std::sin(m_theta), radius * std::cos(m_phi),
              radius * std::sin(m_phi) * std::cos(m_theta)};
    m_camera->position = target + offset;
    m_camera->lookAt(target);

    if (enableDamping) {
        m_deltaTheta *= 1 - dampingFactor;
        m_deltaPhi *= 1 - dampingFactor;
        m_panOffset = m_panOffset * (1 - dampingFactor);
    } else {
        m_deltaTheta = m_deltaPhi = 0;
        m_panOffset = {};
    }
    m_scale = 1;
    return (m_camera->position - before).lengthSq() > 1e-12;
}

void OrbitControls::saveState() {
    m_savedTarget = target;
    if (m_camera)
        m_savedPosition = m_camera->position;
}

void OrbitControls::reset() {
    target = m_savedTarget;
    if (m_camera)
        m_camera->position = m_savedPosition;
    m_deltaTheta = m_deltaPhi = 0;
    m_panOffset = {};
    m_scale = 1;
    m_action = MouseAction::None;
    update();
}

void OrbitControls::pointerDown(MouseAction action, QPointF pos) {
    m_action = action;
    m_last = pos;
}

void OrbitControls::pointerMove(QPointF pos, double viewHeight) {
    const QPointF d = pos - m_last;
    m_last = pos;
    switch (m_action) {
        case MouseAction::Rotate:
            if (!enableRotate)
                break;
            // Both axes divide by height, so a drag across the full height turns 2π times
            // rotateSpeed.
            rotateLeft(2 * kPi * d.x() / viewHeight * rotateSpeed);
            rotateUp(2 * kPi * d.y() / viewHeight * rotateSpeed);
            break;
        case MouseAction::Dolly:
            if (!enableZoom)
                break;
            // Dragging 10 px down gives 0.95^-1 ≈ 1.05, moving away; dragging up moves closer.
            dolly(std::pow(0.95, -zoomSpeed * d.y() / 10));
            break;
        case MouseAction::Pan:
            if (enablePan)
                pan(d.x(), d.y(), viewHeight);
            break;
        case MouseAction::None:
            break;
    }
}

bool OrbitControls::eventFilter(QObject* watched, QEvent* event) {
    // Mouse and wheel events return false so the widget still sees them; touch events that drive a
    // gesture are accepted and return true.
    if (!enabled || watched != m_source)
        return QObject::eventFilter(watched, event);
    const double h = viewHeightOf(watched);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            const MouseAction a = e->button() == Qt::LeftButton     ? leftButton
                                  : e->button() == Qt::MiddleButton ? middleButton
                                  : e->button() == Qt::RightButton  ? rightButton
                                                                    : MouseAction::None;
            pointerDown(a, e->position());
            return false;
        }
        case QEvent::MouseMove:
            if (m_action != MouseAction::None) {
                pointerMove(static_cast<QMouseEvent*>(event)->position(), h);
            }
            return false;
        case QEvent::MouseButtonRelease:
            m_action = MouseAction::None;
            return false;
        case QEvent::Wheel: {
            auto* e = static_cast<QWheelEvent*>(event);
            // Only the sign of the wheel delta counts, one step per event; scrolling down moves
            // away.
            if (enableZoom && e->angleDelta().y() != 0) {
                dolly(e->angleDelta().y() < 0 ? 1 / std::pow(0.95, zoomSpeed)
                                              : std::pow(0.95, zoomSpeed));
            }
            return false;
        }
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd: {
            auto* e = static_cast<QTouchEvent*>(event);
            const auto& pts = e->points();
            if (event->type() == QEvent::TouchEnd || pts.isEmpty()) {
                m_action = MouseAction::None;
                m_lastPinch = 0;
                return false;
            }
            if (pts.size() == 1) {
                const QPointF p = pts[0].position();
                const MouseAction a = oneFinger == OneFinger::Rotate ? MouseAction::Rotate
                                      : oneFinger == OneFinger::Pan  ? MouseAction::Pan
                                                                     : MouseAction::None;
                // Re-anchors when the action changes or a pinch just ended, so the view does not
                // jump from the old midpoint to the finger.
                if (m_action != a || m_lastPinch != 0) {
                    pointerDown(a, p);
                    m_lastPinch = 0;
                } else {
                    pointerMove(p, h);
                }
            } else {
                const QPointF p0 = pts[0].position(), p1 = pts[1].position();
                const QPointF mid = (p0 + p1) / 2;
                const double dist = std::hypot(p1.x() - p0.x(), p1.y() - p0.y());
                if (twoFingers == TwoFingers::None)
                    return false;
                const MouseAction follow =
                    twoFingers == TwoFingers::DollyPan ? MouseAction::Pan : MouseAction::Rotate;
                if (m_lastPinch == 0) {
                    pointerDown(follow, mid);
                } else {
                    // Ratio of previous to current spread: fingers spreading from 100 to 125 px
                    // give 0.8, moving closer.
                    if (enableZoom && dist > 0)
                        dolly(m_lastPinch / dist);
                    pointerMove(mid, h);
                }
                // Kept nonzero so it still marks a pinch in progress when the two points coincide.
                m_lastPinch = std::max(dist, 1e-6);
            }
            event->accept();
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
    }
}

}  // namespace vaylo::scene3d
