// Places for the city scout: the record of a real place (also the saved-place form), the place
// service the scout asks for destination suggestions and nearby places, and the two pure steps
// that turn catalogue picks and places into the wheel's options.
//
// This build has no live place source: both lookups fail with a fixed message once their input
// is non-trivial, and the scout goes on with catalogue names.
//
// Threading: UI thread only for the service; the functions are pure.
#pragma once

#include "app/screens/adventure/adventure_preferences.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <vector>

namespace vaylo {

struct NearbyAdventurePlace {
    QString placeId;
    QString label;
    QString googleMapsUri;
    QString category;
    QString address;
    std::optional<double> rating;
    std::optional<int> reviewCount;
    std::optional<int> priceLevel;
    std::optional<bool> openNow;

    bool operator==(const NearbyAdventurePlace&) const = default;

    // The five texts always, the four facts only when known, in that order.
    nlohmann::ordered_json toJson() const;
    // Lenient: texts are the text form of any value; numbers from text; wrong types read as
    // unknown; whole numbers are clamped to the int range before conversion.
    static NearbyAdventurePlace fromJson(const nlohmann::ordered_json& object);
};

struct AdventurePlaceSuggestion {
    QString placeId;
    QString mainText;
    QString secondaryText;

    bool operator==(const AdventurePlaceSuggestion&) const = default;
};

class AdventurePlaceException : public std::runtime_error {
public:
    explicit AdventurePlaceException(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

inline const QString kSuggestionsOffMessage =
    QStringLiteral("Live place suggestions are not enabled in this build");
inline const QString kNearbyOffMessage =
    QStringLiteral("Nearby place scouting is not enabled in this build");

class AdventurePlaceService {
public:
    virtual ~AdventurePlaceService() = default;

    // Fewer than 3 characters after trimming: no rows. Otherwise fails (no live source).
    virtual QCoro::Task<std::vector<AdventurePlaceSuggestion>> autocomplete(QString input,
                                                                            QString sessionToken);
    // An empty place id: no places. Otherwise fails (no live source).
    virtual QCoro::Task<std::vector<NearbyAdventurePlace>> nearbyAdventures(
        QString placeId, QString sessionToken, AdventureScoutPreferences preferences);
};

// Up to 8 options: the first round(localShare x 8) places, then curated names, then the other
// places; trimmed, blank and case-insensitive duplicates dropped.
QStringList blendAdventureChoices(const QStringList& curated,
                                  const std::vector<NearbyAdventurePlace>& nearby,
                                  double localShare);

// The curated names, in order, that the destination and places give local evidence for.
QStringList refineCuratedAdventureChoices(const QStringList& curated, const QString& destination,
                                          const std::vector<NearbyAdventurePlace>& nearby);

// Lower case, runs of anything but a-z and 0-9 as one blank, trimmed.
QString normalizeAdventureEvidence(const QString& text);
// Whether a curated name that needs a coast, snow, caves, ... finds it in the evidence text.
bool curatedChoiceHasLocalEvidence(const QString& name, const QString& evidenceText);

}  // namespace vaylo
