/*
 * Keeps text fields within a per-piece character limit and shows a counter. limitPieces splits
 * text at separator matches, cuts each piece with cutText and rejoins them with the separators
 * kept; limitLines does the same with line breaks as separators. Single-line fields are held by a
 * validator that rewrites overlong input. Multi-line fields are held by a textChanged handler that
 * rewrites the text and re-emits the signal. TextLimitCounter counts the piece being edited with
 * characterCount and shows it as length/limit.
 */
#include "app/widgets/text_limit.h"

#include "app/services/text_cut.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTextBlock>

#include <algorithm>

namespace vaylo {

CharacterLimitValidator::CharacterLimitValidator(int limit, QObject* parent)
    : QValidator(parent), m_limit(limit) {}

const QRegularExpression& CharacterLimitValidator::lineBreaks() {
    // \r\n is tried before \r, so a CR LF pair is one break rather than two.
    static const QRegularExpression lineBreak(QStringLiteral("(\\r\\n|\\r|\\n|\\x{2029})"));
    return lineBreak;
}

QString CharacterLimitValidator::limitLines(const QString& text, int limit) {
    return limitPieces(text, limit, lineBreaks());
}

QString CharacterLimitValidator::limitPieces(const QString& text, int limit,
                                             const QRegularExpression& separators) {
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    auto matches = separators.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch m = matches.next();
        // Each piece between separators is cut on its own, so a long line does not eat into the
        // next one.
        out += cutText(text.mid(from, m.capturedStart() - from), limit);
        out += m.captured();
        from = m.capturedEnd();
    }
    out += cutText(text.mid(from), limit);
    return out;
}

QValidator::State CharacterLimitValidator::validate(QString& input, int& pos) const {
    const QString limited = limitLines(input, m_limit);
    // Only a change in length replaces the input. The cursor is kept inside the shorter text, and
    // the input is always Acceptable because it has been made to fit.
    if (limited.size() != input.size()) {
        input = limited;
        pos = std::min(pos, static_cast<int>(input.size()));
    }
    return Acceptable;
}

void limitCharacters(QLineEdit* field, int limit) {
    // Restores QLineEdit's default maximum length, leaving the limit to the validator.
    field->setMaxLength(32767);
    field->setValidator(new CharacterLimitValidator(limit, field));
    const QString text = field->text();
    // The validator only sees later edits, so the text already present is limited here once.
    const QString limited = CharacterLimitValidator::limitLines(text, limit);
    if (limited != text)
        field->setText(limited);
}

void limitPieceCharacters(QPlainTextEdit* field, int limit, const QRegularExpression& separators) {
    // The field is the connection's context, so the handler goes away with the field.
    QObject::connect(field, &QPlainTextEdit::textChanged, field, [field, limit, separators] {
        const QString text = field->toPlainText();
        const QString limited = CharacterLimitValidator::limitPieces(text, limit, separators);
        if (limited.size() == text.size())
            return;
        const int cursor = field->textCursor().position();
        {
            // Blocking signals keeps setPlainText from re-entering this handler. The old cursor
            // position is restored, clamped to the new length.
            const QSignalBlocker block(field);
            field->setPlainText(limited);
            QTextCursor at = field->textCursor();
            at.setPosition(std::min(cursor, static_cast<int>(limited.size())));
            field->setTextCursor(at);
        }
        // The block kept the field's listeners from the cut text; tell them now.
        emit field->textChanged();
    });
}

TextLimitCounter::TextLimitCounter(QLineEdit* field, int limit, QWidget* parent)
    : QLabel(parent), m_limit(limit) {
    QPointer<QLineEdit> f(field);
    // A QPointer, so a deleted field counts as empty text.
    m_text = [f] { return f ? f->text() : QString(); };
    if (field)
        connect(field, &QLineEdit::textChanged, this, &TextLimitCounter::refresh);
    setUp();
}

TextLimitCounter::TextLimitCounter(QPlainTextEdit* field, int limit,
                                   const QRegularExpression& separators, QWidget* parent)
    : QLabel(parent), m_limit(limit) {
    QPointer<QPlainTextEdit> f(field);
    // Counts only the piece around the cursor in its block. from is the end of the last separator
    // ending at or before the cursor, and to is the start of the first separator starting at or
    // after it. For "ab,cd,ef" with a comma separator and the cursor at 4, this gives from 3, to 5
    // and the piece "cd".
    m_text = [f, separators]() -> QString {
        if (!f)
            return {};
        const QTextCursor cursor = f->textCursor();
        const QString line = cursor.block().text();
        const qsizetype at = cursor.positionInBlock();
        qsizetype from = 0;
        qsizetype to = line.size();
        auto matches = separators.globalMatch(line);
        while (matches.hasNext()) {
            const QRegularExpressionMatch m = matches.next();
            if (m.capturedEnd() <= at)
                from = m.capturedEnd();
            else if (m.capturedStart() >= at) {
                to = m.capturedStart();
                break;
            }
        }
        return line.mid(from, to - from);
    };
    if (field) {
        connect(field, &QPlainTextEdit::textChanged, this, &TextLimitCounter::refresh);
        // Moving the cursor can move it into another piece, so the count is refreshed.
        connect(field, &QPlainTextEdit::cursorPositionChanged, this, &TextLimitCounter::refresh);
    }
    setUp();
}

QString TextLimitCounter::textFor(qsizetype length, int limit) {
    return QStringLiteral("%1/%2").arg(length).arg(limit);
}

void TextLimitCounter::setUp() {
    // Plain text, so the counter string is never read as rich text.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    setFont(f);
    refresh();
}

void TextLimitCounter::refresh() {
    const qsizetype length = characterCount(m_text());
    setText(textFor(length, m_limit));
    // At or over the limit, the colour and the accessible name both switch to the limit-reached
    // form.
    const bool full = length >= m_limit;
    setStyleSheet(full ? QStringLiteral("color: #FFD54F;")
                       : QStringLiteral("color: rgba(255,255,255,140);"));
    setAccessibleName(full ? QStringLiteral("Limit of %1 characters reached").arg(m_limit)
                           : QStringLiteral("%1 of %2 characters").arg(length).arg(m_limit));
}

}  // namespace vaylo
