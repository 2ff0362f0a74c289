// The snack-bar host: one short message at the bottom of the navigator, over every route. A
// message stays for four seconds; a new message replaces the one showing and gets its own four
// seconds. The wait goes through a Scheduler, so tests run it in virtual time. A message that
// does not fit on one line wraps, and a word wider than the bar (a long name it quotes) breaks
// between characters: the bar grows in height and never cuts its text.
//
// The bar never takes a click (it has no actions: a click on it reaches what lies below), and it
// keeps off the controls of the top route and off what the route marks with keepClear (a result
// it shows): when one of them lies where the bar would stand, the bar moves up above it (it
// stays at the bottom only when no free place is left above).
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

    // `scheduler` times the messages; it must outlive the host.
    SnackBarHost(QWidget* parent, Scheduler& scheduler);
    ~SnackBarHost() override;

    // The host of the navigator that holds `widget`, or null.
    static SnackBarHost* of(const QWidget* widget);
    // Marks `widget` as one the bar never covers while it is shown, like a control.
    static void keepClear(QWidget* widget);

    void showMessage(const QString& message);
    void hideCurrent();

    // The message on screen, or an empty string.
    QString currentMessage() const;

    // Places the bar along the bottom of the parent, above any control of the top route that it
    // would cover there.
    void reposition();

    // The bar's colours; the app gives it the active theme's (a raised dark surface by default).
    void setColors(const QColor& background, const QColor& border, const QColor& text);
    QColor textColor() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The label holds the message in lines that fit `width`, the bar's width.
    void breakMessage(int width);

    QString m_message;
    QLabel* m_label;
    Scheduler& m_scheduler;
    QColor m_background = QColor(0xFF2B2930);
    QColor m_border = QColor(0x33FFFFFF);
    QColor m_text = QColor(0xFFE6E1E5);
    Scheduler::TimerId m_timer = 0;
};

}  // namespace vaylo
