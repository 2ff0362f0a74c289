// The battle card: the quest's 3D battle stage with the combat labels and the "VS" over it.
//
// Threading: UI thread only.
#pragma once

#include "app/screens/games/rizoz_azaz/quest_view_model.h"
#include "app/widgets/quest3d/quest_roll3d_stage.h"

#include <QWidget>

namespace vaylo {

namespace quest {

class BattleCard : public QWidget {
public:
    struct State {
        QuestHero hero;
        QuestRoom room;
        int hp = 0;
        int maxHp = 0;
        int enemyHp = 0;
        int enemyMaxHp = 0;
        int turn = 1;
        bool compact = false;
        QString moment = QStringLiteral("idle");
        int momentSerial = 0;
        double stageHeight = 150;  // preferred
    };
    // `stage` becomes a child of the card.
    BattleCard(QuestRoll3dStage* stage, QWidget* parent = nullptr);
    void setState(State state);
    const State& state() const { return m_state; }
    QuestRoll3dStage* stage() const { return m_stage; }
    QRect stageRect() const;
    // The name and HP labels stand over the stage's top corners only when it is this high;
    // lower, they would cover the actors and go under the stage, over the HP bars.
    static constexpr int kLabelsOverStageMinHeight = 150;
    bool labelsOverStage() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Labels;
    void place();
    State m_state;
    QuestRoll3dStage* m_stage;
    Labels* m_labels;
};

}  // namespace quest
}  // namespace vaylo
