// The Gridlet board: N x N cells in row-major order, box edges drawn thicker, inside a rounded
// frame, which the focus ring follows. A tap selects a cell; painting follows the board state
// alone. After every change of the board the cell backgrounds blend to their new colours over
// 120 ms.
//
// Ownership: the board must outlive the view (the page holds both). Threading: UI thread only.
#pragma once

#include "app/game/gridlet_generator.h"
#include "app/screens/games/gridlet/gridlet_board.h"
#include "toolkit/ui/focus_ring.h"

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <vector>

class QKeyEvent;

namespace vaylo {

class AnimatedValue;

class GridletBoardView : public QWidget, public FocusRingShape {
public:
    struct Callbacks {
        std::function<void(int)> onTap;
        // A key pressed while the board has the focus; true when it was used.
        std::function<bool(QKeyEvent*)> onKey;
        // The board took the focus from the keyboard (Tab).
        std::function<void()> onKeyboardFocus;
    };

    // The corner radius of the board's frame.
    static constexpr double kFrameRadius = 8;

    GridletBoardView(const GridletBoard& board, QColor tertiary, Callbacks callbacks,
                     QWidget* parent);

    void setSpec(const GridletSpec& spec) { m_spec = spec; }

    // Called after every change of the board: cell backgrounds blend to their new colours
    // over 120 ms (a new board starts at its colours).
    void boardChanged(bool newBoard);
    void setCompact(bool compact);

    // The square the board takes: centred, at most the width inside the side margins and at
    // most 460 (390 compact), and no taller than the space it has.
    QRectF square() const;
    QRectF cellRect(int index) const;
    int cellAt(QPointF point) const;

    // The focus ring goes around the square, not around the room the page gives the board.
    QRectF focusRingShape() const override { return square(); }
    qreal focusRingShapeRadius() const override { return kFrameRadius; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    // The first rule that applies: the revealed hidden cell, the selection, the selected
    // cell's value elsewhere, a given, an open cell.
    QColor backgroundOf(int i) const;
    QColor shownBackground(int i) const;

    const GridletBoard& m_board;
    GridletSpec m_spec;
    QColor m_tertiary;
    Callbacks m_callbacks;
    bool m_keyboardCursor = false;
    AnimatedValue* m_blend;
    std::vector<QColor> m_from;
    std::vector<QColor> m_to;
    bool m_compact = false;
};

}  // namespace vaylo
