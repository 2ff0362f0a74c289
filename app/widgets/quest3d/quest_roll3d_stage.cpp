/*
 * Hosts the 3D battle scene in a ViewHost and covers it with 2D overlays; when a render fallback
 * is chosen, it paints only the 2D QuestFallbackStage itself. Loading follows the host: once the
 * host is ready and has a size, startLoad runs the loadScene coroutine. That coroutine plans,
 * parses and finishes the hero and then the villain, and hands both to the shared QuestStageScene
 * under a load token. Frames are drawn on request: advance eases a liveliness value up during a
 * moment and down at rest, and it asks for another frame only while something moves. The 2D stage
 * is faded in over the 3D view while loading or when an actor is missing.
 */
#include "app/widgets/quest3d/quest_roll3d_stage.h"

#include <qcoro/qcorofuture.h>
#include <QEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>
#include "toolkit/core/debug_log.h"

#include "app/shell/app_assets.h"
#include "app/widgets/animated_value.h"
#include "app/widgets/quest3d/quest_asset_files_io.h"
#include "app/widgets/quest3d/quest_stage_painters.h"
#include "scene3d/orbit_controls.h"
#include "scene3d/view_host.h"
#include "scene3d/view_quality.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/ui/animation_controller.h"
#include "toolkit/ui/easing.h"

