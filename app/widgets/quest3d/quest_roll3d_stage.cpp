#include "app/widgets/quest3d/quest_roll3d_stage.h"

#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/platform/quest_asset_files_io.h"
#include "app/shell/app_assets.h"
#include "app/widgets/quest3d/quest_stage_painters.h"
#include "scene3d/view_host.h"
#include "scene3d/view_quality.h"

namespace vaylo {

namespace {

constexpr double kHeroSlot = -1.24, kVillainSlot = 1.24;
constexpr double kHeroYaw = 0.78, kVillainYaw = -0.78;

double easeOutCubic(double t) {
    const double u = 1 - std::clamp(t, 0.0, 1.0);
    return 1 - u * u * u;
}

}  // namespace

QuestRoll3dStage::QuestRoll3dStage(Options options, QWidget* parent)
    : QWidget(parent),
      m_options(std::move(options)),
      m_stage(std::make_shared<QuestStageScene>(1.0)) {
    if (!m_options.packaged)
        m_options.packaged = [](const QString& relative) { return appAssetPath(relative); };
    scene3d::ViewHostOptions hostOptions;
    hostOptions.wantRenderer = m_options.wantRenderer;
    hostOptions.renderer.pixelRatio = scene3d::capped3dPixelRatio();
    hostOptions.renderer.alpha = false;
    hostOptions.renderer.clearColor = scene3d::Color{0, 0, 0};
    hostOptions.renderer.clearAlpha = 1;
    hostOptions.renderer.premultipliedAlpha = true;
    m_host = new scene3d::ViewHost(hostOptions, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_host);
    m_host->scene = std::shared_ptr<scene3d::Scene>(m_stage, &m_stage->scene());
    m_host->camera = std::shared_ptr<scene3d::Camera>(m_stage, &m_stage->camera());
    QPointer<QuestRoll3dStage> self(this);
    m_host->setSetup([self](scene3d::ViewHost& host) -> QCoro::Task<void> {
        if (self)
            scene3d::applyAngleFramebufferWorkaround(host);
        co_return;
    });
    m_host->setOnReady([this] {
        m_ready = true;
        loadActors();
    });
    m_host->setOnResize([this](QSize size) {
        if (size == m_size)
            return;
        m_size = size;
        m_stage->camera().aspect = double(size.width()) / std::max(1, size.height());
        m_stage->camera().updateProjectionMatrix();
        // A new size starts over: any load in flight is stale and the actors load again.
        m_stage->reset();
        if (m_ready)
            loadActors();
    });
    m_host->addFrameCallback([this](double dt) { advance(dt); });
    m_host->setOverlayPainter([this](QPainter& p, QSize size) { paintOverlay(p, size); });
}

QuestRoll3dStage::~QuestRoll3dStage() {
    if (m_host)
        m_host->dispose();
}

void QuestRoll3dStage::setInputs(const Inputs& inputs) {
    const bool replay = inputs.momentSerial != m_inputs.momentSerial ||
                        inputs.moment != m_inputs.moment ||
                        inputs.hero.modelId != m_inputs.hero.modelId ||
                        inputs.villain.modelId != m_inputs.villain.modelId;
    m_inputs = inputs;
    if (!replay)
        return;
    m_momentStartedAt = m_stage->clock();
    if (m_ready)
        loadActors();
    if (m_host)
        m_host->requestFrame();
}

void QuestRoll3dStage::advance(double dt) {
    m_stage->frame(dt);
}

void QuestRoll3dStage::loadActors() {
    const int generation = m_stage->beginLoad();
    const QStringList folders = m_options.overrideFolders.value_or(questOverrideFolders());
    const QString& moment = m_inputs.moment;
    QuestActorRequest hero{m_inputs.hero,
                           questClipForMoment(moment, m_inputs.hero.modelId, true),
                           questIsHeroActionMoment(moment),
                           questShouldMirror(m_inputs.hero.modelId),
                           kHeroSlot,
                           kHeroYaw,
                           questAttackStrengthFor(moment),
                           m_stage->clock()};
    QuestActorRequest villain{m_inputs.villain,
                              questClipForMoment(moment, m_inputs.villain.modelId, false),
                              questIsVillainActionMoment(moment),
                              false,
                              kVillainSlot,
                              kVillainYaw,
                              questAttackStrengthFor(moment),
                              m_stage->clock()};
    auto heroActor = loadQuestActor(hero, folders, m_options.packaged, m_cache);
    auto villainActor = loadQuestActor(villain, folders, m_options.packaged, m_cache);
    const bool complete = heroActor && villainActor;
    QString summary;
    if (complete)
        summary = heroActor->diagnostics.summary() + " | " + villainActor->diagnostics.summary();
    if (!m_stage->finishLoad(generation, std::move(heroActor), std::move(villainActor)))
        return;
    if (complete)
        qDebug("quest stage ready: %s", qPrintable(summary));
    else
        qDebug("quest stage missing actors for %s", qPrintable(moment));
    update();
}

void QuestRoll3dStage::paintOverlay(QPainter& p, QSize size) {
    const QSizeF area(size);
    if (!m_stage->sceneReady() || m_stage->actorsMissing())
        paintFallback(p, size, m_stage->actorsMissing() ? 1.0 : 0.28);
    const QString& moment = m_inputs.moment;
    const double since = m_stage->clock() - m_momentStartedAt;
    if (questShowsStrikeCue(moment)) {
        QuestStrikePainter strike{moment.startsWith("hero_"), moment == "hero_spell",
                                  moment.endsWith("_miss"), easeOutCubic(since / 0.64)};
        strike.paint(p, area);
    }
    if (moment == "hero_hit" || moment == "villain_hit") {
        QuestImpactPainter impact{moment == "hero_hit", easeOutCubic(since / 0.52)};
        impact.paint(p, area);
    }
}

void QuestRoll3dStage::paintFallback(QPainter& p, QSize size, double opacity) {
    p.save();
    p.setOpacity(opacity);
    QLinearGradient back(0, 0, size.width(), 0);
    back.setColorAt(0, QColor(0, 0, 0, int(255 * 0.14)));
    back.setColorAt(1, QColor(0x3F, 0x51, 0xB5, int(255 * 0.12)));
    p.fillRect(QRect(QPoint(), size), back);
    paintQuestFallbackFloor(p, QSizeF(size.width(), std::max(0, size.height() - 24)));
    // The two actors as badges in their accent colours, with "VS" between them.
    const double cy = size.height() * 0.45;
    for (const bool isHero : {true, false}) {
        const QuestRoll3dActor& a = isHero ? m_inputs.hero : m_inputs.villain;
        const QPointF c(size.width() * (isHero ? 0.25 : 0.75), cy);
        QColor fill = a.accent.isValid() ? a.accent : QColor(Qt::white);
        QColor border = fill;
        fill.setAlphaF(0.16f);
        border.setAlphaF(0.42f);
        p.setPen(QPen(border, 1));
        p.setBrush(fill);
        p.drawEllipse(c, 38, 38);
        QFont font = p.font();
        font.setPixelSize(40);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(c.x() - 38, c.y() - 38, 76, 76), Qt::AlignCenter, a.emoji);
    }
    QFont vs = p.font();
    vs.setPixelSize(13);
    vs.setWeight(QFont::Black);
    p.setFont(vs);
    p.setPen(QColor(255, 255, 255, int(255 * 0.42)));
    p.drawText(QRectF(0, cy - 10, size.width(), 20), Qt::AlignCenter, QStringLiteral("VS"));
    p.restore();
}

}  // namespace vaylo
