// The quest's setup and complete views, built fresh for each phase (the run view is
// quest_run_view.h). Each is a transparent scroll area on the screen's host, named after its
// phase ("setup", "complete"), whose buttons call the actions handed in.
//
// Threading: UI thread only.
#pragma once

#include "app/game/rizoz_azaz_rules.h"
#include "app/screens/games/rizoz_azaz/quest_view_model.h"

#include <QString>

#include <functional>
#include <vector>

class QScrollArea;
class QWidget;

namespace vaylo {

struct CosmeticTheme;
class ShareCardService;

namespace quest {

class HeroChoiceCard;

// The header card, a card per hero (the selected one marked) and "START QUEST" (named
// "startQuest").
struct SetupView {
    QScrollArea* view = nullptr;
    std::vector<HeroChoiceCard*> heroCards;
};
struct SetupActions {
    std::function<void(const QuestHero&)> selectHero;
    std::function<void()> start;
};
SetupView buildSetupView(QWidget* host, const CosmeticTheme& theme, const QuestHero& selected,
                         bool compact, SetupActions actions);

// The result header, the last dice, the run's log, the share button ("shareQuest"), "Again"
// ("again") and "Hero" ("hero").
struct CompleteActions {
    std::function<void()> again;
    std::function<void()> hero;
};
QScrollArea* buildCompleteView(QWidget* host, const CosmeticTheme& theme,
                               const RizozAzazRules& rules, const QString& resultTitle, bool won,
                               const Rolls& lastRolls, ShareCardService& shares,
                               CompleteActions actions);

}  // namespace quest
}  // namespace vaylo
