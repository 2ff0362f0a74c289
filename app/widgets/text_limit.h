// One rule for the texts that users type (duel options, snap items, wheel options, bracket
// choices, destinations, notes): a limit in user-perceived characters, enforced by the field
// itself whether the text is typed, pasted or set, and a counter that shows how much of it a text
// takes, so a cut never comes as a surprise and never leaves half a character.
//
// Threading: UI thread only.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QValidator>

#include <functional>

class QLineEdit;
class QPlainTextEdit;

namespace vaylo {

// The wheel's own option limit: every typed choice may end up on the wheel.
inline constexpr int kChoiceTextLimit = 80;
// A city or destination name.
inline constexpr int kDestinationTextLimit = 80;

// Cuts every line of the text to `limit` user-perceived characters (a pasted list keeps its line
// breaks, each line cut on its own); the cursor stays where it was, or at the new end.
class CharacterLimitValidator : public QValidator {
    Q_OBJECT
public:
    CharacterLimitValidator(int limit, QObject* parent);

    State validate(QString& input, int& pos) const override;
    static QString limitLines(const QString& text, int limit);
    // The same over the pieces between `separators`, which stay as they are.
    static QString limitPieces(const QString& text, int limit,
                               const QRegularExpression& separators);
    static const QRegularExpression& lineBreaks();

private:
    int m_limit;
};

// Puts the limit on the field (in place of a length cap in code units, which can split an emoji).
void limitCharacters(QLineEdit* field, int limit);
// Keeps every piece of a multi-line field (the text between `separators`) within the limit, as
// the text changes.
void limitPieceCharacters(QPlainTextEdit* field, int limit, const QRegularExpression& separators);

// "12/80" for a field: faint while there is room, amber once the limit is reached. It follows
// the field's text (for a multi-line field, the piece under the cursor); the field itself enforces
// the limit.
class TextLimitCounter : public QLabel {
    Q_OBJECT
public:
    TextLimitCounter(QLineEdit* field, int limit, QWidget* parent);
    TextLimitCounter(QPlainTextEdit* field, int limit, const QRegularExpression& separators,
                     QWidget* parent);

    static QString textFor(qsizetype length, int limit);

private:
    void setUp();
    void refresh();

    std::function<QString()> m_text;
    int m_limit;
};

}  // namespace vaylo
