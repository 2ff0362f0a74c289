// The frame of a game page: a transparent bar with a back button, the game's JuiceTitle and its
// actions on the right, over a vertical gradient from the page colour into a tint; the body
// below is the subclass's. Escape goes back like the back button.
//
// Threading: UI thread only.
#pragma once

#include "app/widgets/bar_icon_button.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QHBoxLayout;
class QFontMetricsF;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace vaylo {

class JuiceTitle;

class GamePage : public QWidget {
    Q_OBJECT
public:
    GamePage(const QString& title, QColor titleColor, QWidget* parent = nullptr);

    JuiceTitle* title() const { return m_title; }
    QToolButton* backButton() const { return m_back; }
    // Closes the page through its navigator.
    void goBack();

    // The gradient behind the page: page colour at the top into `tint` at the bottom.
    void setBackground(QColor top, QColor tint);

    // The control of the page's main action in its current state (see setPageMainAction).
    void setMainAction(QWidget* action);

protected:
    // Bar actions, added right to left of the bar's end (the first added stands leftmost).
    void addBarAction(QWidget* action);
    QVBoxLayout* body() const { return m_body; }

    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QToolButton* m_back;
    JuiceTitle* m_title;
    QHBoxLayout* m_actions;
    QVBoxLayout* m_body;
    QColor m_top;
    QColor m_tint;
    QPointer<QWidget> m_mainAction;
};

// A label that shows its text as plain text in `color`.

QLabel* gameLabel(const QString& text, const QColor& color, int pixelSize, int weight,
                  QWidget* parent);

// `text` broken at spaces into at most `maxLines` lines of `width`, the last one cut with an
// ellipsis when the text does not fit.
QStringList wrapElided(const QString& text, const QFontMetricsF& metrics, double width,
                       int maxLines);

// Opens a rules sheet (a modal bottom sheet with a drag handle, sized by its content) holding
// `content` on `background`, and completes when it is dismissed.
QCoro::Task<> showGameRulesSheet(QWidget* context, QWidget* content, QColor background);

}  // namespace vaylo
