// The roller's command deck: the eyebrow, the hero (the dice icon, "Rolling..." or the result),
// the faces line, the cee-lo rules button, the custom mode's set card or the games' status card,
// the main button and the loading bar. It owns these widgets and its form (beside the arena or
// under it, compact, short), shows what the session says, and keeps the keyboard focus on itself
// while the main button cannot throw, handing it back to the main button when it can.
//
// Reads the screen's session, which must outlive it. Threading: UI thread only.
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vaylo {

struct CosmeticTheme;
class DiceRollSession;
class JuiceButton;
class JuicyResultText;

// The deck's form for one size of the body.
struct DiceDeckForm {
    bool side = false;       // beside the arena (else under it)
    bool compact = false;    // a side deck in a low window: no faces line, smaller hero
    bool shortDeck = false;  // a bottom deck in a low body: the faces line on one line
    bool operator==(const DiceDeckForm&) const = default;
};

class DiceRollCommandDeck : public QWidget {
    Q_OBJECT
public:
    DiceRollCommandDeck(const DiceRollSession& session, QWidget* parent);

    const DiceDeckForm& form() const { return m_form; }
    void setForm(const DiceDeckForm& form) { m_form = form; }
    // Margins, spacing and the side deck's width for a body of this size.
    void fitTo(QSize body);

    // Everything from the session and the theme. `shareLeaving`: the share button holds the
    // focus and is about to hide.
    void showState(const CosmeticTheme& theme, bool shareLeaving);
    // The screen is shown without the focus inside it: the main button takes it, or the deck
    // until the main button can throw.
    void takeFocus();
    // The result (the hero text), which overlays keep clear of.
    QWidget* resultText() const;

signals:
    void rollPressed();
    void rulesClicked();
    void changeSetClicked();

private:
    class CustomSetCard;
    class GameStatusCard;
    class DetailLine;

    void holdFocus();

    const DiceRollSession& m_session;
    DiceDeckForm m_form;
    bool m_focusBackToMain = false;
    QLabel* m_eyebrow = nullptr;
    QWidget* m_heroBox = nullptr;
    QLabel* m_rollingText = nullptr;
    QLabel* m_diceIcon = nullptr;
    JuicyResultText* m_hero = nullptr;
    DetailLine* m_detail = nullptr;
    QPushButton* m_rulesButton = nullptr;
    CustomSetCard* m_setCard = nullptr;
    GameStatusCard* m_statusCard = nullptr;
    JuiceButton* m_mainButton = nullptr;
    QProgressBar* m_progress = nullptr;
};

}  // namespace vaylo
