/*
 * Paints a GridletBoard as a square grid and turns mouse presses, key presses and focus changes
 * into the page's callbacks without changing the board itself. boardChanged stores each cell's
 * target background in m_to and, unless the board is new, the colour now on screen in m_from.
 * m_blend then runs from 0 to 1, and on every frame shownBackground blends between the two.
 * square() sets the geometry that cellRect, cellAt, painting and the focus ring share, so a press
 * and its paint land on the same cell. m_keyboardCursor decides whether the selection ring is
 * drawn: handled keys and keyboard focus set it, and mouse presses clear it.
 */
#include "app/screens/games/gridlet/gridlet_board_view.h"

#include "app/screens/games/common/game_colors.h"
#include "app/screens/games/gridlet/gridlet_paint.h"
#include "app/screens/games/gridlet/gridlet_screen.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/widgets/animated_value.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vaylo {

using gridlet::kLightAmber;
using gridlet::qs;

namespace {

// The wrong-entry red comes from the screen's constant, so the board paint and
// GridletScreen::entryColor test against the same colour.
constexpr QRgb kWrongRed = GridletScreen::kWrongColor;

}  // namespace

// m_blend starts at 1.0, so before any blend runs the view shows m_to directly. Each step of the
// 120 ms ease-out calls update() to repaint.
GridletBoardView::GridletBoardView(const GridletBoard& board, QColor tertiary, Callbacks callbacks,
                                   QWidget* parent)
    : QWidget(parent),
      m_board(board),
      m_tertiary(tertiary),
      m_callbacks(std::move(callbacks)),
      m_blend(new AnimatedValue(this, 1.0, std::chrono::milliseconds(120), Curve::easeOut,
                                [this] { update(); })) {
    setAccessibleName(QStringLiteral("Gridlet board"));
    setAccessibleDescription(
        QStringLiteral("Arrow keys move between cells, number keys place a symbol, "
                       "Backspace clears the cell"));
    // Strong focus lets both Tab and a click give the board the keyboard focus that keyPressEvent
    // needs to pass keys to onKey.
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(140, 140);
}

void GridletBoardView::boardChanged(bool newBoard) {
    // Targets are recomputed for every cell from the board's current state. A board with no puzzle
    // gives an empty vector.
    std::vector<QColor> next(static_cast<std::size_t>(m_board.cellCount()));
    for (int i = 0; i < m_board.cellCount(); ++i)
        next[static_cast<std::size_t>(i)] = backgroundOf(i);
    // A new puzzle, or a change of cell count (say 36 cells to 81), has no old colours to blend
    // from. Both ends are set to the targets and the blend is parked at 1.
    if (newBoard || next.size() != m_to.size()) {
        m_from = next;
        m_to = std::move(next);
        m_blend->jumpTo(1.0);
    } else {
        // m_from takes the colour on screen now, read before m_to is replaced. A blend interrupted
        // halfway therefore restarts from its halfway colour instead of jumping.
        for (std::size_t i = 0; i < m_to.size(); ++i)
            m_from[i] = shownBackground(static_cast<int>(i));
        m_to = std::move(next);
        // The blend restarts on every call, even when no colour changed. Equal ends simply paint a
        // steady colour.
        m_blend->jumpTo(0.0);
        m_blend->animateTo(1.0);
    }
    update();
}

void GridletBoardView::setCompact(bool compact) {
    m_compact = compact;
    update();
}

QRectF GridletBoardView::square() const {
    // Example: a 600x500 widget that is not compact gives side = min(600-32, 460, 500) = 460,
    // placed at (70, 20). A widget narrower than its margins clamps to side 0, an empty square.
    const double margin = m_compact ? 10 : 16;
    const double side = std::max(
        0.0, std::min({width() - 2 * margin, m_compact ? 390.0 : 460.0, double(height())}));
    return {(width() - side) / 2, (height() - side) / 2, side, side};
}

QRectF GridletBoardView::cellRect(int index) const {
    const int n = m_board.size();
    // Returns an empty rect when there is no puzzle or the index is outside 0..n*n-1.
    if (n == 0 || index < 0 || index >= n * n)
        return {};
    const QRectF box = square();
    const double cell = box.width() / n;
    return {box.left() + (index % n) * cell, box.top() + (index / n) * cell, cell, cell};
}

