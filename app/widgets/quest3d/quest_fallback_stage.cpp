#include "app/widgets/quest3d/quest_fallback_stage.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>
#include <QPixmapCache>
#include <QRadialGradient>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "app/widgets/emoji_text.h"
#include "toolkit/ui/animation_controller.h"

namespace vaylo {

namespace {

// kPictureBox is the square, in logical pixels, that an actor's picture is fitted into, and also
// the tallest the actor row may be. kBadge is the emoji badge's diameter, and kFloorTop is where
// the floor starts below the top.
constexpr double kPictureBox = 124;
constexpr double kBadge = 76;
constexpr double kFloorTop = 24;

QFont versusFont(const QFont& base) {
    QFont f = base;
    f.setPixelSize(13);
    f.setWeight(QFont::Black);
    return f;
}

}  // namespace

QString questPreviewAssetFor(const QString& modelId) {
    return "assets/quest_roll/meshy/refine/" + modelId + "_alpha.png";
}

std::optional<QuestStrikePainter> questStrikeFor(const QString& moment, double progress) {
    if (!questShowsStrikeCue(moment))
        return std::nullopt;
    // Hero moments start with "hero_", the spell flag is set only for "hero_spell", and "_miss"
    // marks a missed strike; for example, "hero_spell" gives {true, true, false, progress}.
    return QuestStrikePainter{moment.startsWith(QLatin1String("hero_")), moment == "hero_spell",
                              moment.endsWith(QLatin1String("_miss")), progress};
}

QuestFallbackMotion questFallbackMotion(const QString& moment, bool isHero) {
    QuestFallbackMotion m;
    // Each side reads the moment from its own point of view: "hero_hit" is a hit for the hero
    // only, and only the hero can be victorious.
    m.attacking = isHero ? questIsHeroActionMoment(moment) : questIsVillainActionMoment(moment);
    m.hit = moment == (isHero ? "hero_hit" : "villain_hit");
    m.defeated = moment == (isHero ? "hero_defeat" : "villain_defeat");
    m.victorious = isHero && moment == "hero_victory";
    // setInputs applies this value as the tween's duration, so the pose animation lasts exactly
    // this long.
    m.durationMs = m.attacking ? 520 : 380;
    return m;
}

QuestFallbackPose questFallbackPose(const QuestFallbackMotion& motion, bool isHero, double t) {
    // Each effect is a half sine over t. At t = 0.5 an attacking hero has lunge 1, so scale 1.08
    // and dx +22, while the villain leans -22. A hit shakes over five half-waves that die away
    // with (1 - t); for example, t = 0.1 gives dx 0.9 * 8 = 7.2.
    const double lunge = motion.attacking ? std::sin(std::numbers::pi * t) : 0.0;
    const double shake = motion.hit ? std::sin(5 * std::numbers::pi * t) * (1 - t) : 0.0;
    const double hop = motion.victorious ? std::sin(std::numbers::pi * t) : 0.0;
    QuestFallbackPose pose;
    // A defeated side fades to 0.45 and sinks 18 px by t = 1. The clamp keeps the opacity in range
    // when the eased t overshoots.
    pose.opacity = motion.defeated ? std::clamp(1 - 0.55 * t, 0.0, 1.0) : 1.0;
    pose.scale = 1 + 0.08 * lunge + 0.1 * hop;
    pose.dx = (isHero ? 1.0 : -1.0) * lunge * 22 + shake * 8;
    pose.dy = -12 * hop + (motion.defeated ? 18 * t : 0.0);
    return pose;
}

QuestFallbackLayout questFallbackLayout(const QSizeF& size, QuestStageActorMode mode,
                                        double versusWidth, double rowHeight) {
    const double w = size.width(), h = size.height();
    QuestFallbackLayout l;
    // The floor fills everything below kFloorTop, and its height is held at 0 or more for very
    // short areas.
    l.floor = QRectF(0, kFloorTop, w, std::max(0.0, h - kFloorTop));
    // The props are pinned to the bottom. Each torch's 56 px ends 20 px above the bottom edge, the
    // chest's 24 px ends 18 px above it, and the right torch sits 28 px in from the right edge.
    l.leftTorch = QRectF(24, h - 20 - 56, 18, 56);
    l.chest = QRectF(70, h - 18 - 24, 30, 24);
    l.rightTorch = QRectF(w - 28 - 18, h - 20 - 56, 18, 56);
    const bool hero = mode != QuestStageActorMode::villain;
    const bool villain = mode != QuestStageActorMode::hero;
    const double vs = mode == QuestStageActorMode::both ? versusWidth : 0.0;
    // Every mode shows at least one side, so the divisor is 1 or 2. For example, width 400 and a
    // 20 px "VS" in both mode give 190 px each: the hero at 0, "VS" at 190 and the villain at 210.
    const double share = std::max(0.0, (w - vs) / double(int(hero) + int(villain)));
    double x = 0;
    if (hero) {
        l.hero = QRectF(x, 0, share, rowHeight);
        x += share;
    }
    if (vs > 0) {
        l.versus = QRectF(x, 0, vs, rowHeight);
        x += vs;
    }
    if (villain)
        l.villain = QRectF(x, 0, share, rowHeight);
    return l;
}

void paintQuestTorch(QPainter& p, const QRectF& area) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double cx = area.center().x();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x5B, 0x39, 0x24));
    // A 5 px stick runs from 16 px below the top down to 54 px, and its upper part sits under the
    // flame.
    p.drawRect(QRectF(cx - 2.5, area.top() + 16, 5, 38));
    // The gradient reaches half the flame's shorter side and is clear beyond: a soft flame.
    const QRectF flame(cx - 8, area.top(), 16, 24);
    QRadialGradient fire(flame.center(), flame.width() / 2);
    fire.setColorAt(0, QColor(0xFF, 0xFF, 0x00));
    fire.setColorAt(0.5, QColor(0xFF, 0xAB, 0x40));
    fire.setColorAt(1, QColor(0xFF, 0x57, 0x22, 0));
    // Because the last stop is transparent, the corners of the 16 x 24 rectangle outside the
    // gradient stay clear.
    p.fillRect(flame, fire);
    p.restore();
}