namespace vaylo {

Q_LOGGING_CATEGORY(questStageLog, "vaylo.quest.stage", QtInfoMsg)

namespace {

// Scene x positions and yaw angles: the actors stand mirrored about the center, each turned toward
// the other.
constexpr double kHeroSlot = -1.24, kVillainSlot = 1.24;
constexpr double kHeroYaw = 0.78, kVillainYaw = -0.78;
constexpr double kLoadingOpacity = 0.28;
constexpr int kUnboundedHeight = 190;

QuestActorRequest requestFor(const QuestRoll3dStage::Inputs& inputs, bool isHero) {
    const QuestRoll3dActor& actor = isHero ? inputs.hero : inputs.villain;
    QuestActorRequest r;
    r.actor = actor;
    r.clip = questClipForMoment(inputs.moment, actor.modelId, isHero);
    r.isAction =
        isHero ? questIsHeroActionMoment(inputs.moment) : questIsVillainActionMoment(inputs.moment);
    // Only the hero can be mirrored, and only when its model asks for it; the villain never is.
    r.mirror = isHero && questShouldMirror(actor.modelId);
    r.slotX = isHero ? kHeroSlot : kVillainSlot;
    r.yaw = isHero ? kHeroYaw : kVillainYaw;
    r.strength = questAttackStrengthFor(inputs.moment);
    return r;
}

}  // namespace

// The moment itself is left out of the key. A new moment whose clips are the same for both models,
// with the same serial, keeps the loaded actors.
QString QuestRoll3dStage::sceneLoadKey(const Inputs& inputs) {
    // The 3D stage always stages both actors, whatever mode it was given.
    return QStringList{
        QStringLiteral("both"), QString::number(inputs.momentSerial),
        inputs.hero.modelId,    questClipForMoment(inputs.moment, inputs.hero.modelId, true),
        inputs.villain.modelId, questClipForMoment(inputs.moment, inputs.villain.modelId, false)}
        .join('|');
}

QuestRoll3dStage::QuestRoll3dStage(Options options, QWidget* parent)
    : QWidget(parent),
      m_options(std::move(options)),
      m_renderFallback(m_options.renderFallback.value_or(scene3d::ViewHost::headless())),
      m_stage(std::make_shared<QuestStageScene>(1.0)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (!m_options.packaged)
        m_options.packaged = [](const QString& relative) { return appAssetPath(relative); };
    if (!m_options.parseModel)
        m_options.parseModel = parseQuestModelInBackground;

    // The 2D stage exists in both modes, and its tween steps repaint through repaintStage.
    m_fallback = new QuestFallbackStage(this, m_options.packaged, [this] { repaintStage(); });
    if (m_renderFallback) {
        // Only the 2D stage, at full opacity; nothing 3D is made, loaded or precached.
        passInputsToFallback();
        return;
    }

    // The 2D stage starts at the loading opacity of 0.28 and moves over 180 ms between that and
    // full opacity.
    m_fallbackOpacity = new AnimatedValue(this, kLoadingOpacity, std::chrono::milliseconds(180),
                                          Curve::linear, [this] { repaintStage(); });
    m_strike = new AnimationController(this, std::chrono::milliseconds(640), this);
    m_strike->setCurve(Curve::easeOutCubic);
    m_impact = new AnimationController(this, std::chrono::milliseconds(520), this);
    m_impact->setCurve(Curve::easeOutCubic);
    for (AnimationController* overlay : {m_strike, m_impact})
        QObject::connect(overlay, &AnimationController::valueChanged, this,
                         [this] { repaintStage(); });

    scene3d::ViewHostOptions hostOptions;
    hostOptions.wantRenderer = m_options.wantRenderer;
    hostOptions.renderer.pixelRatio = scene3d::capped3dPixelRatio();
    hostOptions.renderer.alpha = false;
    hostOptions.renderer.clearColor = scene3d::Color{0, 0, 0};
    hostOptions.renderer.clearAlpha = 1;
    hostOptions.renderer.premultipliedAlpha = true;
    // Frames are asked for by what moves (scheduleNextFrame); between moments the room rests.
    hostOptions.continuous = false;
    m_host = new scene3d::ViewHost(hostOptions, this);
    // Filtered so that camera input on the host can wake the on-demand rendering; see eventFilter.
    m_host->installEventFilter(this);
    m_sinceMoment.start();
    // Both clocks start now, so the first 1.2 s after construction counts as a moment.
    m_sinceActors.start();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_host);
    // The aliasing shared_ptr constructor shares ownership of m_stage while pointing at its scene
    // and camera, so the host's pointers keep the whole stage alive.
    m_host->scene = std::shared_ptr<scene3d::Scene>(m_stage, &m_stage->scene());
    m_host->camera = std::shared_ptr<scene3d::Camera>(m_stage, &m_stage->camera());
    // The setup coroutine may run after this widget is gone, and the token lets it return without
    // touching this.
    const LifetimeGuard::Token alive = m_lifetime.token();
    m_host->setSetup([this, alive](scene3d::ViewHost& host) -> QCoro::Task<void> {
        if (!alive)
            co_return;
        scene3d::applyAngleFramebufferWorkaround(host);
        auto orbit = std::make_unique<scene3d::OrbitControls>(host.camera, &host);
        // The camera orbits a point 0.58 up from the floor center, between 2.2 and 9 units away,
        // and damping of 0.12 keeps it gliding after input.
        orbit->target = {0, 0.58, 0};
        orbit->enableDamping = true;
        orbit->dampingFactor = 0.12;
        orbit->minDistance = 2.2;
        orbit->maxDistance = 9.0;
        orbit->update();
        m_orbit = std::move(orbit);
        co_return;
    });
    // Loads wait for the host: until this callback runs, m_ready is false and startLoad does
    // nothing.
    m_host->setOnReady([this] {
        m_ready = true;
        startLoad();
    });
    m_host->setOnResize([this](QSize size) { onHostResized(size); });
    m_host->addFrameCallback([this](double dt) { advance(dt); });
    m_host->setOverlayPainter([this](QPainter& p, QSize size) { paintOverlay(p, size); });

    passInputsToFallback();
    // The pictures and overlay keys are set up front, so the first frames already show the 2D
    // stage and any cue.
    m_fallback->precachePictures();
    restartOverlays();
}

QuestRoll3dStage::~QuestRoll3dStage() {
    // Ending the lifetime first makes every outstanding token false before the orbit controls and
    // host are disposed, so a coroutine that resumes later returns early.
    m_lifetime.end();
    if (m_orbit)
        m_orbit->dispose();
    if (m_host)
        m_host->dispose();
}

