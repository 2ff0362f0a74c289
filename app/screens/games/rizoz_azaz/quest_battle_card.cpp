/*
 * Draws the battle card: a dark rounded panel holding the 3D stage, then the HP bars, the turn,
 * threat and loot pills and the room's text line, with a transparent Labels child over the stage
 * for the names, HP and "VS". setState passes both fighters and the current moment to the stage,
 * rebuilds the accessible description, then re-places and repaints. resizeEvent re-places as well.
 * stageRect is where all geometry starts: place, paintEvent and labelsOverStage all derive from
 * it, so the stage, its overlay and the painted layout stay aligned. Whether the names sit over
 * the stage or above the bars depends on the stage reaching kLabelsOverStageMinHeight.
 */
#include "app/screens/games/rizoz_azaz/quest_battle_card.h"

#include "app/screens/games/common/game_colors.h"
#include "app/screens/games/common/game_page.h"
#include "app/screens/games/rizoz_azaz/quest_paint.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vaylo::quest {

// The combat labels and the "VS" over the 3D stage.
class BattleCard::Labels : public QWidget {
public:
    // The overlay passes mouse events through to the stage beneath and paints no background, so
    // the 3D view shows around the labels.
    explicit Labels(BattleCard* card) : QWidget(card), m_card(card) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const State& s = m_card->state();
        // Below the minimum height the names and HP are painted by the card itself above the bars,
        // so only the centred "VS" is drawn here.
        if (!m_card->labelsOverStage()) {
            p.setFont(weightedFont(13, QFont::Black));
            p.setPen(withOpacity(kWhite, 0.42));
            p.drawText(QRectF(0, 0, width(), height()), Qt::AlignCenter, QStringLiteral("VS"));
            return;
        }
        // Each label is at most 128 px wide and leaves 18 px per side of the centre for "VS"; e.g.
        // a 200 px wide stage gives min(128, 100 - 18) = 82.
        const double w = std::min(128.0, width() / 2.0 - 18);
        paintLabel(p, QRectF(8, 8, w, 44), qs(s.hero.emoji), qs(s.hero.name),
                   QStringLiteral("HP %1/%2").arg(s.hp).arg(s.maxHp), QColor::fromRgba(kCyanAccent),
                   false);
        // The foe's box mirrors the hero's, 8 px in from the right edge.
        paintLabel(p, QRectF(width() - 8 - w, 8, w, 44), qs(s.room.foeEmoji), qs(s.room.foe),
                   QStringLiteral("HP %1/%2").arg(s.enemyHp).arg(s.enemyMaxHp),
                   QColor::fromRgba(kDeepOrangeAccent), true);
        p.setFont(weightedFont(13, QFont::Black));
        p.setPen(withOpacity(kWhite, 0.42));
        p.drawText(QRectF(0, 0, width(), height()), Qt::AlignCenter, QStringLiteral("VS"));
    }

private:
    // Paints one rounded box with the emoji in a 28 px column on the outer side and the name and
    // HP on two 18 px lines beside it, aligned toward that side.
    static void paintLabel(QPainter& p, const QRectF& r, const QString& emoji, const QString& name,
                           const QString& hp, const QColor& accent, bool mirrored) {
        // Narrower boxes are skipped because the text column, r.width() - 42, would have no width
        // left.
        if (r.width() < 40)
            return;
        roundedBox(p, r, 10, QColor(0, 0, 0, 170), withOpacity(accent, 0.8));
        const QRectF e = mirrored ? QRectF(r.right() - 32, r.top(), 28, r.height())
                                  : QRectF(r.left() + 4, r.top(), 28, r.height());
        p.setFont(emojiFont(18));
        p.setPen(kWhite);
        p.drawText(e, Qt::AlignCenter, emoji);
        // The text column leaves 36 px for the emoji on the emoji's side and 6 px on the other
        // side.
        const QRectF text = mirrored ? QRectF(r.left() + 6, r.top() + 4, r.width() - 42, 18)
                                     : QRectF(r.left() + 36, r.top() + 4, r.width() - 42, 18);
        const Qt::Alignment align = (mirrored ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        elidedText(p, text, name, weightedFont(12, QFont::Bold), kWhite, align);
        elidedText(p, text.translated(0, 18), hp, weightedFont(11, QFont::Bold), accent, align);
    }

    BattleCard* m_card;
};

// The labels are raised after the stage is reparented so they paint above it.
BattleCard::BattleCard(QuestRoll3dStage* stage, QWidget* parent)
    : QWidget(parent), m_stage(stage), m_labels(new Labels(this)) {
    m_stage->setParent(this);
    m_stage->show();
    m_labels->raise();
    setAccessibleName(QStringLiteral("Battle"));
}

// The villain always uses the same model id, while the hero's comes from heroModelId; place()
// follows because a new compact flag or stageHeight can move the stage.
void BattleCard::setState(State state) {
    m_state = std::move(state);
    QuestRoll3dStage::Inputs inputs;
    inputs.hero = {heroModelId(m_state.hero.id), qs(m_state.hero.name), qs(m_state.hero.emoji),
                   QColor::fromRgba(kCyanAccent)};
    inputs.villain = {QStringLiteral("key_imp_v2"), qs(m_state.room.foe), qs(m_state.room.foeEmoji),
                      QColor::fromRgba(kDeepOrangeAccent)};
    inputs.moment = m_state.moment;
    inputs.momentSerial = m_state.momentSerial;
    m_stage->setInputs(inputs);
    setAccessibleDescription(QStringLiteral("%1 HP %2/%3 versus %4 HP %5/%6")
                                 .arg(qs(m_state.hero.name))
                                 .arg(m_state.hp)
                                 .arg(m_state.maxHp)
                                 .arg(qs(m_state.room.foe))
                                 .arg(m_state.enemyHp)
                                 .arg(m_state.enemyMaxHp));
    place();
    update();
    m_labels->update();
}

