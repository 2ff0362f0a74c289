/*
 * A Qt widget that draws the stage core's dice in a 3D room. setUp builds the scene, the camera,
 * the orbit controls and the room. pushFrame copies the core's die poses and camera rig into those
 * objects and reports whether anything visibly changed. pullCamera copies the user's orbit back
 * into the rig. hasAmbientMotion and ambientFrameInterval pace the frames drawn for the room's
 * drift while the dice rest. Every entry point checks m_lifetime, so calls made after dispose do
 * nothing.
 */
#include "app/widgets/dice3d/dice3d_view.h"

#include "app/tactile/plans/dice_sizing.h"
#include "scene3d/camera.h"
#include "scene3d/mesh.h"
#include "scene3d/view_quality.h"

#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vaylo {

using namespace scene3d;

namespace {

// These bound the user's zoom; pushFrame widens them to fit the distance the framing chose.
constexpr double kUserMinDistance = 8.0;
constexpr double kUserMaxDistance = 48.0;
// 50 ms is 20 frames a second; it is also the lower clamp in ambientFrameInterval.
constexpr std::chrono::milliseconds kAmbientFrameInterval{50};
constexpr double kAmbientCpuBudget = 0.15;
// An ambient frame is drawn once the fastest particle in view has moved this far (pixels).
constexpr double kDriftPerAmbientFrame = 1.0;
// Milliseconds; used when nothing in view moves and as the upper clamp.
constexpr double kLongestAmbientWait = 1000.0;

scene3d::Vec3 toScene(const DiceVec3& v) {
    return {v.x, v.y, v.z};
}

}  // namespace

Dice3dView::Dice3dView(Dice3dStageCore& core, DieTemplateCache::ModelPath modelPath,
                       QWidget* parent)
    : QWidget(parent), m_core(core), m_templates(std::move(modelPath)) {
    ViewHostOptions options;
    options.renderer.pixelRatio = capped3dPixelRatio();
    options.samples = core.settings().antialias ? 4 : 0;
    // The stage asks for frames when something moves; a room at rest draws nothing.
    options.continuous = false;
    auto* host = new ViewHost(options, this);
    m_host = host;
    // The room's particles drift a few pixels a second: twenty frames a second show that as
    // smoothly as thirty would, and a room drawn in software keeps to a modest share of a core.
    host->setAmbientPace({.shortest = kAmbientFrameInterval, .cpuBudget = kAmbientCpuBudget});
    // The view watches the host's input only to report interaction; see eventFilter.
    host->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(host);
    host->setSetup([this](ViewHost& h) { return setUp(h); });
    // The ready signal is emitted only if setUp built a scene and the view has not been disposed.
    host->setOnReady([this] {
        if (!m_lifetime.ended() && m_scene)
            emit ready();
    });
    host->setOverlayPainter([this](QPainter& p, QSize size) { paintOverlay(p, size); });
    applyAngleFramebufferWorkaround(*host);
}

Dice3dView::~Dice3dView() {
    dispose();
}

void Dice3dView::dispose() {
    if (m_lifetime.ended())
        return;
    // Ending the lifetime first turns the callbacks and public calls into no-ops during teardown.
    // Because of the early return, a second call (from the destructor after an explicit dispose)
    // does nothing.
    m_lifetime.end();
    if (m_controls)
        m_controls->dispose();
    m_controls.reset();
    m_dieObjects.clear();
    m_shadows.clear();
    m_room = {};
    m_templates.clear();
    if (m_host)
        m_host->dispose();
    m_scene.reset();
    m_camera.reset();
}

