/*
 * Unit tests for the wheel option workshop: category matching over the adventure catalog, random
 * picks and mixes drawn from a seeded random source, appending and pasting options onto a wheel
 * that holds at most thirty-two, sorting and shuffling, and the OptionWorkshop dialog's submit
 * state and choice encoding. Each test builds its own option lists and random source, so no state
 * passes between tests. appendOptions and pasteOptions change the list they are given in place, so
 * the tests compare that list with the original followed by the expected tail.
 */
#include "app/screens/wheel/option_workshop.h"
#include "app/screens/wheel/option_workshop_model.h"
#include "app/services/text_cut.h"

#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>

namespace vaylo {
namespace {

// Distinct names "Option 0" to "Option count-1". For example, 30 leaves two free slots on a wheel
// of 32, and 32 fills it.
QStringList numbered(int count) {
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QString("Option %1").arg(i);
    return out;
}

// Exact-name search of the catalog. It throws with the name, so a misspelled row fails loudly and
// never hands back a reference to nothing.
const AdventureActivity& activityNamed(const char* name) {
    for (const AdventureActivity& a : adventureCatalog()) {
        if (a.name == name)
            return a;
    }
    throw std::runtime_error(name);
}

// Keywords must match whole words: "symphony" must not count as food for "pho". Plural endings
// such as "Gardens" or "Caves" still match.
TEST(WheelCategories, MatchWholeWordsAndTags) {
    struct Row {
        const char* name;
        bool food, place, activity;
    };
    const Row rows[] = {
        {"Attend a symphony orchestra", false, false, true},  // "pho" inside a word
        {"Visit a spoken word event", false, false, true},    // "poke" inside a word
        {"Vietnamese Pho shop", true, false, false},
        {"Hawaiian Poke shop", true, false, false},
        {"Old Market wander", true, true, false},               // tagged food, and a market
        {"Botanical Gardens / Arboretum", false, true, false},  // plural ending
        {"Caverns or Caves", false, true, false},
        {"Cat Café", false, true, false},
        {"Visit a dog park", false, true, false},
        {"Take a cooking class", true, false, false},
        {"Axe throwing", false, false, true},
        {"Brazilian Steakhouse", true, false, false},
    };
    for (const Row& row : rows) {
        const AdventureActivity& a = activityNamed(row.name);
        EXPECT_EQ(matchesCategory(a, WheelRandomCategory::food), row.food) << row.name;
        EXPECT_EQ(matchesCategory(a, WheelRandomCategory::place), row.place) << row.name;
        EXPECT_EQ(matchesCategory(a, WheelRandomCategory::activity), row.activity) << row.name;
        EXPECT_TRUE(matchesCategory(a, WheelRandomCategory::any));
    }
    // The made-up activity carries only the capitalised tag "Food", so it can be food only through
    // its tags.
    AdventureActivity tagged{"Zzz", 1, {}, {}, {"Food"}};
    EXPECT_TRUE(matchesCategory(tagged, WheelRandomCategory::food)) << "tags compared lower-cased";
}

TEST(WheelWorkshop, RandomPicksAndMixesRespectTheWheel) {
    SeededRandom random(7);
    const QStringList current{"axe throwing", "Bowling"};
    // One seeded source serves all twenty rounds, so each round draws new picks and every draw is
    // repeatable.
    for (int round = 0; round < 20; ++round) {
        const QStringList food = pickRandomOptions(current, WheelRandomCategory::food, 3, random);
        ASSERT_EQ(food.size(), 3);
        for (const QString& f : food)
            EXPECT_TRUE(
                matchesCategory(activityNamed(f.toUtf8().constData()), WheelRandomCategory::food));
        // Asking for 400 returns only what is left. The catalog minus the two names on the wheel
        // leaves 274. "Axe throwing" is excluded although the wheel holds "axe throwing", so the
        // comparison ignores case.
        const QStringList any = pickRandomOptions(current, WheelRandomCategory::any, 400, random);
        EXPECT_EQ(any.size(), 274) << "every name but the two on the wheel";
        EXPECT_FALSE(any.contains("Axe throwing"));

        // A mix has three to six options, with at least one food, one place and one activity among
        // them.
        const QStringList mix = textsForChoice({WheelWorkshopKind::mix, {}}, current, random);
        EXPECT_GE(mix.size(), 3);
        EXPECT_LE(mix.size(), 6);
        int food1 = 0, place1 = 0, activity1 = 0;
        for (const QString& m : mix) {
            const AdventureActivity& a = activityNamed(m.toUtf8().constData());
            food1 += matchesCategory(a, WheelRandomCategory::food);
            place1 += matchesCategory(a, WheelRandomCategory::place);
            activity1 += matchesCategory(a, WheelRandomCategory::activity);
        }
        EXPECT_GE(food1, 1);
        EXPECT_GE(place1, 1);
        EXPECT_GE(activity1, 1);
    }
    // Thirty options leave two free slots, so a mix returns at most 2. A full wheel of 32 gets
    // none.
    EXPECT_LE(pickRandomMix(numbered(30), 6, random).size(), 2);
    EXPECT_TRUE(pickRandomMix(numbered(32), 6, random).isEmpty());
    EXPECT_EQ(textsForChoice({WheelWorkshopKind::manual, "Pizza"}, {}, random),
              QStringList{"Pizza"});
}

TEST(WheelWorkshop, AppendDropsDuplicatesAndStopsAtThirtyTwo) {
    struct Row {
        const char* name;
        QStringList options;
        QStringList texts;
        QStringList added;
        QString message;
    };
    // Duplicates are found after trimming and ignoring case, and also within one call ("A" then
    // "a"). Blank texts are dropped. When nothing is added, the message is the duplicate one, even
    // for a full wheel or an empty offer. Nearly full: 30 + "x", "y" reaches 32 and "z" is
    // dropped.
    const Row rows[] = {
        {"typed duplicate", {"pizza"}, {"  Pizza "}, {}, "That option is already on the wheel"},
        {"one", {"pizza"}, {" Tacos "}, {"Tacos"}, QString::fromUtf8("Added \u201CTacos\u201D")},
        {"within the list", {}, {"A", "a", " ", "B"}, {"A", "B"}, "Added 2 fresh options"},
        {"full", numbered(32), {"New"}, {}, "That option is already on the wheel"},
        {"nearly full", numbered(30), {"x", "y", "z"}, {"x", "y"}, "Added 2 fresh options"},
        {"nothing offered", {}, {}, {}, "That option is already on the wheel"},
    };
    for (const Row& row : rows) {
        QStringList options = row.options;
        const AppendOutcome outcome = appendOptions(options, row.texts);
        EXPECT_EQ(outcome.added, row.added) << row.name;
        EXPECT_EQ(outcome.message, row.message) << row.name;
        // Existing options stay as they were and in order. Only the added ones follow.
        EXPECT_EQ(options, row.options + row.added) << row.name;
    }
}

TEST(WheelWorkshop, PastedListsAreTrimmedCutAndStopWhenFull) {
    struct Row {
        const char* name;
        QStringList options;
        QString text;
        std::optional<int> count;
        QStringList tail;  // the options appended
    };
    // The second string is 79 "y", then a two-unit emoji, then "zz": 82 characters. Cutting to 80
    // keeps the emoji whole and drops "zz".
    const QString longLine = QString(100, 'x');
    const QString emojiAt80 = QString(79, 'y') + QString::fromUtf8("\U0001F600") + "zz";
    // Eleven code units each: 80 of them are longer than eight code units per character.
    const QString family =
        QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    // count is nullopt when the paste holds no text at all, and 0 when the wheel has no room.
    // Unlike appendOptions, a paste keeps repeated lines ("Tea" twice). Controls are removed, a
    // tab becomes a space ("ab c"), and each newline starts a new option.
    const Row rows[] = {
        {"lines", {}, "Tea\n\n  coffee  \r\nTea", 3, {"Tea", "coffee", "Tea"}},
        {"nearly full", numbered(31), "a\nb\nc", 1, {"a"}},
        {"blank", {}, "  \n\t \n", std::nullopt, {}},
        {"cut to the entry length", {}, longLine, 1, {QString(80, 'x')}},
        {"cut at a character boundary",
         {},
         emojiAt80,
         1,
         {QString(79, 'y') + QString::fromUtf8("\U0001F600")}},
        {"long joined emoji kept whole", {}, family.repeated(81), 1, {family.repeated(80)}},
        {"controls removed",
         {},
         QString("a") + QChar(0) + "b" + QChar(7) + "\tc\nonly" + QChar(1),
         2,
         {"ab c", "only"}},
        {"full wheel", numbered(32), "more", 0, {}},
    };
    for (const Row& row : rows) {
        QStringList options = row.options;
        // The appended tail is read from the old size onward. This checks both what was added and
        // that nothing before it changed.
        EXPECT_EQ(pasteOptions(options, row.text), row.count) << row.name;
        EXPECT_EQ(options.mid(row.options.size()), row.tail) << row.name;
    }
    EXPECT_EQ(pasteMessage(1), "Added 1 item from clipboard");
    EXPECT_EQ(pasteMessage(3), "Added 3 items from clipboard");
}

TEST(WheelWorkshop, HugeOrBinaryPastesStopAtThirtyTwo) {
    QString huge;
    for (int i = 0; i < 100000; ++i)
        huge += QString("line %1 with some words\n").arg(i);  // ~2.5 MB of text
    QStringList options;
    EXPECT_EQ(pasteOptions(options, huge), 32);
    EXPECT_EQ(options.back(), "line 31 with some words");

    QString junk(1 << 20, QChar(0));
    for (int i = 0; i < junk.size(); ++i)
        junk[i] = QChar(char16_t((i * 7919) & 0xFFFF));  // every code unit, lone surrogates too
    // Nothing exact can be predicted for this paste, so each option kept is checked for the rules:
    // within kManualOptionLength characters, not blank, no control characters, and every surrogate
    // paired.
    options.clear();
    const auto count = pasteOptions(options, junk);
    ASSERT_TRUE(count);
    EXPECT_LE(*count, 32);
    for (const QString& option : options) {
        EXPECT_LE(characterCount(option), kManualOptionLength);
        EXPECT_FALSE(option.trimmed().isEmpty());
        for (qsizetype i = 0; i < option.size(); ++i) {
            EXPECT_NE(option[i].category(), QChar::Other_Control);
            if (option[i].isHighSurrogate())
                EXPECT_TRUE(i + 1 < option.size() && option[++i].isLowSurrogate());
            else
                EXPECT_FALSE(option[i].isLowSurrogate());
        }
    }
}

// Sorting ignores case. On a tie, "Apple" comes before "apple". Shuffling must only reorder the
// options.
TEST(WheelWorkshop, SortShuffleAndSlotLine) {
    QStringList options{"banana", "Apple", "cherry", "apple"};
    sortOptions(options);
    EXPECT_EQ(options, (QStringList{"Apple", "apple", "banana", "cherry"}));
    SeededRandom random(3);
    QStringList shuffled = options;
    shuffleOptions(shuffled, random);
    EXPECT_TRUE(std::is_permutation(shuffled.begin(), shuffled.end(), options.begin()));
    EXPECT_EQ(freeSlotLine(1), "1 wheel slot available");
    EXPECT_EQ(freeSlotLine(32), "32 wheel slots available");
}

// The send button is disabled for empty or blank text, and submitting blank text does nothing.
// After one submit the button is disabled, so the text goes out once. setText with 81 characters
// leaves 80 in the entry.
TEST(WheelWorkshop, DialogSubmitsTrimmedTextOnceAndEncodesChoices) {
    OptionWorkshop workshop(Qt::magenta, Qt::black, 5);
    EXPECT_FALSE(workshop.sendButton()->isEnabled());
    workshop.entry()->setText("   ");
    EXPECT_FALSE(workshop.sendButton()->isEnabled());
    workshop.submitManual();
    EXPECT_FALSE(workshop.isSubmitting()) << "blank does nothing";
    workshop.entry()->setText("  Pizza ");
    EXPECT_TRUE(workshop.sendButton()->isEnabled());
    workshop.submitManual();
    EXPECT_TRUE(workshop.isSubmitting());
    EXPECT_FALSE(workshop.sendButton()->isEnabled());
    workshop.entry()->setText(QString(81, 'p'));
    EXPECT_EQ(workshop.entry()->text(), QString(80, 'p'));
    EXPECT_EQ(workshop.tiles().size(), 5u);
    EXPECT_EQ(workshop.tiles()[1]->accessibleName(), "Random food, add one option");

    // Encoding then decoding gives back an equal choice for both manual and mix kinds.
    for (auto kind : {WheelWorkshopKind::manual, WheelWorkshopKind::mix}) {
        const WheelWorkshopChoice choice{kind, "x"};
        EXPECT_EQ(OptionWorkshop::decode(OptionWorkshop::encode(choice)), choice);
    }
    // Decoding yields nothing for an empty variant and for an unknown kind value.
    EXPECT_FALSE(OptionWorkshop::decode(QVariant()));
    EXPECT_FALSE(OptionWorkshop::decode(QVariantList{99, "x"}));
}

}  // namespace
}  // namespace vaylo
