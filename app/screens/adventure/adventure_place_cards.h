// The scout's results: one card per nearby place (its name, facts and a heart to save it) and the
// local-scout card that lays them out in a grid as wide as the screen allows, with a spinner
// and a message while scouting or when there is nothing to show.
//
// Threading: UI thread only.
#pragma once

#include "app/screens/adventure/adventure_places.h"
#include "app/screens/adventure/adventure_scout_style.h"

#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QGridLayout;
class QToolButton;

namespace vaylo {

class SpinnerDot;

class NearbyPlaceCard : public QWidget {
public:
    NearbyPlaceCard(const NearbyAdventurePlace& place, bool saved, const ScoutColors& colors,
                    std::function<void()> onOpen, std::function<void()> onHeart,
                    QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ScoutColors m_colors;
    std::function<void()> m_onOpen;
    QToolButton* m_heart;
};

class LocalScoutCard : public QWidget {
public:
    LocalScoutCard(std::function<void(const NearbyAdventurePlace&)> onOpen,
                   std::function<void(const NearbyAdventurePlace&)> onHeart,
                   QWidget* parent = nullptr);
    void setState(bool scouting, const std::vector<NearbyAdventurePlace>& places,
                  const QSet<QString>& savedIds, const ScoutColors& colors);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();

    std::function<void(const NearbyAdventurePlace&)> m_onOpen;
    std::function<void(const NearbyAdventurePlace&)> m_onHeart;
    bool m_scouting = false;
    std::vector<NearbyAdventurePlace> m_places;
    QSet<QString> m_saved;
    ScoutColors m_colors;
    SpinnerDot* m_spinner;
    QLabel* m_message;
    QWidget* m_gridHost;
    QGridLayout* m_grid;
    int m_columns = 0;
    int m_shown = 0;
};

}  // namespace vaylo
