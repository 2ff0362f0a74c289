// The Dazod Avuzod rules sheet's content: the title, a summary and one card per tile effect.
//
// Threading: UI thread only.
#pragma once

#include "app/game/dazod_avuzod_rules.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <vector>

namespace vaylo {

// The rules sheet's content: title, summary and one card per effect.
QWidget* makeRaceRulesContent(QColor titleColor);

struct RaceRuleCard {
    RaceTileEffect effect;
    QString name;
    QString description;
};
const std::vector<RaceRuleCard>& raceRuleCards();

}  // namespace vaylo
