// A small spinning arc that shows the scout is busy: on the search field, the find button and
// the local-scout card. Hidden while it does not run.
//
// Threading: UI thread only.
#pragma once

#include <QColor>
#include <QWidget>

namespace vaylo {

class BusySpinner;

// A small spinning arc.
class SpinnerDot : public QWidget {
public:
    SpinnerDot(QColor color, int size, QWidget* parent = nullptr);
    void setRunning(bool running);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    BusySpinner* m_spinner;
};

}  // namespace vaylo
