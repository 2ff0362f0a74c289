#include "app/widgets/clamped_text.h"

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

// Lays `text` out in `mode` at `width` and hands each line's span to `onLine`, with whether the
// line is wider than `width` (a word that alone does not fit, in word-wrap mode).
template <typename OnLine>
void layoutLines(const QString& text, const QFont& font, double width, QTextOption::WrapMode mode,
                 OnLine&& onLine) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(mode);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        onLine(LineSpan{line.textStart(), line.textLength()},
               line.naturalTextWidth() > width + 0.5);
    }
    layout.endLayout();
}

QList<LineSpan> wrapSpans(const QString& text, const QFont& font, double width) {
    QList<LineSpan> spans;
    if (text.isEmpty() || width <= 0)
        return spans;
    layoutLines(text, font, width, QTextOption::WordWrap, [&](LineSpan span, bool tooWide) {
        if (!tooWide) {
            spans.append(span);
            return;
        }
        // A word wider than the line on its own: only it is broken, at grapheme boundaries.
        const QString word = text.mid(span.start, span.length);
        layoutLines(word, font, width, QTextOption::WrapAnywhere, [&](LineSpan piece, bool) {
            spans.append({span.start + piece.start, piece.length});
        });
    });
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
            // The last allowed line takes the rest; Qt elides at grapheme boundaries.
            const QString rest = text.mid(spans[i].start).simplified();
            lines.append(QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width));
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
    return fm.elidedText(texts.back(), Qt::ElideRight, width);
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
