// The roller's confetti: the celebration burst from the top of the body (2 s) for a result that
// celebrates, and the result confetti over everything for every result. It owns both layers,
// children of the body that ignore the pointer, and colours them from the theme and the room.
// Both fall around the result text, which stays readable while they play.
//
// Threading: UI thread only.
#pragma once

#include <QColor>
#include <QList>
#include <QPointer>

class QWidget;

namespace vaylo {

class ConfettiEmitter;
struct CosmeticTheme;
class JuiceConfetti;

class DiceRollCelebration {
public:
    DiceRollCelebration(QWidget* body, const CosmeticTheme& theme, QColor roomAccent);

    void setColors(const CosmeticTheme& theme, QColor roomAccent);
    // The result text that no confetti covers.
    void keepClearOf(QWidget* result) { m_result = result; }
    // One revealed result: the burst only where it celebrates and motion is not reduced;
    // `resultCount` replays the result confetti.
    void play(bool celebrate, int resultCount, bool reducedMotion);

    // The two layers, bottom to top.
    QList<QWidget*> layers() const;

private:
    ConfettiEmitter* m_burst = nullptr;
    JuiceConfetti* m_resultConfetti = nullptr;
    QPointer<QWidget> m_result;
};

}  // namespace vaylo
