// The dice set builder's two kinds of picture tiles: a room tile (checkable, one per room) and a
// street game card. Each paints the room it is given; the screen reads their clicks.
//
// Ownership: `room` must outlive the tile (the rooms are a static table). Threading: UI thread.
#pragma once

#include "app/game/dice_environment.h"

#include <QAbstractButton>
#include <QString>

namespace vaylo {

// A room tile: backdrop, veil, emoji, check mark and name; the chosen one ringed in its accent.
class EnvironmentTile : public QAbstractButton {
public:
    EnvironmentTile(const DiceEnvironment& room, int height, QWidget* parent);

    const DiceEnvironment& room() const { return m_room; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const DiceEnvironment& m_room;
};

// A street game card: the room's backdrop under a darkening gradient, the icon, title and line.
class GameModeCard : public QAbstractButton {
public:
    GameModeCard(const QString& title, const QString& subtitle, const DiceEnvironment& room,
                 char32_t glyph, bool compact, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QString m_subtitle;
    const DiceEnvironment& m_room;
    char32_t m_glyph;
    bool m_compact;
};

}  // namespace vaylo
