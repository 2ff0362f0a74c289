// The roller's app bar: the back button, the mode's title with the room line under it, and the
// rooms and themes buttons. It owns these widgets and shows what the session and the active
// theme say; the screen decides what its buttons do.
//
// Threading: UI thread only.
#pragma once

#include <QWidget>

class QToolButton;

namespace vaylo {

struct CosmeticTheme;
class DiceRollSession;
class EmojiText;
class JuiceTitle;

class DiceRollAppBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 76;

    DiceRollAppBar(const DiceRollSession& session, QWidget* parent);

    // Colours, texts and tooltips from the session and the theme; the room and theme buttons
    // are off while a throw is in flight.
    void showState(const DiceRollSession& session, const CosmeticTheme& theme);
    QToolButton* backButton() const { return m_back; }

signals:
    void backClicked();
    void roomsClicked();
    void themesClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The room line on one line: set smaller, then cut short, where the bar is narrow.
    void fitSubtitle();

    QString m_subtitleText;
    JuiceTitle* m_title = nullptr;
    EmojiText* m_subtitle = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_roomsButton = nullptr;
    QToolButton* m_themesButton = nullptr;
    int m_side = 0;  // width of each side column
};

}  // namespace vaylo
