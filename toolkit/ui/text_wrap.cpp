#include "toolkit/ui/text_wrap.h"

#include "toolkit/base/user_characters.h"

#include <QFontMetricsF>
#include <QTextLayout>

namespace vaylo {
namespace {

// The line Qt's word wrap would start at `from` (its length, at least one character): ended at a
// character boundary, since Qt's own boundaries split some emoji sequences.
TextLineSpan nextWordLine(const QString& text, qsizetype from, const QFont& font, double width) {
    QTextLayout layout(text.mid(from), font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(width);
    qsizetype end = from + line.textLength();
    layout.endLayout();
    end = characterBoundaryAtOrBefore(text, end);
    if (end <= from)
        end = from + characterPrefixLength(QStringView(text).sliced(from), 1);
    return {from, end - from};
}

}  // namespace

QList<TextLineSpan> wrapTextSpans(const QString& text, const QFont& font, double width) {
    QList<TextLineSpan> spans;
    if (text.isEmpty() || width <= 0)
        return spans;
    const QFontMetricsF fm(font);
    for (qsizetype from = 0; from < text.size();) {
        const TextLineSpan span = nextWordLine(text, from, font, width);
        from = span.start + span.length;
        const QString line = text.mid(span.start, span.length);
        if (fm.horizontalAdvance(line.trimmed()) <= width + 0.5) {
            spans.append(span);
            continue;
        }
        // A word wider than the line on its own: only it is broken, between whole characters,
        // each piece as long as fits (at least one character).
        const QList<qsizetype> ends = characterEnds(line);
        qsizetype pieceStart = 0;
        for (qsizetype i = 0; i < ends.size();) {
            qsizetype last = i;
            while (last + 1 < ends.size() &&
                   fm.horizontalAdvance(
                       line.mid(pieceStart, ends[last + 1] - pieceStart).trimmed()) <= width + 0.5)
                ++last;
            spans.append({span.start + pieceStart, ends[last] - pieceStart});
            pieceStart = ends[last];
            i = last + 1;
        }
    }
    return spans;
}

QStringList wrapTextLines(const QString& text, const QFont& font, double width) {
    QStringList lines;
    for (const TextLineSpan& span : wrapTextSpans(text, font, width))
        lines.append(text.mid(span.start, span.length).trimmed());
    return lines;
}

}  // namespace vaylo
