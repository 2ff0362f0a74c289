/*
 * Checks the user-character helpers against texts split by hand into grapheme clusters: cluster
 * ends, counts, cuts, boundary lookup, blank detection, trimming and bidi isolation. Expected
 * values are derived from the row data, so adding a row needs no new assertions. Sizes and offsets
 * are in UTF-16 units, while counts are in clusters. Isolation is verified by running ICU's bidi
 * algorithm over a sentence that embeds the quoted text and checking that the surrounding
 * characters keep their visual positions.
 */
#include "toolkit/base/user_characters.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <unicode/ubidi.h>

#include <memory>
#include <thread>

namespace vaylo {
namespace {

// Builds from UTF-32, so each code point above U+FFFF becomes a surrogate pair and counts as 2 in
// QString sizes.
QString u(const char32_t* text) {
    return QString::fromUcs4(text);
}

struct SegmentRow {
    const char* name;
    QStringList characters;  // the text, one user-perceived character per entry
};

// Each row is a text split by hand into what a reader sees as its characters.
const SegmentRow kRows[] = {
    {"empty", {}},
    {"letters", {u(U"a"), u(U"b"), u(U"c")}},
    {"flag alone", {u(U"\U0001F1EF\U0001F1F5")}},
    {"skin tone then flag", {u(U"\U0001F44D\U0001F3FD"), u(U"\U0001F1EF\U0001F1F5")}},
    {"emoji then flag", {u(U"\U0001F600"), u(U"\U0001F1EF\U0001F1F5")}},
    {"family then flag",
     {u(U"\U0001F469\u200D\U0001F469\u200D\U0001F467"), u(U"\U0001F1EF\U0001F1F5")}},
    {"flag then emoji", {u(U"\U0001F1EF\U0001F1F5"), u(U"\U0001F600")}},
    {"two flags", {u(U"\U0001F1EF\U0001F1F5"), u(U"\U0001F1EB\U0001F1F7")}},
    {"flag and a lone indicator", {u(U"\U0001F1EF\U0001F1F5"), u(U"\U0001F1EB")}},
    {"letter, flag, lone indicator", {u(U"a"), u(U"\U0001F1EF\U0001F1F5"), u(U"\U0001F1EB")}},
    {"emoji between indicators", {u(U"\U0001F1EF"), u(U"\U0001F600"), u(U"\U0001F1F5")}},
    {"woman technologist, skin tone", {u(U"\U0001F469\U0001F3FD\u200D\U0001F4BB")}},
    {"rainbow flag", {u(U"\U0001F3F3\uFE0F\u200D\U0001F308")}},
    {"subdivision flag (tags)",
     {u(U"\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F")}},
    {"keycaps", {u(U"1\uFE0F\u20E3"), u(U"#\uFE0F\u20E3"), u(U"2")}},
    {"joiner after a letter does not join", {u(U"a\u200D"), u(U"\U0001F600")}},
    {"combining accents", {u(U"e\u0301\u0323"), u(U"x"), u(U"a\u0308")}},
    {"Hangul jamo and syllables",
     {u(U"\u1100\u1161\u11A8"), u(U"\uAC00\u11A8"), u(U"\u1100\uAC00"), u(U"\uD55C")}},
    {"CJK", {u(U"\u6F22"), u(U"\u5B57")}},
    {"line breaks", {u(U"a"), u(U"\r\n"), u(U"\n"), u(U"\r"), u(U"b")}},
    {"lone surrogate stays one unit", {u(U"a"), QString(QChar(0xD83D)), u(U"b")}},
};

// Expected ends are running sums of the entries' UTF-16 lengths. For the keycaps row, the entries
// have lengths 3, 3 and 1, giving ends 3, 6 and 7.
TEST(UserCharacters, CountCutAndBoundariesFollowGraphemeClusters) {
    for (const SegmentRow& row : kRows) {
        SCOPED_TRACE(row.name);
        const QString text = row.characters.join(QString());
        QList<qsizetype> ends;
        for (const QString& c : row.characters)
            ends.append((ends.isEmpty() ? 0 : ends.back()) + c.size());

        EXPECT_EQ(characterEnds(text), ends);
        EXPECT_EQ(characterCount(text), row.characters.size());
        // n runs one past the count to check that cutting beyond the end returns the whole text.
        for (qsizetype n = 0; n <= row.characters.size() + 1; ++n) {
            const QString expected = row.characters.mid(0, n).join(QString());
            EXPECT_EQ(cutText(text, n), expected) << "cut at " << n;
        }
        // A negative count yields an empty string.
        EXPECT_EQ(cutText(text, -1), QString());
        qsizetype boundary = 0;
        // Starting boundary at 0 and raising it only when an offset is a cluster end gives the
        // expected value for every offset, including -1 and offsets past the text. For the lone
        // flag (ends {4}), offsets -1 to 3 expect 0, and offsets 4 and 5 expect 4.
        for (qsizetype offset = -1; offset <= text.size() + 1; ++offset) {
            if (ends.contains(offset))
                boundary = offset;
            EXPECT_EQ(characterBoundaryAtOrBefore(text, offset), boundary) << "at " << offset;
        }
    }
}

// The limits are 80 characters; what falls at the limit is kept or left out whole.
TEST(UserCharacters, CutAtTheLimitKeepsTheLastCharacterWhole) {
    // The flag is two regional indicators (4 UTF-16 units), and the grin is one surrogate pair (2
    // units).
    const QString flag = u(U"\U0001F1EF\U0001F1F5");
    const QString grin = u(U"\U0001F600");
    // This is 80 clusters in 84 units, so a limit counted in units would cut it differently.
    const QString eighty = QString(78, QLatin1Char('a')) + grin + flag;
    EXPECT_EQ(characterCount(eighty), 80);
    EXPECT_EQ(cutText(eighty + flag, 80), eighty);
    // At 79 the flag is left out entirely rather than split between its two indicators.
    EXPECT_EQ(cutText(eighty, 79), QString(78, QLatin1Char('a')) + grin);

    // One letter plus 79 grins is 80 clusters in 159 units.
    QString grins = QStringLiteral("a");
    for (int i = 0; i < 79; ++i)
        grins += grin;
    EXPECT_EQ(characterCount(grins), 80);
    EXPECT_EQ(cutText(grins + grin, 80), grins);
}

// Each thread segments with its own iterator: concurrent callers do not disturb one another.
TEST(UserCharacters, ThreadsSegmentIndependently) {
    // Each family is one cluster of 8 units, so three copies count as 3.
    const QString family = u(U"\U0001F469\u200D\U0001F469\u200D\U0001F467");
    // Two indicator pairs followed by a lone indicator: pairing runs left to right, giving 3
    // clusters.
    const QString flags = u(U"\U0001F1EF\U0001F1F5\U0001F1EB\U0001F1F7\U0001F1EF");
    int familyCounts = 0;
    int flagCounts = 0;
    std::thread a([&] {
        for (int i = 0; i < 2000; ++i)
            familyCounts += characterCount(family.repeated(3)) == 3;
    });
    std::thread b([&] {
        for (int i = 0; i < 2000; ++i)
            flagCounts += characterCount(flags) == 3;
    });
    a.join();
    b.join();
    EXPECT_EQ(familyCounts, 2000);
    EXPECT_EQ(flagCounts, 2000);
}

struct BlankRow {
    const char* name;
    QString text;
    QString trimmed;  // empty: the text shows nothing
};

// Text that shows nothing is empty as spaces-only text is; around a visible part only the
// characters that show nothing on their own go, and every joiner or selector of a visible
// character stays.
const BlankRow kBlankRows[] = {
    {"empty", u(U""), u(U"")},
    {"spaces, tab and line breaks", u(U" \t\r\n\u00A0\u3000"), u(U"")},
    {"zero-width joiners", u(U"\u200D\u200D\u200D"), u(U"")},
    {"zero-width spaces", u(U"\u200B\u200B"), u(U"")},
    {"word joiners", u(U"\u2060\u2060"), u(U"")},
    {"soft hyphens", u(U"\u00AD\u00AD"), u(U"")},
    {"mixed invisibles and spaces", u(U" \u200B\u200C\u200D\u2060\u00AD\uFEFF\u180E "), u(U"")},
    {"variation selector and tag alone", u(U"\uFE0F\U000E0067"), u(U"")},
    {"Hangul filler", u(U"\u3164"), u(U"")},
    {"bidi marks", u(U"\u200E\u200F\u202A\u202C\u2066\u2069"), u(U"")},
    {"combining accent alone", u(U"\u0301"), u(U"")},
    {"combining marks after blanks and invisibles", u(U" \u200B\u0301\u0323\u20DD "), u(U"")},
    {"spacing mark alone", u(U"\u0903"), u(U"")},
    {"braille blanks", u(U"\u2800\u2800 \u2800"), u(U"")},
    {"control characters", u(U"\u0001\u007F\u0085\u009F\u001B"), u(U"")},
    {"controls and marks together", u(U"\u0001\u0301\u0002"), u(U"")},
    {"a letter", u(U"a"), u(U"a")},
    {"accent written with a combining mark", u(U"e\u0301"), u(U"e\u0301")},
    {"stray accent before a word goes", u(U"\u0301Caf\u00E9"), u(U"Caf\u00E9")},
    {"accented word between braille blanks", u(U"\u2800Cafe\u0301\u2800"), u(U"Cafe\u0301")},
    {"controls are never kept", u(U"\u0001Te\u0007a\u001B[31m\u0008"), u(U"Tea[31m")},
    {"a control no longer parts a letter from its accent", u(U"e\u0001\u0301"), u(U"e\u0301")},
    {"tabs and line breaks inside stay", u(U"Tea\tfor\r\ntwo"), u(U"Tea\tfor\r\ntwo")},
    {"lone surrogate shows a mark", QString(QChar(0xD83D)), QString(QChar(0xD83D))},
    {"family (joiners inside)", u(U"\U0001F469\u200D\U0001F469\u200D\U0001F467"),
     u(U"\U0001F469\u200D\U0001F469\u200D\U0001F467")},
    {"heart with its selector", u(U"\u2764\uFE0F"), u(U"\u2764\uFE0F")},
    {"invisibles around a word", u(U"\u200B \u2060Tea\u00AD house\u200B\u200D "),
     u(U"Tea\u00AD house")},
    {"joiner ending a letter stays with it", u(U" a\u200D "), u(U"a\u200D")},
    {"spaces around an emoji sequence", u(U"  \U0001F3F3\uFE0F\u200D\U0001F308\u200B"),
     u(U"\U0001F3F3\uFE0F\u200D\U0001F308")},
};

TEST(UserCharacters, TextThatShowsNothingIsBlankAndTrimsAway) {
    for (const BlankRow& row : kBlankRows) {
        SCOPED_TRACE(row.name);
        // Text is blank exactly when the expected trimmed form is empty, so blankness and trimming
        // are checked against one column.
        EXPECT_EQ(isBlankText(row.text), row.trimmed.isEmpty());
        EXPECT_EQ(trimmedText(row.text), row.trimmed);
    }
}

// Deleter that lets unique_ptr call ubidi_close when the bidi object goes out of scope.
struct BidiCloser {
    void operator()(UBiDi* bidi) const { ubidi_close(bidi); }
};

// Where each logical position of `sentence` shows on its line, by the Unicode bidirectional
// algorithm, each paragraph's direction taken from its first strong character.
std::vector<int32_t> visualOrder(const QString& sentence) {
    std::unique_ptr<UBiDi, BidiCloser> bidi(ubidi_open());
    UErrorCode status = U_ZERO_ERROR;
    ubidi_setPara(bidi.get(), reinterpret_cast<const UChar*>(sentence.utf16()),
                  static_cast<int32_t>(sentence.size()), UBIDI_DEFAULT_LTR, nullptr, &status);
    std::vector<int32_t> order(sentence.size());
    // order[i] becomes the visual index of logical position i. Under ICU's error convention, a
    // failure in ubidi_setPara carries through status, so one check after both calls covers them.
    ubidi_getLogicalMap(bidi.get(), order.data(), &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    return order;
}

struct IsolateRow {
    const char* name;
    QString text;
    bool isolated;  // left-to-right text cannot reorder anything and stays as it is
};

// Rows with only left-to-right content and no direction controls expect the text back unchanged.
// Any right-to-left letter or embedding, override or isolate control expects wrapping.
const IsolateRow kIsolateRows[] = {
    {"plain words", u(U"Kyoto"), false},
    {"accents, digits and emoji", u(U"Cafe\u0301 42 \U0001F600"), false},
    {"empty", u(U""), false},
    {"right-to-left override at the end", u(U"Kyoto\u202E"), true},
    {"override in the middle", u(U"Ky\u202Eoto"), true},
    {"unbalanced embeddings", u(U"\u202B\u202Ab\u202Cc\u202D"), true},
    {"stray isolate closers", u(U"a\u2069\u2069\u202Eb"), true},
    {"isolates left open", u(U"\u2067a\u2066b\u202E"), true},
    {"Hebrew", u(U"\u05E9\u05DC\u05D5\u05DD"), true},
    {"Arabic with digits", u(U"\u0633\u0644\u0627\u0645 12"), true},
    {"Hebrew on a second line", u(U"Tram\n\u05E9\u05DC\u05D5\u05DD\u202E"), true},
};

// Quoted user text never reorders the sentence around it: every word of the app's own shows in
// the order written, before the quote and after it.
TEST(UserCharacters, IsolatedTextKeepsTheSentenceAroundItInOrder) {
    const QString before = QStringLiteral("Live \u201C");
    const QString after = QStringLiteral("\u201D is still ready.");
    for (const IsolateRow& row : kIsolateRows) {
        SCOPED_TRACE(row.name);
        const QString quoted = isolatedText(row.text);
        if (!row.isolated) {
            EXPECT_EQ(quoted, row.text);
            continue;
        }
        // An isolated result must contain U+2068 (first strong isolate) and end with U+2069 (pop
        // directional isolate).
        ASSERT_TRUE(quoted.contains(QChar(0x2068)) && quoted.endsWith(QChar(0x2069)));
        const QString sentence = before + quoted + after;
        const std::vector<int32_t> order = visualOrder(sentence);
        // Index where the trailing app text begins.
        const auto textEnd = sentence.size() - after.size();
        // The app's characters keep their places: each at its own index, the user text between.
        for (qsizetype i = 0; i < before.size(); ++i)
            EXPECT_EQ(order[i], i) << "before, at " << i;
        for (qsizetype i = textEnd; i < sentence.size(); ++i)
            EXPECT_EQ(order[i], i) << "after, at " << i;
        // Isolate characters are stripped from both sides because some rows already contain stray
        // U+2069. What remains must match the input, so isolation adds marks but changes no other
        // character.
        QString inside = quoted;
        inside.remove(QChar(0x2068)).remove(QChar(0x2069));
        QString typed = row.text;
        EXPECT_EQ(inside, typed.remove(QChar(0x2068)).remove(QChar(0x2069)))
            << "the text itself stays as typed";
    }
}

}  // namespace
}  // namespace vaylo
