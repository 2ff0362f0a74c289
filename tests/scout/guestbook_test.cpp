/*
 * Tests the adventure guestbook service over the fixture's store, clock and queue, reading the
 * stored JSON text under one key to see exactly what is written. Adding trims, clamps and cuts the
 * fields, derives a place key, and ids each entry by the SHA-256 of a canonical JSON form. Listing
 * is per place and newest first, with at most a hundred entries kept across all places. Reading
 * tolerates damaged records, repairing them and writing back what it can, and store failures
 * surface as exceptions. The static helpers placeKey and clampRating are checked on their own.
 */
#include "app/screens/adventure/adventure_guestbook_service.h"
#include "tests/scout/scout_fixture.h"

#include <QCryptographicHash>

namespace vaylo {
namespace {

using test::runTask;

constexpr const char* kKey = "adventure_guestbook_entries_v1";

// Builds the expected id: a fixed prefix plus the lowercase hex SHA-256 of the canonical text.
QString sha256Id(const std::string& canonical) {
    return "adventure-note-v1-" +
           QString::fromLatin1(QCryptographicHash::hash(QByteArray::fromStdString(canonical),
                                                        QCryptographicHash::Sha256)
                                   .toHex());
}

class GuestbookTest : public test::ScoutStoreFixture {
protected:
    QStringList notesFor(const QString& place) {
        QStringList notes;
        for (const auto& e : runTask(guestbook.entriesFor("", place)))
            notes << e.note;
        return notes;
    }

    AdventureGuestbookService guestbook{&store, &clock, &queue};
};

TEST_F(GuestbookTest, AddStoresTheExactEntryWithItsHashedId) {
    // The 123 ms advance shows up as the .123 fraction of created_at below.
    clock.advance(123);
    const auto entry = runTask(guestbook.add("", "  Lisbon ", " Pastel de nata! ", "Ana", 4));
    const std::string canonical =
        R"({"place_key":"name:lisbon","place_name":"Lisbon","display_name":"Ana",)"
        R"("note":"Pastel de nata!","rating":4,"created_at":"2026-05-01T18:30:00.123Z"})";
    EXPECT_EQ(entry.id, sha256Id(canonical));
    // The stored record is the canonical text with the id put first, inside a one-element array.
    EXPECT_EQ(text(kKey), "[{\"id\":\"" + entry.id.toStdString() +
                              R"(","place_key":"name:lisbon","place_name":"Lisbon",)"
                              R"("display_name":"Ana","note":"Pastel de nata!","rating":4,)"
                              R"("created_at":"2026-05-01T18:30:00.123Z"}])");

