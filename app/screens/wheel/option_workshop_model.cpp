/*
 * Pure helpers for the wheel's option list. Random ideas are drawn from adventureCatalog():
 * matchesCategory sorts each entry into food, place or thing to do, pickRandomOptions filters and
 * shuffles the entries, and pickRandomMix and textsForChoice build on it. appendOptions and
 * pasteOptions both change the caller's list in place. Appending skips duplicates
 * case-insensitively; pasting relies on parsePastedOptions to clean and cut each line and does no
 * duplicate check. Every random draw goes through the caller's SeededRandom, so the same seed and
 * list give the same picks.
 */
#include "app/screens/wheel/option_workshop_model.h"

#include "app/services/text_cut.h"

#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace vaylo {
namespace {

constexpr const char* kFoodWords =
    "cuisine|bbq|barbecue|dim sum|tapas|steakhouse|hot pot|omakase|gastropub|ramen|bistro|meze|"
    "creperie|diner|pho|street food|boil|beer hall|teppanyaki|fondue|raw bar|taqueria|izakaya|"
    "smokehouse|dumpling|high tea|food hall|pupuseria|taverna|poke|restaurant|bakery|dessert|"
    "brunch|supper|tasting|cooking";
constexpr const char* kPlaceWords =
    "museum|gallery|garden|planetarium|library|zoo|aquarium|park|market|estate|lighthouse|"
    "waterfall|grotto|brewery|distillery|arcade|casino|café|cafe|cemetery|campus|factory|beach|"
    "boardwalk|cavern|cave|observation deck|science center|bookstore|record store|station|ferry|"
    "riverboat|observatory";

// Whole words, with an optional plural ending ("gardens", "beaches").
QRegularExpression wholeWords(const char* alternatives) {
    // \b keeps a word from matching inside another word: "pho" is not found in "symphony", while
    // "gardens" matches "garden" plus "s". The Unicode option lets boundaries treat letters such
    // as the "é" in "café" as word characters.
    return QRegularExpression(
        QStringLiteral("\\b(?:%1)(?:s|es)?\\b").arg(QString::fromUtf8(alternatives)),
        QRegularExpression::UseUnicodePropertiesOption);
}

const QRegularExpression& foodPattern() {
    // Compiled once, on first use, and shared by every later call.
    static const QRegularExpression pattern = wholeWords(kFoodWords);
    return pattern;
}

const QRegularExpression& placePattern() {
    static const QRegularExpression pattern = wholeWords(kPlaceWords);
    return pattern;
}

bool hasTag(const AdventureActivity& activity, const char* tag) {
    return std::any_of(activity.tags.begin(), activity.tags.end(), [tag](const std::string& t) {
        // Tags are lower-cased before the comparison, so "Food" counts as "food"; callers pass
        // lower-case tags.
        return QString::fromStdString(t).toLower() == QLatin1String(tag);
    });
}

template <typename T>
void shuffleList(QList<T>& list, SeededRandom& random) {
    // Walks from the last index down and swaps each item with one at or before it. The count of 3
    // to 6 in textsForChoice assumes nextInt(n) returns 0..n-1.
    for (qsizetype i = list.size() - 1; i > 0; --i)
        list.swapItemsAt(i, random.nextInt(static_cast<int>(i + 1)));
}

QSet<QString> lowered(const QStringList& texts) {
    QSet<QString> set;
    for (const QString& text : texts)
        set.insert(text.toLower());
    return set;
}

// Control characters (a tab reads as a blank) and unpaired surrogates out.
QString cleanPiece(QStringView piece) {
    QString out;
    // Reserves at most 160 units: the caller has already bounded the line, and the reserve is only
    // a size hint.
    out.reserve(std::min<qsizetype>(piece.size(), kManualOptionLength * 2));
    for (qsizetype i = 0; i < piece.size(); ++i) {
        const QChar c = piece[i];
        // A high surrogate followed by a low one is copied as a pair; any surrogate on its own
        // fails the test at 160 and is dropped.
        if (c.isHighSurrogate() && i + 1 < piece.size() && piece[i + 1].isLowSurrogate()) {
            out += c;
            out += piece[++i];
        } else if (c == QLatin1Char('\t')) {
            out += QLatin1Char(' ');
        } else if (!c.isSurrogate() && c.category() != QChar::Other_Control) {
            out += c;
        }
    }
    return out;
}

}  // namespace

bool matchesCategory(const AdventureActivity& activity, WheelRandomCategory category) {
    const QString name = QString::fromStdString(activity.name).toLower();
    switch (category) {
        case WheelRandomCategory::any:
            return true;
        case WheelRandomCategory::food:
            return hasTag(activity, "food") || name.contains(foodPattern());
        case WheelRandomCategory::place:
            return hasTag(activity, "place") || name.contains(placePattern());
        case WheelRandomCategory::activity:
            // Recursion stops after one level because the food and place cases never recurse.
            return !matchesCategory(activity, WheelRandomCategory::food) &&
                   !matchesCategory(activity, WheelRandomCategory::place);
    }
    // Not reached for a declared enumerator.
    return false;
}

QStringList pickRandomOptions(const QStringList& current, WheelRandomCategory category, int count,
                              SeededRandom& random, const QSet<QString>& alsoExclude) {
    QSet<QString> excluded = lowered(current);
    // alsoExclude is merged as given, so its entries must already be lower-case to match.
    excluded.unite(alsoExclude);
    QStringList candidates;
    // Catalogue names that differ only in case are offered once, in the spelling met first.
    QSet<QString> seen;
    for (const AdventureActivity& activity : adventureCatalog()) {
        if (!matchesCategory(activity, category))
            continue;
        const QString name = QString::fromStdString(activity.name);
        const QString lower = name.toLower();
        if (excluded.contains(lower) || seen.contains(lower))
            continue;
        seen.insert(lower);
        candidates.push_back(name);
    }
    shuffleList(candidates, random);
    // A negative count gives an empty list rather than an error.
    return candidates.mid(0, std::max(0, count));
}

