/*
 * Lays out and drives the wheel area's children. The area creates its stage lazily in showStage,
 * through the factory or as a plain Wheel3dStage, and tracks it with a QPointer, so a deleted
 * stage reads as null and the next show builds a new one. place stores the clear bottom and sizes,
 * then pushes them to any stage that is up; showStage applies the stored values to a stage made
 * later. capture grabs the stage box at one pixel per logical pixel.
 */
#include "app/screens/wheel/wheel_area.h"

#include <QLabel>
#include <QTimer>
#include <algorithm>

#include "app/screens/wheel/wheel_screen_layout.h"
#include "app/screens/wheel/wheel_screen_views.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/widgets/plain_label.h"
#include "toolkit/core/debug_log.h"

namespace vaylo {

WheelArea::WheelArea(Wheel3dController& controller, StageFactory makeStage, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_makeStage(std::move(makeStage)) {
    m_stageBox = new QWidget(this);
    // The backdrop is a child of the stage box and covers it in box coordinates; the notice and
    // readout are children of the area.
    m_backdrop = new WheelWorkshopBackdrop(m_stageBox);
    m_notice = plainLabel(kNeedsOptionsText, this);
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setFont(weightedFont(16, 800));
    setTextColor(m_notice, withOpacity(Qt::white, 0.54));
    m_readout = new WheelPointerReadout(this);
}

void WheelArea::showStage(Wheel3dStageParams params, const QColor& backdropTop,
                          const QColor& backdropBottom) {
    if (!m_stage) {
        Wheel3dStageView* stage =
            m_makeStage ? m_makeStage(m_controller, std::move(params), m_stageBox)
                        : new Wheel3dStage(m_controller, std::move(params), m_stageBox);
        m_stage = stage;
        // A stage made after place has run takes the stored clear bottom and the box's current
        // size.
        stage->setClearBottom(m_clearBottom);
        stage->setGeometry(m_stageBox->rect());
        stage->show();
    } else {
        m_stage->setParams(std::move(params));
    }
    m_stage->setBackdrop(backdropTop, backdropBottom);
}

void WheelArea::removeStage() {
    // The QPointer clears itself on deletion; when no stage is up this deletes a null pointer,
    // which does nothing.
    delete m_stage.data();
}

void WheelArea::setLook(bool hasWheel, bool workshopOpen, const QColor& colour) {
    m_backdrop->setVisible(hasWheel && workshopOpen);
    m_backdrop->setColor(colour);
    m_notice->setVisible(!hasWheel);
}

void WheelArea::showReadout(std::optional<int> number, const QString& text, const QColor& colour) {
    m_readout->setVisible(number.has_value());
    if (number)
        m_readout->setValues(*number, text, colour);
}

void WheelArea::afterRendererFrames(std::function<void()> action) {
    if (m_stage)
        m_stage->afterRendererFrames(std::move(action));
    else
        QTimer::singleShot(0, std::move(action));
}

QImage WheelArea::capture() const {
    if (m_stageBox->size().isEmpty())
        return QImage();
    try {
        QImage image = m_stageBox->grab().toImage();
        if (image.isNull())
            return QImage();
        // On a 2× screen a 400×300 box grabs as 800×600; it is scaled back to 400×300 and marked
        // 1.0.
        if (image.devicePixelRatio() != 1.0) {
            image =
                image.scaled(m_stageBox->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            image.setDevicePixelRatio(1.0);
        }
        return image;
    } catch (...) {
        // The card goes on without the wheel's picture.
        debugPrint("[Wheel] Cannot capture the wheel for its card: " +
                   describe(std::current_exception()));
        return QImage();
    }
}

int WheelArea::clearBottomOf(const WheelScreenLayout& layout) {
    // Where the readout stands over the wheel's box, the wheel is framed above most of it: with
    // the room the framing leaves below the rotor for the pointer's swing, the readout then
    // reaches the rotor at rest by a few px at most, and the wheel loses little of its size.
    const int overlap = std::max(0, layout.stageBox.bottom() + 1 - layout.readout.top());
    return std::min(overlap, layout.stageBox.height() / 24);
}

void WheelArea::place(const WheelScreenLayout& layout) {
    m_stageBox->setGeometry(layout.stageBox);
    m_clearBottom = clearBottomOf(layout);
    m_readoutOverStage = layout.readout.intersects(layout.stageBox);
    if (m_stage) {
        m_stage->setClearBottom(m_clearBottom);
        m_stage->setGeometry(m_stageBox->rect());
    }
    m_backdrop->setGeometry(m_stageBox->rect());
    // The notice takes the box's geometry in area coordinates, because it is the area's child and
    // not the box's.
    m_notice->setGeometry(m_stageBox->geometry());
    m_readout->setGeometry(layout.readout);
    m_readout->raise();
}

}  // namespace vaylo
