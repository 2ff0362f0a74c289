// Quest options for tests: scripted dice (faces chosen by the caller), the real battle stage drawn
// flat (its place and size are those of the 3D one) and a fixed seed.
#pragma once

#include "app/screens/games/rizoz_azaz/quest_roll_screen.h"
#include "app/widgets/quest3d/quest_roll3d_stage.h"
#include "tests/dice_screens/fake_dice_stage.h"

#include <QStringList>

namespace vaylo::test {

inline QuestRollScreen::Options scriptedQuestOptions() {
    QuestRollScreen::Options options;
    options.diceStage = FakeDiceStage::make;
    options.battleStage = [](QWidget* parent) {
        QuestRoll3dStage::Options stage;
        stage.wantRenderer = false;
        stage.overrideFolders = QStringList{};
        return new QuestRoll3dStage(stage, parent);
    };
    options.seed = 11;
    return options;
}

}  // namespace vaylo::test
