// The duel's winner view: the trophy, "FATE HAS SPOKEN", the winner's name, the pairing, the
// game's hits and duration, PLAY AGAIN and BACK TO CHOICES, a share button in the bottom-right
// corner and one burst of confetti when the view opens. Drawn in blue when the first option won,
// else in red. No title bar.
//
// Threading: UI thread only.
#pragma once

#include <QWidget>

#include <functional>

namespace vaylo {

class ConfettiEmitter;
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
                   std::function<void()> onPlayAgain, std::function<void()> onBack, bool compact,
                   QWidget* parent = nullptr);
    ~DuelWinnerView() override;

    const DuelResult& result() const { return m_result; }
    // What the share button shares.
    static ShareRequest shareRequest(const DuelResult& result, const QString& themeName);
    // "12 HITS", "8.4 SEC".
    static QString hitsText(int hits);
    static QString durationText(double seconds);

    ShareFab* shareButton() const { return m_share; }
    ConfettiEmitter* confetti() const { return m_confetti; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    DuelResult m_result;
    QWidget* m_scroll;
    ShareFab* m_share;
    ConfettiEmitter* m_confetti;
};

}  // namespace vaylo
