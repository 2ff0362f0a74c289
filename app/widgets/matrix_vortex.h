// Glyph streams spiralling in towards the centre of an area over a darkening vignette, with a
// pulsing ring at the centre, added as light onto what lies beneath. The wheel screen lays it
// over its stage while the wheel coasts fast; the dice roll screen in two of its themes while
// the dice roll. It never takes input and is hidden from accessibility.
//
// MatrixVortexPainter is the drawing alone (a plain value, testable without a window);
// MatrixVortex is the overlay widget that runs its clock only while the intensity is above
// 0.004 and draws nothing under reduced motion.
//
// Threading: UI thread only. The glyph layout cache is shared by every painter of the process.
#pragma once

#include "toolkit/ui/ticker.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <memory>

class QPainter;

namespace vaylo {

// The 35 glyphs of the streams: katakana, digits, Greek capitals, "#" and "$", where each glyph
// that the loaded fonts cannot draw is replaced by one of the set that they can. Computed once.
const QString& matrixVortexAlphabet();

class MatrixVortexPainter {
public:
    static constexpr double kThreshold = 0.004;

    double elapsedSeconds = 0.0;
    double intensity = 0.0;  // clamped to 0..1 by the widget
    int direction = 1;       // +1 clockwise on screen, -1 counter-clockwise
    QColor color = QColor(0x00, 0xFF, 0x9C);
    int seed = 0;

    // Streams drawn for the current intensity (0 when nothing is drawn).
    int streamCount() const;
    void paint(QPainter& painter, QSizeF size) const;
    bool operator==(const MatrixVortexPainter&) const = default;
};

class MatrixVortex final : public QWidget {
    Q_OBJECT
public:
    explicit MatrixVortex(QWidget* parent = nullptr);
    ~MatrixVortex() override;

    void setIntensity(double intensity);
    void setDirection(double direction);
    void setColor(const QColor& color);
    void setSeed(int seed);

    double intensity() const { return m_intensity; }
    bool isRunning() const { return m_ticker.isActive(); }
    // What the next paint draws.
    MatrixVortexPainter painter() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void syncTicker();

    double m_intensity = 0.0;
    double m_direction = 1.0;
    QColor m_color = QColor(0x00, 0xFF, 0x9C);
    int m_seed = 0;
    double m_elapsedSeconds = 0.0;
    Ticker m_ticker;
};

}  // namespace vaylo
