// The scout's tuning box: collapsed it shows a one-line summary, expanded the vibe chips, the
// company chips and the three fate-level segments, side by side where the width allows. It
// shows the state it is given; every choice goes out through its callbacks.
//
// Threading: UI thread only.
#pragma once

#include "app/screens/adventure/adventure_scout_style.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QGridLayout;
class QPushButton;

namespace vaylo {

// The expandable "TUNE THE ADVENTURE" box with the vibe and company chips and the fate level.
class TuningDisclosure : public QWidget {
public:
    struct Callbacks {
        std::function<void(bool expanded)> onExpansion;
        std::function<void(AdventureVibe)> onVibe;
        std::function<void(AdventureCompany)> onCompany;
        std::function<void(int)> onWildness;
    };
    TuningDisclosure(Callbacks callbacks, QWidget* parent = nullptr);
    void setState(bool expanded, AdventureVibe vibe, AdventureCompany company, int wildness,
                  const ScoutColors& colors, bool compact);
    QString summary() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyStyles();
    void placeGroups();

    Callbacks m_callbacks;
    bool m_expanded = false;
    AdventureVibe m_vibe = AdventureVibe::surprise;
    AdventureCompany m_company = AdventureCompany::anyone;
    int m_wildness = 1;
    ScoutColors m_colors;
    QPushButton* m_header;
    QLabel* m_summary;
    QWidget* m_panel;
    QGridLayout* m_groups;
    QWidget* m_companyGroup;
    QWidget* m_fateGroup;
    bool m_sideBySide = false;
    std::vector<QPushButton*> m_vibeChips;
    std::vector<QPushButton*> m_companyChips;
    std::vector<QPushButton*> m_fateSegments;
};

}  // namespace vaylo
