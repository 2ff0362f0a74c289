// The indeterminate circular progress spinner of the share buttons: a rotating arc, painted by
// its owner. It runs only while started and its owner is shown.
//
// Threading: UI thread only.
#pragma once

#include "toolkit/ui/ticker.h"

#include <QColor>
#include <QObject>
#include <QPainter>
#include <QRectF>

namespace vaylo {

class BusySpinner : public QObject {
    Q_OBJECT
public:
    explicit BusySpinner(QWidget* owner);
    ~BusySpinner() override;

    void start();
    void stop();
    bool isRunning() const { return m_ticker->isActive(); }

    void paint(QPainter& painter, const QRectF& box, const QColor& color, double stroke) const;

private:
    QWidget* m_owner;
    Ticker* m_ticker;
    double m_turn = 0;  // 0..1 of a revolution
};

}  // namespace vaylo
