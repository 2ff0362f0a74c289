#include "toolkit/ui/wrapped_label.h"

#include "toolkit/base/user_characters.h"
#include "toolkit/ui/text_wrap.h"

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
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QStringList WrappedLabel::linesFor(int width) const {
    QStringList lines;
    const QString shown = text();
    if (shown.isEmpty())
        return lines;
    for (const QString& paragraph : shown.split(QLatin1Char('\n'))) {
        const QStringList wrapped = wrapTextLines(paragraph, font(), width);
        if (wrapped.isEmpty())
            lines.append(paragraph.trimmed());  // an empty line, or no width to wrap in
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
    const qsizetype lines = linesFor(width - around.width()).size();
    return int(std::ceil(lines * QFontMetricsF(font()).lineSpacing())) + around.height();
}

QSize WrappedLabel::minimumSizeHint() const {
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
    return {m_widestCharacter + around.width(),
            int(std::ceil(QFontMetricsF(font()).lineSpacing())) + around.height()};
}

void WrappedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    const QRect box = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QStringList lines = linesFor(box.width());
    const double spacing = QFontMetricsF(font()).lineSpacing();
    const double height = lines.size() * spacing;
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    // Each line in a slot of one line spacing, as heightForWidth counts them (a line drawn with
    // an emoji's taller fallback font would otherwise push the last one out of the box).
    double y = box.top();
    if (height < box.height()) {
        if (align & Qt::AlignBottom)
            y = box.top() + box.height() - height;
        else if (align & Qt::AlignVCenter)
            y = box.top() + (box.height() - height) / 2;
    }
    const int flags = int(align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine;
    for (const QString& line : lines) {
        const QRect slot(box.left(), int(std::floor(y)), box.width(), int(std::ceil(spacing)));
        style()->drawItemText(&painter, slot, flags, palette(), isEnabled(), line,
                              foregroundRole());
        y += spacing;
    }
}

}  // namespace vaylo