void paintQuestChest(QPainter& p, const QRectF& area) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The amber glow of its shadow: rings fading out over the 12 px blur radius.
    p.setPen(Qt::NoPen);
    // Draws six rings, i = 12, 10, ..., 2, each reaching i/2 px beyond the chest. They overlap, so
    // the alpha adds up toward the chest; fade runs from about 0.08 for the widest ring to about
    // 0.85 for the narrowest.
    for (int i = 12; i > 0; i -= 2) {
        const double fade = 1.0 - double(i) / 13.0;
        p.setBrush(questWithAlpha(QColor(0xFF, 0xD7, 0x40), 0.18 * fade * 0.35));
        p.drawRoundedRect(area.adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0), 4 + i / 2.0,
                          4 + i / 2.0);
    }
    p.setBrush(QColor(0x7A, 0x47, 0x25));
    p.setPen(QPen(QColor(0xFF, 0xD1, 0x66), 2));
    // Inset by 1 px so the 2 px gold outline stays inside the area.
    p.drawRoundedRect(area.adjusted(1, 1, -1, -1), 3, 3);
    p.restore();
}

// ----------------------------------------------------------------------------- the stage

QuestFallbackStage::QuestFallbackStage(QWidget* owner,
                                       std::function<QString(const QString&)> packaged,
                                       std::function<void()> onChange)
    : QObject(owner),
      m_packaged(std::move(packaged)),
      m_onChange(std::move(onChange)),
      m_strike(new AnimationController(owner, std::chrono::milliseconds(640), this)),
      m_heroTween(new AnimationController(owner, std::chrono::milliseconds(380), this)),
      m_villainTween(new AnimationController(owner, std::chrono::milliseconds(380), this)) {
    m_strike->setCurve(Curve::easeOutCubic);
    m_heroTween->setCurve(Curve::easeOutBack);
    m_villainTween->setCurve(Curve::easeOutBack);
    for (AnimationController* tween : {m_strike, m_heroTween, m_villainTween}) {
        // The tweens never paint themselves; each step only asks the owner, through onChange, to
        // repaint.
        connect(tween, &AnimationController::valueChanged, this, [this] {
            if (m_onChange)
                m_onChange();
        });
    }
    // With all keys still empty, this first setInputs loads both pictures and starts every tween
    // from 0.
    setInputs(m_inputs);
}

QuestFallbackStage::~QuestFallbackStage() = default;

QString QuestFallbackStage::actorKey(bool isHero) const {
    const QuestRoll3dActor& a = isHero ? m_inputs.hero : m_inputs.villain;
    // A new model, moment or serial changes this key and replays that side's tween, while the
    // strike key ignores the models.
    return a.modelId + "-" + (isHero ? "true" : "false") + "-" + m_inputs.moment + "-" +
           QString::number(m_inputs.momentSerial);
}

