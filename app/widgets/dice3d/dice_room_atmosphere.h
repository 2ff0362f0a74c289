// The cyber room's code rain over the dice stage (columns of green glyphs, dimmed over the
// middle of the table where the dice land), and the banknote figure the glyph storm scatters
// in the street room. Every room but "cyber_rolls" draws nothing here.
//
// Threading: UI thread only. The widget ignores input; its text cache lives with it.
#pragma once

#include "toolkit/ui/animation_controller.h"

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <chrono>
#include <map>
#include <utility>

class QPainter;

namespace vaylo {

// One banknote of width `size`, centred on the painter's origin, in `color`.
void paintDiceBanknote(QPainter& painter, const QColor& color, double size);

// The rain's columns for an area width: ceil(width / 22) clamped to 8..34.
int diceRainColumns(double width);

class DiceRoomAtmosphere final : public QWidget {
    Q_OBJECT
public:
    explicit DiceRoomAtmosphere(QWidget* parent = nullptr);
    ~DiceRoomAtmosphere() override;

    void setEnvironmentId(const QString& id);
    const QString& environmentId() const { return m_environmentId; }
    bool isSupported() const { return m_environmentId == QLatin1String("cyber_rolls"); }
    bool isRunning() const { return m_clock.isAnimating(); }

    // Draws the rain at clock value c (0..1) into an area of size.
    void paintRain(QPainter& painter, QSizeF size, double c);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void syncMotion();
    const QPixmap& glyph(int index, int level);

    QString m_environmentId;
    AnimationController m_clock;
    // Ambient motion: a new frame of rain at most 30 times a second.
    std::chrono::milliseconds m_lastFrameAt{-1000};
    std::map<std::pair<int, int>, QPixmap> m_textCache;
};

}  // namespace vaylo
