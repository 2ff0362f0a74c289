// Text limits in user-perceived characters (grapheme clusters: an emoji with its skin tone or
// joined parts, a flag, a letter with its combining marks count as one), so a cut never leaves
// half a character in a field, a list or the stored text.
//
// Threading: pure functions, safe from any thread.
#pragma once

#include <QString>
#include <QTextBoundaryFinder>

namespace vaylo {

// The number of user-perceived characters in `text`.
inline qsizetype characterCount(const QString& text) {
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// The first `maxCharacters` user-perceived characters of `text`, whole.
inline QString cutText(const QString& text, qsizetype maxCharacters) {
    if (maxCharacters <= 0)
        return {};
    // Every character takes at least one code unit.
    if (text.size() <= maxCharacters)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    qsizetype end = 0;
    while (count < maxCharacters) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            break;
        end = next;
        ++count;
    }
    return text.left(end);
}

}  // namespace vaylo
