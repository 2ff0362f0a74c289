#include "app/widgets/dice3d/dice3d_stage.h"

#include "toolkit/base/app_scope.h"

#include "app/widgets/dice3d/dice3d_view.h"
#include "scene3d/view_quality.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vaylo {

namespace {

constexpr int kClockIntervalMs = 16;

Dice3dStageCore::Options coreOptions(Dice3dStage::Options& options) {
    Dice3dStageCore::Options core;
    core.planner = std::move(options.planner);
    core.renderFallback = options.renderFallback.value_or(Dice3dStage::headless());
    return core;
}

QColor argb(std::uint32_t value) {
    return QColor::fromRgba(static_cast<QRgb>(value));
}

// The stage as one button for assistive technology: its value is the last total, and its press
// action throws the current set.
class StageAccessible final : public QAccessibleWidget {
public:
    explicit StageAccessible(Dice3dStage* stage)
        : QAccessibleWidget(stage, QAccessible::Button), m_stage(stage) {
        addControllingSignal(QStringLiteral("destroyed()"));
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return m_stage ? m_stage->accessibleValue() : QString();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& action) override {
        if (action == pressAction()) {
            if (m_stage)
                m_stage->semanticsTap();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    QPointer<Dice3dStage> m_stage;
};

QAccessibleInterface* stageAccessibleFactory(const QString&, QObject* object) {
    if (auto* stage = qobject_cast<Dice3dStage*>(object))
        return new StageAccessible(stage);
    return nullptr;
}

// Installed once per run of the application, and removed at its release.
void installStageAccessibleOnce() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(stageAccessibleFactory);
    atAppRelease([] {
        QAccessible::removeFactory(stageAccessibleFactory);
        installed = false;
    });
}

}  // namespace

Dice3dStageView* createDice3dStage(Scheduler& scheduler, Dice3dStageSettings settings,
                                   QWidget* parent) {
    return new Dice3dStage(std::move(settings), scheduler, parent);
}

Dice3dStageFactory dice3dStageFactory(Scheduler& scheduler) {
    return [&scheduler](Dice3dStageSettings settings, QWidget* parent) {
        return createDice3dStage(scheduler, std::move(settings), parent);
    };
}

bool Dice3dStage::headless() {
    return scene3d::ViewHost::headless();
}

Dice3dStage::Dice3dStage(Dice3dStageSettings settings, Scheduler& scheduler, QWidget* parent)
    : Dice3dStage(std::move(settings), scheduler, Options{}, parent) {}

Dice3dStage::Dice3dStage(Dice3dStageSettings settings, Scheduler& scheduler, Options options,
                         QWidget* parent)
    : Dice3dStageView(parent), m_modelPath(options.modelPath), m_prewarm(scheduler) {
    installStageAccessibleOnce();
    const QString label = settings.semanticsLabel;
    m_core =
        std::make_unique<Dice3dStageCore>(std::move(settings), scheduler, coreOptions(options));
    setAccessibleName(label);
    setMinimumSize(120, 120);

    m_clock.setInterval(kClockIntervalMs);
    m_clock.setTimerType(Qt::PreciseTimer);
    connect(&m_clock, &QTimer::timeout, this, &Dice3dStage::onClock);
    m_elapsed.start();
    m_clock.start();
    m_sizeSettle.setSingleShot(true);
    m_sizeSettle.setInterval(kViewSizeSettle);
    connect(&m_sizeSettle, &QTimer::timeout, this, [this, alive = m_lifetime.token()] {
        if (alive && m_view && !scene3d::viewSizeKeepsView(m_viewSize, size()))
            ensureView(/*force=*/true);
    });
    followController(m_core->settings().controller);

    m_core->onMeshesChanged = [this] {
        if (m_view)
            m_view->rebuildDice();
        wake();
    };
    m_core->onCameraReset = [this] {
        if (m_view)
            m_view->saveCameraHome();
        wake();
    };
    if (m_core->renderFallback()) {
        // The flat view is ready once it is shown: report it after the first turn of the loop.
        QTimer::singleShot(0, this, [this, alive = m_lifetime.token()] {
            if (alive)
                m_core->setSceneReady(true);
        });
    }
    // The 3D view is made when the stage is first shown, at its laid-out size.
    setAccessibleDescription(accessibleValue());
}

void Dice3dStage::ensureView(bool force) {
    if (m_lifetime.ended() || m_core->renderFallback())
        return;
    const QSize size = this->size();
    // A view is made for a stage on screen, at the size it is shown at.
    const bool canMake = size.width() > 0 && size.height() > 0 && isVisible();
    if (m_view && !force) {
        if (scene3d::viewSizeKeepsView(m_viewSize, size)) {
            // Small size changes keep the GPU surface as it was made.
            m_sizeSettle.stop();
            m_view->setGeometry(0, 0, m_viewSize.width(), m_viewSize.height());
            return;
        }
        if (!canMake)
            return;  // a hidden or empty stage keeps its view until it is shown again
        // The size may come back a moment later (a window being dragged, a pulse): the view
        // follows it now and is made anew only once the size has settled.
        m_view->setGeometry(0, 0, size.width(), size.height());
        m_sizeSettle.start();
        wake();
        return;
    }
    m_sizeSettle.stop();
    if (!m_view && !canMake)
        return;
    const bool hadView = m_view != nullptr;
    destroyView();
    const RunGuard::Token viewRun = m_views.current();
    if (hadView) {
        // Rolls wait for the new scene; the owner hears of it outside this layout pass.
        m_core->setSceneReady(false, /*tellOwner=*/false);
        QTimer::singleShot(0, this, [this, viewRun] {
            if (viewRun)
                m_core->reportSceneLoading();
        });
    }
    if (!canMake) {
        m_viewSize = QSize();  // made when the stage is shown
        return;
    }
    m_viewSize = size;
    auto* view = new Dice3dView(*m_core, m_modelPath, this);
    m_view = view;
    view->setGeometry(0, 0, size.width(), size.height());
    view->host()->setPictureScale(m_pictureScale);
    connect(view, &Dice3dView::interacted, this, [this] { wake(); });
    // At rest the clock stops; ambient frames step the core from the frames they draw.
    view->host()->addFrameCallback([this, view, viewRun](double) {
        if (viewRun && m_view == view && !m_clock.isActive())
            onClock();
    });
    connect(view, &Dice3dView::ready, this, [this, view, viewRun] {
        if (!viewRun || m_view != view)
            return;
        m_core->resetCameraState();
        m_core->setSceneReady(true);
        m_view->rebuildDice();
        wake();
        QPointer<Dice3dView> target = view;
        m_prewarm.schedule(
            [this](DieKind kind) {
                const DiceSpec spec = m_core->currentSpec();
                return std::find(spec.dice().begin(), spec.dice().end(), kind) != spec.dice().end();
            },
            [this, target, viewRun](DieKind kind) {
                if (viewRun && target && m_view == target)
                    target->prewarmTemplate(kind);
            });
    });
    view->show();
}

void Dice3dStage::destroyView() {
    m_prewarm.cancel();
    if (!m_view)
        return;
    m_views.endRun();
    Dice3dView* old = m_view;
    m_view = nullptr;
    old->dispose();
    old->hide();
    old->deleteLater();
}

bool Dice3dStage::semanticsTap() {
    if (m_lifetime.ended())
        return false;
    return m_core->semanticsTap();
}

void Dice3dStage::showEvent(QShowEvent* event) {
    Dice3dStageView::showEvent(event);
    ensureView();
    wake();
}

QString Dice3dStage::accessibleValue() const {
    const auto outcome = m_core->lastOutcome();
    return outcome ? QString::number(outcome->total()) : QStringLiteral("Ready to roll");
}

Dice3dStage::~Dice3dStage() {
    dispose();
}

void Dice3dStage::dispose() {
    if (m_lifetime.ended())
        return;
    m_lifetime.end();
    m_clock.stop();
    m_sizeSettle.stop();
    QObject::disconnect(m_followConnection);
    m_prewarm.cancel();
    m_core->onMeshesChanged = nullptr;
    m_core->onCameraReset = nullptr;
    m_core->dispose();
    destroyView();
}

void Dice3dStage::setSettings(Dice3dStageSettings settings) {
    if (m_lifetime.ended())
        return;
    setAccessibleName(settings.semanticsLabel);
    followController(settings.controller);
    const bool newLook = m_core->updateSettings(std::move(settings));
    if (newLook && !m_core->renderFallback()) {
        // A new look is a new room: the old view goes and a new one loads.
        if (m_view)
            ensureView(/*force=*/true);
    }
    wake();
    update();
}

void Dice3dStage::setPictureScale(double scale) {
    m_pictureScale = scale;
    if (m_view && m_view->host())
        m_view->host()->setPictureScale(scale);
}

void Dice3dStage::setOverlayInsets(QMargins insets) {
    auto& camera = m_core->camera();
    camera.insetTop = insets.top();
    camera.insetRight = insets.right();
    camera.insetBottom = insets.bottom();
    camera.insetLeft = insets.left();
    wake();
}

void Dice3dStage::followController(Dice3dController* controller) {
    if (controller == m_followed && m_followConnection)
        return;
    QObject::disconnect(m_followConnection);
    m_followed = controller;
    if (controller)
        m_followConnection =
            connect(controller, &ChangeNotifier::changed, this, [this] { wake(); });
}

void Dice3dStage::wake() {
    if (m_lifetime.ended() || m_clock.isActive())
        return;
    m_elapsed.restart();
    m_clock.start();
}

void Dice3dStage::scheduleAfterStep(bool moved) {
    // A view still loading shows its turning ring.
    const bool loading = m_view && !m_core->sceneReady();
    const bool live = moved || loading || isBusy(m_core->phase()) || m_core->pickupHolding() ||
                      m_core->pickupReleased() || m_core->shakeEnergy() >= 0.003;
    scene3d::ViewHost* host = m_view ? m_view->host() : nullptr;
    if (live) {
        if (host)
            host->requestFrame();
        return;
    }
    // At rest: nothing to step until something wakes the stage.
    m_clock.stop();
    if (!host || !m_core->sceneReady())
        return;
    if (const auto wait = m_view->ambientFrameInterval())
        host->scheduleFrame(scene3d::FrameKind::ambient, *wait);
}

void Dice3dStage::onClock() {
    if (m_lifetime.ended())
        return;
    const double dt = static_cast<double>(m_elapsed.restart()) / 1000.0;
    if (m_view)
        m_view->pullCamera();
    m_core->tick(dt);
    bool moved = false;
    if (m_view) {
        moved = m_view->pushFrame();
    } else {
        // The badge eases to 0.88 while busy and back to 1 over about 120 ms.
        const double target = isBusy(m_core->phase()) ? 0.88 : 1.0;
        const double step = dt / 0.12 * 0.12;
        const double next = m_badgeScale < target ? std::min(target, m_badgeScale + step)
                                                  : std::max(target, m_badgeScale - step);
        if (next != m_badgeScale) {
            m_badgeScale = next;
            moved = true;
            update();
        } else if (isVisible() && m_core->phase() != m_paintedPhase) {
            update();
        }
        m_paintedPhase = m_core->phase();
    }
    scheduleAfterStep(moved);
    const QString value = accessibleValue();
    if (value != accessibleDescription())
        setAccessibleDescription(value);
}

void Dice3dStage::resizeEvent(QResizeEvent* event) {
    Dice3dStageView::resizeEvent(event);
    if (!m_view)
        m_core->camera().aspect = height() > 0 ? double(width()) / height() : 1.0;
    ensureView();
    wake();
}

QString Dice3dStage::flatLabel(const DiceSpec& spec) {
    if (spec.form() == DiceSpec::Form::single)
        return QStringLiteral("D%1").arg(dieSides(spec.dice().front()));
    return QString::fromStdString(spec.label()).toUpper();
}

void Dice3dStage::paintEvent(QPaintEvent*) {
    if (m_view)
        return;
    // The flat view: one badge naming the set, a little smaller while the dice roll.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& s = m_core->settings();
    const DiceSpec spec = m_core->currentSpec();
    const QColor color = argb(dieColorFor(s.dieColors, spec.dice().front()));
    QColor fill = color, border = color;
    fill.setAlphaF(0.28);
    border.setAlphaF(0.72);
    p.translate(rect().center());
    p.scale(m_badgeScale, m_badgeScale);
    const QRectF badge(-36, -36, 72, 72);
    p.setPen(QPen(border, 2));
    p.setBrush(fill);
    p.drawRoundedRect(badge, 16, 16);
    QFont font = p.font();
    font.setPixelSize(20);
    font.setWeight(QFont::Black);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(-width() / 2.0, -36, width(), 72), Qt::AlignCenter, flatLabel(spec));
}

}  // namespace vaylo