    // Texts outside ASCII are hashed as themselves, quotes and controls escaped.
    const auto other = runTask(guestbook.add("  p7 ", "Café", "say \"hi\"\n", "Zoë", 5));
    // A non-blank place id, trimmed, decides the key whatever the place name is.
    EXPECT_EQ(other.placeKey, "place:p7");
    // The trailing newline is trimmed away, so the hashed note ends with the escaped quote.
    EXPECT_EQ(
        other.id,
        sha256Id(R"({"place_key":"place:p7","place_name":"Café","display_name":"Zoë",)"
                 R"("note":"say \"hi\"","rating":5,"created_at":"2026-05-01T18:30:00.123Z"})"));
}

TEST_F(GuestbookTest, AddClampsRatingsCutsTextsAndRefusesBlanks) {
    struct Row {
        QString name;
        int rating;
        QString expectedName;
        int expectedRating;
    };
    // Ratings clamp to 1..5, a blank name becomes Guest, and names are cut to 32 characters.
    const Row rows[] = {
        {"Bo", 0, "Bo", 1},
        {"Bo", 9, "Bo", 5},
        {"   ", 3, "Guest", 3},
        {QString(40, 'n'), 5, QString(32, 'n'), 5},
        // Characters, not code units: an emoji with its skin tone is one, kept whole at the
        // limit and left out whole past it.
        {QString(31, 'n') + QString::fromUtf8("\U0001F44D\U0001F3FD"), 5,
         QString(31, 'n') + QString::fromUtf8("\U0001F44D\U0001F3FD"), 5},
        {QString(32, 'n') + QString::fromUtf8("\U0001F44D\U0001F3FD"), 5, QString(32, 'n'), 5},
    };
    for (const Row& row : rows) {
        const auto e = runTask(guestbook.add("", "Rome", "ok", row.name, row.rating));
        EXPECT_EQ(e.displayName, row.expectedName);
        EXPECT_EQ(e.rating, row.expectedRating);
    }
    // With no rating given, the entry gets 5.
    EXPECT_EQ(runTask(guestbook.add("", "Rome", "ok")).rating, 5);
    EXPECT_EQ(runTask(guestbook.add("", "Rome", QString(300, 'x'))).note.size(), 240);
    // 239 letters plus one emoji make 240 characters but 241 UTF-16 units, and the emoji is kept
    // whole. One more letter in front pushes the emoji past the limit, so it is dropped.
    const QString emojiNote = QString(239, 'x') + QString::fromUtf8("\U0001F600");
    EXPECT_EQ(runTask(guestbook.add("", "Rome", emojiNote)).note, emojiNote);
    EXPECT_EQ(runTask(guestbook.add("", "Rome", "x" + emojiNote)).note, "x" + QString(239, 'x'));

    // Refused adds must leave the stored text exactly as it was.
    const std::string before = text(kKey);
    try {
        runTask(guestbook.add("", "  ", "note"));
        ADD_FAILURE() << "a blank destination must be refused";
    } catch (const AdventureGuestbookException& e) {
        EXPECT_EQ(e.message(), "Choose a destination first");
    }
    try {
        runTask(guestbook.add("", "Rome", "  "));
        ADD_FAILURE() << "a blank note must be refused";
    } catch (const AdventureGuestbookException& e) {
        EXPECT_EQ(e.message(), "Write a memory first");
    }
    EXPECT_EQ(text(kKey), before);
}

TEST_F(GuestbookTest, ListsPerPlaceNewestFirstKeepsAHundredAndRemovesById) {
    runTask(guestbook.add("", "Lisbon", "first"));
    clock.advance(1000);
    runTask(guestbook.add("", "rome", "elsewhere"));
    clock.advance(1000);
    runTask(guestbook.add("", " lisbon  ", "second"));
    EXPECT_EQ(notesFor("LISBON"), (QStringList{"second", "first"}));

    // Three notes so far plus 97 makes exactly 100, the cap, so nothing is dropped yet.
    for (int i = 0; i < 97; ++i)  // 100 notes in all
        runTask(guestbook.add("", "Oslo", QString::number(i)));
    EXPECT_EQ(notesFor("Lisbon").size(), 2);
    // The 101st note evicts the oldest entry overall, which is Lisbon's first note.
    runTask(guestbook.add("", "Oslo", "101st"));
    EXPECT_EQ(notesFor("Lisbon"), QStringList{"second"}) << "the oldest note of any place goes";

    const auto lisbon = runTask(guestbook.entriesFor("", "Lisbon"));
    runTask(guestbook.remove(lisbon.front().id));
    EXPECT_TRUE(notesFor("Lisbon").isEmpty());
    EXPECT_EQ(notesFor("rome"), QStringList{"elsewhere"});
}

TEST_F(GuestbookTest, ReadsStoredEntriesLenientlyAndRepairsThem) {
    const auto good = runTask(guestbook.add("", "Rome", "kept"));
    const Json goodJson = good.toJson();
    Json list = Json::array();
    list.push_back(goodJson);
    // A non-object element is dropped.
    list.push_back(7);
    // This record is repaired on read. The string rating is parsed, the bad date becomes time
    // zero, the missing name becomes Guest, and the id is replaced by stableEntryId.
    list.push_back({{"id", "bad"},
                    {"place_key", "name:rome"},
                    {"note", "repaired"},
                    {"rating", "3"},
                    {"created_at", "not a date"}});
    // This record has an empty place key and repeats the first entry's id; it is not among those
    // kept.
    list.push_back({{"id", good.id.toStdString()}, {"place_key", ""}, {"note", "no place"}});
    // 4.7 is truncated to 4.
    list.push_back({{"place_key", "name:rome"},
                    {"note", "fraction"},
                    {"rating", 4.7},
                    {"display_name", nullptr},
                    {"created_at", "2026-07-04T10:00:00Z"}});
    list.push_back({{"place_key", "name:rome"}, {"note", "huge"}, {"rating", 1e300}});
    seed(kKey, list.dump());

    const auto entries = runTask(guestbook.entriesFor("", "Rome"));
    // Of the six elements, the non-object and the record with an empty place key drop out.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0], good);
    EXPECT_EQ(entries[1].note, "repaired");
    EXPECT_EQ(entries[1].rating, 3);
    EXPECT_EQ(entries[1].createdAt.toMSecsSinceEpoch(), 0);
    EXPECT_EQ(entries[1].displayName, "Guest");
    EXPECT_EQ(entries[1].id, AdventureGuestbookService::stableEntryId(list[2]));
    EXPECT_TRUE(AdventureGuestbookService::validEntryId(entries[1].id));
    EXPECT_EQ(entries[2].rating, 4);
    EXPECT_EQ(entries[3].rating, 5) << "clamped before conversion";

    // The repair was written back: only the kept entries, with their new ids.
    const Json stored = Json::parse(text(kKey));
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[1]["id"], entries[1].id.toStdString());
    // Time zero is written back in the same millisecond text form as other dates.
    EXPECT_EQ(stored[1]["created_at"], "1970-01-01T00:00:00.000Z");
}

