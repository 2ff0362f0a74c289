// The roller's painted pieces: the body's backdrop, the arena panel, the box the stage fills, the
// room tint over the stage, the toss guide, the set card and the games' status card. They read
// the screen's session and toss input and keep no state of their own beyond what they show.
//
// Private to the roller (nested in DiceRollScreen). Threading: UI thread only.
#pragma once

#include "app/screens/dice/dice_roll_screen.h"
#include "app/widgets/decorative_overlay.h"

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace vaylo {

// The body: the room's backdrop under a radial veil.
class DiceRollScreen::Body : public QWidget {
public:
    Body(DiceRollScreen* screen, QWidget* parent) : QWidget(parent), m_screen(screen) {}

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    DiceRollScreen* m_screen;
};

// The arena's rounded panel.
class DiceRollScreen::Arena : public QWidget {
public:
    Arena(DiceRollScreen* screen, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DiceRollScreen* m_screen;
};

// The box the stage fills: the arena's coordinates for the toss and the scene capture.
class DiceRollScreen::SceneBox : public QWidget {
public:
    SceneBox(DiceRollScreen* screen, QWidget* parent);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    DiceRollScreen* m_screen;
};

// The room's backdrop over the stage, faint and tinted with the room's accent.
class DiceRollScreen::RoomTint : public DecorativeOverlay {
public:
    RoomTint(const DiceRollSession& session, QWidget* parent)
        : DecorativeOverlay(parent), m_session(session) {}

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const DiceRollSession& m_session;
};

// The aim line, arrowhead and dot while the dice are held, and the power badge.
class DiceRollScreen::TossGuide : public DecorativeOverlay {
public:
    TossGuide(DiceRollScreen* screen, QWidget* parent)
        : DecorativeOverlay(parent), m_screen(screen) {}

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DiceRollScreen* m_screen;
};

// The custom mode's set card: tap to change the dice.
class DiceRollScreen::SetCard : public QAbstractButton {
public:
    explicit SetCard(QWidget* parent);
    // `shorter`: forms of the text that keep the set, tried before the text is cut.
    void setContent(const QString& text, const QColor& accent, const QStringList& shorter = {});

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_accent = Qt::white;
    QStringList m_shorter;
};

// The deck's detail line (a result's faces): wrapped, or on one line cut to its width with an
// ellipsis where the deck has room for one line only. The whole line stays its accessible name.
class DiceRollScreen::DetailLine : public QLabel {
public:
    explicit DetailLine(QWidget* parent);
    void setLine(const QString& line, bool oneLine);
    QString line() const { return m_line; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();
    QString m_line;
    bool m_oneLine = false;
};

// The games' status card: the state of the game, green after a win, red after a loss.
class DiceRollScreen::StatusCard : public QWidget {
public:
    explicit StatusCard(QWidget* parent);
    void setContent(const QString& title, const QString& detail, const QColor& color, bool compact);
    QString title() const { return m_title->text(); }
    QString detail() const { return m_detail->text(); }
    QColor color() const { return m_color; }

private:
    QLabel* m_title;
    QLabel* m_detail;
    QColor m_color;
};

}  // namespace vaylo
