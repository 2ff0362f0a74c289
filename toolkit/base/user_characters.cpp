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

bool drawsNothing(char32_t c) {
    const auto code = static_cast<UChar32>(c);
    return u_isUWhiteSpace(code) || u_hasBinaryProperty(code, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
           u_charType(code) == U_FORMAT_CHAR;
}

// True when [from, to) of `text` holds no code point that draws something. A lone surrogate
// draws a replacement mark.
bool invisibleSpan(QStringView text, qsizetype from, qsizetype to) {
    for (qsizetype i = from; i < to; ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < to && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (!drawsNothing(c))
            return false;
    }
    return true;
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

QString trimmedText(const QString& text) {
    if (isBlankText(text))
        return QString();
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

}  // namespace vaylo