QSize QuestRoll3dStage::sizeHint() const {
    // Fills what the parent gives; a parent that leaves the height open gets 190 px.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // The hinted width is the screen's available width, or 0 with no screen. The policy is
    // Expanding, so the parent decides the final size.
    const int width = screen ? screen->availableGeometry().width() : 0;
    return {width, kUnboundedHeight};
}

void QuestRoll3dStage::setInputs(const Inputs& inputs) {
    // Compared before m_inputs is overwritten, so the new inputs are measured against the old key.
    const bool reload = sceneLoadKey(inputs) != sceneLoadKey(m_inputs);
    m_inputs = inputs;
    // A new moment restarts the 1.2 s lively window even when nothing reloads.
    m_sinceMoment.restart();
    if (m_host)
        m_host->scheduleFrame(scene3d::FrameKind::motion);
    // The 2D stage always shows both actors.
    passInputsToFallback();
    if (m_renderFallback)
        return;
    m_fallback->precachePictures();
    restartOverlays();
    // Without a ready host, the load waits for the setOnReady callback.
    if (reload && m_ready)
        startLoad();
    repaintStage();
}

void QuestRoll3dStage::passInputsToFallback() {
    Inputs staged = m_inputs;
    staged.actorMode = QuestStageActorMode::both;
    m_fallback->setInputs(staged);
}

namespace {

constexpr qint64 kMomentMs = 1200;    // the longest one-shot clip is 1 s
constexpr double kRestSeconds = 0.6;  // the sway and the clips die away over this

}  // namespace

bool QuestRoll3dStage::inMoment() const {
    // True for 1.2 s after new inputs, and for 1.2 s after new actors arrive.
    return m_sinceMoment.elapsed() < kMomentMs || m_sinceActors.elapsed() < kMomentMs;
}

void QuestRoll3dStage::advance(double dt) {
    // dt is clamped to 0..0.1 s so that a stalled frame cannot jump the ramp. At 16 ms a frame the
    // step is about 0.027, so liveliness crosses from 0 to 1 in 0.6 s of frames.
    const double step = std::clamp(dt, 0.0, 0.1) / kRestSeconds;
    m_liveliness =
        inMoment() ? std::min(1.0, m_liveliness + step) : std::max(0.0, m_liveliness - step);
    m_stage->frame(dt, transformCurve(Curve::easeInOut, m_liveliness));
    // update() runs every frame for the damping, and its result tells whether the camera still
    // moved.
    const bool cameraMoved = m_orbit && m_orbit->update();
    scheduleNextFrame(cameraMoved);
}

void QuestRoll3dStage::scheduleNextFrame(bool cameraMoved) {
    if (!m_host)
        return;
    // m_liveliness > 0 keeps frames coming while it fades back to 0 after a moment ends.
    const bool moving = cameraMoved || inMoment() || m_liveliness > 0 ||
                        (m_strike && m_strike->isAnimating()) ||
                        (m_impact && m_impact->isAnimating());
    // At rest the picture does not change: no further frame until something moves again.
    if (moving)
        m_host->scheduleFrame(scene3d::FrameKind::motion);
}

