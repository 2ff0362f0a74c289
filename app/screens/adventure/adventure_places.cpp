/*
 * Turns place records to and from JSON, stands in for the place lookups, and shapes the wheel's
 * options. fromJson reads each field leniently through the local helpers, so a missing or
 * wrong-typed value reads as unknown rather than failing. Both lookups return nothing for trivial
 * input and otherwise throw. refineCuratedAdventureChoices first drops catalogue names that lack
 * local support in the evidence rules. Then blendAdventureChoices mixes what is left with the
 * places into at most eight options.
 */
#include "app/screens/adventure/adventure_places.h"

#include "app/services/json_text_form.h"

#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

namespace vaylo {
namespace {

using Json = nlohmann::ordered_json;

// A rule applies to a curated name containing any trigger; the name survives only if the evidence
// text contains at least one evidence word.
struct EvidenceRule {
    std::vector<const char*> triggers;
    std::vector<const char*> evidence;
};

const std::vector<EvidenceRule>& evidenceRules() {
    static const std::vector<EvidenceRule> rules{
        {{"hot spring", "public bathhouse"},
         {"hot spring", "thermal bath", "bathhouse", "iceland", "japan", "colorado", "arkansas"}},
        {{"hammam", "turkish bath"}, {"hammam", "turkish bath", "turkey", "istanbul"}},
        {{"whale watching", "surfing", "boogie boarding", "scuba", "snorkeling", "lighthouse",
          "public beach", "beach bonfire"},
         {"ocean", "sea", "coast", "coastal", "beach", "harbor", "harbour", "marina", "lighthouse",
          "whale", "surf", "scuba", "snorkel", "island", "hawaii", "alaska"}},
        {{"mine tour", "caverns", "caves", "waterfall", "grotto", "whitewater rafting"},
         {"mine", "mining", "coal", "cavern", "cave", "waterfall", "grotto", "whitewater", "rapids",
          "canyon", "mountain"}},
        {{"snowshoeing", "cross country skiing"},
         {"snow", "ski", "mountain", "alaska", "colorado", "vermont", "winter"}},
    };
    return rules;
}

constexpr const char* kNicheMuseumWords[] = {
    "wax", "maritime", "transportation", "textile", "shoe", "clock", "spy", "neon", "pinball"};

// Plain substring matching, so a word found inside a longer word also counts.
bool containsAny(const QString& text, const std::vector<const char*>& words) {
    return std::any_of(words.begin(), words.end(),
                       [&](const char* word) { return text.contains(QLatin1String(word)); });
}

QString textOf(const Json& object, const char* key) {
    return QString::fromStdString(jsonMemberText(object, key));
}

// A JSON number is used directly; anything else is read through its text form, and unparsable,
// infinite or NaN text reads as unknown.
std::optional<double> asDouble(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it != object.end() && it->is_number())
        return it->get<double>();
    bool ok = false;
    const double value = textOf(object, key).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> asInt(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it != object.end() && it->is_number()) {
        // The int bounds go to clampedJsonInteger; if it yields nothing, the value is unknown.
        const auto value = clampedJsonInteger(*it, INT_MIN, INT_MAX);
        return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
    }
    bool ok = false;
    const qlonglong value = textOf(object, key).trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    // Text is parsed as 64-bit first and then clamped, so "9999999999" becomes INT_MAX instead of
    // wrapping.
    return static_cast<int>(std::clamp<qlonglong>(value, INT_MIN, INT_MAX));
}

}  // namespace

Json NearbyAdventurePlace::toJson() const {
    Json json = Json::object();
    json["place_id"] = placeId.toStdString();
    json["label"] = label.toStdString();
    json["google_maps_uri"] = googleMapsUri.toStdString();
    json["category"] = category.toStdString();
    json["address"] = address.toStdString();
    // The optional facts get a key only when they are set, so fromJson reads an absent key back as
    // unknown.
    if (rating)
        json["rating"] = *rating;
    if (reviewCount)
        json["review_count"] = *reviewCount;
    if (priceLevel)
        json["price_level"] = *priceLevel;
    if (openNow)
        json["open_now"] = *openNow;
    return json;
}

