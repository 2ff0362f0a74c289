#include "app/widgets/text_limit.h"

#include <QLineEdit>

namespace vaylo {

TextLimitCounter::TextLimitCounter(QLineEdit* field, int limit, QWidget* parent)
    : QLabel(parent), m_field(field), m_limit(limit) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    setFont(f);
    if (field)
        connect(field, &QLineEdit::textChanged, this, &TextLimitCounter::refresh);
    refresh();
}

QString TextLimitCounter::textFor(qsizetype length, int limit) {
    return QStringLiteral("%1/%2").arg(length).arg(limit);
}

void TextLimitCounter::refresh() {
    const qsizetype length = m_field ? m_field->text().size() : 0;
    setText(textFor(length, m_limit));
    const bool full = length >= m_limit;
    setStyleSheet(full ? QStringLiteral("color: #FFD54F;")
                       : QStringLiteral("color: rgba(255,255,255,140);"));
    setAccessibleName(full ? QStringLiteral("Limit of %1 characters reached").arg(m_limit)
                           : QStringLiteral("%1 of %2 characters").arg(length).arg(m_limit));
}

}  // namespace vaylo
