// The option panel: the counter "Options (n/32)", the toolbar (Shuffle, Sort A-Z, Paste from
// Clipboard, Add Option, Clear All), the "Remove winner after spin" switch and the list of the
// options, one row each with its remove button. Every control is disabled while the wheel is
// busy; the toolbar's buttons also follow the option count. The wide layout puts the winner slot
// above all this (placed by its own part).
//
// The panel shows and asks; the screen decides: each control runs the action it was given.
//
// Ownership: Qt parent ownership of its widgets. Threading: UI thread only.
#pragma once

#include <QStringList>
#include <functional>
#include <vector>

#include "app/screens/wheel/wheel_screen_views.h"

class QCheckBox;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace vaylo {

class Scheduler;

class WheelOptionsPanel : public WheelPanelFrame {
    Q_OBJECT
public:
    static inline const QString kRemoveWinnerText = QStringLiteral("Remove winner after spin");

    struct Actions {
        std::function<void()> shuffle;
        std::function<void()> sort;
        std::function<void()> paste;
        std::function<void()> add;
        std::function<void()> clear;
        std::function<void(int index)> remove;
        // Asks for the switch's new value; returns the value in force afterwards.
        std::function<bool(bool on)> removeWinnerAfterSpin;
    };

    // `focusPark`: holds the keyboard focus while the rows are replaced.
    WheelOptionsPanel(Actions actions, Scheduler& scheduler, QWidget* focusPark,
                      QWidget* parent = nullptr);

    // One row per option. A row whose remove button has focus hands it to the row now in its
    // place; with no row left, takeLostFocus() says so once.
    void setOptions(const QStringList& options, const QColor& primary, const QColor& accent);

    struct Look {
        int count = 0;
        bool busy = false;
        bool removeWinnerAfterSpin = false;
        // The opener offers the option workshop ("Add Option").
        bool workshop = false;
        bool wide = false;
        QColor tertiary;
    };
    void refresh(const Look& look);
    // Lays the header, the switch and the list out from `top` down.
    void placeContent(int top);

    // The controls in reading order: the toolbar, the switch, the remove buttons.
    std::vector<QWidget*> tabChain() const;
    // The first of "Add Option" and "Paste from Clipboard" that can be used, or null.
    QWidget* addingAction() const;
    // True once after a rebuild removed the focused row and left none in its place.
    bool takeLostFocus();

private:
    enum Tool { shuffleTool, sortTool, pasteTool, addTool, clearTool };

    Actions m_actions;
    QWidget* m_focusPark;
    QLabel* m_counter;
    std::vector<QToolButton*> m_tools;
    QCheckBox* m_switch;
    QScrollArea* m_list;
    QWidget* m_listBody;
    QVBoxLayout* m_listLayout;
    std::vector<QToolButton*> m_removeButtons;
    bool m_lostFocus = false;
};

}  // namespace vaylo