QStringList pickRandomMix(const QStringList& current, int count, SeededRandom& random) {
    // Capped by the free slots: with 30 options and count 5 the limit is 2, so only food and place
    // are tried.
    const int limit = std::min<int>(count, kMaxWheelOptions - static_cast<int>(current.size()));
    QStringList picks;
    QSet<QString> seen;
    for (WheelRandomCategory category :
         {WheelRandomCategory::food, WheelRandomCategory::place, WheelRandomCategory::activity}) {
        if (picks.size() >= limit)
            break;
        // Passing `seen` keeps a name picked for one category from coming back for another. A
        // category with no candidates adds nothing, and the top-up at 220 fills its place.
        const QStringList one = pickRandomOptions(current, category, 1, random, seen);
        if (!one.isEmpty()) {
            picks.push_back(one.front());
            seen.insert(one.front().toLower());
        }
    }
    if (picks.size() < limit) {
        picks += pickRandomOptions(current, WheelRandomCategory::any,
                                   limit - static_cast<int>(picks.size()), random, seen);
    }
    // Shuffled so the mix does not always read food, place, thing to do.
    shuffleList(picks, random);
    return picks;
}

QStringList textsForChoice(const WheelWorkshopChoice& choice, const QStringList& current,
                           SeededRandom& random) {
    switch (choice.kind) {
        case WheelWorkshopKind::manual:
            // The text is returned untrimmed; appendOptions trims it.
            return {choice.text};
        case WheelWorkshopKind::surprise:
            return pickRandomOptions(current, WheelRandomCategory::any, 1, random);
        case WheelWorkshopKind::food:
            return pickRandomOptions(current, WheelRandomCategory::food, 1, random);
        case WheelWorkshopKind::place:
            return pickRandomOptions(current, WheelRandomCategory::place, 1, random);
        case WheelWorkshopKind::activity:
            return pickRandomOptions(current, WheelRandomCategory::activity, 1, random);
        case WheelWorkshopKind::mix:
            return pickRandomMix(current, 3 + random.nextInt(4), random);
    }
    return {};
}

AppendOutcome appendOptions(QStringList& options, const QStringList& texts) {
    QSet<QString> taken = lowered(options);
    AppendOutcome outcome;
    for (const QString& text : texts) {
        const QString t = trimmedText(text);
        // Once the list is full, the remaining texts are skipped but the loop still runs to the
        // end.
        if (t.isEmpty() || options.size() + outcome.added.size() >= kMaxWheelOptions)
            continue;
        const QString lower = t.toLower();
        if (taken.contains(lower))
            continue;
        taken.insert(lower);
        outcome.added.push_back(t);
    }
    // Blank, duplicate and no-room inputs all end here and show the same message.
    if (outcome.added.isEmpty()) {
        outcome.message = kAlreadyOnWheel;
    } else {
        options += outcome.added;
        // For example, one new option "Zoo" gives "Added “Zoo”"; two new options give "Added 2
        // fresh options".
        outcome.message = outcome.added.size() == 1
                              ? QStringLiteral("Added \u201C") +
                                    isolatedText(outcome.added.front()) + QStringLiteral("\u201D")
                              : QStringLiteral("Added %1 fresh options").arg(outcome.added.size());
    }
    return outcome;
}

QStringList parsePastedOptions(QStringView text, qsizetype room) {
    QStringList pieces;
    qsizetype start = 0;
    // `<=` lets the text after the last newline be read. For "a\nb" the loop reads "a", then "b"
    // (start 2, no newline, end 3), then stops at start 4. A trailing newline yields an empty last
    // line, which is dropped.
    while (pieces.size() < room && start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        // Only a line's first part can end up on the wheel: look at a bounded window of it
        // (generous, since blanks and controls around it are dropped first), in whole characters.
        QStringView line = text.mid(start, end - start).trimmed();
        line = line.first(characterPrefixLength(line, kManualOptionLength * 8));
        const QString piece =
            trimmedText(cutText(trimmedText(cleanPiece(line)), kManualOptionLength));
        if (!piece.isEmpty())
            pieces.push_back(piece);
        start = end + 1;
    }
    return pieces;
}

std::optional<int> pasteOptions(QStringList& options, const QString& clipboardText) {
    // A blank clipboard gives nullopt, but a full wheel gives 0, since room is then clamped to 0.
    if (isBlankText(clipboardText))
        return std::nullopt;
    const QStringList pieces = parsePastedOptions(
        clipboardText, std::max<qsizetype>(0, kMaxWheelOptions - options.size()));
    options += pieces;
    return static_cast<int>(pieces.size());
}

QString pasteMessage(int count) {
    // Only a count of 1 drops the "s", so 0 reads "0 items".
    return QStringLiteral("Added %1 item%2 from clipboard")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

void shuffleOptions(QStringList& options, SeededRandom& random) {
    shuffleList(options, random);
}

void sortOptions(QStringList& options) {
    // Lower-cased UTF-16 code-unit order, so "apple" and "Apple" compare equal and stable_sort
    // keeps their order.
    std::stable_sort(options.begin(), options.end(),
                     [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
}

QString freeSlotLine(int free) {
    return QStringLiteral("%1 wheel slot%2 available")
        .arg(free)
        .arg(free == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace vaylo
