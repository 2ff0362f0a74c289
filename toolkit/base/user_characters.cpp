#include "toolkit/base/user_characters.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>

#include <memory>
#include <string>

#include "toolkit/core/value_errors.h"

namespace vaylo {

namespace {

struct BreakIteratorCloser {
    void operator()(UBreakIterator* it) const { ubrk_close(it); }
};
using BreakIterator = std::unique_ptr<UBreakIterator, BreakIteratorCloser>;

// Opening an iterator loads ICU's rules; each thread opens one and reuses it. The text is not
// copied: the iterator is only used while `text` is alive, inside one call.
UBreakIterator* iteratorOver(QStringView text) {
    thread_local BreakIterator iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        BreakIterator it(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
        if (U_FAILURE(status))
            throw StateError(std::string("Character break rules unavailable: ") +
                             u_errorName(status));
        return it;
    }();
    UErrorCode status = U_ZERO_ERROR;
    ubrk_setText(iterator.get(), reinterpret_cast<const UChar*>(text.utf16()),
                 static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status))
        throw StateError(std::string("Text not segmentable: ") + u_errorName(status));
    return iterator.get();
}

constexpr char32_t kBrailleBlank = 0x2800;
constexpr QChar kFirstStrongIsolate(0x2068);
constexpr QChar kPopIsolate(0x2069);

// Tab and line breaks are white space that lays out; every other control shows as a box or not
// at all.
bool isDroppedControl(char32_t c) {
    return u_charType(static_cast<UChar32>(c)) == U_CONTROL_CHAR && c != '\t' && c != '\n' &&
           c != '\r';
}

bool drawsNothing(char32_t c) {
    const auto code = static_cast<UChar32>(c);
    return u_isUWhiteSpace(code) || u_hasBinaryProperty(code, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
           u_charType(code) == U_FORMAT_CHAR || u_charType(code) == U_CONTROL_CHAR ||
           c == kBrailleBlank;
}

bool isCombiningMark(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0;
}

// Calls `visit` with each code point of [from, to) of `text` and its start, until it answers
// false; a lone surrogate is its own code point.
template <typename Visit>
bool everyCodePoint(QStringView text, qsizetype from, qsizetype to, Visit visit) {
    for (qsizetype i = from; i < to; ++i) {
        const qsizetype at = i;
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < to && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (!visit(c, at))
            return false;
    }
    return true;
}

// True when [from, to) of `text` shows nothing: no code point in it draws something, and its
// combining marks have no visible letter to sit on. A lone surrogate draws a replacement mark.
bool invisibleSpan(QStringView text, qsizetype from, qsizetype to) {
    return everyCodePoint(text, from, to, [](char32_t c, qsizetype) {
        return drawsNothing(c) || isCombiningMark(c);
    });
}

QString withoutControls(const QString& text) {
    const qsizetype first = [&] {
        qsizetype found = -1;
        everyCodePoint(text, 0, text.size(), [&](char32_t c, qsizetype at) {
            if (isDroppedControl(c))
                found = at;
            return found < 0;
        });
        return found;
    }();
    if (first < 0)
        return text;
    QString kept = text.first(first);
    kept.reserve(text.size());
    everyCodePoint(text, first, text.size(), [&](char32_t c, qsizetype at) {
        if (!isDroppedControl(c))
            kept += QStringView(text).sliced(at, QChar::requiresSurrogates(c) ? 2 : 1);
        return true;
    });
    return kept;
}

// Whether the text can move the words around it: anything but left-to-right and neutral
// characters.
bool turnsDirection(QStringView text) {
    return !everyCodePoint(text, 0, text.size(), [](char32_t c, qsizetype) {
        switch (u_charDirection(static_cast<UChar32>(c))) {
            case U_RIGHT_TO_LEFT:
            case U_RIGHT_TO_LEFT_ARABIC:
            case U_ARABIC_NUMBER:
            case U_LEFT_TO_RIGHT_EMBEDDING:
            case U_LEFT_TO_RIGHT_OVERRIDE:
            case U_RIGHT_TO_LEFT_EMBEDDING:
            case U_RIGHT_TO_LEFT_OVERRIDE:
            case U_POP_DIRECTIONAL_FORMAT:
            case U_LEFT_TO_RIGHT_ISOLATE:
            case U_RIGHT_TO_LEFT_ISOLATE:
            case U_FIRST_STRONG_ISOLATE:
            case U_POP_DIRECTIONAL_ISOLATE:
                return false;
            default:
                return true;
        }
    });
}

// One line of text in its own isolate. A closer with nothing of the line's own to close would end
// ours early, and an isolate the line leaves open would take our closer: each gets one more of
// ours. Embeddings and overrides end with the isolate that holds them.
QString isolatedLine(QStringView line) {
    qsizetype open = 0;
    qsizetype strayClosers = 0;
    for (const QChar c : line) {
        const auto direction = u_charDirection(c.unicode());
        if (direction == U_LEFT_TO_RIGHT_ISOLATE || direction == U_RIGHT_TO_LEFT_ISOLATE ||
            direction == U_FIRST_STRONG_ISOLATE)
            ++open;
        else if (direction == U_POP_DIRECTIONAL_ISOLATE && open > 0)
            --open;
        else if (direction == U_POP_DIRECTIONAL_ISOLATE)
            ++strayClosers;
    }
    QString out(strayClosers + 1, kFirstStrongIsolate);
    out += line;
    out += QString(open + 1, kPopIsolate);
    return out;
}

}  // namespace

QList<qsizetype> characterEnds(QStringView text) {
    QList<qsizetype> ends;
    if (text.isEmpty())
        return ends;
    UBreakIterator* it = iteratorOver(text);
    ubrk_first(it);
    for (int32_t next = ubrk_next(it); next != UBRK_DONE; next = ubrk_next(it))
        ends.append(next);
    return ends;
}

qsizetype characterCount(const QString& text) {
    if (text.isEmpty())
        return 0;
    UBreakIterator* it = iteratorOver(text);
    ubrk_first(it);
    qsizetype count = 0;
    while (ubrk_next(it) != UBRK_DONE)
        ++count;
    return count;
}

qsizetype characterPrefixLength(QStringView text, qsizetype maxCharacters) {
    if (maxCharacters <= 0)
        return 0;
    // Every character takes at least one code unit.
    if (text.size() <= maxCharacters)
        return text.size();
    UBreakIterator* it = iteratorOver(text);
    int32_t end = ubrk_first(it);
    for (qsizetype count = 0; count < maxCharacters; ++count) {
        const int32_t next = ubrk_next(it);
        if (next == UBRK_DONE)
            break;
        end = next;
    }
    return end;
}

QString cutText(const QString& text, qsizetype maxCharacters) {
    const qsizetype length = characterPrefixLength(text, maxCharacters);
    return length == text.size() ? text : text.first(length);
}

qsizetype characterBoundaryAtOrBefore(QStringView text, qsizetype offset) {
    if (offset <= 0 || text.isEmpty())
        return 0;
    if (offset >= text.size())
        return text.size();
    UBreakIterator* it = iteratorOver(text);
    const auto at = static_cast<int32_t>(offset);
    if (ubrk_isBoundary(it, at))
        return offset;
    // preceding() gives the boundary strictly before its offset, which it first moves back to
    // the start of its code point: from the next unit that is the boundary at or before `at`.
    return ubrk_preceding(it, at + 1);
}

bool isBlankText(QStringView text) {
    return invisibleSpan(text, 0, text.size());
}

QString trimmedText(const QString& typed) {
    if (isBlankText(typed))
        return QString();
    const QString text = withoutControls(typed);
    const QList<qsizetype> ends = characterEnds(text);
    qsizetype first = 0;  // index into ends of the first visible character
    while (invisibleSpan(text, first == 0 ? 0 : ends[first - 1], ends[first]))
        ++first;
    qsizetype last = ends.size() - 1;
    while (invisibleSpan(text, last == 0 ? 0 : ends[last - 1], ends[last]))
        --last;
    const qsizetype start = first == 0 ? 0 : ends[first - 1];
    const qsizetype end = ends[last];
    return start == 0 && end == text.size() ? text : text.mid(start, end - start);
}

QString isolatedText(const QString& text) {
    if (!turnsDirection(text))
        return text;
    // A paragraph break ends every isolate: each line gets its own.
    QString out;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && u_charDirection(text[i].unicode()) != U_BLOCK_SEPARATOR)
            continue;
        const QStringView line = QStringView(text).sliced(start, i - start);
        if (turnsDirection(line))
            out += isolatedLine(line);
        else
            out += line;
        if (i < text.size())
            out += text[i];
        start = i + 1;
    }
    return out;
}

}  // namespace vaylo
