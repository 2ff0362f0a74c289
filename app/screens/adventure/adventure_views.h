// The city scout's view pieces: the layout rules, the compass hero, the search notice, the tuning
// disclosure with its chips and fate-level segments, the place card and the local-scout card.
// Each piece shows what it is given; actions go out through callbacks.
//
// Threading: UI thread only.
#pragma once

#include "app/screens/adventure/adventure_places.h"
#include "app/screens/adventure/adventure_preferences.h"
#include "app/shell/app_theme.h"

#include <QColor>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QGridLayout;
class QPushButton;
class QToolButton;

namespace vaylo {

class AnimationController;
class BusySpinner;

// The theme colours the scout paints with.
struct ScoutColors {
    QColor background, accent, secondary, tertiary, surface;
    QColor onAccent;  // labels on accent fills (the shared readable-label rule)
    // Text in the accent, secondary and tertiary: those colours wherever they read on the
    // screen's backdrops (its gradient and its cards), else moved toward white until they do
    // (the shared readable-text rule).
    QColor accentText, secondaryText, tertiaryText;
    static ScoutColors fromTheme(const CosmeticTheme& theme);
};

// Compact below 620 high, or above text scale 1.15 and below 760; wide from 760 wide when not
// compact.
struct ScoutLayoutMode {
    bool compact = false;
    bool wide = false;
};
ScoutLayoutMode scoutLayoutMode(QSize body, double textScale);

// "Bakery  ·  ★ 4.5 (120)  ·  $$  ·  OPEN"; empty when the place has no facts.
QString placeFactsLine(const NearbyAdventurePlace& place);
// "🎲 Surprise me  •  Anyone  •  Mix".
QString tuningSummary(AdventureVibe vibe, AdventureCompany company, int wildness);
// 3 columns of at most 6 cards from 760 wide, else 1 column of at most 4.
struct ScoutGrid {
    int columns;
    int maxCards;
    double cardWidth;
};
ScoutGrid scoutGrid(double width);

// A small spinning arc.
class SpinnerDot : public QWidget {
public:
    SpinnerDot(QColor color, int size, QWidget* parent = nullptr);
    void setRunning(bool running);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    BusySpinner* m_spinner;
};

// The 112 x 112 compass with route rings and three orbiting badges. It makes one 3600 ms turn
// whenever it comes into view and then rests; hidden or minimised it rests at once; under reduced
// motion it is held at 0.18.
class AdventureHero : public QWidget {
public:
    static constexpr double kRestingProgress = 0.18;

    explicit AdventureHero(QWidget* parent = nullptr);
    ~AdventureHero() override;
    void setColors(const ScoutColors& colors);
    double progress() const;
    bool isTurning() const;
    // Reads the reduced-motion setting and the window's state again and starts or stops the turn.
    void refreshMotion();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rest();

    ScoutColors m_colors;
    AnimationController* m_controller;
    QPointer<QWidget> m_watchedWindow;
};

class LocationSearchNotice : public QWidget {
public:
    explicit LocationSearchNotice(QWidget* parent = nullptr);
    void show(const QString& message, bool offline, const ScoutColors& colors);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_icon;
    QLabel* m_message;
    QLabel* m_pill;
    QColor m_tone;
};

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

class NearbyPlaceCard : public QWidget {
public:
    NearbyPlaceCard(const NearbyAdventurePlace& place, bool saved, const ScoutColors& colors,
                    std::function<void()> onOpen, std::function<void()> onHeart,
                    QWidget* parent = nullptr);
    QToolButton* heart() const { return m_heart; }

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
