/*
 * Turns stored JSON history entries into display data. Lookup tables give each type its share
 * style and display name, and small formatters produce the day label and the 12-hour clock.
 * groupHistoryEntries parses each entry's timestamp, converts it to the display zone and files the
 * row under its day label. The JSON helpers read any member as text, so non-string values still
 * show instead of failing. Nothing here keeps state between calls; the tables are function-local
 * statics built on first use.
 */
#include "app/screens/history/history_grouping.h"

#include "app/services/iso_date_time.h"
#include "app/services/text_cut.h"

#include <map>

namespace vaylo {
namespace {

using Json = nlohmann::ordered_json;

// Strings are used as stored. Any other value becomes its compact JSON text, so 3 reads "3" and
// true reads "true", with invalid UTF-8 replaced rather than throwing.
QString textOf(const Json& value) {
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string&>());
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// A missing member and an explicit null both give an empty string.
QString memberText(const Json& entry, const char* key) {
    const auto it = entry.find(key);
    if (it == entry.end() || it->is_null())
        return {};
    return textOf(*it);
}

// Only the first character changes case; the rest is kept, so "dice_ROLL" becomes "Dice_ROLL".
QString capitalizedFirst(const QString& text) {
    if (text.isEmpty())
        return text;
    // A surrogate pair counts as one character.
    const qsizetype firstLength = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return text.left(firstLength).toUpper() + text.mid(firstLength);
}

}  // namespace

// Returns a reference into a static table, so the result stays valid for the rest of the program.
const HistoryTypeStyle& historyTypeStyle(const QString& type) {
    static const std::map<QString, HistoryTypeStyle> styles = {
        {QStringLiteral("coin"), {QStringLiteral("Coin Flip"), 0xE263, QColor(0xFFFFC107)}},
        {QStringLiteral("wheel"), {QStringLiteral("Wheel Spin"), 0xE6C4, QColor(0xFF3F51B5)}},
        {QStringLiteral("adventure"),
         {QStringLiteral("Adventure Pick"), 0xE55B, QColor(0xFF009688)}},
        {QStringLiteral("dice"), {QStringLiteral("Dice Roll"), 0xEB40, QColor(0xFF2196F3)}},
        {QStringLiteral("duel"), {QStringLiteral("Decision Duel"), 0xE3E7, QColor(0xFFF44336)}},
        {QStringLiteral("bracket"),
         {QStringLiteral("Bracket Champion"), 0xE97A, QColor(0xFFFF5722)}},
        {QStringLiteral("gridlet"), {QStringLiteral("Gridlet Unlock"), 0xF016, QColor(0xFF00BCD4)}},
        {QStringLiteral("lucky_ladder"),
         {QStringLiteral("Dazod Avuzod"), 0xF1A9, QColor(0xFF64FFDA)}},
        {QStringLiteral("quest_roll"), {QStringLiteral("Rizoz Azaz"), 0xE87A, QColor(0xFF7C4DFF)}},
        {QStringLiteral("match_cache"),
         {QStringLiteral("Rozar Izide"), 0xE41D, QColor(0xFFFF4081)}},
    };
    static const HistoryTypeStyle other{QStringLiteral("Vaylo Decision"), 0xE889,
                                        QColor(0xFF9E9E9E)};
    const auto it = styles.find(type);
    return it == styles.end() ? other : it->second;
}

// Unlike the style table, this one also knows the dice variants, and its fallback derives a name
// rather than using one fixed label. For example, "my_tool" is not listed and reads "My tool".
QString historyTypeName(const QString& type) {
    static const std::map<QString, QString> names = {
        {QStringLiteral("coin"), QStringLiteral("Coin Flip")},
        {QStringLiteral("dice"), QStringLiteral("Dice")},
        {QStringLiteral("dice_craps"), QStringLiteral("Craps")},
        {QStringLiteral("dice_cee_lo"), QStringLiteral("Cee-lo")},
        {QStringLiteral("duel"), QStringLiteral("Duel")},
        {QStringLiteral("bracket"), QStringLiteral("Bracket")},
        {QStringLiteral("wheel"), QStringLiteral("Wheel")},
        {QStringLiteral("adventure"), QStringLiteral("Adventure")},
        {QStringLiteral("gridlet"), QStringLiteral("Gridlet")},
        {QStringLiteral("lucky_ladder"), QStringLiteral("Dazod Avuzod")},
        {QStringLiteral("quest_roll"), QStringLiteral("Rizoz Azaz")},
        {QStringLiteral("match_cache"), QStringLiteral("Rozar Izide")},
    };
    const auto it = names.find(type);
    if (it != names.end())
        return it->second;
    QString shown = capitalizedFirst(type);
    shown.replace(QLatin1Char('_'), QLatin1Char(' '));
    return shown;
}

QString historyDayLabel(const QDate& day, const QDate& today) {
    if (day == today)
        return QStringLiteral("Today");
    if (day == today.addDays(-1))
        return QStringLiteral("Yesterday");
    return QStringLiteral("%1/%2/%3").arg(day.month()).arg(day.day()).arg(day.year());
}

QString historyClockText(const QTime& time) {
    const int hour = time.hour();
    // Hours 0 and 12 both show as 12, and only hours below 12 are AM. So 00:30 reads "12:30 AM"
    // and 12:30 reads "12:30 PM".
    const int twelve = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(twelve)
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

std::vector<HistoryDayGroup> groupHistoryEntries(const std::vector<Json>& entries,
                                                 const QDateTime& now, const QTimeZone& zone) {
    // Today is the date of `now` in the display zone, not in UTC, so an entry near midnight lands
    // on the viewer's own day.
    const QDate today = now.toTimeZone(zone).date();
    std::vector<HistoryDayGroup> groups;
    // Non-object entries and entries without a readable timestamp are skipped, so the result can
    // hold fewer rows than the input.
    for (const Json& entry : entries) {
        if (!entry.is_object())
            continue;
        const std::optional<QDateTime> moment = parseIsoDateTime(memberText(entry, "timestamp"));
        if (!moment)
            continue;  // the history service hands out only entries with a readable time

        HistoryRow row;
        row.entry = entry;
        row.type = memberText(entry, "type");
        row.result = memberText(entry, "result");
        row.local = moment->toTimeZone(zone);
        row.subtitle = historyTypeName(row.type) + QString::fromUtf8(" \u00B7 ") +
                       historyClockText(row.local.time());
        const auto options = entry.find("options");
        if (options != entry.end() && options->is_array()) {
            QStringList list;
            for (const Json& option : *options)
                list.append(textOf(option));
            row.options = std::move(list);
        }

        // Groups are looked up by label with a linear search, so same-day entries share a group
        // even when they are not adjacent. With entries newest first, Today comes before Yesterday
        // and older dates.
        const QString label = historyDayLabel(row.local.date(), today);
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const HistoryDayGroup& g) { return g.label == label; });
        if (group == groups.end()) {
            groups.push_back({label, {}});
            group = std::prev(groups.end());
        }
        group->rows.push_back(std::move(row));
    }
    return groups;
}

QString historyOptionsText(const QStringList& options) {
    QStringList quoted;
    quoted.reserve(options.size());
    for (const QString& option : options)
        quoted.append(isolatedText(option));
    return QStringLiteral("Options: ") + quoted.join(QStringLiteral(", "));
}

QString historyDetailsSavedText(qsizetype optionCount) {
    return QStringLiteral("%1 details saved").arg(optionCount);
}

}  // namespace vaylo
