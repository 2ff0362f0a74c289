// The wheel area: the box that holds the 3D stage (the picture a share card captures), the
// backdrop that takes the stage's place while the option workshop is up, the notice shown below
// two options, and the pointer readout under the wheel. The celebration effects and the narrow
// layout's winner banner are placed over it by their own parts.
//
// The stage is made when the area first shows it and deleted when it stops showing it (fewer
// than two options, the workshop open, the screen closing); a new one is made on the next show.
//
// Ownership: Qt parent ownership of its widgets; the controller outlives it. Threading: UI thread
// only.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/widgets/wheel3d/wheel3d_stage.h"

class QLabel;

namespace vaylo {

class WheelPointerReadout;
class WheelWorkshopBackdrop;
struct WheelScreenLayout;

class WheelArea : public QWidget {
    Q_OBJECT
public:
    static inline const QString kNeedsOptionsText = QStringLiteral("ADD AT LEAST TWO CHOICES");

    // Builds the stage (null: the 3D stage).
    using StageFactory =
        std::function<Wheel3dStageView*(Wheel3dController&, Wheel3dStageParams, QWidget* parent)>;

    WheelArea(Wheel3dController& controller, StageFactory makeStage, QWidget* parent = nullptr);

    QWidget* stageBox() const { return m_stageBox; }
    Wheel3dStageView* stage() const { return m_stage; }

    // Shows the stage with `params` (made now if it is not up) over a backdrop of the two colours,
    // top to bottom.
    void showStage(Wheel3dStageParams params, const QColor& backdropTop,
                   const QColor& backdropBottom);
    void removeStage();
    // With a wheel: the workshop backdrop while the workshop is open. Without: the notice.
    void setLook(bool hasWheel, bool workshopOpen, const QColor& colour);
    // The option under the pointer (number from 1), or none to hide the readout.
    void showReadout(std::optional<int> number, const QString& text, const QColor& colour);

    // Runs `action` once the renderer has drawn two more frames (on a later turn of the event
    // loop when no stage is up).
    void afterRendererFrames(std::function<void()> action);
    // The stage box as a picture at one pixel per logical pixel; null when it has no size or
    // cannot be grabbed.
    QImage capture() const;

    // Places the stage box, the notice and the readout (raised over the wheel).
    void place(const WheelScreenLayout& layout);
    // The bottom of the stage box, in px, above which the wheel is framed: the part of it that
    // the readout stands over, up to a 24th of the box.
    static int clearBottomOf(const WheelScreenLayout& layout);
    // The readout stands over the bottom of the stage box (narrow layouts).
    bool readoutOverStage() const { return m_readoutOverStage; }

private:
    Wheel3dController& m_controller;
    StageFactory m_makeStage;
    QWidget* m_stageBox;
    QPointer<Wheel3dStageView> m_stage;
    WheelWorkshopBackdrop* m_backdrop;
    QLabel* m_notice;
    WheelPointerReadout* m_readout;
    // The bottom of the stage box that the readout stands over.
    int m_clearBottom = 0;
    bool m_readoutOverStage = false;
};

}  // namespace vaylo
