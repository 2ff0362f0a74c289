// The two places where the winner banner can show: the top of the panel (wide layout), where the
// ready card stands while no winner shows, and the bottom of the wheel area (narrow layout),
// empty while no winner shows. Only the slot of the current layout is filled. A change within
// one layout swaps over 420 ms; a change of layout fills the other slot at once, moving the
// banner on show across (the same widget, which may hold the keyboard focus).
//
// Ownership: the swap boxes are Qt children of the panel and of the wheel area. Threading: UI
// thread only.
#pragma once

#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

#include "app/screens/wheel/wheel_screen_views.h"

class QObject;
class QWidget;

namespace vaylo {

class SwapTransition;

class WheelWinnerSlots {
public:
    // Puts the slots into the panel and the wheel area; `relayout` runs in `context` whenever a
    // slot's content height may have changed.
    void build(QWidget* panel, QWidget* area, QObject* context, std::function<void()> relayout);

    struct Look {
        std::optional<QString> winner;
        QColor colour;
        bool busy = false;
        bool wide = false;
        // Whether the opener accepts the winner ("GO" and a spin-again button).
        bool accepts = false;
    };
    // Fills the slot of the layout; `actions` serve a banner made now.
    void refresh(const Look& look, const WheelWinnerBanner::Actions& actions);

    // The banner on show in the slot of the layout, if any.
    WheelWinnerBanner* banner(bool wide) const;

    // Places the wide layout's slot at the top of a panel `panelWidth` wide; returns the panel's
    // height taken (with the gap below).
    int placeInPanel(int panelWidth);
    // Places the narrow layout's slot at the bottom of the wheel area, over the wheel.
    void placeUnderWheel(QSize area);

    SwapTransition* panelTop() const { return m_panelTop; }
    SwapTransition* areaBottom() const { return m_areaBottom; }

private:
    SwapTransition* m_panelTop = nullptr;
    SwapTransition* m_areaBottom = nullptr;
    std::optional<bool> m_filledWide;  // the layout the two slots were last filled for
};

}  // namespace vaylo
