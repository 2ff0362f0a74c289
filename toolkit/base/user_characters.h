// User-perceived characters (extended grapheme clusters: an emoji with its skin tone or joined
// parts, a flag, a keycap, a letter with its combining marks, a Hangul syllable count as one),
// found by ICU's character break iterator. Every limit, counter and cut of user text goes through
// these, so nothing ever holds half a character. Offsets are in QString (UTF-16) units.
//
// Threading: pure functions, safe from any thread (each thread keeps its own iterator).
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace vaylo {

// Where each user-perceived character of `text` ends, in order: the last entry is text.size(),
// and the list has one entry per character (none for an empty text).
QList<qsizetype> characterEnds(QStringView text);

// The number of user-perceived characters in `text`.
qsizetype characterCount(const QString& text);

// The first `maxCharacters` user-perceived characters of `text`, whole.
QString cutText(const QString& text, qsizetype maxCharacters);

// The length in code units of the first `maxCharacters` user-perceived characters of `text`.
qsizetype characterPrefixLength(QStringView text, qsizetype maxCharacters);

// The largest character boundary of `text` at or before `offset` (0 for offsets before the text,
// text.size() for offsets past it): where a cut by code units has to move back to.
qsizetype characterBoundaryAtOrBefore(QStringView text, qsizetype offset);

// True when `text` shows nothing: it holds only white space and characters that draw nothing
// (format characters such as the zero-width space, joiners and soft hyphens, and every other
// default-ignorable code point). User text that shows nothing counts as empty everywhere.
bool isBlankText(QStringView text);

// `text` without the characters at either end that show nothing on their own: whole characters
// (as counted above) made only of white space and invisible code points. What lies inside the
// visible part stays as typed, and so does an invisible code point that belongs to a visible
// character (the variation selector of an emoji, a joiner that ends a letter). Empty exactly
// when isBlankText(text).
QString trimmedText(const QString& text);

}  // namespace vaylo
