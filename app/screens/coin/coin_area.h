// The coin area: one pointer listener over the stage, the burst and the hint; keyboard users
// flip (or toss) with Space or Enter. It hands every pointer routine to its screen and shows a
// focus ring when the keyboard brought the focus here.
//
// Ownership: a child of its screen, which must outlive it. Threading: UI thread only.
#pragma once

#include <QWidget>

namespace vaylo {

class CoinFlipScreen;
class CoinRoomRing;

class CoinArea : public QWidget {
public:
    explicit CoinArea(CoinFlipScreen* screen);

    // Above the stage and the burst.
    void placeRing();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showRing(bool shown);

    CoinFlipScreen* m_screen;
    CoinRoomRing* m_ring;
};

}  // namespace vaylo
