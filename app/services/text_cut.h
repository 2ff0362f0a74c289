// Cutting user and stored texts to a length limit in UTF-16 code units without splitting a
// character: a surrogate pair that would straddle the limit is left out whole.
//
// Threading: pure function, safe from any thread.
#pragma once

#include <QString>

namespace vaylo {

inline QString cutText(const QString& text, qsizetype maxUnits) {
    if (maxUnits <= 0)
        return {};
    if (text.size() <= maxUnits)
        return text;
    qsizetype end = maxUnits;
    if (text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate())
        --end;
    return text.left(end);
}

}  // namespace vaylo