NearbyAdventurePlace NearbyAdventurePlace::fromJson(const Json& object) {
    NearbyAdventurePlace place;
    place.placeId = textOf(object, "place_id");
    place.label = textOf(object, "label");
    place.googleMapsUri = textOf(object, "google_maps_uri");
    place.category = textOf(object, "category");
    place.address = textOf(object, "address");
    place.rating = asDouble(object, "rating");
    place.reviewCount = asInt(object, "review_count");
    place.priceLevel = asInt(object, "price_level");
    const auto open = object.find("open_now");
    // Only a real JSON boolean counts; "true" as text leaves openNow unknown.
    if (open != object.end() && open->is_boolean())
        place.openNow = open->get<bool>();
    return place;
}

QCoro::Task<std::vector<AdventurePlaceSuggestion>> AdventurePlaceService::autocomplete(
    QString input, QString /*sessionToken*/) {
    // Fewer than 3 characters after trimming is an empty result; anything longer throws, and the
    // caller sees the error when it awaits the task.
    if (input.trimmed().size() < 3)
        co_return {};
    throw AdventurePlaceException(kSuggestionsOffMessage);
}

QCoro::Task<std::vector<NearbyAdventurePlace>> AdventurePlaceService::nearbyAdventures(
    QString placeId, QString /*sessionToken*/, AdventureScoutPreferences /*preferences*/) {
    // An empty id gives an empty list; any other id throws.
    if (placeId.isEmpty())
        co_return {};
    throw AdventurePlaceException(kNearbyOffMessage);
}

QStringList blendAdventureChoices(const QStringList& curated,
                                  const std::vector<NearbyAdventurePlace>& nearby,
                                  double localShare) {
    constexpr qsizetype kMax = 8;
    QStringList result;
    std::set<QString> seen;
    auto add = [&](const QString& text) {
        const QString t = text.trimmed();
        // Duplicates are found by their lower-case form, and the first spelling wins, so a curated
        // name equal to a place label is kept once.
        if (t.isEmpty() || !seen.insert(t.toLower()).second)
            return;
        result.push_back(t);
    };
    std::size_t leading = 0;
    if (!nearby.empty() && !std::isnan(localShare))
        leading = static_cast<std::size_t>(std::lround(std::clamp(localShare, 0.0, 1.0) * 8));
    // With only 4 places, the leading count drops to 4.
    leading = std::min(leading, nearby.size());
    for (std::size_t i = 0; i < leading; ++i)
        add(nearby[i].label);
    // Curated names fill the list up to 8. The places not used as leaders come after them and only
    // fill the slots that are left.
    for (const QString& name : curated) {
        if (result.size() >= kMax)
            break;
        add(name);
    }
    for (std::size_t i = leading; i < nearby.size() && result.size() < kMax; ++i)
        add(nearby[i].label);
    return result;
}

QString normalizeAdventureEvidence(const QString& text) {
    // Example: "Hot-Spring's Bath!" becomes "hot spring s bath".
    static const QRegularExpression nonWord(QStringLiteral("[^a-z0-9]+"));
    return text.toLower().replace(nonWord, QStringLiteral(" ")).simplified();
}

bool curatedChoiceHasLocalEvidence(const QString& name, const QString& evidenceText) {
    // Only the name is normalised here; the evidence text must already be in normalised form, as
    // refineCuratedAdventureChoices provides.
    const QString a = normalizeAdventureEvidence(name);
    for (const EvidenceRule& rule : evidenceRules()) {
        // Example: "Whale watching tour" with evidence "denver" hits a trigger, matches no
        // evidence word, and is dropped.
        if (containsAny(a, rule.triggers) && !containsAny(evidenceText, rule.evidence))
            return false;
    }
    for (const char* word : kNicheMuseumWords) {
        // Example: "Wax Museum" needs "wax" somewhere in the evidence.
        if (a.contains(QLatin1String(word) + QLatin1String(" museum")) &&
            !evidenceText.contains(QLatin1String(word)))
            return false;
    }
    return true;
}

QStringList refineCuratedAdventureChoices(const QStringList& curated, const QString& destination,
                                          const std::vector<NearbyAdventurePlace>& nearby) {
    // The evidence is the destination plus each place's label, category and address, normalised
    // once for all names.
    QStringList pieces{destination};
    for (const NearbyAdventurePlace& place : nearby) {
        pieces.push_back(place.label + QLatin1Char(' ') + place.category + QLatin1Char(' ') +
                         place.address);
    }
    const QString evidence = normalizeAdventureEvidence(pieces.join(QLatin1Char(' ')));
    QStringList kept;
    for (const QString& name : curated) {
        if (curatedChoiceHasLocalEvidence(name, evidence))
            kept.push_back(name);
    }
    return kept;
}

}  // namespace vaylo
