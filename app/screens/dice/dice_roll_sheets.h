// The dice roller's sheets: the cee-lo rules and the room chooser. Both are modal bottom sheets
// over the navigator that holds the context widget.
//
// Threading: UI thread only.
#pragma once

#include "app/game/dice_environment.h"

#include <QColor>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace vaylo {

// The fixed rules of the cee-lo hands; changes nothing.
class CeeLoRulesSheet : public QWidget {
    Q_OBJECT
public:
    explicit CeeLoRulesSheet(QWidget* parent = nullptr);
};

// One row per room in catalogue order, the current one checked; a tap closes the sheet with
// the room's id (a QString).
class DiceRoomsSheet : public QWidget {
    Q_OBJECT
public:
    DiceRoomsSheet(const DiceEnvironment& current, QWidget* parent = nullptr);
};

QCoro::Task<> showCeeLoRulesSheet(QWidget* context, QColor surface);
// The chosen room, or none when the sheet was dismissed.
QCoro::Task<const DiceEnvironment*> showDiceRoomsSheet(QWidget* context,
                                                       const DiceEnvironment& current,
                                                       QColor background);

}  // namespace vaylo
