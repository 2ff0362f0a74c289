// The games hub ("Time Wasters"): four large tiles, one per game, in a grid of two columns when
// the body is wide (wider than 1.25 times its height, or at least 720) and one column otherwise.
// A tile's tap pushes the game's page, built by the factory the app hands in; a game whose
// factory is empty has its tile shown and does nothing yet. The hub keeps no state beyond each
// tile's pressed flag and receives nothing back from the games.
//
// Ownership: the cosmetic service must outlive the hub. Threading: UI thread only.
#pragma once

#include "app/screens/games/common/game_page.h"
#include "app/services/app_services.h"

#include <QAbstractButton>
#include <QColor>
#include <QSizeF>

#include <functional>
#include <vector>

class QScrollArea;

namespace vaylo {

class AnimatedValue;
class CosmeticService;

// What the hub opens; each builds a new page, or is empty while that game is not available.
struct GameFactories {
    std::function<QWidget*()> gridlet;
    std::function<QWidget*()> dazodAvuzod;
    std::function<QWidget*()> rizozAzaz;
    std::function<QWidget*()> rozarIzide;
};

struct WasteTileSpec {
    QString title;
    QString subtitle;
    QString emoji;
    char32_t icon;
    QColor first;
    QColor last;
};

// The four tiles in display order: Gridlet, Dazod Avuzod, Rizoz Azaz, Rozar Izide.
const std::vector<WasteTileSpec>& wasteTileSpecs();

struct WasteGridLayout {
    int columns;
    int rowHeight;
    static constexpr int kSpacing = 14;
};
WasteGridLayout wasteGridLayoutFor(QSizeF body);

class WasteTile : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double kPressedScale = 0.975;
    static constexpr int kRadius = 20;

    WasteTile(WasteTileSpec spec, QWidget* parent = nullptr);

    const WasteTileSpec& spec() const { return m_spec; }
    bool isPressedState() const { return m_pressed; }
    bool isHoveredState() const { return m_hovered; }
    double currentScale() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void setPressedState(bool pressed);

    WasteTileSpec m_spec;
    bool m_pressed = false;
    bool m_hovered = false;
    AnimatedValue* m_scale;
    QPixmap m_cache;
};

class TimeWastersScreen : public GamePage {
    Q_OBJECT
public:
    TimeWastersScreen(AppServices services, GameFactories factories, QWidget* parent = nullptr);

    const std::vector<WasteTile*>& tiles() const { return m_tiles; }
    int columns() const { return m_columns; }
    QScrollArea* scrollArea() const { return m_scroll; }

    // Pushes the page of tile `index` (nothing when its factory is empty).
    QCoro::Task<> openGame(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutTiles();

    GameFactories m_factories;
    QScrollArea* m_scroll;
    QWidget* m_content;
    QWidget* m_header;
    std::vector<WasteTile*> m_tiles;
    int m_columns = 0;
};

}  // namespace vaylo
