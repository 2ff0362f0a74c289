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

// True when `text` shows nothing: it holds only white space, control characters, braille
// blanks, characters that draw nothing (format characters such as the zero-width space, joiners
// and soft hyphens, and every other default-ignorable code point) and combining marks, which
// with no visible letter to sit on show only a stray accent. User text that shows nothing counts
// as empty everywhere.
bool isBlankText(QStringView text);

// `text` as it is kept: without control characters (tab and line breaks stay), and without the
// characters at either end that show nothing on their own: whole characters (as counted above)
// made only of what isBlankText passes over. What lies inside the visible part stays as typed,
// and so does an invisible code point or mark that belongs to a visible character (the
// variation selector of an emoji, a joiner that ends a letter, an accent written as a combining
// mark). Empty exactly when isBlankText(text).
QString trimmedText(const QString& text);

// `text` ready to be quoted inside one of the app's own sentences: when it holds anything that
// can reorder the words around it (right-to-left letters, explicit embeddings, overrides or
// isolates, balanced or not), each of its lines is set apart in a first-strong isolate (U+2068
// ... U+2069) that also closes whatever the text leaves open; text that reads left to right
// anyway is returned as it is. For text shown or shared as a sentence, never for an address.
QString isolatedText(const QString& text);

}  // namespace vaylo
