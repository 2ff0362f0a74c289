/*
 * Holds the fixed tables of vibes and company choices, the lookups between enum values, stored
 * names and tags, and the service that reads and writes the three tuning keys. Both read and save
 * pass values through normalize. So whatever the store holds or the caller passes, the result uses
 * a known name and a fate level between 0 and 2.
 */
#include "app/screens/adventure/adventure_preferences.h"

#include <algorithm>

namespace vaylo {

const std::array<AdventureVibeInfo, 7>& adventureVibes() {
    // vibeInfo indexes this array by the enum's numeric value, so the entries must stay in the
    // enum's order.
    static const std::array<AdventureVibeInfo, 7> vibes{{
        {AdventureVibe::surprise, "surprise", "\U0001F3B2", "Surprise me", {}},
        {AdventureVibe::food, "food", "\U0001F35C", "Eat", {QStringLiteral("food")}},
        {AdventureVibe::culture, "culture", "\U0001F3A8", "Culture", {QStringLiteral("culture")}},
        {AdventureVibe::outdoors,
         "outdoors",
         "\U0001F33F",
         "Outside",
         {QStringLiteral("outdoors")}},
        {AdventureVibe::play, "play", "\U0001F579\uFE0F", "Play", {QStringLiteral("game")}},
        {AdventureVibe::night, "night", "\U0001F319", "Night", {QStringLiteral("night")}},
        {AdventureVibe::chill, "chill", "\U0001FAD6", "Chill", {QStringLiteral("calm")}},
    }};
    return vibes;
}

const std::array<AdventureCompanyInfo, 5>& adventureCompanies() {
    // Indexed by AdventureCompany in the same way; the order must match the enum.
    static const std::array<AdventureCompanyInfo, 5> companies{{
        {AdventureCompany::anyone, "anyone", "Anyone", {}},
        {AdventureCompany::solo, "solo", "Solo", {QStringLiteral("calm")}},
        {AdventureCompany::date, "date", "Date", {QStringLiteral("date")}},
        {AdventureCompany::crew, "crew", "Crew", {QStringLiteral("group")}},
        {AdventureCompany::family, "family", "Family", {QStringLiteral("kid_friendly")}},
    }};
    return companies;
}

const AdventureVibeInfo& vibeInfo(AdventureVibe vibe) {
    return adventureVibes()[static_cast<std::size_t>(vibe)];
}

const AdventureCompanyInfo& companyInfo(AdventureCompany company) {
    return adventureCompanies()[static_cast<std::size_t>(company)];
}

// An exact, case-sensitive match on the stored name; anything else, including "", gives surprise.
AdventureVibe vibeNamed(const QString& name) {
    for (const AdventureVibeInfo& info : adventureVibes()) {
        if (name == QLatin1String(info.name))
            return info.value;
    }
    return AdventureVibe::surprise;
}

// Likewise exact; an unknown name gives anyone.
AdventureCompany companyNamed(const QString& name) {
    for (const AdventureCompanyInfo& info : adventureCompanies()) {
        if (name == QLatin1String(info.name))
            return info.value;
    }
    return AdventureCompany::anyone;
}

// Example: chill with solo gives ["calm"], because solo's "calm" is already there; surprise with
// anyone gives an empty list.
QStringList preferredTags(AdventureVibe vibe, AdventureCompany company) {
    QStringList tags = vibeInfo(vibe).tags;
    for (const QString& tag : companyInfo(company).tags) {
        if (!tags.contains(tag))
            tags.push_back(tag);
    }
    return tags;
}

nlohmann::ordered_json AdventureScoutPreferences::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["vibe"] = vibe.toStdString();
    json["company"] = company.toStdString();
    json["wildness"] = std::clamp(wildness, 0, 2);
    return json;
}

PreferencesStore& AdventurePreferenceService::store() const {
    // With no store given, the process-wide instance is used each time.
    return m_store ? *m_store : PreferencesStore::instance();
}

AdventureScoutPreferences AdventurePreferenceService::normalize(AdventureScoutPreferences p) {
    // A round trip from name to enum and back, so an unknown or differently cased vibe becomes
    // "surprise" and a company becomes "anyone".
    p.vibe = QLatin1String(vibeInfo(vibeNamed(p.vibe)).name);
    p.company = QLatin1String(companyInfo(companyNamed(p.company)).name);
    p.wildness = std::clamp(p.wildness, 0, 2);
    return p;
}

QCoro::Task<AdventureScoutPreferences> AdventurePreferenceService::read() const {
    AdventureScoutPreferences p;
    p.vibe = store().getString(kVibeKey).value_or(QStringLiteral("surprise"));
    p.company = store().getString(kCompanyKey).value_or(QStringLiteral("anyone"));
    // Clamped as a 64-bit value first, so a huge stored number cannot wrap into range.
    p.wildness =
        static_cast<int>(std::clamp<qint64>(store().getInt(kWildnessKey).value_or(1), 0, 2));
    co_return normalize(std::move(p));
}

QCoro::Task<> AdventurePreferenceService::save(AdventureScoutPreferences preferences) const {
    // Normalised before writing, so the store never holds an unknown name or an out-of-range
    // level.
    const AdventureScoutPreferences q = normalize(std::move(preferences));
    store().setString(kVibeKey, q.vibe);
    store().setString(kCompanyKey, q.company);
    store().setInt(kWildnessKey, q.wildness);
    co_return;
}

}  // namespace vaylo