QCoro::Task<void> Dice3dView::setUp(ViewHost& host) {
    const auto& settings = m_core.settings();
    m_scene = std::make_shared<Scene>();
    // A zero-height host falls back to an aspect of 1 instead of dividing by zero.
    const double aspect = host.height() > 0 ? double(host.width()) / host.height() : 1.0;
    m_camera = std::make_shared<PerspectiveCamera>(52, aspect, 1, 10000);
    const double s = settings.cameraDistanceScale;
    // With a scale of 1 the camera starts at (0, 10.5, 17).
    m_camera->position = {0, 10.5 * s, 17 * s};
    m_camera->lookAt({0, settings.cameraTargetHeight, 0});
    host.scene = m_scene;
    host.camera = m_camera;
    if (host.renderer()) {
        host.renderer()->toneMapping = ToneMapping::AcesFilmic;
        host.renderer()->shadowMapEnabled = false;
    }

    m_controls = std::make_unique<OrbitControls>(m_camera, &host);
    m_controls->target = {0, settings.cameraTargetHeight, 0};
    m_controls->enableDamping = true;
    m_controls->dampingFactor = 0.1;
    m_controls->enablePan = false;
    m_controls->minPolarAngle = std::numbers::pi / 10;
    m_controls->maxPolarAngle = 1.361356816555577;
    m_controls->minDistance = kUserMinDistance;
    m_controls->maxDistance = kUserMaxDistance;
    // The left button throws the dice; the right one turns the camera.
    m_controls->leftButton = OrbitControls::MouseAction::None;
    m_controls->middleButton = OrbitControls::MouseAction::None;
    m_controls->rightButton = OrbitControls::MouseAction::Rotate;
    m_controls->oneFinger = OrbitControls::OneFinger::None;
    m_controls->twoFingers = OrbitControls::TwoFingers::DollyRotate;
    // This records the starting pose as the controls' home; saveCameraHome later overwrites it.
    m_controls->saveState();

    m_room = buildDiceRoom(*m_scene, settings);
    // The core frames with the same aspect and viewport height as the view, so its framing matches
    // what is drawn.
    m_core.camera().aspect = aspect;
    m_core.camera().viewportHeight = host.height();
    co_return;
}

void Dice3dView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize size = event->size();
    // As in setUp, a height of 0 gives an aspect of 1.
    const double aspect = size.height() > 0 ? double(size.width()) / size.height() : 1.0;
    m_core.camera().aspect = aspect;
    m_core.camera().viewportHeight = size.height();
    if (m_camera) {
        m_camera->aspect = aspect;
        m_camera->updateProjectionMatrix();
    }
}

// Pointer, wheel and touch events on the host emit interacted but are never consumed; the base
// class still decides.
bool Dice3dView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_host) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseMove:
            case QEvent::MouseButtonRelease:
            case QEvent::Wheel:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
                emit interacted();
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool Dice3dView::hasAmbientMotion() const {
    if (m_lifetime.ended() || m_core.settings().reducedMotion || !m_core.settings().roomDrift ||
        (m_room.atmosphere == nullptr && m_room.streetProps == nullptr))
        return false;
    // With no camera, visibility cannot be tested, so motion is assumed.
    if (!m_camera)
        return true;
    // Looking down on resting dice the clouds are out of view: frames for their motion alone
    // would redraw the same picture. Asked after every step at rest, so kept per camera pose.
    m_camera->updateMatrixWorld();
    const Mat4 viewProjection = m_camera->projectionMatrix * m_camera->matrixWorldInverse;
    // The room is tested again only when the view-projection matrix changes; an unchanged camera
    // reuses the cached answer.
    if (!m_motionInView || m_motionInView->first != viewProjection)
        m_motionInView.emplace(viewProjection, diceRoomMotionInView(m_room, viewProjection));
    return m_motionInView->second;
}

std::optional<std::chrono::milliseconds> Dice3dView::ambientFrameInterval() const {
    if (!hasAmbientMotion())
        return std::nullopt;
    if (!m_camera || !m_host)
        return kAmbientFrameInterval;
    // The matrices are current because hasAmbientMotion has just updated the camera's world
    // matrix.
    const Mat4 viewProjection = m_camera->projectionMatrix * m_camera->matrixWorldInverse;
    const double speed =
        diceRoomDriftPixelsPerSecond(m_room, viewProjection, m_host->width(), m_host->height());
    // Nothing in view moving now (the clouds may still turn into view): the slowest pace.
    const double wait = speed > 0.0 ? 1000.0 * kDriftPerAmbientFrame / speed : kLongestAmbientWait;
    return std::chrono::milliseconds(static_cast<long>(
        std::clamp(wait, double(kAmbientFrameInterval.count()), kLongestAmbientWait)));
}

