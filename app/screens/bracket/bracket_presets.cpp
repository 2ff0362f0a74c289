/*
 * Holds the three preset pools as function-local static lists, built on the first call, and
 * returns the one a preset names by reference, so every caller reads the same list for the rest of
 * the program.
 */
#include "app/screens/bracket/bracket_presets.h"

namespace vaylo {

// The returned reference stays valid after the call, since each pool is a static that lives until
// the program ends.
const QStringList& bracketPresetPool(BracketPreset preset) {
    // 45 foods, enough for a bracket of 16. "Pho" and "Pho ga", and "BBQ" and "Korean BBQ", are
    // different whole names, so the case-insensitive repeat check in parseOptions keeps both of
    // each pair.
    static const QStringList foods = {"Pizza",         "Ramen",
                                      "Tacos",         "Sushi",
                                      "Burgers",       "Curry",
                                      "Pho",           "Dumplings",
                                      "Thai noodles",  "Korean BBQ",
                                      "Hot pot",       "Dim sum",
                                      "Poke",          "Falafel",
                                      "Shawarma",      "Burritos",
                                      "Pasta",         "BBQ",
                                      "Fried chicken", "Salad bowls",
                                      "Tapas",         "Steak",
                                      "Seafood",       "Vegan bowls",
                                      "Breakfast",     "Bagels",
                                      "Sandwiches",    "Pho ga",
                                      "Udon",          "Bibimbap",
                                      "Gyros",         "Empanadas",
                                      "Pupusas",       "Arepas",
                                      "Crepes",        "Soup",
                                      "Wings",         "Indian street food",
                                      "Szechuan",      "Izakaya",
                                      "Omakase",       "Mediterranean",
                                      "Brunch",        "Dessert",
                                      "Food hall"};
    // 45 activities, more than a bracket of 16 needs; no two of them are equal once lowercased, so
    // none would be dropped as a repeat.
    static const QStringList activities = {"Mini golf",
                                           "Bowling",
                                           "Arcade",
                                           "Escape room",
                                           "Trivia night",
                                           "Karaoke",
                                           "Comedy show",
                                           "Museum",
                                           "Botanical garden",
                                           "Board game cafe",
                                           "Bookstore",
                                           "Record store",
                                           "Farmers market",
                                           "Hike",
                                           "Beach walk",
                                           "Picnic",
                                           "Kayaking",
                                           "Rock climbing",
                                           "Roller skating",
                                           "Ice skating",
                                           "Bike ride",
                                           "Pottery class",
                                           "Cooking class",
                                           "Paint night",
                                           "Dance lesson",
                                           "Movie night",
                                           "Drive-in movie",
                                           "Jazz club",
                                           "Live music",
                                           "Tea garden",
                                           "Zoo",
                                           "Aquarium",
                                           "Planetarium",
                                           "Ghost tour",
                                           "Flea market",
                                           "Brewery",
                                           "Dessert crawl",
                                           "Photo walk",
                                           "Thrift hunt",
                                           "Library visit",
                                           "Park hang",
                                           "Volunteer",
                                           "Disc golf",
                                           "Archery",
                                           "Pinball"};
    // 32 party picks, twice a bracket of 16; like the other pools, no two names match when
    // lowercased.
    static const QStringList party = {
        "Truth",           "Dare",        "Charades",         "Pictionary",       "Heads up",
        "Trivia",          "Two truths",  "Would you rather", "Story round",      "Dance off",
        "Karaoke pick",    "Snack run",   "Team captain",     "First player",     "Next host",
        "Cleanup crew",    "Playlist DJ", "Movie picker",     "Game picker",      "Icebreaker",
        "Wildcard",        "Speed round", "Table topic",      "Compliment round", "Meme caption",
        "Photo challenge", "House rule",  "Mystery task",     "Prize pick",       "Rematch",
        "Final vote",      "Lucky seat"};
    // Foods and activities return inside the switch; party breaks out to the return after it.
    switch (preset) {
        case BracketPreset::foods:
            return foods;
        case BracketPreset::activities:
            return activities;
        case BracketPreset::party:
            break;
    }
    // Reached for party and for any value outside the three enumerators, so every path returns a
    // pool.
    return party;
}

}  // namespace vaylo
