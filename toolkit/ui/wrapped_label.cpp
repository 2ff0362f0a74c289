#include "toolkit/ui/wrapped_label.h"

#include "toolkit/base/user_characters.h"
#include "toolkit/ui/text_wrap.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace vaylo {

WrappedLabel::WrappedLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);  // it may quote stored or typed text
    setText(text);
    // The preferred width of a word-wrapping label; the lines are broken here.
    setWordWrap(true);
}

QStringList WrappedLabel::linesFor(int width) const {
    QStringList lines;
    const QString shown = text();
    if (shown.isEmpty())
        return lines;
    for (const QString& paragraph : shown.split(QLatin1Char('\n'))) {
        const QStringList wrapped =
            wordWrap() ? wrapTextLines(paragraph, font(), width) : QStringList();
        if (wrapped.isEmpty())
            lines.append(paragraph.trimmed());  // an empty line, one not wrapped, or no width
        else
            lines.append(wrapped);
    }
    return lines;
}

QSize WrappedLabel::chrome() const {
    return size() - contentsRect().size() + QSize(2 * margin(), 2 * margin());
}

int WrappedLabel::heightForWidth(int width) const {
    const QSize around = chrome();
    return textHeight(linesFor(width - around.width()), width - around.width()) + around.height();
}

int WrappedLabel::textHeight(const QStringList& lines, int width) const {
    if (lines.isEmpty())
        return 0;
    // As Qt draws the lines (paintEvent): a line in an emoji's taller fallback font is taller.
    return fontMetrics()
        .boundingRect(QRect(0, 0, std::max(width, 1), 1 << 24), int(alignment()),
                      lines.join(QLatin1Char('\n')))
        .height();
}

bool WrappedLabel::hasHeightForWidth() const {
    return wordWrap();
}

QSize WrappedLabel::minimumSizeHint() const {
    if (!wordWrap())
        return QLabel::minimumSizeHint();
    const QString shown = text();
    if (shown != m_measuredText || font() != m_measuredFont) {
        m_measuredText = shown;
        m_measuredFont = font();
        const QFontMetricsF metrics(m_measuredFont);
        double widest = 0;
        qsizetype start = 0;
        for (const qsizetype end : characterEnds(shown)) {
            widest = std::max(widest, metrics.horizontalAdvance(shown.mid(start, end - start)));
            start = end;
        }
        m_widestCharacter = int(std::ceil(widest));
    }
    const QSize around = chrome();
    return {m_widestCharacter + around.width(), fontMetrics().height() + around.height()};
}

void WrappedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    const QRect box = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // The lines are broken already: Qt only sets them one under the other, as a label does.
    style()->drawItemText(
        &painter, box, int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
        isEnabled(), linesFor(box.width()).join(QLatin1Char('\n')), foregroundRole());
}

}  // namespace vaylo
