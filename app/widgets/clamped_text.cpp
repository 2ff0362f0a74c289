#include "app/widgets/clamped_text.h"

#include "app/services/text_elide.h"
#include "toolkit/base/user_characters.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace vaylo {

ClampedText::ClampedText(QString text, int maxLines, QColor color, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_maxLines(std::max(1, maxLines)), m_color(color) {
    setAccessibleName(m_text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ClampedText::setText(const QString& text) {
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ClampedText::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

namespace {

struct LineSpan {
    qsizetype start;
    qsizetype length;
};

// The line Qt's word wrap would start at `from` (its length, at least one character): ended at a
// character boundary, since Qt's own boundaries split some emoji sequences.
LineSpan nextWordLine(const QString& text, qsizetype from, const QFont& font, double width) {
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

QList<LineSpan> wrapSpans(const QString& text, const QFont& font, double width) {
    QList<LineSpan> spans;
    if (text.isEmpty() || width <= 0)
        return spans;
    const QFontMetricsF fm(font);
    for (qsizetype from = 0; from < text.size();) {
        const LineSpan span = nextWordLine(text, from, font, width);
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

}  // namespace

QStringList ClampedText::wrapLines(const QString& text, const QFont& font, double width) {
    QStringList lines;
    for (const LineSpan& span : wrapSpans(text, font, width))
        lines.append(text.mid(span.start, span.length).trimmed());
    return lines;
}

QStringList ClampedText::clampLines(const QString& text, const QFont& font, double width,
                                    int maxLines) {
    QStringList lines;
    const QList<LineSpan> spans = wrapSpans(text, font, width);
    for (qsizetype i = 0; i < spans.size(); ++i) {
        if (i == maxLines - 1 && spans.size() > maxLines) {
            // The last allowed line takes the rest, cut after a whole character.
            const QString rest = text.mid(spans[i].start).simplified();
            lines.append(elideCharacters(rest, QFontMetricsF(font), width));
            break;
        }
        lines.append(text.mid(spans[i].start, spans[i].length).trimmed());
    }
    return lines;
}

double ClampedText::widestWord(const QString& text, const QFont& font) {
    const QFontMetricsF fm(font);
    double widest = 0;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const QString& word : text.split(blanks, Qt::SkipEmptyParts))
        widest = std::max(widest, fm.horizontalAdvance(word));
    return widest;
}

QString ClampedText::firstThatFits(const QStringList& texts, const QFont& font, double width) {
    if (texts.isEmpty())
        return {};
    const QFontMetricsF fm(font);
    for (const QString& text : texts) {
        if (fm.horizontalAdvance(text) <= width)
            return text;
    }
    return elideCharacters(texts.back(), fm, width);
}

bool ClampedText::wordsFit(const QString& text, const QFont& font, double width) {
    return widestWord(text, font) <= width + 0.5;
}

QStringList ClampedText::linesFor(double width) const {
    return clampLines(m_text, font(), width, m_maxLines);
}

int ClampedText::heightForWidth(int width) const {
    const qsizetype lines = std::max<qsizetype>(1, linesFor(width).size());
    return static_cast<int>(std::ceil(lines * QFontMetricsF(font()).lineSpacing()));
}

QSize ClampedText::sizeHint() const {
    const QFontMetricsF fm(font());
    return QSize(static_cast<int>(std::ceil(fm.horizontalAdvance(m_text))),
                 static_cast<int>(std::ceil(fm.lineSpacing())));
}

QSize ClampedText::minimumSizeHint() const {
    return QSize(40, static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing())));
}

void ClampedText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(m_color);
    const QFontMetricsF fm(font());
    double y = 0;
    for (const QString& line : linesFor(width())) {
        p.drawText(QRectF(0, y, width(), fm.lineSpacing()),
                   m_alignment | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += fm.lineSpacing();
    }
}

}  // namespace vaylo
