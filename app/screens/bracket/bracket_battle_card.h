// One contestant of the current match: the name, large, white and bold, shrunk to fit, on a
// rounded tile shaded in the card's colour. A tap (or Space/Enter when focused) decides the match
// for this card while it is enabled. While a fate battle runs the card is disabled (scaled to
// 0.96 over 180 ms) and lunges toward the other card with a wobble for 650 ms.
//
// Threading: UI thread only.
#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>

namespace vaylo {

class AnimatedValue;

class BracketBattleCard : public QAbstractButton {
    Q_OBJECT
public:
    // `side`: -1 for the left card, +1 for the right. `light`/`dark`: the tile's two shades.
    BracketBattleCard(QString name, QColor light, QColor dark, int side,
                      std::function<void()> onTap, QWidget* parent = nullptr);

    QString name() const { return m_name; }
    void setBattling(bool battling);
    bool isBattling() const { return m_battling; }

    // The card's sideways offset (pixels) and turn (radians) at battle progress v in 0..1.
    static double lungeOffset(int side, double v);
    static double lungeTurn(int side, double v);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    QColor m_light;
    QColor m_dark;
    int m_side;
    bool m_battling = false;
    AnimatedValue* m_motion;
    AnimatedValue* m_scale;
};

}  // namespace vaylo
