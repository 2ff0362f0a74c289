// The quest stage's 2D strokes over the 3D view (and over the 2D stage): the strike arc from the
// attacker toward its target and the impact burst on the side of the actor that is hit, plus the
// 2D stage's floor. Pure functions of their inputs and one animation value; positions are
// fractions of the painted size unless given in logical pixels.
#pragma once

#include <QPainter>
#include <QSizeF>

namespace vaylo {

struct QuestStrikePainter {
    bool isHero = true;
    bool isSpell = false;
    bool isMiss = false;
    double progress = 0;  // 0..1
    void paint(QPainter& p, const QSizeF& size) const;
    bool shouldRepaint(const QuestStrikePainter& old) const;
};

struct QuestImpactPainter {
    bool isHero = true;  // the hero is hit
    double progress = 0;
    void paint(QPainter& p, const QSizeF& size) const;
    bool shouldRepaint(const QuestImpactPainter& old) const {
        return old.isHero != isHero || old.progress != progress;
    }
};

void paintQuestFallbackFloor(QPainter& p, const QSizeF& size);

// `c` with its opacity replaced by `alpha` (clamped to 0..1).
QColor questWithAlpha(QColor c, double alpha);

}  // namespace vaylo
