// The scout's tuning: what sounds good (vibe), who is going (company) and the fate level, with
// the store that keeps them under three preferences keys.
//
// Threading: UI thread only.
#pragma once

#include "toolkit/base/preferences_store.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include <array>

namespace vaylo {

enum class AdventureVibe { surprise, food, culture, outdoors, play, night, chill };
enum class AdventureCompany { anyone, solo, date, crew, family };

struct AdventureVibeInfo {
    AdventureVibe value;
    const char* name;   // what the store keeps
    const char* emoji;  // UTF-8
    const char* label;
    QStringList tags;
};

struct AdventureCompanyInfo {
    AdventureCompany value;
    const char* name;
    const char* label;
    QStringList tags;
};

// In chip order.
const std::array<AdventureVibeInfo, 7>& adventureVibes();
const std::array<AdventureCompanyInfo, 5>& adventureCompanies();
const AdventureVibeInfo& vibeInfo(AdventureVibe vibe);
const AdventureCompanyInfo& companyInfo(AdventureCompany company);
// The value with that exact name, or surprise / anyone.
AdventureVibe vibeNamed(const QString& name);
AdventureCompany companyNamed(const QString& name);

// The vibe's tags, then the company's that are not already there.
QStringList preferredTags(AdventureVibe vibe, AdventureCompany company);

struct AdventureScoutPreferences {
    QString vibe = QStringLiteral("surprise");
    QString company = QStringLiteral("anyone");
    int wildness = 1;

    bool operator==(const AdventureScoutPreferences&) const = default;
    // {"vibe", "company", "wildness"} with the fate level clamped to 0..2.
    nlohmann::ordered_json toJson() const;
};

class AdventurePreferenceService {
public:
    static inline const QString kVibeKey = QStringLiteral("adventure_scout_vibe_v1");
    static inline const QString kCompanyKey = QStringLiteral("adventure_scout_company_v1");
    static inline const QString kWildnessKey = QStringLiteral("adventure_scout_wildness_v1");

    // Null store: the process-wide one.
    explicit AdventurePreferenceService(PreferencesStore* store = nullptr) : m_store(store) {}

    // Unknown vibe -> "surprise", unknown company -> "anyone" (exact names), fate level clamped.
    static AdventureScoutPreferences normalize(AdventureScoutPreferences preferences);

    // Normalised; missing keys read as surprise, anyone, 1. Store failures reach the caller.
    QCoro::Task<AdventureScoutPreferences> read() const;
    // Writes the normalised value's three keys.
    QCoro::Task<> save(AdventureScoutPreferences preferences) const;

private:
    PreferencesStore& store() const;

    PreferencesStore* m_store;
};

}  // namespace vaylo