void QuestFallbackStage::restartIfKeyChanged(AnimationController* tween, QString& key,
                                             const QString& newKey) {
    // An empty key never counts as a match, so a cleared key always restarts its tween; restart()
    // relies on this.
    if (key == newKey && !key.isEmpty())
        return;
    key = newKey;
    tween->forward(0.0);
}

void QuestFallbackStage::setInputs(const Inputs& inputs) {
    m_inputs = inputs;
    // A null picture is retried on every call, so a picture that failed to load is looked up again
    // with the next inputs.
    if (m_heroPictureId != m_inputs.hero.modelId || m_heroPicture.isNull()) {
        m_heroPictureId = m_inputs.hero.modelId;
        m_heroPicture = pictureFor(m_inputs.hero);
    }
    if (m_villainPictureId != m_inputs.villain.modelId || m_villainPicture.isNull()) {
        m_villainPictureId = m_inputs.villain.modelId;
        m_villainPicture = pictureFor(m_inputs.villain);
    }
    // Durations are set before the restarts below, so a replayed tween runs for the new moment's
    // length.
    m_heroTween->setDuration(
        std::chrono::milliseconds(questFallbackMotion(m_inputs.moment, true).durationMs));
    m_villainTween->setDuration(
        std::chrono::milliseconds(questFallbackMotion(m_inputs.moment, false).durationMs));
    restartIfKeyChanged(
        m_strike, m_strikeKey,
        "fallback-strike-" + m_inputs.moment + "-" + QString::number(m_inputs.momentSerial));
    restartIfKeyChanged(m_heroTween, m_heroKey, actorKey(true));
    restartIfKeyChanged(m_villainTween, m_villainKey, actorKey(false));
    // Called even when nothing restarted, so the owner repaints for any new inputs.
    if (m_onChange)
        m_onChange();
}

void QuestFallbackStage::restart() {
    // Emptied keys make every restartIfKeyChanged call in setInputs restart its tween.
    m_strikeKey.clear();
    m_heroKey.clear();
    m_villainKey.clear();
    setInputs(m_inputs);
}

double QuestFallbackStage::strikeProgress() const {
    return m_strike->curvedValue();
}

double QuestFallbackStage::actorValue(bool isHero) const {
    return (isHero ? m_heroTween : m_villainTween)->curvedValue();
}

bool QuestFallbackStage::isAnimating() const {
    return m_strike->isAnimating() || m_heroTween->isAnimating() || m_villainTween->isAnimating();
}

QPixmap QuestFallbackStage::pictureFor(const QuestRoll3dActor& actor) const {
    if (actor.modelId.isEmpty() || !m_packaged)
        return {};
    // The packaged lookup takes names relative to the assets folder.
    const QString relative =
        questPreviewAssetFor(actor.modelId).mid(QStringLiteral("assets/").size());
    const QString path = m_packaged(relative);
    if (path.isEmpty())
        return {};
    QPixmap picture;
    // Pictures are cached by their full path, so a later call for the same actor skips the disk.
    // If the cache has dropped the entry, the picture is simply loaded again.
    if (QPixmapCache::find(path, &picture))
        return picture;
    // A file that fails to load gives a null pixmap, which paintActor shows as the emoji badge.
    if (!picture.load(path))
        return {};
    QPixmapCache::insert(path, picture);
    return picture;
}

void QuestFallbackStage::precachePictures() {
    // Unlike setInputs, this looks up both pictures again whether or not the model ids changed.
    m_heroPicture = pictureFor(m_inputs.hero);
    m_villainPicture = pictureFor(m_inputs.villain);
}

