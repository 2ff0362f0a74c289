#include "app/widgets/coin3d/coin3d_stage.h"

#include "app/shell/app_assets.h"
#include "app/tactile/tactile_errors.h"
#include "app/widgets/decorative_overlay.h"
#include "scene3d/geometry.h"
#include "scene3d/mesh.h"
#include "scene3d/view_quality.h"
#include "toolkit/base/fire_and_forget.h"

#include "toolkit/core/debug_log.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>

namespace vaylo {

using scene3d::Vec3;

// The guarded set-up: runs the stage's set-up for one scene; whether it succeeds or fails,
// the release learns afterwards that set-up has settled, and a failure asks for the release
// first. The stage is touched only while its scene token holds (it lapses as the stage's
// destruction begins); the state, the stage's child, is read before the wait only.
struct Coin3dStageSetup {
    static QCoro::Task<> run(Coin3dStage* stage, QPointer<Coin3dStageState> state,
                             std::shared_ptr<Coin3dRendererRelease> release, RunGuard::Token scene,
                             double aspect, QString modelPath) {
        std::exception_ptr error;
        try {
            if (!state)
                throw TactileStateError("3D coin is not ready");
            auto setting = state->setup(
                aspect, modelPath, [stage, scene] { return scene && stage->sceneIsActive(scene); });
            co_await setting;
            if (scene && stage->sceneIsActive(scene))
                stage->finishSceneSetup();
        } catch (...) {
            error = std::current_exception();
        }
        if (error)
            release->requestRelease();
        release->markSetupSettled();
        if (error)
            std::rethrow_exception(error);
    }
};

Coin3dStage::Coin3dStage(Coin3dController* controller, QColor headsColor, QColor tailsColor,
                         std::function<void(QPointF)> onImpact, bool reducedMotion,
                         Scheduler& scheduler, QWidget* parent, Coin3dStageOptions options)
    : QWidget(parent), m_state(new Coin3dStageState(scheduler, this)) {
    DecorativeOverlay::markDecorative(this);
    m_state->headsColor = headsColor;
    m_state->tailsColor = tailsColor;
    m_state->onImpact = std::move(onImpact);
    m_state->reducedMotion = reducedMotion;

    // Start-up: attach, begin the scene, create the release and the 3D host.
    m_controller = controller;
    m_state->attach(controller);
    followController(controller);
    const RunGuard::Token scene = m_scenes.beginRun();

    scene3d::ViewHostOptions hostOptions;
    hostOptions.wantRenderer = options.wantRenderer;
    hostOptions.renderer.pixelRatio = scene3d::capped3dPixelRatio();
    hostOptions.renderer.alpha = false;
    hostOptions.renderer.clearColor = scene3d::Color::fromHex(0x07080D);
    hostOptions.renderer.clearAlpha = 1;
    hostOptions.continuous = false;
    m_host = new scene3d::ViewHost(hostOptions, this);
    // Until the room is set up its loading ring turns.
    m_host->addFrameCallback([this](double) {
        if (!m_lifetime.ended() && m_host && !isReady() && !m_setupFailed)
            m_host->scheduleFrame(scene3d::FrameKind::motion);
    });
    m_host->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_host);

    QPointer<scene3d::ViewHost> host = m_host;
    m_release = std::make_shared<Coin3dRendererRelease>([host] {
        if (!host)
            return;
        // Released after the next drawn frame; a release that fails only costs memory.
        host->afterNextFrame([host] {
            try {
                if (host)
                    host->dispose();
            } catch (...) {
                debugPrint("[Coin3d] renderer release failed: " +
                           describe(std::current_exception()));
            }
        });
        host->requestFrame();
    });

    const QString modelPath =
        options.modelPath.isEmpty() ? appAssetPath(kCoinRoomModel) : options.modelPath;
    QPointer<Coin3dStageState> state(m_state);
    std::shared_ptr<Coin3dRendererRelease> release = m_release;
    m_host->setSetup([this, state, release, scene, modelPath](scene3d::ViewHost& h) {
        return Coin3dStageSetup::run(this, state, release, scene,
                                     h.width() / std::max(1.0, double(h.height())), modelPath);
    });
    m_host->setOnReady([this, scene] {
        if (!sceneIsActive(scene))
            return;
        m_state->markReady();
        update();
        emit ready();
    });
    m_host->setOnSetupFailed([this, scene](std::exception_ptr error) {
        m_setupFailed = true;
        // The failed set-up has already asked for the release, so only the stage's own end
        // (disposal, a newer scene) keeps the screen from hearing of it.
        if (scene)
            m_state->markSetupFailed();
        debugPrint("[Coin3d] set-up failed: " + describe(error));
    });
    m_host->setOnResize([this, scene](QSize size) {
        if (sceneIsActive(scene))
            m_state->handleResize(size.width(), size.height());
    });
    m_host->setBackground({scene3d::Background::Kind::Gradient,
                           {0.10f, 0.12f, 0.19f, 1.0f},
                           {0.03f, 0.03f, 0.05f, 1.0f}});
    m_host->setOverlayPainter([this](QPainter& p, QSize size) { paintOverlay(p, size); });
}