int GridletBoardView::cellAt(QPointF point) const {
    const int n = m_board.size();
    const QRectF box = square();
    // -1 means no puzzle or a point outside the square, and mousePressEvent treats it as a miss.
    if (n == 0 || !box.contains(point))
        return -1;
    // The clamp keeps a point exactly on the right or bottom edge, where the division gives n, in
    // the last column or row. Example: n=6, side 460, a point 230 px from the left gives int(3.0)
    // = column 3.
    const int col = std::clamp(int((point.x() - box.left()) / box.width() * n), 0, n - 1);
    const int row = std::clamp(int((point.y() - box.top()) / box.height() * n), 0, n - 1);
    return row * n + col;
}

void GridletBoardView::mousePressEvent(QMouseEvent* event) {
    // Any press, even a miss or a non-left button, hides the keyboard ring. Only a left press on a
    // cell reaches onTap.
    m_keyboardCursor = false;
    const int cell = cellAt(event->position());
    if (cell >= 0 && event->button() == Qt::LeftButton)
        m_callbacks.onTap(cell);
}

void GridletBoardView::keyPressEvent(QKeyEvent* event) {
    // onKey may be empty. A key it does not use goes to QWidget's handler, which ignores it so the
    // parent can receive it.
    if (m_callbacks.onKey && m_callbacks.onKey(event)) {
        m_keyboardCursor = true;
        update();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void GridletBoardView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Focus from Tab or any other non-mouse reason shows the ring and lets the page choose a
    // starting cell through onKeyboardFocus. Focus from a click leaves selection to the tap.
    m_keyboardCursor = event->reason() != Qt::MouseFocusReason;
    if (m_keyboardCursor && m_callbacks.onKeyboardFocus)
        m_callbacks.onKeyboardFocus();
    update();
}

void GridletBoardView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // Repaints so the ring disappears, because paintEvent draws it only while hasFocus().
    update();
}

