// ISO-8601 moments as the history stores and shows them.
//
// Threading: pure functions, safe from any thread.
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace vaylo {

// "2026-03-04T05:06:07.089Z": UTC, milliseconds always, microseconds only when not zero (a
// QDateTime carries none, so they never appear for moments read from the clock).
QString formatIsoUtc(const QDateTime& moment);

// Lenient reading of an ISO-8601 date or date-time: "2026-03-04", "2026-03-04 05:06",
// "20260304T050607", fractions of a second of any length, "Z" or an offset such as "+02:00" or
// "-0500". Without a zone the moment is local time. Out-of-range fields roll over
// ("2026-02-30" is 2 March). Anything else, the empty text included, gives nullopt.
std::optional<QDateTime> parseIsoDateTime(const QString& text);

// The moment of a text that parseIsoDateTime reads, written as formatIsoUtc writes it, with the
// digits past the milliseconds that the text gives (at least three, for microseconds) kept: one
// text for every way of writing one moment ("+00:00" or "Z", another zone, no milliseconds).
std::optional<QString> canonicalIsoUtc(const QString& text);

}  // namespace vaylo
