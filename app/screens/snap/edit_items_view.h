// The manual choice entry: a list of items the user types, edits, reorders and removes, then
// starts the wheel with. Items are trimmed, never empty, duplicates allowed, at most 32.
//
// Threading: UI thread only.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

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
    // The longest item the field takes (the wheel's manual-entry length).
    static constexpr int kMaxItemLength = 80;

    struct Settings {
        QStringList initialItems;
        // Awaited before the wheel opens; a throw aborts the start.
        std::function<QCoro::Task<>()> beforeStart;
        QString notice;
        // Opens the wheel with the items (the view is replaced and goes away).
        std::function<void(const QStringList& items)> start;
    };

    explicit EditItemsView(Settings settings, QWidget* parent = nullptr);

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

    // The field's trimmed text becomes the last item (not when blank or full).
    void addItem();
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

private:
    void refresh();
    void rebuildRows();

    Settings m_settings;
    QStringList m_items;
    bool m_starting = false;

    QLabel* m_title;
    QPushButton* m_done;
    QLineEdit* m_field;
    QToolButton* m_add;
    QListWidget* m_list;
    QLabel* m_empty;
    QPushButton* m_spin;
};

}  // namespace vaylo
