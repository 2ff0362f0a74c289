// The root view: the navigator with the home hub as its first page, dressed in the app-wide
// dark theme built from the active colour theme. When the colour theme changes, every themed
// colour blends to the new theme over 200 ms.
//
// Screens mark a widget as a themed card with the property vayloCard = true; raised buttons are
// QPushButtons that are not flat.
#pragma once

#include "app/screens/home/home_screen.h"
#include "app/services/cosmetic_service.h"
#include "app/shell/app_theme.h"
#include "toolkit/base/scheduler.h"
#include "toolkit/ui/animation_controller.h"

#include <QWidget>

namespace vaylo {

class Navigator;

class VayloApp : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kThemeChangeDuration{200};

    // `scheduler` times the navigator's snack bars; it must outlive the window.
    VayloApp(CosmeticService& cosmetics, Scheduler& scheduler, HomeActions actions,
             QWidget* parent = nullptr);

    Navigator* navigator() const { return m_navigator; }
    HomeScreen* home() const { return m_home; }
    // The theme on screen (between two themes while a change blends).
    const AppTheme& shownTheme() const { return m_shown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onThemeChanged();
    // Raised buttons and themed cards get their elevation's shadow when first polished.
    void applyElevation(QWidget* widget);
    void apply(const AppTheme& theme);
    // Everything of apply but the hub's own colours.
    void applyToWindow(const AppTheme& theme);

    CosmeticService& m_cosmetics;
    Navigator* m_navigator;
    HomeScreen* m_home;
    AnimationController m_blend;
    AppTheme m_from;
    AppTheme m_to;
    AppTheme m_shown;
};

}  // namespace vaylo