bool QuestRoll3dStage::eventFilter(QObject* watched, QEvent* event) {
    // Events on the host only wake rendering. They are not consumed, because the base result is
    // returned.
    if (watched == m_host) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
                // The user turns the camera: its damping eases over the following frames.
                m_host->scheduleFrame(scene3d::FrameKind::motion);
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

const scene3d::ViewHost* QuestRoll3dStage::viewHost() const {
    return m_host;
}

double QuestRoll3dStage::fallbackOpacity() const {
    if (m_renderFallback)
        return 1.0;
    // Reports 0 while the 2D stage is hidden, even though the animated value keeps its last level.
    return m_fallbackShown ? m_fallbackOpacity->value() : 0.0;
}

double QuestRoll3dStage::strikeProgress() const {
    return m_strike ? m_strike->curvedValue() : 0.0;
}

double QuestRoll3dStage::impactProgress() const {
    return m_impact ? m_impact->curvedValue() : 0.0;
}

void QuestRoll3dStage::restartOverlays() {
    // A replayed moment with a new serial changes both keys and restarts both overlays from 0,
    // while the same moment and serial leaves them running.
    const QString serial = QString::number(m_inputs.momentSerial);
    const QString strikeKey = "strike-" + m_inputs.moment + "-" + serial;
    const QString impactKey = "impact-" + m_inputs.moment + "-" + serial;
    if (strikeKey != m_strikeKey) {
        m_strikeKey = strikeKey;
        m_strike->forward(0.0);
    }
    if (impactKey != m_impactKey) {
        m_impactKey = impactKey;
        m_impact->forward(0.0);
    }
}

void QuestRoll3dStage::repaintStage() {
    // With a host, the overlay is painted as part of its next frame; without one, the widget
    // repaints itself.
    if (m_host)
        m_host->requestFrame();
    else
        update();
}

void QuestRoll3dStage::onHostResized(QSize size) {
    // Equal sizes are ignored, so a resize that changes nothing keeps the loaded actors.
    if (size == m_size)
        return;
    m_size = size;
    // An empty size skips the aspect update, which avoids dividing by a zero height; for example,
    // 800 x 190 gives an aspect of about 4.21.
    if (!size.isEmpty()) {
        m_stage->camera().aspect = double(size.width()) / size.height();
        m_stage->camera().updateProjectionMatrix();
    }
    // A new size starts over: the actors go, every load in flight turns stale, and the actors
    // load again for the new size.
    m_stage->reset();
    updateFallback();
    if (m_ready)
        startLoad();
}

void QuestRoll3dStage::startLoad() {
    // A load starts only with a live widget, a ready host and a non-empty size; if any is missing,
    // nothing starts.
    if (m_lifetime.ended() || !m_ready || m_size.isEmpty())
        return;
    // beginLoad hands out the token that marks this load, and fireAndForget runs the coroutine
    // without awaiting it.
    fireAndForget(loadScene(m_stage->beginLoad()), "QuestRoll3dStage");
}

QCoro::Task<> QuestRoll3dStage::loadScene(RunGuard::Token load) {
    const LifetimeGuard::Token alive = m_lifetime.token();
    // Copies are taken before the first await, so inputs that change mid-load do not mix into this
    // load.
    const Inputs inputs = m_inputs;
    const QStringList folders = m_options.overrideFolders.value_or(questOverrideFolders());
    // The load is stale when the widget is gone or its token no longer holds, for example after a
    // newer beginLoad.
    auto stale = [&] { return !alive || !load; };
    // Hero first, then the villain; both or neither reach the scene.
    std::optional<LoadedQuestActor> loaded[2];
    for (const bool isHero : {true, false}) {
        QuestActorRequest request = requestFor(inputs, isHero);
        std::optional<QuestActorPlan> plan;
        try {
            plan = planQuestActor(request, folders, m_options.packaged);
        } catch (const std::exception&) {
            // A lookup that fails counts as a missing actor, so the stage says so instead of
            // looking as if it were still loading.
            debugPrint("[Quest3d] " + request.actor.name.toStdString() + "/" +
                       request.clip.toStdString() +
                       " failed: " + describe(std::current_exception()));
        }
        if (!plan)
            continue;
        // The parse goes through m_cache, keyed by the plan's model and run with the configured
        // parser.
        QFuture<QuestParsedModel> parsing = m_cache.load(plan->model, m_options.parseModel);
        const QuestParsedModel model = co_await parsing;
        if (stale())
            co_return;
        // A failed parse is dropped from the cache, so the next load tries it again instead of
        // reusing the failure.
        if (!model)
            m_cache.forgetFailed(plan->model.key());
        // The clock is read after the await, so the actor is built against the scene's current
        // clock.
        request.clock = m_stage->clock();
        // Slot 0 holds the hero and slot 1 the villain; a side whose plan failed stays empty.
        loaded[isHero ? 0 : 1] = finishQuestActor(*plan, model, request);
    }
    if (stale())
        co_return;

    const bool heroLoaded = loaded[0].has_value(), villainLoaded = loaded[1].has_value();
    const std::string head = "mode=both moment=" + inputs.moment.toStdString();
    // Lines go to the injected developer log when one is set. Otherwise they go to debug level on
    // vaylo.quest.stage, which the category hides by default because it starts at info.
    const auto developerLog = [this](const std::string& line) {
        if (m_options.developerLog)
            m_options.developerLog(line);
        else
            qCDebug(questStageLog, "%s", line.c_str());
    };
    if (heroLoaded && villainLoaded) {
        developerLog("ready " + head + " " + loaded[0]->diagnostics.summary().toStdString() +
                     " | " + loaded[1]->diagnostics.summary().toStdString());
    } else {
        developerLog("missing " + head + " hero=" + (heroLoaded ? "true" : "false") +
                     " villain=" + (villainLoaded ? "true" : "false"));
    }
    // Only when finishLoad accepts the token and the actors do the new actors restart the lively
    // window.
    if (m_stage->finishLoad(load, std::move(loaded[0]), std::move(loaded[1])))
        m_sinceActors.restart();
    updateFallback();
    if (m_host)
        m_host->scheduleFrame(scene3d::FrameKind::motion);
    repaintStage();
}

void QuestRoll3dStage::updateFallback() {
    if (m_renderFallback)
        return;
    // The 2D stage is wanted while the scene is not ready or an actor is missing. Full opacity
    // marks a missing actor, and 0.28 marks a load in progress.
    const bool wanted = !m_stage->sceneReady() || m_stage->actorsMissing();
    const double target = m_stage->actorsMissing() ? 1.0 : kLoadingOpacity;
    if (!wanted) {
        // It vanishes at once.
        m_fallbackShown = false;
    } else if (!m_fallbackShown) {
        // Appearing: at its opacity straight away, its tweens from the start.
        m_fallbackShown = true;
        m_fallbackOpacity->jumpTo(target);
        m_fallback->restart();
    } else {
        // When the stage is already shown, a new target fades over 180 ms; for example, it goes
        // from 0.28 to 1 when a load ends with an actor missing.
        m_fallbackOpacity->animateTo(target);
    }
    repaintStage();
}

void QuestRoll3dStage::paintOverlay(QPainter& p, QSize size) {
    const QSizeF area(size);
    // Order matters: the 2D stage goes down first, then the strike arc, then the impact flash on
    // top.
    if (m_fallbackShown) {
        p.save();
        p.setOpacity(m_fallbackOpacity->value());
        m_fallback->paint(p, area);
        p.restore();
    }
    if (auto strike = questStrikeFor(m_inputs.moment, m_strike->curvedValue()))
        strike->paint(p, area);
    if (m_inputs.moment == "hero_hit" || m_inputs.moment == "villain_hit")
        QuestImpactPainter{m_inputs.moment == "hero_hit", m_impact->curvedValue()}.paint(p, area);
}

void QuestRoll3dStage::paintEvent(QPaintEvent*) {
    // Only the render fallback mode paints the widget itself; otherwise the host child covers it.
    if (!m_renderFallback || width() <= 0 || height() <= 0)
        return;
    QPainter p(this);
    m_fallback->paint(p, QSizeF(size()));
}

void QuestRoll3dStage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The 2D stage is drawn at the widget's size, so a resize needs a repaint. The 3D path gets
    // its sizes through the host's resize callback instead.
    if (m_renderFallback)
        update();
}

void QuestRoll3dStage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Inherited settings changed (palette, font, style): the pictures are cached again.
    if (!m_renderFallback &&
        (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange ||
         event->type() == QEvent::FontChange))
        m_fallback->precachePictures();
}

}  // namespace vaylo
