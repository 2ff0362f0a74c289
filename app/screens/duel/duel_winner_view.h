// The duel's winner view: the trophy, "FATE HAS SPOKEN", the winner's name, the pairing, the
// game's hits and duration, PLAY AGAIN and BACK TO CHOICES, a share button in the bottom-right
// corner and one burst of confetti when the view opens. Drawn in blue when the first option won,
// else in red. No title bar.
//
// The view comes up where the players were tapping: for a moment (PressGuard) its buttons ignore
// presses, so a tap meant for the puck does not replay or leave the duel.
//
// Threading: UI thread only.
#pragma once

#include <QWidget>

#include <functional>

namespace vaylo {

class Clock;
class ConfettiEmitter;
class PressGuard;
class ShareCardService;
class ShareFab;
struct ShareRequest;

struct DuelResult {
    QString winner;
    QString firstName;
    QString secondName;
    bool winnerIsFirst = true;
    int hits = 0;
    double duration = 0;
};

class DuelWinnerView : public QWidget {
    Q_OBJECT
public:
    DuelWinnerView(DuelResult result, QString themeName, ShareCardService& shares,
                   const Clock& clock, std::function<void()> onPlayAgain,
                   std::function<void()> onBack, bool compact, QWidget* parent = nullptr);
    ~DuelWinnerView() override;

    const DuelResult& result() const { return m_result; }
    // What the share button shares.
    static ShareRequest shareRequest(const DuelResult& result, const QString& themeName);
    // "12 HITS", "8.4 SEC".
    static QString hitsText(int hits);
    static QString durationText(double seconds);

    ShareFab* shareButton() const { return m_share; }
    QWidget* playAgainButton() const { return m_again; }
    QWidget* backButton() const { return m_back; }
    ConfettiEmitter* confetti() const { return m_confetti; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    DuelResult m_result;
    QWidget* m_scroll;
    QWidget* m_again;
    QWidget* m_back;
    ShareFab* m_share;
    PressGuard* m_guard;
    ConfettiEmitter* m_confetti;
};

}  // namespace vaylo
