// Keeps the controls that come up at the end of a fast tapping game from taking the taps meant
// for the game: for a short while after they appear, presses on them (mouse, touch, Space and
// Enter) are swallowed. The controls look as they are; only the early presses go.
//
// The time comes from the injected clock, so tests move it on in virtual time.
//
// Ownership: a child of the view that holds the controls; the clock must outlive it.
// Threading: UI thread only.
#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <vector>

class QWidget;

namespace vaylo {

class Clock;

class PressGuard : public QObject {
    Q_OBJECT
public:
    // Longer than a player's quickest pair of taps, short enough to go unnoticed.
    static constexpr std::chrono::milliseconds kDefaultDelay{700};

    // The controls ignore presses until `delay` has passed from now.
    PressGuard(const Clock& clock, std::vector<QWidget*> controls, QObject* parent,
               std::chrono::milliseconds delay = kDefaultDelay);

    // True once presses go through.
    bool isOpen() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void release();

    const Clock& m_clock;
    qint64 m_opensAtMs;
    std::vector<QPointer<QWidget>> m_controls;
};

}  // namespace vaylo