TEST_F(GuestbookTest, UnreadableTextIsLeftUntilTheNextWriteButCutListsKeepTheirNotes) {
    seed(kKey, "{not json");
    EXPECT_TRUE(notesFor("Rome").isEmpty());
    // Reading leaves unparseable text in place; the add that follows replaces it with a fresh
    // list.
    EXPECT_EQ(text(kKey), "{not json") << "left in place";
    runTask(guestbook.add("", "Rome", "new"));
    EXPECT_EQ(notesFor("Rome"), QStringList{"new"});

    const auto first = runTask(guestbook.add("", "Rome", "older"));
    const std::string whole = text(kKey);
    // The list is stored newest first, so cutting the tail damages the entry holding "new" and
    // leaves "older" readable.
    seed(kKey, whole.substr(0, whole.size() - 20));  // the last note is cut off
    EXPECT_EQ(notesFor("Rome"), QStringList{"older"});
    EXPECT_EQ(Json::parse(text(kKey)).size(), 1u) << "the readable part is written back";
    (void)first;
}

TEST_F(GuestbookTest, OverlappingSaveAndDeleteBothHold) {
    const auto a = runTask(guestbook.add("", "Rome", "a"));
    // Both tasks are created before either is run, so the save and the delete overlap; the
    // expected list shows that neither undid the other.
    auto save = guestbook.add("", "Rome", "b");
    auto remove = guestbook.remove(a.id);
    runTask(std::move(save));
    runTask(std::move(remove));
    EXPECT_EQ(notesFor("Rome"), QStringList{"b"});
}

TEST_F(GuestbookTest, StoreFailuresReachTheCaller) {
    store.setFailWrites(true);
    // The store's error type reaches the caller unchanged, first for writes and then for reads.
    EXPECT_THROW(runTask(guestbook.add("", "Rome", "a")), PreferencesError);
    store.setFailWrites(false);
    store.setFailReads(true);
    EXPECT_THROW(runTask(guestbook.entriesFor("", "Rome")), PreferencesError);
}

TEST(GuestbookKeys, PlaceKeysAndRatingsFromAnyValue) {
    // After trimming and lowercasing, runs of spaces and tabs collapse to one space under the
    // name: prefix.
    EXPECT_EQ(AdventureGuestbookService::placeKey("", "  New \t  York "), "name:new york");
    EXPECT_EQ(AdventureGuestbookService::placeKey(" id ", "x"), "place:id");
    using Json = nlohmann::ordered_json;
    // Null, non-numeric text and booleans give 5, and text is trimmed before parsing. Fractions
    // truncate, and values below 1 or far above 5 clamp.
    const std::pair<Json, int> ratings[] = {{Json(), 5},     {Json("3"), 3},  {Json(" 2 "), 2},
                                            {Json("x"), 5},  {Json(4.7), 4},  {Json(-8), 1},
                                            {Json(true), 5}, {Json(1e300), 5}};
    for (const auto& [value, expected] : ratings)
        EXPECT_EQ(AdventureGuestbookService::clampRating(value), expected) << value;
}

}  // namespace
}  // namespace vaylo