void Dice3dView::rebuildDice() {
    if (m_lifetime.ended() || !m_scene)
        return;
    // The old dice and shadows leave the scene before new ones are made, so a set change never
    // shows both.
    for (auto& object : m_dieObjects)
        m_scene->remove(object.get());
    for (auto& shadow : m_shadows)
        m_scene->remove(shadow.get());
    m_dieObjects.clear();
    m_shadows.clear();
    // Without a mesh spec the scene keeps no dice at all.
    if (!m_core.meshSpec())
        return;
    const DiceSpec spec = *m_core.meshSpec();
    const auto& settings = m_core.settings();
    // One object per die that both the set and the poses have.
    const int count = std::min(spec.dieCount(), static_cast<int>(m_core.diePoses().size()));
    for (int i = 0; i < count; ++i) {
        const DieKind kind = spec.dice()[static_cast<std::size_t>(i)];
        // This is the size this set gives the die relative to its kind's base scale.
        const double factor = diceScaleForSpecAt(spec, i) / dieScale(kind);
        auto die = m_templates.makeDie(kind, factor, dieColorFor(settings.dieColors, kind));
        // The fallback solid stands at scale 1 in its template; it keeps the die's size too.
        m_scene->add(die);
        m_dieObjects.push_back(die);
        auto shadow = buildContactShadow(kind);
        m_scene->add(shadow);
        m_shadows.push_back(shadow);
    }
    // An empty record makes the pushFrame below report motion, since the sizes differ.
    m_shownPose.clear();
    pushFrame();
    if (m_host)
        m_host->requestFrame();
}

void Dice3dView::saveCameraHome() {
    if (m_lifetime.ended() || !m_controls)
        return;
    // The rig's pose is pushed into the controls first, so saveState stores the current framing.
    pushFrame();
    m_controls->saveState();
}

void Dice3dView::pullCamera() {
    if (m_lifetime.ended() || !m_camera || !m_controls)
        return;
    auto& rig = m_core.camera();
    // This is the reverse of pushFrame's camera step: the user's orbit becomes the core's rig.
    rig.position = DiceVec3(m_camera->position.x, m_camera->position.y, m_camera->position.z);
    rig.target = DiceVec3(m_controls->target.x, m_controls->target.y, m_controls->target.z);
}

