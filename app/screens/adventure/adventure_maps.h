// The address the scout opens for a winner: the maps search for "<winner> in <destination>", or a
// place's own maps link when it is an https link to the same maps host. Links read from storage
// are outside input, so anything else (another scheme or host, a malformed address) falls back
// to the search.
//
// Threading: pure functions.
#pragma once

#include <QString>

namespace vaylo {

// "<winner> in <destination>", or the winner alone when the destination is blank.
QString adventureMapsQuery(const QString& winner, const QString& destination);

// https://<maps host>/maps/search/?api=1&query=<query as a URI component>.
QString adventureMapsSearchUrl(const QString& query);

// Whether `link` is an https address on the maps host (no user info, no other port).
bool isTrustedMapsLink(const QString& link);

// The trusted link when there is one, else the search for the query.
QString adventureMapsAddress(const QString& winner, const QString& destination,
                             const QString& link);

}  // namespace vaylo
