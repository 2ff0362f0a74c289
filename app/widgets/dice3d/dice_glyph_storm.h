// Glyphs drifting, pulsing and turning over the dice stage while dice roll (die faces in the
// plain room, dollar signs and banknotes in the street room, code symbols in the cyber room),
// and a ring of "4", "5", "6" and stars bursting around the centre when the jackpot counter
// rises. Strength follows an intensity from 0 to 1. Draws nothing under reduced motion.
//
// DiceGlyphStormPainter is the drawing alone; DiceGlyphStorm the overlay widget with its two
// animations. Threading: UI thread only; the glyph cache (512 pictures, oldest dropped first)
// is shared by every storm of the process.
#pragma once

#include "toolkit/ui/animation_controller.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <vector>

class QPainter;

namespace vaylo {

struct DiceGlyphStormPainter {
    double rollPhase = 0.0;
    double intensity = 0.0;  // 0..1
    double jackpotPhase = 0.0;
    bool jackpotActive = false;
    std::vector<QColor> colors;
    int seed = 0;
    QString environmentId;

    // Glyphs of the storm for the intensity (0 when no storm is drawn).
    int glyphCount() const;
    void paint(QPainter& painter, QSizeF size) const;
};

// Number of glyph pictures the shared cache holds now.
int diceGlyphCacheSize();

class DiceGlyphStorm final : public QWidget {
    Q_OBJECT
public:
    explicit DiceGlyphStorm(QWidget* parent = nullptr);
    ~DiceGlyphStorm() override;

    void setIntensity(double intensity);
    // Each change to a value above 0 fires one jackpot burst.
    void setJackpotCount(int count);
    void setColors(std::vector<QColor> colors);
    void setSeed(int seed);
    void setEnvironmentId(const QString& id);

    bool isRolling() const { return m_roll.isAnimating(); }
    bool isJackpotRunning() const { return m_jackpot.isAnimating(); }
    DiceGlyphStormPainter painter() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool motionAllowed() const;
    void syncRolling();

    double m_intensity = 0.0;
    int m_jackpotCount = 0;
    std::vector<QColor> m_colors;
    int m_seed = 0;
    QString m_environmentId;
    AnimationController m_roll;
    AnimationController m_jackpot;
};

}  // namespace vaylo
