// The die area of the Dazod Avuzod page: a dark rounded box (clipped to its rounded shape)
// that holds the die's view and its badges; Enter and Space act like a tap on the die.
//
// Threading: UI thread only.
#pragma once

#include <QWidget>

#include <functional>

namespace vaylo {

class RaceDieBox : public QWidget {
public:
    RaceDieBox(std::function<void()> onActivate, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> m_onActivate;
};

}  // namespace vaylo
