// The history page: the stored decisions grouped by local day, newest first, each with its share
// button; a tap on an entry with options shows them; "Clear All" empties the history after a
// confirmation.
//
// The entries are read once when the page opens and again after each completed clear. Stored
// texts are shown as plain text only.
//
// Ownership: the services and the clock must outlive the page. Threading: UI thread only.
#pragma once

#include "app/screens/history/history_grouping.h"
#include "app/services/app_services.h"
#include "toolkit/base/lifetime_guard.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QToolButton;

namespace vaylo {

class Clock;
class CosmeticService;
class HistoryService;

// What an entry's share button carries to the share service.
struct HistoryShareContent {
    QString title;
    QString result;
    QString detail;
    QString label;
    std::vector<QColor> colors;
    QString buttonText;
    std::optional<QStringList> stats;
};

class HistoryScreen : public QWidget {
    Q_OBJECT
public:
    using ShareButtonFactory =
        std::function<QWidget*(const HistoryShareContent& content, QWidget* parent)>;

    enum class State { loading, empty, list };

    static inline const QString kClearFailedMessage =
        QStringLiteral("History could not be cleared. Try again.");
    // The data file cannot be written until its permissions change: another try will not help.
    static inline const QString kClearImpossibleMessage =
        QStringLiteral("History could not be cleared: the data file cannot be written.");

    // `makeShareButton` null: rows have no share button.
    HistoryScreen(AppServices services, ShareButtonFactory makeShareButton,
                  QWidget* parent = nullptr);
    ~HistoryScreen() override;

    State state() const { return m_state; }
    // The groups on screen (empty while loading and in the empty state).
    const std::vector<HistoryDayGroup>& groups() const { return m_groups; }
    // What a row's share button carries.
    HistoryShareContent shareContentFor(const HistoryRow& row, const QString& dayLabel) const;

    // Asks for confirmation, then clears the history and reads it again.
    QCoro::Task<> confirmClear();
    // Shows the options of the row (group, index) when it has any.
    QCoro::Task<> showOptions(int group, int index);

signals:
    // After each finished read, with the new state on screen.
    void entriesShown();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> load();
    void showGroups(std::vector<HistoryDayGroup> groups);
    QWidget* buildRow(const HistoryRow& row, const QString& dayLabel, int group, int index);

    AppServices m_services;
    ShareButtonFactory m_makeShareButton;
    const Clock& m_clock;
    State m_state = State::loading;
    std::vector<HistoryDayGroup> m_groups;
    // Ended first thing in the destructor; runs lapse with it.
    LifetimeGuard m_lifetime;
    RunGuard m_reads{m_lifetime};

    QToolButton* m_back;
    QToolButton* m_clear;
    QStackedLayout* m_pages;
    QWidget* m_loading;
    QWidget* m_empty;
    QScrollArea* m_scroll;
};

}  // namespace vaylo
