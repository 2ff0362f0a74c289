#include "app/services/text_elide.h"

#include "toolkit/base/user_characters.h"

namespace vaylo {

QString elideCharacters(const QString& text, const QFontMetricsF& metrics, double width) {
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString ellipsis(QChar(0x2026));
    const QList<qsizetype> ends = characterEnds(text);
    // The most whole characters that fit before the ellipsis; widths grow with the prefix.
    qsizetype lo = 0;
    qsizetype hi = ends.size() - 1;  // all of them do not fit, or the text would have
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (metrics.horizontalAdvance(text.first(ends[mid - 1]) + ellipsis) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    if (lo == 0)
        return metrics.horizontalAdvance(ellipsis) <= width ? ellipsis : QString();
    return text.first(ends[lo - 1]) + ellipsis;
}

}  // namespace vaylo
