#include "app/widgets/dice3d/dice3d_stage.h"

#include "app/widgets/dice3d/dice3d_view.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vaylo {

namespace {

constexpr int kClockIntervalMs = 16;

Dice3dStageCore::Options coreOptions(Dice3dStage::Options& options) {
    Dice3dStageCore::Options core;
    core.scheduler = options.scheduler;
    core.planner = std::move(options.planner);
    core.renderFallback = options.renderFallback.value_or(Dice3dStage::headless());
    return core;
}

QColor argb(std::uint32_t value) {
    return QColor::fromRgba(static_cast<QRgb>(value));
}

}  // namespace

Dice3dStageView* createDice3dStage(Dice3dStageSettings settings, QWidget* parent) {
    return new Dice3dStage(std::move(settings), parent);
}

bool Dice3dStage::headless() {
    return scene3d::ViewHost::headless();
}

Dice3dStage::Dice3dStage(Dice3dStageSettings settings, QWidget* parent)
    : Dice3dStage(std::move(settings), Options{}, parent) {}

Dice3dStage::Dice3dStage(Dice3dStageSettings settings, Options options, QWidget* parent)
    : Dice3dStageView(parent), m_modelPath(options.modelPath) {
    const QString label = settings.semanticsLabel;
    m_core = std::make_unique<Dice3dStageCore>(std::move(settings), coreOptions(options));
    setAccessibleName(label);
    setMinimumSize(120, 120);

    m_clock.setInterval(kClockIntervalMs);
    m_clock.setTimerType(Qt::PreciseTimer);
    connect(&m_clock, &QTimer::timeout, this, &Dice3dStage::onClock);
    m_elapsed.start();
    m_clock.start();

    m_core->onMeshesChanged = [this] {
        if (m_view)
            m_view->rebuildDice();
    };
    if (m_core->renderFallback()) {
        // The flat view is ready once it is shown: report it after the first turn of the loop.
        QTimer::singleShot(0, this, [this] {
            if (!m_disposed)
                m_core->setSceneReady(true);
        });
    } else {
        createView();
    }
    setAccessibleDescription(accessibleValue());
}

void Dice3dStage::createView() {
    auto* view = new Dice3dView(*m_core, m_modelPath, this);
    m_view = view;
    view->setGeometry(rect());
    connect(view, &Dice3dView::ready, this, [this, view] {
        if (m_disposed || m_view != view)
            return;
        m_core->resetCameraState();
        m_core->setSceneReady(true);
        m_view->rebuildDice();
    });
    view->show();
}

void Dice3dStage::destroyView() {
    if (!m_view)
        return;
    Dice3dView* old = m_view;
    m_view = nullptr;
    old->dispose();
    old->hide();
    old->deleteLater();
}

QString Dice3dStage::accessibleValue() const {
    const auto outcome = m_core->lastOutcome();
    return outcome ? QString::number(outcome->total()) : QStringLiteral("Ready to roll");
}

Dice3dStage::~Dice3dStage() {
    dispose();
}

void Dice3dStage::dispose() {
    if (m_disposed)
        return;
    m_disposed = true;
    m_clock.stop();
    m_core->onMeshesChanged = nullptr;
    m_core->dispose();
    destroyView();
}

void Dice3dStage::setSettings(Dice3dStageSettings settings) {
    if (m_disposed)
        return;
    setAccessibleName(settings.semanticsLabel);
    const bool newLook = m_core->updateSettings(std::move(settings));
    if (newLook && !m_core->renderFallback()) {
        // A new look is a new room: the old view goes and a new one loads.
        destroyView();
        m_core->setSceneReady(false);
        createView();
    }
    update();
}

void Dice3dStage::onClock() {
    if (m_disposed)
        return;
    const double dt = static_cast<double>(m_elapsed.restart()) / 1000.0;
    if (m_view)
        m_view->pullCamera();
    m_core->tick(dt);
    if (m_view)
        m_view->pushFrame();
    else {
        // The badge eases to 0.88 while busy and back to 1 over about 120 ms.
        const double target = isBusy(m_core->phase()) ? 0.88 : 1.0;
        const double step = dt / 0.12 * 0.12;
        const double next = m_badgeScale < target ? std::min(target, m_badgeScale + step)
                                                  : std::max(target, m_badgeScale - step);
        if (next != m_badgeScale) {
            m_badgeScale = next;
            update();
        } else if (isVisible() && m_core->phase() != m_paintedPhase) {
            update();
        }
        m_paintedPhase = m_core->phase();
    }
    const QString value = accessibleValue();
    if (value != accessibleDescription())
        setAccessibleDescription(value);
}

void Dice3dStage::resizeEvent(QResizeEvent* event) {
    Dice3dStageView::resizeEvent(event);
    m_core->camera().aspect = height() > 0 ? double(width()) / height() : 1.0;
    if (m_view)
        m_view->setGeometry(rect());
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
