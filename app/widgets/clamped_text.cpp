/*
 * Shows text wrapped to the widget's width in at most maxLines lines, eliding the last of them,
 * and reports that height to layouts through height-for-width. Both heightForWidth and paintEvent
 * get their lines from linesFor, so the size given to layouts matches what is painted. Static
 * helpers measure the widest word and pick the first of several texts that fits a width.
 */
#include "app/widgets/clamped_text.h"

#include "app/services/text_elide.h"
#include "toolkit/ui/text_wrap.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>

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
    // The line count, and with it the height, may change, so layouts are told.
    updateGeometry();
    update();
}

void ClampedText::setAlignment(Qt::Alignment alignment) {
    // Only the horizontal flags are kept; paintEvent adds vertical centring itself.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

QStringList ClampedText::clampLines(const QString& text, const QFont& font, double width,
                                    int maxLines) {
    QStringList lines;
    const QList<TextLineSpan> spans = wrapTextSpans(text, font, width);
    for (qsizetype i = 0; i < spans.size(); ++i) {
        // Example: with maxLines 2 and five wrapped spans, span 0 is kept as is, then span 1 takes
        // everything from its start to the end, elided to width, and the loop stops. When there
        // are no more spans than maxLines, every span is kept.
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
    // Empty parts are skipped, so blank text gives a width of 0.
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
    // When no text fits, the last one is elided to width, so the list should end with the shortest
    // fallback; an empty list gives an empty string.
    return elideCharacters(texts.back(), fm, width);
}

bool ClampedText::wordsFit(const QString& text, const QFont& font, double width) {
    // Half a pixel of slack absorbs rounding in fractional advances.
    return widestWord(text, font) <= width + 0.5;
}

QStringList ClampedText::linesFor(double width) const {
    return clampLines(m_text, font(), width, m_maxLines);
}

int ClampedText::heightForWidth(int width) const {
    // Empty text still reserves one line.
    const qsizetype lines = std::max<qsizetype>(1, linesFor(width).size());
    // Line count times line spacing, rounded up; for example, 3 lines at 15.2 px give 46.
    return static_cast<int>(std::ceil(lines * QFontMetricsF(font()).lineSpacing()));
}

QSize ClampedText::sizeHint() const {
    const QFontMetricsF fm(font());
    // The preferred size is the whole text on a single line.
    return QSize(static_cast<int>(std::ceil(fm.horizontalAdvance(m_text))),
                 static_cast<int>(std::ceil(fm.lineSpacing())));
}

QSize ClampedText::minimumSizeHint() const {
    // Layouts may shrink the widget to 40 px wide, one line high.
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