Coin3dStage::~Coin3dStage() {
    dispose();
}

bool Coin3dStage::sceneIsActive(const RunGuard::Token& scene) const {
    return scene && m_host && !m_release->requested();
}

void Coin3dStage::finishSceneSetup() {
    scene3d::ViewHost& host = *m_host;
    host.scene = m_state->scene();
    host.camera = m_state->camera();
    if (scene3d::Renderer* renderer = host.renderer()) {
        renderer->shadowMapEnabled = true;
        renderer->toneMapping = scene3d::ToneMapping::AcesFilmic;
        renderer->toneMappingExposure = 1;
    }
    setupEnvironmentLighting();
    scene3d::applyAngleFramebufferWorkaround(host);
    const RunGuard::Token scene = m_scenes.current();
    m_frameCallback = host.addFrameCallback([this, scene](double dt) {
        if (!sceneIsActive(scene))
            return;
        m_state->animate(dt);
        if (sceneIsActive(scene))
            scheduleNextFrame();
    });
    host.scheduleFrame(scene3d::FrameKind::motion);
}

void Coin3dStage::scheduleNextFrame() {
    const CoinPhase phase = m_state->phase();
    bool moving = phase == CoinPhase::windup || phase == CoinPhase::airborne ||
                  phase == CoinPhase::stabilizing ||
                  (m_state->hasLiveBody() && m_state->liveBodyAwake());
    // Whatever else eases (the camera, the hand leaving, the thumb's bend) shows as motion of
    // these nodes; a hundredth of a millimetre is none.
    std::vector<double> shown;
    shown.reserve(32);
    const auto add = [&shown](scene3d::Node* node) {
        if (!node)
            return;
        const auto p = node->worldPosition();
        const auto q = node->worldQuaternion();
        shown.insert(shown.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    };
    add(m_state->camera().get());
    add(m_state->coinNode());
    add(m_state->handNode());
    add(m_state->thumbNode());
    moving = moving || shown.size() != m_shownPose.size();
    for (std::size_t i = 0; !moving && i < shown.size(); ++i)
        moving = std::abs(shown[i] - m_shownPose[i]) > 1e-5;
    m_shownPose = std::move(shown);
    // At rest only the coin's glow breathes.
    m_host->scheduleFrame(moving ? scene3d::FrameKind::motion : scene3d::FrameKind::ambient);
}

void Coin3dStage::followController(Coin3dController* controller) {
    QObject::disconnect(m_inputConnection);
    if (controller)
        m_inputConnection = connect(controller, &Coin3dController::stageInput, this, [this] {
            if (!m_lifetime.ended() && m_host)
                m_host->scheduleFrame(scene3d::FrameKind::motion);
        });
}

void Coin3dStage::setupEnvironmentLighting() {
    if (!m_host || !m_host->hasRenderer())
        return;
    try {
        scene3d::Scene environment;
        auto shell = scene3d::Material::unlit(scene3d::Color::fromHex(0x141B29));
        shell->side = scene3d::Side::Back;
        environment.add(scene3d::Mesh::create(scene3d::geometry::sphere(10, 16, 12), shell));
        const struct {
            scene3d::Color color;
            Vec3 at;
        } orbs[] = {{{2.6, 2.3, 1.9}, {-3, 6.5, 4.8}},
                    {{0.45, 1.5, 1.35}, {6, 3.4, 1.2}},
                    {{1.7, 0.85, 2.1}, {-4.6, 2.3, -5.2}},
                    {{0.35, 0.28, 0.22}, {0, -8.5, 0}}};
        for (const auto& orb : orbs) {
            auto mesh = scene3d::Mesh::create(scene3d::geometry::sphere(1.6, 12, 8),
                                              scene3d::Material::unlit(orb.color));
            mesh->position = orb.at;
            environment.add(mesh);
        }
        environment.updateMatrixWorld();
        if (auto map = m_host->prefilterEnvironment(environment)) {
            m_state->scene()->environment = std::move(map);
            m_state->scene()->environmentIntensity = 0.5;
        }
    } catch (...) {
        // Without environment lighting the room is still lit by its lights: the stage goes on.
        debugPrint("[Coin3d] environment lighting failed: " + describe(std::current_exception()));
    }
}

void Coin3dStage::setController(Coin3dController* controller) {
    if (controller == m_controller)
        return;
    if (m_controller)
        m_controller->detach(m_state);
    m_controller = controller;
    m_state->attach(controller);
    followController(controller);
}

void Coin3dStage::setColors(const QColor& heads, const QColor& tails) {
    m_state->headsColor = heads;
    m_state->tailsColor = tails;
}

void Coin3dStage::setReducedMotion(bool reduced) {
    m_state->reducedMotion = reduced;
}

void Coin3dStage::setCoveredShares(double top, double bottom) {
    m_state->coveredTop = top;
    m_state->coveredBottom = bottom;
}

void Coin3dStage::dispose() {
    if (m_lifetime.ended())
        return;
    // First: what follows may resume a flip's coroutine, and every scene lapses with the guard,
    // so pending scene callbacks now belong to an ended scene.
    m_lifetime.end();
    QObject::disconnect(m_inputConnection);
    m_state->onImpact = nullptr;
    if (m_controller)
        m_controller->detach(m_state);
    m_state->dispose();
    if (m_host && m_frameCallback)
        m_host->removeFrameCallback(m_frameCallback);
    m_release->requestRelease();
}

void Coin3dStage::paintOverlay(QPainter& painter, QSize size) {
    if (m_host && !m_host->hasRenderer())
        paintFlatRoom(painter, size);
    if (isReady() || m_setupFailed)
        return;
    // The loading ring: an arc turning once a second, stroke 3.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    const double turn = std::fmod(clock.elapsed() / 1000.0, 1.0);
    const QRectF ring(size.width() / 2.0 - 18, size.height() / 2.0 - 18, 36, 36);
    painter.setPen(QPen(QColor(255, 255, 255, 210), 3, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(ring, int(-turn * 360 * 16), 100 * 16);
}

void Coin3dStage::paintFlatRoom(QPainter& painter, QSize size) {
    const auto& camera = m_state->camera();
    scene3d::Node* coin = m_state->coinNode();
    if (!camera || !coin)
        return;
    const auto toScreen = [&](const Vec3& world) {
        const Vec3 ndc = camera->project(world);
        return QPointF((ndc.x + 1) / 2 * size.width(), (1 - ndc.y) / 2 * size.height());
    };
    // The floor's front edge and the launcher plank, so the coin has a place.
    painter.setPen(QPen(QColor(255, 255, 255, 40), 2));
    painter.drawLine(toScreen({-3.4, 0, 2.9}), toScreen({3.4, 0, 2.9}));
    painter.drawLine(toScreen({-3.4, 0, -2.9}), toScreen({3.4, 0, -2.9}));
    if (scene3d::Node* hand = m_state->handNode(); hand && hand->visible) {
        painter.setPen(QPen(QColor(0x2E, 0xC4, 0xB6), 6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(toScreen(m_state->thumbNode()->worldPosition()),
                         toScreen(m_state->thumbNode()->matrixWorld.transformPoint({-1.6, 0, 0})));
    }

    const Vec3 at = coin->worldPosition();
    const QPointF centre = toScreen(at);
    const double radius = std::abs(toScreen(at + Vec3{0.47, 0, 0}).x() - centre.x());
    const Vec3 up = coin->worldQuaternion().rotate({0, 1, 0});
    const Vec3 toCamera = (camera->worldPosition() - at).normalized();
    const double facing = up.dot(toCamera);
    // The faces are decoded for the flat view only, on its first paint: a stage that draws in 3D
    // never needs them.
    if (m_heads.isNull() && m_tails.isNull()) {
        m_heads.load(appAssetPath(QStringLiteral("heads.png")));
        m_tails.load(appAssetPath(QStringLiteral("tails.png")));
    }
    const QImage& face = facing >= 0 ? m_heads : m_tails;
    painter.save();
    painter.translate(centre);
    painter.scale(1.0, std::max(0.08, std::abs(facing)));
    const QRectF box(-radius, -radius, 2 * radius, 2 * radius);
    if (!face.isNull()) {
        painter.drawImage(box, face);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xE9, 0xB9, 0x49));
        painter.drawEllipse(box);
    }
    painter.restore();
}

}  // namespace vaylo
