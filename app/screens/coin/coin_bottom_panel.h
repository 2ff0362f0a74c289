// The coin screen's bottom panel behind its result and hint: a gradient from black at 60 % at the
// bottom to clear at the top.
#pragma once

#include <QWidget>

namespace vaylo {

class CoinBottomPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace vaylo
