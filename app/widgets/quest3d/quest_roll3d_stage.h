// The battle scene inside the quest's battle card: the torch-lit room with the hero on the left
// and the room's foe on the right, each playing the clip of the current battle moment, with the
// strike arc and impact burst drawn over it. Until both actors are in place (or when one cannot
// be loaded) a 2D stand-in is painted over the 3D view. The owner drives it only through
// setInputs(); a new moment serial replays the moment.
//
// Threading: UI thread only. Actor files are small and parsed once per path (QuestModelCache).
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/widgets/quest3d/quest_actor_models.h"
#include "app/widgets/quest3d/quest_stage_scene.h"

namespace vaylo {

namespace scene3d {
class ViewHost;
}

class QuestRoll3dStage : public QWidget {
public:
    struct Inputs {
        QuestRoll3dActor hero;
        QuestRoll3dActor villain;
        QString moment = QStringLiteral("idle");
        int momentSerial = 0;
    };
    struct Options {
        bool wantRenderer = true;
        // Override folders and the packaged-file lookup; the defaults are the app's.
        std::optional<QStringList> overrideFolders;
        std::function<QString(const QString&)> packaged;
    };

    explicit QuestRoll3dStage(Options options, QWidget* parent = nullptr);
    ~QuestRoll3dStage() override;

    void setInputs(const Inputs& inputs);
    const Inputs& inputs() const { return m_inputs; }
    const QuestStageScene& stageScene() const { return *m_stage; }
    // Advances the stage as one drawn frame would (the view host calls this every frame).
    void advance(double dt);

private:
    void loadActors();
    void paintOverlay(QPainter& p, QSize size);
    void paintFallback(QPainter& p, QSize size, double opacity);

    Options m_options;
    Inputs m_inputs;
    std::shared_ptr<QuestStageScene> m_stage;
    QuestModelCache m_cache;
    QPointer<scene3d::ViewHost> m_host;
    QSize m_size;
    bool m_ready = false;
    double m_momentStartedAt = 0;
};

}  // namespace vaylo
