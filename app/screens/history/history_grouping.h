// What the history screen derives from the stored entries: the per-type look, the day groups in
// local time and the texts of a row. Plain functions, so the rules are tested without a window.
//
// Threading: pure functions, safe from any thread.
#pragma once

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace vaylo {

// The share title, icon and colour that an entry's type selects.
struct HistoryTypeStyle {
    QString shareTitle;
    char32_t icon;  // Material icons code point
    QColor color;
};

// Exact, case-sensitive match; an unknown type gets the "Vaylo Decision" row.
const HistoryTypeStyle& historyTypeStyle(const QString& type);
// The name a row shows for its type: the tool's own name ("Rozar Izide" for "match_cache",
// "Craps" for "dice_craps"); a type no tool writes reads as itself with its first character
// upper-cased and its underscores as spaces.
QString historyTypeName(const QString& type);

// "Today", "Yesterday", else month/day/year without leading zeros ("12/3/2026").
QString historyDayLabel(const QDate& day, const QDate& today);
// 12-hour clock: "12:07 AM", "1:05 PM".
QString historyClockText(const QTime& time);

// One entry as a row shows it.
struct HistoryRow {
    nlohmann::ordered_json entry;
    QString type;
    QString result;
    QDateTime local;   // the entry's moment in the display time zone
    QString subtitle;  // "Coin Flip · 9:05 AM"
    // The entry's options when it has an "options" array (each element as text).
    std::optional<QStringList> options;
};

struct HistoryDayGroup {
    QString label;
    std::vector<HistoryRow> rows;
};

// Groups entries (newest first) by local day; groups keep the order in which their labels first
// occur, rows keep list order. `now` and `zone` fix "today" and the local time.
std::vector<HistoryDayGroup> groupHistoryEntries(
    const std::vector<nlohmann::ordered_json>& entries, const QDateTime& now,
    const QTimeZone& zone = QTimeZone::systemTimeZone());

// The text of the options dialog: "Options: " and the options joined with ", ".
QString historyOptionsText(const QStringList& options);
// The statistics line of the share card: "3 details saved".
QString historyDetailsSavedText(qsizetype optionCount);

}  // namespace vaylo