bool Dice3dView::pushFrame() {
    if (m_lifetime.ended() || !m_scene || !m_camera)
        return false;
    const auto& poses = m_core.diePoses();
    const DiceSpec spec = m_core.currentSpec();
    // Only dice present in the objects, the poses and the spec are placed.
    const int count = std::min(
        {static_cast<int>(m_dieObjects.size()), static_cast<int>(poses.size()), spec.dieCount()});
    for (int i = 0; i < static_cast<int>(m_dieObjects.size()); ++i) {
        auto& object = *m_dieObjects[static_cast<std::size_t>(i)];
        // Shadows are indexed in step with the objects, because rebuildDice adds one shadow per
        // die.
        auto& shadow = *m_shadows[static_cast<std::size_t>(i)];
        if (i >= count) {
            object.visible = shadow.visible = false;  // extra objects are hidden, never indexed
            continue;
        }
        const auto& pose = poses[static_cast<std::size_t>(i)];
        object.visible = true;
        object.position = toScene(pose.position);
        object.quaternion = {pose.orientation.x, pose.orientation.y, pose.orientation.z,
                             pose.orientation.w};
        const DieKind kind = spec.dice()[static_cast<std::size_t>(i)];
        const double rest = m_core.restHeight(spec, i);
        // The shadow depends on how far the die sits above its rest height.
        const auto shadowPose =
            contactShadowPose(pose.position.y - rest, diceScaleForSpecAt(spec, i), kind);
        shadow.visible = shadowPose.visible;
        // The shadow stays just above the floor under the die and is flattened to 0.72 of its size
        // along y.
        shadow.position = {pose.position.x, 0.075, pose.position.z};
        shadow.scale = {shadowPose.size, 0.72 * shadowPose.size, shadowPose.size};
        // At most the first three discs take their base opacity from kDiceShadowOpacity, scaled by
        // the fade.
        for (std::size_t j = 0; j < shadow.children().size() && j < 3; ++j)
            if (auto* disc = dynamic_cast<Mesh*>(shadow.children()[j].get()))
                disc->material()->opacity = kDiceShadowOpacity[j] * shadowPose.fade;
    }

    DiceRoomAnimation animation;
    animation.sceneClock = m_core.sceneClock();
    animation.shakeEnergy = m_core.shakeEnergy();
    animation.phase = m_core.phase();
    // Turning room drift off animates the room as under reduced motion.
    animation.reducedMotion = m_core.settings().reducedMotion || !m_core.settings().roomDrift;
    animation.settleElapsed = m_core.settleElapsed();
    animateDiceRoom(m_room, animation);

    const auto& rig = m_core.camera();
    m_camera->position = toScene(rig.position);
    if (m_controls) {
        m_controls->target = toScene(rig.target);
        // The distance limits bound the user's zoom, never the framing: widen them to take in
        // wherever the framing put the camera.
        const double d = m_controls->distance();
        // If the framing puts the camera 60 away, maxDistance becomes 60, so update does not pull
        // it back to 48. A later frame at 20 restores 48.
        m_controls->minDistance =
            std::isfinite(d) ? std::min(kUserMinDistance, d) : kUserMinDistance;
        m_controls->maxDistance =
            std::isfinite(d) ? std::max(kUserMaxDistance, d) : kUserMaxDistance;
        m_controls->update();
    } else {
        m_camera->lookAt(toScene(rig.target));
    }

    // Compared with what the last frame showed: a hundredth of a millimetre is no motion.
    std::vector<double> shown;
    // Each die contributes its visibility flag, position and quaternion, followed by the camera
    // position and target.
    shown.reserve(7 * m_dieObjects.size() + 6);
    for (const auto& object : m_dieObjects) {
        const auto& p = object->position;
        const auto& q = object->quaternion;
        shown.insert(shown.end(), {object->visible ? 1.0 : 0.0, p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    const Vec3 target = m_controls ? m_controls->target : toScene(rig.target);
    shown.insert(shown.end(), {m_camera->position.x, m_camera->position.y, m_camera->position.z,
                               target.x, target.y, target.z});
    // A change in how many values there are counts as motion.
    bool moved = shown.size() != m_shownPose.size();
    for (std::size_t i = 0; !moved && i < shown.size(); ++i)
        moved = std::abs(shown[i] - m_shownPose[i]) > 1e-5;
    m_shownPose = std::move(shown);
    return moved;
}

void Dice3dView::paintOverlay(QPainter& painter, QSize size) {
    // The overlay is drawn only while the scene is loading.
    if (m_core.sceneReady())
        return;
    // Loading: a turning arc in the middle until the dice are in place.
    painter.setRenderHint(QPainter::Antialiasing);
    const double t = m_core.sceneClock();
    QPen pen(QColor(255, 255, 255, 200), 2.5);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const QRectF box(size.width() / 2.0 - 16, size.height() / 2.0 - 16, 32, 32);
    // Qt measures angles in sixteenths of a degree: the 270° arc turns once a second, and at t =
    // 0.25 it starts a quarter turn clockwise.
    painter.drawArc(box, int(-t * 360 * 16) % (360 * 16), 270 * 16);
}

}  // namespace vaylo
