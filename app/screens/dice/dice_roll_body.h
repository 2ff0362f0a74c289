// The roller's body under the app bar: the room's backdrop under a radial veil, and the layout of
// the arena and the command deck, side by side in a wide window and one above the other
// otherwise. It picks the deck's form for its size, places the arena's corner widget and keeps
// the widgets laid over everything (share button, confetti) on top.
//
// Reads the screen's session, which must outlive it. Threading: UI thread only.
#pragma once

#include "app/screens/dice/dice_roll_command_deck.h"

#include <QList>
#include <QWidget>

class QBoxLayout;

namespace vaylo {

class DiceRollArena;
class DiceRollSession;

class DiceRollBody : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSideDeckMinWidth = 700;
    // A side deck in a screen lower than this is compact.
    static constexpr int kCompactHeight = 500;
    // The bottom deck's arena never gets less than this.
    static constexpr int kArenaMinHeight = 170;
    // A bottom deck in a body lower than this leaves out its detail line.
    static constexpr int kShortBodyHeight = 540;

    // Which deck form a body of this size takes (side deck when wide enough and not tall).
    static bool usesSideDeck(QSize body);

    // `screen`: the parent, whose height decides a compact deck.
    DiceRollBody(const DiceRollSession& session, QWidget* screen);

    // The arena and the deck, laid out in this order.
    void setContent(DiceRollArena* arena, DiceRollCommandDeck* deck);
    // The widgets laid over the body, raised in this order after every layout. Nothing is laid
    // out before they are given.
    void setOverlays(QList<QWidget*> overlays);

    // The deck's form for the body's size; formChanged when it changes.
    void applyLayout();

signals:
    void formChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const DiceRollSession& m_session;
    QBoxLayout* m_main = nullptr;
    DiceRollArena* m_arena = nullptr;
    DiceRollCommandDeck* m_deck = nullptr;
    QList<QWidget*> m_overlays;
    bool m_formSet = false;
};

}  // namespace vaylo