// Centres the stage horizontally inside the padding and keeps it at most 2.55 times as wide as it
// is high; e.g. a 600 px wide card that is not compact, with battleStageHeight giving 150, gets w
// = min(580, 382.5) = 382.5 and x = 10 + 98.75. Both sides are clamped to at least 1.
QRect BattleCard::stageRect() const {
    const double pad = m_state.compact ? 8 : 10;
    const double innerH = height() - 2 * pad;
    const double h = std::max(1.0, battleStageHeight(m_state.stageHeight, innerH, m_state.compact));
    const double innerW = width() - 2 * pad;
    const double w = std::max(1.0, std::min(innerW, 2.55 * h));
    return QRectF(pad + (innerW - w) / 2, pad, w, h).toAlignedRect();
}

// Uses the rounded pixel rectangle, the same one that place() applies, so the labels and the
// painter agree on which layout is active.
bool BattleCard::labelsOverStage() const {
    return stageRect().height() >= kLabelsOverStageMinHeight;
}

// The stage and the label overlay share one rectangle, so the labels' corners line up with the
// stage's.
void BattleCard::place() {
    const QRect r = stageRect();
    m_stage->setGeometry(r);
    m_labels->setGeometry(r);
}

void BattleCard::resizeEvent(QResizeEvent*) {
    place();
}

void BattleCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    roundedBox(p, rect(), 22, QColor(0x10, 0x13, 0x1F, 235), withOpacity(kWhite, 0.12));
    const QRect stage = stageRect();
    p.fillRect(stage, Qt::black);
    const double pad = m_state.compact ? 8 : 10;
    // The layout below the stage advances y downwards, starting 8 px under the stage's last row;
    // QRect::bottom is inclusive, hence the + 1.
    double y = stage.bottom() + 1 + 8;
    // The two bars split the inner width with a 10 px gap; e.g. a width of 400 and a pad of 10
    // give (400 - 20 - 10) / 2 = 185 each.
    const double barW = (width() - 2 * pad - 10) / 2;
    const double heroF = hpFraction(m_state.hp, m_state.maxHp);
    const double foeF = hpFraction(m_state.enemyHp, m_state.enemyMaxHp);
    // The track is drawn first and the fill only for a positive fraction, so an empty bar shows
    // just the track.
    const auto bar = [&p](QRectF r, double fraction, const QColor& c) {
        roundedBox(p, r, r.height() / 2, withOpacity(kWhite, 0.1), Qt::transparent, 0);
        if (fraction > 0)
            roundedBox(p, QRectF(r.left(), r.top(), r.width() * fraction, r.height()),
                       r.height() / 2, c, Qt::transparent, 0);
    };
    if (!labelsOverStage()) {
        // A low stage has no room above the actors' heads: the names and HP go over the bars.
        const QFont nameFont = weightedFont(11, QFont::Bold);
        // Each side gets one 16 px line of emoji, name and HP above its own bar, elided to the
        // bar's width.
        const auto line = [&](double x, const std::string& emoji, const std::string& name, int hp,
                              int maxHp, const QColor& accent, Qt::Alignment align) {
            elidedText(p, QRectF(x, y, barW, 16),
                       qs(emoji) + QStringLiteral(" ") + qs(name) +
                           QStringLiteral("  HP %1/%2").arg(hp).arg(maxHp),
                       nameFont, accent, align | Qt::AlignVCenter);
        };
        line(pad, m_state.hero.emoji, m_state.hero.name, m_state.hp, m_state.maxHp,
             QColor::fromRgba(kCyanAccent), Qt::AlignLeft);
        line(pad + barW + 10, m_state.room.foeEmoji, m_state.room.foe, m_state.enemyHp,
             m_state.enemyMaxHp, QColor::fromRgba(kDeepOrangeAccent), Qt::AlignRight);
        // 16 px for the line plus a 2 px gap before the bars.
        y += 18;
    }
    bar(QRectF(pad, y, barW, 8), heroF, heroHpColor(heroF));
    bar(QRectF(pad + barW + 10, y, barW, 8), foeF, foeHpColor(foeF));
    y += 8 + 8;
    const std::vector<Pill> pills = {{QStringLiteral("Turn %1").arg(m_state.turn), true},
                                     {QStringLiteral("Threat d%1").arg(m_state.room.threatDie)},
                                     {QStringLiteral("Loot +%1").arg(m_state.room.renown)}};
    // layoutPills returns the height it used; y moves past it plus a 6 px gap.
    y += layoutPills(&p, QPointF(pad, y), width() - 2 * pad, pills, weightedFont(12, QFont::Bold)) +
         6;
    const QFont lineFont = weightedFont(m_state.compact ? 12 : 13, QFont::Normal);
    const QFontMetricsF m(lineFont);
    const double room = height() - pad - y;
    // The room line gets at most 2 lines when compact or 4 otherwise, and fewer when the space
    // left is smaller; e.g. 50 px left with 17 px lines gives floor(2.9) = 2. Negative room clamps
    // to 0 and nothing is drawn.
    const int maxLines =
        std::min(m_state.compact ? 2 : 4, std::max(0, int(std::floor(room / m.height()))));
    if (maxLines > 0) {
        p.setFont(lineFont);
        p.setPen(dim(0.7));
        for (const QString& line :
             wrapElided(qs(m_state.room.line), m, width() - 2 * pad - 8, maxLines)) {
            p.drawText(QRectF(pad, y, width() - 2 * pad, m.height()), Qt::AlignCenter, line);
            y += m.height();
        }
    }
}

}  // namespace vaylo::quest