void QuestFallbackStage::paintActor(QPainter& p, const QRectF& area, bool isHero) const {
    if (area.isEmpty())
        return;
    const QuestRoll3dActor& actor = isHero ? m_inputs.hero : m_inputs.villain;
    const QuestFallbackPose pose =
        questFallbackPose(questFallbackMotion(m_inputs.moment, isHero), isHero, actorValue(isHero));
    p.save();
    // Multiplies into the painter's existing opacity, so an owner's fade, such as 0.28 while
    // loading, still applies.
    p.setOpacity(p.opacity() * pose.opacity);
    // The origin moves to the area's center plus the pose offset, so the scale below grows the
    // picture about its center.
    p.translate(area.center() + QPointF(pose.dx, pose.dy));
    p.scale(pose.scale, pose.scale);
    const QPixmap& picture = shownPicture(isHero);
    if (!picture.isNull()) {
        // For example, a 512 x 256 picture at ratio 1 fits as 124 x 62, and on a ratio 2 screen it
        // is scaled to 248 x 124 device pixels.
        QSizeF fit = QSizeF(picture.size()) / picture.devicePixelRatio();
        fit.scale(kPictureBox, kPictureBox, Qt::KeepAspectRatio);
        // Scaled once per size and pixel ratio, so a frame only copies it.
        const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
        const QSize device = (fit * dpr).toSize();
        // The picture's cacheKey keeps apart different pictures that scale to the same device
        // size.
        const QString key = QStringLiteral("quest-stand-in:%1:%2x%3")
                                .arg(picture.cacheKey())
                                .arg(device.width())
                                .arg(device.height());
        QPixmap scaled;
        if (!QPixmapCache::find(key, &scaled)) {
            scaled = picture.scaled(device, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            scaled.setDevicePixelRatio(dpr);
            QPixmapCache::insert(key, scaled);
        }
        p.drawPixmap(QPointF(-fit.width() / 2, -fit.height() / 2), scaled);
    } else {
        const QColor accent = actor.accent.isValid() ? actor.accent : QColor(Qt::white);
        const QRectF badge(-kBadge / 2, -kBadge / 2, kBadge, kBadge);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(questWithAlpha(accent, 0.42), 1));
        p.setBrush(questWithAlpha(accent, 0.16));
        // Inset by half the 1 px pen so the ring's line stays within the 76 px badge.
        p.drawEllipse(badge.adjusted(0.5, 0.5, -0.5, -0.5));
        const EmojiTextStyle style = EmojiText::style(std::nullopt, std::nullopt, 40, 1.0);
        p.setFont(style.font(p.font()));
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, actor.emoji);
    }
    p.restore();
}

void QuestFallbackStage::paint(QPainter& p, const QSizeF& size) const {
    if (size.isEmpty())
        return;
    p.save();
    const QFont vsFont = versusFont(p.font());
    // The "VS" slot is as wide as the text in the 13 px black-weight font.
    const double vsWidth = QFontMetricsF(vsFont).horizontalAdvance(QStringLiteral("VS"));
    // The actor row is 124 px tall, or the whole height when the area is shorter.
    const QuestFallbackLayout l = questFallbackLayout(size, m_inputs.actorMode, vsWidth,
                                                      std::min(kPictureBox, size.height()));

    // The room and "VS" do not move: drawn once per size, pixel ratio and mode.
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QSize device = (size * dpr).toSize();
    // The backdrop is redrawn only when the device size, pixel ratio, mode or "VS" font differs
    // from what it was last drawn for.
    if (m_backdrop.size() != device || m_backdrop.devicePixelRatio() != dpr ||
        m_backdropMode != m_inputs.actorMode || m_backdropFont != vsFont) {
        m_backdrop = QPixmap(device);
        m_backdrop.setDevicePixelRatio(dpr);
        // It is cleared to transparent first, because a newly made QPixmap's contents are not
        // initialized.
        m_backdrop.fill(Qt::transparent);
        m_backdropMode = m_inputs.actorMode;
        m_backdropFont = vsFont;
        QPainter b(&m_backdrop);
        QLinearGradient back(0, 0, size.width(), 0);
        back.setColorAt(0, QColor(0, 0, 0, int(std::lround(255 * 0.14))));
        back.setColorAt(1, questWithAlpha(QColor(0x3F, 0x51, 0xB5), 0.12));
        b.fillRect(QRectF(QPointF(), size), back);
        b.save();
        // paintQuestFallbackFloor is given only a size, so the painter is moved to the floor's top
        // left first.
        b.translate(l.floor.topLeft());
        paintQuestFallbackFloor(b, l.floor.size());
        b.restore();
        paintQuestTorch(b, l.leftTorch);
        paintQuestChest(b, l.chest);
        paintQuestTorch(b, l.rightTorch);
        if (!l.versus.isEmpty()) {
            b.setFont(vsFont);
            b.setPen(questWithAlpha(Qt::white, 0.42));
            b.drawText(l.versus, Qt::AlignCenter, QStringLiteral("VS"));
        }
    }
    // The actors and the strike arc move, so they are drawn over the backdrop on every paint.
    p.drawPixmap(QPointF(), m_backdrop);

    paintActor(p, l.hero, true);
    paintActor(p, l.villain, false);

    // The strike arc is painted last, over both actors and across the whole area.
    if (auto strike = questStrikeFor(m_inputs.moment, strikeProgress()))
        strike->paint(p, size);
    p.restore();
}

}  // namespace vaylo
