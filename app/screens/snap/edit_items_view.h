// The manual choice entry: a list of items the user types, edits, reorders and removes, then
// starts the wheel with. Items are trimmed, never empty, duplicates allowed, at most 32, each at
// most kChoiceTextLimit characters (the field shows the count).
// Enter in the field adds what is typed, or starts the wheel when the field is empty and the
// list can start.
//
// By keyboard alone: Tab goes Back, Done, the field, Add, the list, each row's Edit and Remove,
// then Spin the Wheel. On the list, the arrows pick a row; Enter, F2 or Space edits it, Delete
// removes it and Ctrl+Up / Ctrl+Down move it. After each, the focus stays where it was, on the
// row that took the changed one's place (the field, once the list is empty).
//
// Text with line breaks (a pasted list) becomes one item per non-blank line, as far as room is
// left; the first line that did not fit stays in the field. An edited item is one line: line
// breaks pasted into it are joined with spaces.
//
// Threading: UI thread only.
#pragma once

#include "app/widgets/text_limit.h"
#include "toolkit/base/lifetime_guard.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace vaylo {

class EditItemsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxItems = 32;
    // The longest item the field takes (the one rule for typed choices).
    static constexpr int kMaxItemLength = kChoiceTextLimit;

    struct Settings {
        QStringList initialItems;
        // Awaited before the wheel opens; a throw aborts the start.
        std::function<QCoro::Task<>()> beforeStart;
        QString notice;
        // Opens the wheel with the items (the view is replaced and goes away).
        std::function<void(const QStringList& items)> start;
    };

    explicit EditItemsView(Settings settings, QWidget* parent = nullptr);
    ~EditItemsView() override;

    const QStringList& items() const { return m_items; }
    bool isStarting() const { return m_starting; }
    bool canStart() const { return m_items.size() >= 2 && !m_starting; }

    QLineEdit* field() const { return m_field; }
    QToolButton* addButton() const { return m_add; }
    QPushButton* doneButton() const { return m_done; }
    QPushButton* spinButton() const { return m_spin; }
    QLabel* titleLabel() const { return m_title; }
    QListWidget* list() const { return m_list; }
    QLabel* emptyLabel() const { return m_empty; }

    // The field's trimmed text becomes the last item (not when blank or full); text with line
    // breaks adds one item per non-blank line.
    void addItem();
    // The lines of `text` as items: trimmed, blank ones dropped, each cut to kMaxItemLength.
    static QStringList splitItems(const QString& text);
    // The edit dialog for item i; a blank result keeps the old text.
    QCoro::Task<> editItem(int index);
    void removeItem(int index);
    // Moves item `from` so that it ends at position `to`.
    void moveItem(int from, int to);
    QCoro::Task<> proceedToWheel();

signals:
    void backRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows the items; `current` (when given) becomes the list's current row.
    void refresh(std::optional<int> current = std::nullopt);
    // Sets the title smaller until it fits its room, then cuts it.
    void fitTitle();
    void rebuildRows(int current);
    // The list's own keys: edit, remove and move the current row. True when taken.
    bool handleListKey(QKeyEvent* event);
    QToolButton* editButton(int row) const;
    QToolButton* removeButton(int row) const;
    // A typed or pasted change: a line break adds the lines, a long line is cut to the limit.
    void onFieldEdited(const QString& text);

    Settings m_settings;
    QStringList m_items;
    bool m_starting = false;

    QLabel* m_title;
    QToolButton* m_back;
    QPushButton* m_done;
    QLineEdit* m_field;
    QToolButton* m_add;
    QListWidget* m_list;
    QLabel* m_empty;
    QPushButton* m_spin;
    // Row i's buttons, rebuilt with the rows.
    std::vector<QToolButton*> m_editButtons;
    std::vector<QToolButton*> m_removeButtons;
    // Ended first thing in the destructor; checked after every wait.
    LifetimeGuard m_lifetime;
};

}  // namespace vaylo
