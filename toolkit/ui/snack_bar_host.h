// The snack-bar host: one short message at the bottom of the navigator, over every route. A
// message stays for four seconds; a new message replaces the one showing and gets its own four
// seconds. The wait goes through a Scheduler, so tests run it in virtual time.
//
// Threading: UI thread only.
#pragma once

#include "toolkit/base/scheduler.h"

#include <QColor>
#include <QLabel>
#include <QWidget>

#include <chrono>

namespace vaylo {

class SnackBarHost : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDisplayDuration{4000};

    // `scheduler` null means the process-wide one; it must outlive the host.
    explicit SnackBarHost(QWidget* parent, Scheduler* scheduler = nullptr);
    ~SnackBarHost() override;

    // The host of the navigator that holds `widget`, or null.
    static SnackBarHost* of(const QWidget* widget);

    void showMessage(const QString& message);
    void hideCurrent();

    // The message on screen, or an empty string.
    QString currentMessage() const;

    // Places the bar along the bottom of the parent.
    void reposition();

    // The bar's colours; the app gives it the active theme's (a raised dark surface by default).
    void setColors(const QColor& background, const QColor& border, const QColor& text);
    QColor textColor() const { return m_text; }
    QColor backgroundColor() const { return m_background; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_label;
    Scheduler& m_scheduler;
    QColor m_background = QColor(0xFF2B2930);
    QColor m_border = QColor(0x33FFFFFF);
    QColor m_text = QColor(0xFFE6E1E5);
    Scheduler::TimerId m_timer = 0;
};

}  // namespace vaylo
