/*
 * Reads ISO-8601 date-times leniently and writes them back in one UTC form. parseMoment does all
 * the reading: a regular expression splits the text, the date rolls forward from 1 January, and
 * the time of day is added as one millisecond count, so out-of-range fields carry over instead of
 * failing. parseIsoDateTime keeps only the moment, while canonicalIsoUtc also writes back the
 * fraction digits a QDateTime cannot hold.
 */
#include "app/services/iso_date_time.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace vaylo {

QString formatIsoUtc(const QDateTime& moment) {
    const QDateTime utc = moment.toUTC();
    QString text = utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // QDateTime has millisecond resolution: the microsecond digits would always be zero, and
    // zero microseconds are not written.
    text.append(QLatin1Char('Z'));
    return text;
}

namespace {

struct ParsedMoment {
    QDateTime moment;     // to the millisecond
    QString finerDigits;  // the fraction's digits past the milliseconds, as written
};

std::optional<ParsedMoment> parseMoment(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"                          // date
                       "(?:[ T](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"  // time
                       "( ?[zZ]| ?([-+])(\\d\\d)(?::?(\\d\\d))?)?)?$"));               // zone
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;

    bool ok = false;
    const int year = m.captured(1).toInt(&ok);
    if (!ok)
        return std::nullopt;
    const int month = m.captured(2).toInt();
    const int day = m.captured(3).toInt();
    // Rolling from 1 January makes overflow carry: "2026-02-30" is 1 January plus one month plus
    // 29 days, which is 2 March, and month 00 lands in December of the year before.
    const QDate base = QDate(year, 1, 1).addMonths(month - 1).addDays(day - 1);
    if (!base.isValid())
        return std::nullopt;

    const qint64 hours = m.captured(4).toLongLong();
    const qint64 minutes = m.captured(5).toLongLong();
    const qint64 seconds = m.captured(6).toLongLong();
    // Fractions beyond milliseconds are cut off here (a QDateTime cannot hold them) and kept
    // aside as digits.
    const QString fraction = (m.captured(7) + QStringLiteral("000")).left(3);
    // Padding then cutting to three digits reads ".5" as 500 ms and ".089123" as 89 ms.
    const qint64 millis = fraction.toLongLong();
    const qint64 offsetMs = ((hours * 60 + minutes) * 60 + seconds) * 1000 + millis;

    // Group 8 is the whole zone, a "Z" included, while group 9 is only an offset's sign, so a "Z"
    // leaves midnight UTC unshifted.
    const bool hasZone = m.capturedLength(8) > 0;
    QDateTime start;
    if (hasZone) {
        start = QDateTime(base, QTime(0, 0), QTimeZone::utc());
        if (m.capturedLength(9) > 0) {
            const int sign = m.captured(9) == QLatin1String("-") ? -1 : 1;
            const qint64 zoneMinutes =
                m.captured(10).toLongLong() * 60 + m.captured(11).toLongLong();
            // Local time = UTC + offset, so UTC = local time - offset.
            start = start.addSecs(-sign * zoneMinutes * 60);
        }
    } else {
        start = QDateTime(base, QTime(0, 0));
    }
    if (!start.isValid())
        return std::nullopt;
    // finerDigits holds the fraction past its third digit and is empty when the text gives three
    // digits or fewer.
    return ParsedMoment{start.addMSecs(offsetMs), m.captured(7).mid(3)};
}

}  // namespace

std::optional<QDateTime> parseIsoDateTime(const QString& text) {
    const std::optional<ParsedMoment> parsed = parseMoment(text);
    if (!parsed)
        return std::nullopt;
    return parsed->moment;
}

std::optional<QString> canonicalIsoUtc(const QString& text) {
    const std::optional<ParsedMoment> parsed = parseMoment(text);
    if (!parsed)
        return std::nullopt;
    QString finer = parsed->finerDigits;
    // Trailing zeros are dropped, then the rest is padded to three digits: ".0891" gives
    // "...089100Z", ".089000" gives "...089Z", and ".0891234" keeps "1234" because leftJustified
    // never cuts.
    while (finer.endsWith(QLatin1Char('0')))
        finer.chop(1);
    QString canonical = formatIsoUtc(parsed->moment);
    if (!finer.isEmpty())
        canonical.insert(canonical.size() - 1, finer.leftJustified(3, QLatin1Char('0')));
    return canonical;
}

}  // namespace vaylo
