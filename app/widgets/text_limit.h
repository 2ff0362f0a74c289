// One rule for the names and choices that users type (duel options, snap items, wheel options):
// at most kChoiceTextLimit characters each, and the field shows how much of that a text takes, so
// a cut never comes as a surprise.
//
// Threading: UI thread only.
#pragma once

#include <QLabel>
#include <QPointer>

class QLineEdit;

namespace vaylo {

// The wheel's own option limit: every typed choice may end up on the wheel.
inline constexpr int kChoiceTextLimit = 80;

// "12/80" for a field: faint while there is room, amber once the limit is reached. It follows
// the field's text; the field itself enforces the limit.
class TextLimitCounter : public QLabel {
    Q_OBJECT
public:
    TextLimitCounter(QLineEdit* field, int limit, QWidget* parent);

    static QString textFor(qsizetype length, int limit);

private:
    void refresh();

    QPointer<QLineEdit> m_field;
    int m_limit;
};

}  // namespace vaylo
