/*
 * Holds a fixed catalogue of activity ideas and draws personalised lists from it. Curated entries
 * carry a base weight, city and region weights and tags; generic entries carry only a base weight.
 * A location text is normalised to an underscore-joined key. Each entry whose weight keys occur in
 * that key gets a boost, and preferred tags add a further boost. pickActivitiesForLocation then
 * runs weighted draws without replacement, first among location matches and then across the whole
 * catalogue. Names that compare equal case-insensitively are kept only once. randomActivityOptions
 * draws uniformly instead, ignoring weights.
 */
#include "app/data/adventure_catalog.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

namespace vaylo {

namespace {

// Curated entries with their location boosts and tags, in catalogue order.
std::vector<AdventureActivity> curatedActivities() {
    // Each entry lists the name, base weight, city weights, region weights and tags. Keys are
    // normalised before matching and match as substrings, so "San Francisco (SF)" normalises to
    // "san_francisco_sf", and the Tea Garden gains 32 + 32 from both of its city keys.
    return {
        {"Japanese Tea Garden",
         2,
         {{"san_francisco", 32}, {"sf", 32}},
         {{"japan", 18}, {"california", 5}},
         {"calm", "culture", "garden", "date"}},
        {"Golden Gate Park walk",
         1,
         {{"san_francisco", 28}, {"sf", 28}},
         {{"bay_area", 8}, {"california", 4}},
         {"outdoors", "free", "classic"}},
        {"Ferry Building food hall",
         1,
         {{"san_francisco", 24}, {"sf", 24}},
         {{"bay_area", 6}},
         {"food", "market", "waterfront"}},
        {"Cable car ride",
         1,
         {{"san_francisco", 20}, {"sf", 20}},
         {},
         {"classic", "tourist", "transit"}},
        {"Henry Doorly Zoo",
         1,
         {{"omaha", 34}},
         {{"nebraska", 16}},
         {"kid_friendly", "animals", "classic"}},
        {"Old Market wander", 1, {{"omaha", 24}}, {{"nebraska", 8}}, {"food", "shopping", "walk"}},
        {"Durham Museum", 1, {{"omaha", 16}}, {}, {"museum", "rainy_day", "history"}},
        {"Tea ceremony",
         2,
         {},
         {{"japan", 36}, {"kyoto", 18}, {"tokyo", 12}},
         {"calm", "culture", "date"}},
        {"Ramen alley", 3, {}, {{"japan", 28}, {"tokyo", 18}, {"sapporo", 18}}, {"food", "night"}},
        {"Temple garden walk",
         2,
         {},
         {{"japan", 22}, {"kyoto", 24}},
         {"calm", "culture", "outdoors"}},
        {"Staten Island Ferry",
         1,
         {{"new_york", 24}, {"nyc", 24}},
         {},
         {"free", "waterfront", "classic"}},
        {"Museum of the Moving Image",
         1,
         {{"new_york", 16}, {"nyc", 16}},
         {},
         {"museum", "film", "rainy_day"}},
        {"National Mall monument walk",
         1,
         {{"washington_dc", 28}, {"dc", 28}},
         {},
         {"free", "history", "walk"}},
        {"Smithsonian museum hop",
         1,
         {{"washington_dc", 26}, {"dc", 26}},
         {},
         {"free", "museum", "rainy_day"}},
        {"Riverwalk stroll",
         4,
         {{"san_antonio", 24}, {"chicago", 18}},
         {},
         {"walk", "waterfront", "date"}},
        {"Live jazz club",
         7,
         {{"new_orleans", 28}, {"nyc", 8}, {"new_york", 8}},
         {},
         {"music", "night", "date"}},
        {"Beignet cafe", 2, {{"new_orleans", 24}}, {}, {"food", "classic", "cheap"}},
        {"Public market lunch crawl",
         7,
         {{"seattle", 22}, {"philadelphia", 12}},
         {},
         {"food", "market", "group"}},
        {"Coffee roastery tasting",
         8,
         {{"seattle", 18}, {"portland", 18}},
         {},
         {"food", "calm", "cheap"}},
        {"Desert botanical garden",
         2,
         {{"phoenix", 24}, {"tucson", 20}},
         {{"arizona", 12}},
         {"garden", "outdoors", "calm"}},
        {"Hot springs soak",
         4,
         {},
         {{"iceland", 28}, {"japan", 18}, {"colorado", 12}, {"arkansas", 12}},
         {"relax", "water", "date"}},
        {"Whale watching",
         3,
         {{"monterey", 24}, {"vancouver", 18}, {"seattle", 12}},
         {{"california", 6}, {"alaska", 16}, {"hawaii", 12}},
         {"water", "animals", "outdoors"}},
        {"Botanical conservatory",
         8,
         {{"pittsburgh", 16}, {"columbus", 12}, {"chicago", 12}},
         {},
         {"plants", "rainy_day", "calm"}},
        {"Pinball arcade",
         8,
         {{"las_vegas", 16}, {"asheville", 12}},
         {},
         {"game", "kid_friendly", "rainy_day"}},
        {"Local makers market", 9, {}, {}, {"shopping", "local", "weekend"}},
        {"Board game cafe", 9, {}, {}, {"game", "group", "rainy_day"}},
        {"Mocktail bar", 7, {}, {}, {"night", "date", "no_alcohol"}},
        {"Dessert crawl", 8, {}, {}, {"food", "group", "cheap"}},
    };
}

// Generic entries: base weight 10, no boosts, no tags.
constexpr const char* kGenericNames[] = {
    "Pottery throwing/Wheel throwing class",
    "Axe throwing",
    "Stand-up paddleboarding (SUP)",
    "Escape room challenge",
    "Wine tasting or vineyard tour",
    "Geocaching",
    "Indoor rock climbing/bouldering",
    "Go-kart racing",
    "Attend a comedy club open mic",
    "Take a cooking class",
    "Go on a ghost tour",
    "Berry picking",
    "Attend a trivia night",
    "Kayaking or canoeing",
    "Bowling",
    "Visit a rage room/smash room",
    "Take a ballroom or salsa dance lesson",
    "Go bird watching",
    "Attend a poetry slam",
    "Mini-golfing",
    "Paint and sip night",
    "Volunteer at a local animal shelter",
    "Yoga in the park",
    "Disc golf",
    "Archery",
    "Ziplining",
    "Attend a drive-in movie",
    "Roller skating or ice skating",
    "Visit a board game café",
    "Glass blowing workshop",
    "Candle making",
    "Laser tag",
    "Surfing or boogie boarding",
    "Horseback riding",
    "Attend a minor league baseball game",
    "Stargazing at an observatory",
    "Foraging tour",
    "Ethiopian cuisine",
    "Korean BBQ",
    "Dim Sum",
    "Tapas",
    "Brazilian Steakhouse",
    "Hot Pot",
    "Omakase",
    "Gastropub",
    "Authentic Ramen Ya",
    "Farm-to-Table bistro",
    "Lebanese/Mediterranean Meze",
    "Peruvian cuisine",
    "Creperie",
    "Classic American Diner",
    "Vietnamese Pho shop",
    "Indian Street Food",
    "Cajun/Creole Boil",
    "German Beer Hall",
    "Teppanyaki",
    "Fondue restaurant",
    "Vegan/Plant-based bistro",
    "Raw Bar/Oyster House",
    "Authentic Taqueria",
    "Georgian cuisine",
    "Izakaya",
    "Southern BBQ Smokehouse",
    "Soup Dumpling house",
    "Afternoon Tea / High Tea",
    "Food Hall / Market",
    "Speakeasy",
    "Molecular Gastronomy experience",
    "Salvadoran Pupuseria",
    "Greek Taverna",
    "Hawaiian Poke shop",
    "Argentine Steakhouse",
    "Botanical Gardens / Arboretum",
    "Planetarium",
    "Local Library",
    "Art Museum or Gallery",
    "Natural History Museum",
    "Zoo or Aquarium",
    "National or State Park",
    "Flea Market or Antique Mall",
    "Farmer’s Market",
    "Historic House/Estate tour",
    "Lighthouse",
    "Waterfall or Grotto",
    "Local Brewery or Distillery",
    "Arcade",
    "Casino",
    "Cat Café",
    "Cemetery",
    "University Campus",
    "Factory Tour",
    "Public Beach or Boardwalk",
    "Caverns or Caves",
    "Sculpture Garden",
    "Observation Deck/Skyscraper view",
    "Science Center",
    "Japanese Garden",
    "Independent Bookstore",
    "Record Store",
    "Train Station",
    "Ferry or Riverboat",
    "Community Theater",
    "Theme Park or Amusement Pier",
    "Hot Springs or Public Bathhouse",
    "Local Marina or Harbor",
    "Scuba diving certification",
    "Bungee jumping",
    "Whitewater rafting",
    "Attend a lecture or book signing",
    "DIY perfume making",
    "K-Pop dance class",
    "Fencing lesson",
    "Trampoline park",
    "Visit a VR arcade",
    "Attend a LARP event",
    "Metal detecting",
    "Drone flying",
    "Kite flying",
    "Origami workshop",
    "Calligraphy class",
    "Flower arranging (Ikebana)",
    "Soap making",
    "Woodworking shop class",
    "Attend a rodeo",
    "Snorkeling",
    "Whale watching tour",
    "Helicopter tour",
    "Hot air balloon ride",
    "Segway tour",
    "Rent a convertible for a day",
    "Attend a car show",
    "Visit a dog park",
    "Go mushroom hunting",
    "Participate in a charity run/walk",
    "Attend a music festival",
    "Go camping",
    "Rent a cabin in the woods",
    "Beach bonfire",
    "Skip stones at a lake",
    "Build a sandcastle",
    "Go sledding or tubing",
    "Snowshoeing",
    "Cross-country skiing",
    "Ice fishing",
    "Visit a maple sugar shack",
    "Attend a renaissance faire",
    "Go to a drag show",
    "Karaoke night",
    "Bar trivia",
    "Attend a magic show",
    "Visit a comedy improv show",
    "Go to a ballet performance",
    "Watch an opera",
    "Attend a symphony orchestra",
    "Visit a jazz club",
    "Go to a blues bar",
    "Attend a slam poetry reading",
    "Visit a spoken word event",
    "Go to a burlesque show",
    "Attend a film festival",
    "Visit a drive-thru safari",
    "Go to a petting zoo",
    "Visit a butterfly conservatory",
    "Go to an aviary",
    "Visit a reptile house",
    "Go to a planetarium laser show",
    "Visit a wax museum",
    "Go to a hall of fame",
    "Visit a maritime museum",
    "Go to a transportation museum",
    "Visit a textile museum",
    "Go to a shoe museum",
    "Visit a clock museum",
    "Go to a spy museum",
    "Visit a neon museum",
    "Go to a pinball museum",
    "Visit a graffiti alley",
    "Go to a mural tour",
    "Visit a historic fort",
    "Go to a battlefield",
    "Visit a presidential library",
    "Go to a state capitol building",
    "Visit a city hall",
    "Go to a courthouse",
    "Visit a historic prison",
    "Go to a mine tour",
    "Visit a dam",
    "Go to a bridge walk",
    "Visit a canal lock",
    "Go to a pier",
    "Visit a wharf",
    "Go to a dock",
    "Visit a quay",
    "Go to a levee",
    "Visit a reservoir",
    "Go to a water tower",
    "Visit a wind farm",
    "Go to a solar farm",
    "Visit a recycling center",
    "Go to a landfill tour (educational)",
    "Visit a sewage treatment plant (educational)",
    "Go to a fire station open house",
    "Visit a police station tour",
    "Go to a hospital tour (if available)",
    "Visit a university library",
    "Go to a law library",
    "Visit a medical library",
    "Go to a rare book library",
    "Visit a toy store",
    "Go to a candy shop",
    "Visit a chocolate factory",
    "Go to a cheese factory",
    "Visit a winery",
    "Go to a cidery",
    "Visit a meadery",
    "Go to a sake brewery",
    "Visit a coffee roastery",
    "Go to a tea plantation",
    "Visit a spice market",
    "Go to a fish market",
    "Visit a butcher shop",
    "Go to a bakery",
    "Visit a patisserie",
    "Go to a gelateria",
    "Visit a sorbet shop",
    "Go to a frozen yogurt shop",
    "Visit a donut shop",
    "Go to a bagel shop",
    "Visit a pretzel shop",
    "Go to a popcorn shop",
    "Visit a soda fountain",
    "Go to a juice bar",
    "Visit a smoothie shop",
    "Go to a bubble tea shop",
    "Visit a kombucha bar",
    "Go to a kava bar",
    "Visit a cigar lounge",
    "Go to a hookah lounge",
    "Visit a shisha bar",
    "Go to a oxygen bar",
    "Visit a cereal bar",
    "Go to a cat cafe",
    "Attend a Murder Mystery Dinner",
    "Float therapy (Sensory deprivation tank)",
    "Trapeze or aerial silks class",
    "Visit a Himalayan salt cave",
    "Take a curling lesson",
    "Visit a Turkish Bath (Hammam)",
};

// Curated entries come first. This catalogue order fixes the order in which pullWeighted walks its
// cumulative ranges.
std::vector<AdventureActivity> buildCatalog() {
    std::vector<AdventureActivity> catalog = curatedActivities();
    // The catalogue is never changed after it is built, so the pointers that WeightedActivity
    // holds into it stay valid.
    catalog.reserve(catalog.size() + std::size(kGenericNames));
    for (const char* name : kGenericNames) {
        catalog.push_back({name, 10, {}, {}, {}});
    }
    return catalog;
}

// ASCII lower case; the names' only non-ASCII characters (é, ’) have no case to fold.
std::string toLowerAscii(std::string_view text) {
    // Only bytes 'A' to 'Z' change; the bytes of a multi-byte UTF-8 character are all at least
    // 0x80 and pass through unchanged.
    std::string lower(text);
    for (char& ch : lower) {
        if (ch >= 'A' && ch <= 'Z') {
            ch = static_cast<char>(ch - 'A' + 'a');
        }
    }
    return lower;
}

// Holds a non-owning pointer into the static catalogue. The 64-bit weight keeps sums of int boosts
// over the whole pool from overflowing.
struct WeightedActivity {
    const AdventureActivity* activity;
    std::int64_t weight;
};

// Removes and returns one entry, each drawn with probability weight / total.
const AdventureActivity* pullWeighted(std::vector<WeightedActivity>& pool, SeededRandom& random) {
    std::int64_t total = 0;
    for (const WeightedActivity& entry : pool) {
        total += entry.weight;
    }
    // The max(1, ...) guards the case where every weight is zero. Example: weights 3, 5 and 2 give
    // a total of 10 and the ranges [0,3), [3,8) and [8,10). With r = 4, the first subtraction
    // leaves 1 and the second leaves -4, so the second entry is chosen.
    auto r = static_cast<std::int64_t>(
        random.nextBelow(static_cast<std::uint64_t>(std::max<std::int64_t>(1, total))));
    // The pool must not be empty, which both callers check. If the loop never drops below zero,
    // the first entry is taken.
    auto chosen = pool.begin();
    for (auto it = pool.begin(); it != pool.end(); ++it) {
        r -= it->weight;
        if (r < 0) {
            chosen = it;
            break;
        }
    }
    const AdventureActivity* activity = chosen->activity;
    // Erasing the entry makes the draws run without replacement; the next total shrinks by the
    // weight just removed.
    pool.erase(chosen);
    return activity;
}

// Appends the name unless a name equal to it case-insensitively was picked before.
void takeName(const AdventureActivity& activity, std::unordered_set<std::string>& picked,
              std::vector<std::string>& result) {
    // insert().second is true only when the lower-cased name is new, so a later equal name is
    // dropped silently without using up a result slot.
    if (picked.insert(toLowerAscii(activity.name)).second) {
        result.push_back(activity.name);
    }
}

// Decodes one UTF-8 code point at `i`, advancing it; malformed bytes decode one at a time to
// U+FFFD so that they count as separators.
char32_t nextCodePoint(std::string_view text, std::size_t& i) {
    // Decodes by the count of leading one-bits in the first byte. Example: "é" is C3 A9, which
    // gives 0x03 << 6 | 0x29 = 0xE9.
    const auto byte = static_cast<unsigned char>(text[i]);
    int length = 0;
    char32_t cp = 0;
    if (byte < 0x80) {
        ++i;
        return byte;
    } else if ((byte & 0xE0) == 0xC0) {
        length = 2;
        cp = byte & 0x1F;
    } else if ((byte & 0xF0) == 0xE0) {
        length = 3;
        cp = byte & 0x0F;
    } else if ((byte & 0xF8) == 0xF0) {
        length = 4;
        cp = byte & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    // A sequence cut off by the end of the text consumes only its lead byte, and the bytes after
    // it are decoded on their own.
    if (i + length > text.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        // A missing continuation byte also consumes only the lead byte, so the byte that broke the
        // sequence starts the next decode.
        if ((next & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    i += length;
    return cp;
}

}  // namespace

// A function-local static is built once on first use, with initialisation that is thread-safe
// under C++11. The returned reference stays valid for the rest of the run.
const std::vector<AdventureActivity>& adventureCatalog() {
    static const std::vector<AdventureActivity> catalog = buildCatalog();
    return catalog;
}

const std::vector<std::string>& allActivities() {
    // Names in catalogue order, copied once and shared by every later call.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const AdventureActivity& activity : adventureCatalog()) {
            list.push_back(activity.name);
        }
        return list;
    }();
    return names;
}

// Each run of characters that is not a letter or digit becomes a single underscore, and the ends
// are trimmed. Example: "  San Francisco, CA " becomes "san_francisco_ca". An empty text, or one
// with no letters or digits, gives "".
std::string normalizeLocation(std::string_view location) {
    // Lower-casing is Unicode-aware only where it yields a letter a-z: the Kelvin sign becomes
    // "k" and the dotted capital I becomes "i" plus a combining dot. Every other non-ASCII
    // character stays outside a-z and 0-9 whatever its case.
    std::string out;
    bool inSeparator = false;
    // Writes an underscore only when the previous output character was not already one; this is
    // what collapses runs.
    const auto separator = [&] {
        if (!inSeparator) {
            out.push_back('_');
            inSeparator = true;
        }
    };
    std::size_t i = 0;
    while (i < location.size()) {
        const char32_t cp = nextCodePoint(location, i);
        char letter = 0;
        if (cp >= 'A' && cp <= 'Z') {
            letter = static_cast<char>(cp - 'A' + 'a');
        } else if ((cp >= 'a' && cp <= 'z') || (cp >= '0' && cp <= '9')) {
            letter = static_cast<char>(cp);
        } else if (cp == 0x212A) {
            letter = 'k';
        } else if (cp == 0x0130) {
            // Example: "İstanbul" becomes "i_stanbul", because the forced separator stands for the
            // combining dot.
            out.push_back('i');
            inSeparator = false;
            separator();  // the combining dot
            continue;
        }
        if (letter != 0) {
            out.push_back(letter);
            inSeparator = false;
        } else {
            separator();
        }
    }
    // Collapsing leaves at most one underscore at each end, so a single removal per end is enough.
    if (!out.empty() && out.front() == '_') {
        out.erase(out.begin());
    }
    if (!out.empty() && out.back() == '_') {
        out.pop_back();
    }
    return out;
}

// Adds every city and region weight whose normalised key occurs anywhere in the normalised
// location. Example: "Tokyo, Japan" gives "tokyo_japan", so "Ramen alley" gets japan 28 + tokyo 18
// = 46. Keys are normalised again on every call.
int locationBoostFor(const AdventureActivity& activity, std::string_view normalizedLocation) {
    int boost = 0;
    for (const auto* weights : {&activity.cityWeights, &activity.regionWeights}) {
        for (const auto& [key, value] : *weights) {
            const std::string normalizedKey = normalizeLocation(key);
            if (normalizedLocation.find(normalizedKey) != std::string_view::npos) {
                boost += value;
            }
        }
    }
    return boost;
}

// A tag that has a keyword row matches when any of its words occurs in the name. Such a tag never
// falls back to the phrase test, even when no word matches.
bool labelMatchesTag(std::string_view lowerCaseName, std::string_view tag) {
    // Static, so the table is built once and shared across calls.
    static const std::vector<std::pair<std::string_view, std::vector<std::string_view>>> keywords =
        {
            {"food", {"food", "restaurant", "cafe", "market", "tasting", "dinner"}},
            {"culture", {"museum", "gallery", "historic", "theater", "garden"}},
            {"outdoors", {"park", "walk", "hike", "beach", "kayak", "garden"}},
            {"game", {"game", "arcade", "bowling", "mini-golf", "escape room"}},
            {"night", {"night", "club", "bar", "comedy", "karaoke", "music"}},
            {"calm", {"tea", "garden", "library", "stroll", "spa"}},
            {"kid_friendly", {"zoo", "aquarium", "science", "toy", "park"}},
        };
    for (const auto& [rowTag, words] : keywords) {
        if (rowTag == tag) {
            return std::any_of(words.begin(), words.end(), [&](std::string_view word) {
                return lowerCaseName.find(word) != std::string_view::npos;
            });
        }
    }
    // A tag without a row matches as a phrase, with underscores turned into spaces: "rainy_day"
    // looks for "rainy day".
    std::string phrase(tag);
    std::replace(phrase.begin(), phrase.end(), '_', ' ');
    return lowerCaseName.find(phrase) != std::string_view::npos;
}

// Adds 18 for each preferred tag that the activity carries exactly, which is case-sensitive, or
// that matches its name by keyword. A tag listed twice counts twice. Example: with {"calm",
// "outdoors"}, "Japanese Tea Garden" carries calm and matches "garden" for outdoors, so it gains
// 36.
int preferenceBoostFor(const AdventureActivity& activity,
                       const std::vector<std::string>& preferredTags) {
    if (preferredTags.empty()) {
        return 0;
    }
    const std::string lowerName = toLowerAscii(activity.name);
    int count = 0;
    for (const std::string& tag : preferredTags) {
        const bool carries =
            std::find(activity.tags.begin(), activity.tags.end(), tag) != activity.tags.end();
        if (carries || labelMatchesTag(lowerName, tag)) {
            ++count;
        }
    }
    return count * 18;
}

// Draws in two phases: up to 8 from entries tied to the location, then fills the list to 24 from
// everything not yet picked.
std::vector<std::string> pickActivitiesForLocation(std::string_view location,
                                                   const std::vector<std::string>& preferredTags,
                                                   SeededRandom& random) {
    constexpr std::size_t kLocalPulls = 8;
    constexpr std::size_t kPickCount = 24;
    const std::string normalized = normalizeLocation(location);
    const std::vector<AdventureActivity>& catalog = adventureCatalog();

    std::vector<std::string> result;
    std::unordered_set<std::string> picked;

    // Only entries with a positive location boost join this pool; their preference boost is added
    // on top.
    std::vector<WeightedActivity> local;
    for (const AdventureActivity& activity : catalog) {
        const int boost = locationBoostFor(activity, normalized);
        if (boost > 0) {
            local.push_back({&activity, activity.baseWeight + boost +
                                            preferenceBoostFor(activity, preferredTags)});
        }
    }
    // At most 8 draws. A dropped duplicate name still uses up a draw, so this phase can add fewer
    // than 8 names.
    for (std::size_t pull = 0; pull < kLocalPulls && !local.empty(); ++pull) {
        takeName(*pullWeighted(local, random), picked, result);
    }

    // Entries already picked are left out by their lower-cased name. Local entries that were not
    // drawn stay in the pool and keep their boost.
    std::vector<WeightedActivity> fill;
    for (const AdventureActivity& activity : catalog) {
        if (picked.contains(toLowerAscii(activity.name))) {
            continue;
        }
        // Clamped to at least 1 so that every entry keeps some chance of being drawn.
        const std::int64_t base =
            std::max<std::int64_t>(1, activity.baseWeight + locationBoostFor(activity, normalized));
        fill.push_back({&activity, base + preferenceBoostFor(activity, preferredTags)});
    }
    // Example: "Omaha, NE" gives "omaha_ne", so the local pool holds the zoo (35), Old Market (25)
    // and Durham Museum (17). All three are drawn, and this loop then adds names until there are
    // 24 or the pool runs out.
    while (result.size() < kPickCount && !fill.empty()) {
        takeName(*pullWeighted(fill, random), picked, result);
    }
    return result;
}

// Works on a copy of the names and draws a count of 4 plus nextInt(3). Each draw picks a position
// uniformly and removes it, so no position is taken twice.
std::vector<std::string> randomActivityOptions(SeededRandom& random) {
    std::vector<std::string> pool = allActivities();
    const int count = 4 + random.nextInt(3);
    std::vector<std::string> options;
    for (int i = 0; i < count && !pool.empty(); ++i) {
        const auto index = static_cast<std::size_t>(random.nextInt(static_cast<int>(pool.size())));
        // The name is moved out before its slot is erased; the erase shifts later names down so
        // they stay reachable by index.
        options.push_back(std::move(pool[index]));
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(index));
    }
    return options;
}

}  // namespace vaylo
