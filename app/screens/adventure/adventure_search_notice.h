// The scout's search notice: its message with an icon and a "MANUAL READY" pill, toned for an
// offline search or a manual one, and announced as a live region.
//
// Threading: UI thread only.
#pragma once

#include "app/screens/adventure/adventure_scout_style.h"

#include <QColor>
#include <QWidget>

class QLabel;

namespace vaylo {

class ClampedText;

class LocationSearchNotice : public QWidget {
public:
    explicit LocationSearchNotice(QWidget* parent = nullptr);
    void show(const QString& message, bool offline, const ScoutColors& colors);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_icon;
    ClampedText* m_message;
    QLabel* m_pill;
    QColor m_tone;
};

}  // namespace vaylo
