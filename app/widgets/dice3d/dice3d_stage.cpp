#include "app/widgets/dice3d/dice3d_stage.h"

#include "app/shell/app_theme.h"

#include <QGuiApplication>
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
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

Dice3dStage::Dice3dStage(Dice3dStageSettings settings, QWidget* parent)
    : Dice3dStage(std::move(settings), Options{}, parent) {}

Dice3dStage::Dice3dStage(Dice3dStageSettings settings, Options options, QWidget* parent)
    : Dice3dStageView(parent) {
    const QString label = settings.semanticsLabel;
    m_core = std::make_unique<Dice3dStageCore>(std::move(settings), coreOptions(options));
    setAccessibleName(label);
    setMinimumSize(120, 120);

    m_clock.setInterval(kClockIntervalMs);
    m_clock.setTimerType(Qt::PreciseTimer);
    connect(&m_clock, &QTimer::timeout, this, &Dice3dStage::onClock);
    m_elapsed.start();
    m_clock.start();

    if (m_core->renderFallback()) {
        // The flat view is ready once it is shown: report it after the first turn of the loop.
        QTimer::singleShot(0, this, [this] {
            if (!m_disposed)
                m_core->setSceneReady(true);
        });
    }
}

Dice3dStage::~Dice3dStage() {
    dispose();
}

void Dice3dStage::dispose() {
    if (m_disposed)
        return;
    m_disposed = true;
    m_clock.stop();
    m_core->dispose();
}

void Dice3dStage::setSettings(Dice3dStageSettings settings) {
    if (m_disposed)
        return;
    setAccessibleName(settings.semanticsLabel);
    m_core->updateSettings(std::move(settings));
    update();
}

void Dice3dStage::onClock() {
    if (m_disposed)
        return;
    const double dt = static_cast<double>(m_elapsed.restart()) / 1000.0;
    m_core->tick(dt);
    if (m_core->renderFallback() && isVisible())
        update();
}

void Dice3dStage::resizeEvent(QResizeEvent* event) {
    Dice3dStageView::resizeEvent(event);
    m_core->camera().aspect = height() > 0 ? double(width()) / height() : 1.0;
}

void Dice3dStage::paintEvent(QPaintEvent*) {
    // The flat view: the room's table colour and one tile per die with the face it shows.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& s = m_core->settings();
    p.fillRect(rect(), argb(s.backdropColor));
    const QRectF table = QRectF(rect()).adjusted(12, 12, -12, -12);
    p.setPen(Qt::NoPen);
    p.setBrush(argb(s.tableColor));
    p.drawRoundedRect(table, 18, 18);

    const DiceSpec spec = m_core->currentSpec();
    const int n = spec.dieCount();
    if (n == 0)
        return;
    const double side = std::min(table.height() * 0.4, table.width() / (n * 1.3));
    const double gap = side * 0.3;
    const double total = n * side + (n - 1) * gap;
    double x = table.center().x() - total / 2;
    const double y = table.center().y() - side / 2;
    const auto outcome = m_core->lastOutcome();
    const bool busy = isBusy(m_core->phase());
    QFont font = p.font();
    font.setPixelSize(std::max(10, int(side * 0.42)));
    font.setBold(true);
    p.setFont(font);
    for (int i = 0; i < n; ++i, x += side + gap) {
        const DieKind kind = spec.dice()[static_cast<std::size_t>(i)];
        QColor body = argb(dieColorFor(s.dieColors, kind));
        p.setPen(QPen(argb(s.rimColor), 2));
        p.setBrush(body);
        p.drawRoundedRect(QRectF(x, y, side, side), side * 0.18, side * 0.18);
        QString text = QString::fromStdString(dieName(kind));
        if (!busy && outcome && static_cast<int>(outcome->faces().size()) == n)
            text = QString::number(outcome->faces()[static_cast<std::size_t>(i)]);
        p.setPen(body.lightnessF() > 0.6 ? QColor(0x1A, 0x1A, 0x1A) : QColor(Qt::white));
        p.drawText(QRectF(x, y, side, side), Qt::AlignCenter, text);
    }
}

}  // namespace vaylo