void GridletBoardView::paintEvent(QPaintEvent*) {
    const int n = m_board.size();
    if (n == 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = square();
    const double cell = box.width() / n;
    const int hidden = m_board.puzzle().hiddenIndex;
    const bool done = m_board.completed();
    // Emoji shrink as the grid grows: 20 px for 9x9, 27 for 6x6 and 38 for any other size, each a
    // few pixels smaller when compact.
    const int tokenSize = n == 9   ? (m_compact ? 18 : 20)
                          : n == 6 ? (m_compact ? 24 : 27)
                                   : (m_compact ? 32 : 38);
    const QFont tokenFont = emojiFont(tokenSize);
    QPainterPath frame;
    frame.addRoundedRect(box, kFrameRadius, kFrameRadius);
    p.save();
    // Clipping to the rounded frame trims the corner cells' fills and lines to the curve.
    // restore() afterwards lets the frame outline draw unclipped.
    p.setClipPath(frame);
    for (int i = 0; i < n * n; ++i) {
        const int row = i / n;
        const int col = i % n;
        const QRectF r(box.left() + col * cell, box.top() + row * cell, cell, cell);
        const int value = m_board.entries()[static_cast<std::size_t>(i)];
        const QColor background = shownBackground(i);
        p.fillRect(r, background);

        // Box edges 1.8 wide, inner lines 0.4.
        const auto line = [&p](QPointF a, QPointF b, bool heavy) {
            p.setPen(QPen(QColor(255, 255, 255, heavy ? 150 : 70), heavy ? 1.8 : 0.4));
            p.drawLine(a, b);
        };
        // An edge is heavy where a box starts or ends. With boxRows 2, rows 0, 2 and 4 get a heavy
        // top and rows 1, 3 and 5 a heavy bottom. The two cells that share an edge both draw it
        // and agree on its weight.
        line(r.topLeft(), r.topRight(), row % m_spec.boxRows == 0);
        line(r.bottomLeft(), r.bottomRight(), (row + 1) % m_spec.boxRows == 0);
        line(r.topLeft(), r.bottomLeft(), col % m_spec.boxCols == 0);
        line(r.topRight(), r.bottomRight(), (col + 1) % m_spec.boxCols == 0);

        // Empty cells show only their background and lines.
        if (value == 0)
            continue;
        const bool wrong = m_board.isWrong(i);
        if (wrong) {
            // Red means wrong in every theme: a red wash and ring, not only the mark.
            p.fillRect(r, withOpacity(QColor(kWrongRed), 0.30));
            p.setPen(QPen(QColor(kWrongRed), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(2, 2, -2, -2));
        }
        // Priority order: wrong, then the revealed hidden cell, then a given. Anything left is a
        // right entry by the player.
        QColor tokenColor;
        if (wrong)
            tokenColor = QColor(kWrongRed);
        else if (done && i == hidden)
            tokenColor = QColor(kLightAmber);
        else if (m_board.isLocked(i))
            tokenColor = Qt::white;
        else
            tokenColor = GridletScreen::entryColor(m_tertiary);
        const QString label = qs(m_board.labelFor(value));
        p.setFont(tokenFont);
        // A dark copy 2 px lower gives the glyph a drop shadow.
        p.setPen(QColor(0, 0, 0, 110));
        p.drawText(r.translated(0, 2), Qt::AlignCenter, label);
        // Colour emoji keep their own colours; the token colour shows as an underline glow
        // so wrong and revealed entries stay visible.
        p.setPen(tokenColor);
        p.drawText(r, Qt::AlignCenter, label);
        // The bar under the glyph is drawn for every cell except a given that is neither wrong nor
        // the revealed cell.
        if (m_board.isWrong(i) || (done && i == hidden) || !m_board.isLocked(i)) {
            p.setPen(Qt::NoPen);
            p.setBrush(withOpacity(tokenColor, 0.85));
            const double w = cell * 0.46;
            p.drawRoundedRect(QRectF(r.center().x() - w / 2, r.bottom() - cell * 0.14, w, 3), 1.5,
                              1.5);
        }
    }
    p.restore();
    p.setPen(QPen(QColor(255, 255, 255, 190), 2));
    p.setBrush(Qt::NoBrush);
    // The outline is inset 1 px so the 2 px pen stays within the square.
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), kFrameRadius, kFrameRadius);
    // The keyboard's cell: a ring while the board has the keyboard focus.
    if (hasFocus() && m_keyboardCursor && m_board.selected()) {
        p.setPen(QPen(Qt::white, 3));
        p.drawRoundedRect(cellRect(*m_board.selected()).adjusted(2.5, 2.5, -2.5, -2.5), 4, 4);
    }
}

QColor GridletBoardView::backgroundOf(int i) const {
    const auto selected = m_board.selected();
    // selectedValue is 0 when nothing is selected or the selected cell is empty, which turns off
    // the same-value highlight.
    const int selectedValue = selected ? m_board.entries()[static_cast<std::size_t>(*selected)] : 0;
    const int value = m_board.entries()[static_cast<std::size_t>(i)];
    if (m_board.completed() && i == m_board.puzzle().hiddenIndex)
        return withOpacity(QColor(game_colors::kAmber), 0.26);
    if (selected && *selected == i)
        return withOpacity(m_tertiary, 0.26);
    // Example: if the selected cell holds 3, every other cell holding 3, given or entered, gets
    // the 10% white wash.
    if (selectedValue != 0 && value == selectedValue)
        return QColor(255, 255, 255, int(0.10 * 255));
    if (m_board.isLocked(i))
        return QColor(255, 255, 255, int(0.08 * 255));
    return QColor(255, 255, 255, int(0.03 * 255));
}

QColor GridletBoardView::shownBackground(int i) const {
    const auto index = static_cast<std::size_t>(i);
    // Before the first boardChanged, or after the cell count changes, no colours are stored for
    // this index, so the target colour is used directly.
    if (index >= m_to.size())
        return backgroundOf(i);
    // The clamp keeps the blend between the two stored colours even if the animated value leaves
    // 0..1.
    return lerpColor(m_from[index], m_to[index], std::clamp(m_blend->value(), 0.0, 1.0));
}

}  // namespace vaylo
