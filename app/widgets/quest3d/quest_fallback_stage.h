// The quest's battle scene drawn in 2D: the floor, two torches and a chest, the two actors as
// their preview pictures (or emoji badges when a picture is missing) with "VS" between them, and
// the strike arc of an attack. It stands over the 3D view while the actor models load or when one
// is missing, and replaces the 3D view where the machine cannot draw one.
//
// The decisions (who moves how for a moment, where things sit) are plain functions so that they
// can be checked without painting; QuestFallbackStage keeps the keyed tweens that animate them and
// paints. Every new moment or serial restarts its tweens.
//
// Threading: UI thread only. Ownership: QuestFallbackStage is a child of the widget it paints on;
// that widget's visibility mutes its tweens.
#pragma once

#include <QFont>
#include <QObject>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/widgets/quest3d/quest_actor_models.h"
#include "app/widgets/quest3d/quest_stage_painters.h"

namespace vaylo {

class AnimationController;

enum class QuestStageActorMode { both, hero, villain };

// What the owner hands the stage: the two actors, the battle moment and its serial (a new serial
// replays the moment), and which actors the 2D stage shows.
struct QuestStageInputs {
    QuestRoll3dActor hero;
    QuestRoll3dActor villain;
    QString moment = QStringLiteral("idle");
    int momentSerial = 0;
    QuestStageActorMode actorMode = QuestStageActorMode::both;
};

// "assets/quest_roll/meshy/refine/<model id>_alpha.png": the actor's picture with transparency.
QString questPreviewAssetFor(const QString& modelId);

// The strike arc a moment draws at `progress`, or none for a moment without one.
std::optional<QuestStrikePainter> questStrikeFor(const QString& moment, double progress);

// How one side moves for a moment.
struct QuestFallbackMotion {
    bool attacking = false;
    bool hit = false;
    bool defeated = false;
    bool victorious = false;
    int durationMs = 380;  // the tween's length: 520 ms for an attack
};
QuestFallbackMotion questFallbackMotion(const QString& moment, bool isHero);

// Where an actor's picture is drawn at tween value t (ease-out-back, so t overshoots 1 a little).
struct QuestFallbackPose {
    double opacity = 1;
    double scale = 1;
    double dx = 0;
    double dy = 0;
};
QuestFallbackPose questFallbackPose(const QuestFallbackMotion& motion, bool isHero, double t);

// The places of the 2D stage's parts in an area of `size` logical pixels; a side that the mode
// leaves out has an empty rectangle, and so has "VS" unless both are shown.
struct QuestFallbackLayout {
    QRectF floor;
    QRectF leftTorch;
    QRectF chest;
    QRectF rightTorch;
    QRectF hero;
    QRectF versus;
    QRectF villain;
};
QuestFallbackLayout questFallbackLayout(const QSizeF& size, QuestStageActorMode mode,
                                        double versusWidth, double rowHeight);

// The props, each in its own rectangle (18 x 56 for a torch, 30 x 24 for a chest).
void paintQuestTorch(QPainter& p, const QRectF& area);
void paintQuestChest(QPainter& p, const QRectF& area);

class QuestFallbackStage : public QObject {
public:
    // `packaged` answers the packaged file of a name relative to the assets folder (empty when
    // there is none); `onChange` is called whenever a tween moved and the owner should repaint.
    QuestFallbackStage(QWidget* owner, std::function<QString(const QString&)> packaged,
                       std::function<void()> onChange);
    ~QuestFallbackStage() override;

    using Inputs = QuestStageInputs;
    // Restarts the tweens whose key changed (a new moment, serial or actor).
    void setInputs(const Inputs& inputs);
    const Inputs& inputs() const { return m_inputs; }
    // Starts every tween again from 0, as a stage that has just appeared does.
    void restart();

    // Loads both actors' pictures into the pixmap cache so the stage shows them at once.
    void precachePictures();
    // The actor's picture, or a null pixmap when it cannot be loaded.
    QPixmap pictureFor(const QuestRoll3dActor& actor) const;
    // The picture painted for a side: looked up when its model id changes, not every frame.
    const QPixmap& shownPicture(bool isHero) const {
        return isHero ? m_heroPicture : m_villainPicture;
    }

    // Tween values (0 to 1, eased): the strike arc's progress and each side's pose value.
    double strikeProgress() const;
    double actorValue(bool isHero) const;
    bool isAnimating() const;

    void paint(QPainter& p, const QSizeF& size) const;

private:
    void restartIfKeyChanged(AnimationController* tween, QString& key, const QString& newKey);
    void paintActor(QPainter& p, const QRectF& area, bool isHero) const;
    QString actorKey(bool isHero) const;

    std::function<QString(const QString&)> m_packaged;
    std::function<void()> m_onChange;
    Inputs m_inputs;
    AnimationController* m_strike;
    AnimationController* m_heroTween;
    AnimationController* m_villainTween;
    QString m_strikeKey, m_heroKey, m_villainKey;
    QString m_heroPictureId, m_villainPictureId;
    QPixmap m_heroPicture, m_villainPicture;
    // The room, props and "VS", cached for the size, pixel ratio and mode they were drawn for.
    mutable QPixmap m_backdrop;
    mutable QuestStageActorMode m_backdropMode = QuestStageActorMode::both;
    mutable QFont m_backdropFont;
};

}  // namespace vaylo
