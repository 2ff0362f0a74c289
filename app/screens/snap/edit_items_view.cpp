/*
 * Edits the list of items a wheel will spin. Items come in through a field that splits pasted text
 * into lines, are changed in a dialog, removed, and reordered by drag or Ctrl+Up and Ctrl+Down;
 * the wheel starts once there are at least two. m_items is the only record of the list, and each
 * change edits it and then calls refresh. refresh retitles the bar, enables the actions, rebuilds
 * every row with its Edit and Remove buttons, and puts the keyboard focus back where it was. Row
 * buttons capture their index, which stays correct because they are remade on every refresh.
 */
#include "app/screens/snap/edit_items_view.h"

#include "app/services/text_cut.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/widgets/clamped_text.h"
#include "app/widgets/label_glyph.h"
#include "app/widgets/plain_label.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/ui/dialog.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/snack_bar_host.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFocusEvent>
#include <QFontInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "toolkit/core/debug_log.h"

#include <algorithm>

namespace vaylo {
namespace {

const QString kNeedTwo = QStringLiteral("Need at least 2 items to spin");
const QString kCouldNotStart = QStringLiteral("Could not start the wheel. Try again.");

// Matches a run of CR, LF, line separator or paragraph separator characters as one break. It is
// built once and shared by all users here.
const QRegularExpression& lineBreaks() {
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]+"));
    return breaks;
}

// Without a snack bar host above context, the message is dropped.
void showSnack(QWidget* context, const QString& message) {
    if (SnackBarHost* bars = SnackBarHost::of(context))
        bars->showMessage(message);
}

// The body of the "Edit Item" dialog; closes with the field's text on Save, null on Cancel.
class EditItemDialog : public QWidget {
public:
    // Save and Enter close with the text flattened to one line. Cancel and Escape close with a
    // null QVariant, which editItem reads as no change.
    explicit EditItemDialog(const QString& text) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 16);
        auto* title = plainLabel(QStringLiteral("Edit Item"), this);
        QFont f = title->font();
        f.setPixelSize(22);
        f.setWeight(QFont::Bold);
        title->setFont(f);
        title->setStyleSheet(QStringLiteral("color: white;"));
        layout->addWidget(title);
        m_field = new QLineEdit(text, this);
        m_field->setPlaceholderText(QStringLiteral("Item name"));
        m_field->setAccessibleName(QStringLiteral("Item name"));
        limitCharacters(m_field, EditItemsView::kMaxItemLength);
        layout->addWidget(m_field);
        layout->addWidget(new TextLimitCounter(m_field, EditItemsView::kMaxItemLength, this));
        auto* actions = new QHBoxLayout();
        actions->addStretch(1);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
        cancel->setFlat(true);
        auto* save = new QPushButton(QStringLiteral("Save"), this);
        save->setFlat(true);
        actions->addWidget(cancel);
        actions->addWidget(save);
        layout->addLayout(actions);
        connect(cancel, &QPushButton::clicked, this, [this] { finish(QVariant()); });
        connect(save, &QPushButton::clicked, this, [this] { finish(oneLine(m_field->text())); });
        connect(m_field, &QLineEdit::returnPressed, this,
                [this] { finish(oneLine(m_field->text())); });
        // Focus is given on the next pass of the event loop, once the dialog is shown. The
        // QPointer skips it if the field is gone by then.
        QTimer::singleShot(0, m_field, [field = QPointer<QLineEdit>(m_field)] {
            if (field)
                field->setFocus();
        });
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape)
            finish(QVariant());
        else
            QWidget::keyPressEvent(event);
    }

private:
    // Each run of breaks becomes one space and empty pieces are dropped. So "a", CR LF CR LF, "b"
    // gives "a b", and a leading break leaves no leading space.
    static QString oneLine(const QString& text) {
        return text.split(lineBreaks(), Qt::SkipEmptyParts).join(QLatin1Char(' '));
    }

    // With no navigator above the dialog nothing closes, and the click or key has no effect.
    void finish(const QVariant& result) {
        if (Navigator* nav = Navigator::of(this))
            nav->close(this, result);
    }

    QLineEdit* m_field;
};

}  // namespace

// m_items starts as a copy of the settings' initial items, and the refresh() at the end builds the
// first rows.
EditItemsView::EditItemsView(Settings settings, QWidget* parent)
    : QWidget(parent),
      m_settings(std::move(settings)),
      m_items(m_settings.initialItems),
      m_title(plainLabel(QString(), this)),
      m_back(iconToolButton(MaterialIcon::arrowBack, QStringLiteral("Back"), Qt::white, 24, this)),
      m_done(new QPushButton(this)),
      m_field(new QLineEdit(this)),
      m_add(iconToolButton(MaterialIcon::add, QStringLiteral("Add item"), Qt::white, 26, this)),
      m_list(new QListWidget(this)),
      m_empty(plainLabel(QStringLiteral("No items. Add some above."), this)),
      m_spin(new QPushButton(QStringLiteral("Spin the Wheel"), this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 16);
    layout->setSpacing(12);

    // 1. Title bar.
    auto* bar = new QHBoxLayout();
    connect(m_back, &QToolButton::clicked, this, &EditItemsView::backRequested);
    bar->addWidget(m_back);
    m_title->setFont(AppTheme::appBarTitleFont(font()));
    m_title->setStyleSheet(QStringLiteral("color: white;"));
    // The bar gives the title what Back and Done leave; fitTitle() makes the text fit it.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The title's resize events come through eventFilter, which refits the text to the new width.
    m_title->installEventFilter(this);
    bar->addWidget(m_title, 1);
    m_done->setFlat(true);
    m_done->setAccessibleName(QStringLiteral("Done"));
    connect(m_done, &QPushButton::clicked, this,
            [this] { fireAndForget(proceedToWheel(), "SnapStart"); });
    bar->addWidget(m_done);
    layout->addLayout(bar);

    // 2. The notice, announced as it appears.
    auto* notice = plainLabel(m_settings.notice, this);
    notice->setWordWrap(true);
    notice->setAccessibleName(m_settings.notice);
    notice->setStyleSheet(QStringLiteral(
        "QLabel { color: #FFE0B2; background: rgba(255,152,0,38); border: 1px solid "
        "rgba(255,152,0,150); border-radius: 12px; padding: 12px; font-size: 14px; }"));
    layout->addWidget(notice);

    // 3. Input row.
    auto* row = new QHBoxLayout();
    m_field->setPlaceholderText(QStringLiteral("Add new item..."));
    m_field->setAccessibleName(QStringLiteral("Add new item..."));
    // Each line is cut to the limit as it comes in: a pasted list is longer than one item.
    limitCharacters(m_field, kMaxItemLength);
    m_field->setStyleSheet(
        QStringLiteral("QLineEdit { padding: 8px 12px; border: 1px solid rgba(255,255,255,90); }"));
    // The field with its limit counter right under its end.
    auto* fieldColumn = new QVBoxLayout();
    fieldColumn->setSpacing(2);
    fieldColumn->addWidget(m_field);
    auto* counter = new TextLimitCounter(m_field, kMaxItemLength, this);
    counter->setObjectName(QStringLiteral("snapItemCounter"));
    fieldColumn->addWidget(counter);
    row->addLayout(fieldColumn, 1);
    m_add->setFixedSize(44, 44);
    row->addWidget(m_add, 0, Qt::AlignTop);
    layout->addLayout(row);
    // Enter adds what is typed; in the empty field it starts the wheel, as "Spin the Wheel" does,
    // so the focus the screen keeps there is where Enter does the screen's main action.
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        // canStart decides which action Enter takes. A blank field with too few items falls
        // through to addItem, which adds nothing.
        if (isBlankText(m_field->text()) && canStart())
            fireAndForget(proceedToWheel(), "SnapStart");
        else
            addItem();
    });
    // textEdited fires only for user edits, not for the setText calls in addItem, so those cannot
    // re-enter here.
    connect(m_field, &QLineEdit::textEdited, this, &EditItemsView::onFieldEdited);
    connect(m_add, &QToolButton::clicked, this, &EditItemsView::addItem);

    // 4. Divider.
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: rgba(255,255,255,40);"));
    layout->addWidget(divider);

    // 5. The items.
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(QStringLiteral("color: #9E9E9E; font-size: 16px;"));
    layout->addWidget(m_empty, 1);
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setDefaultDropAction(Qt::MoveAction);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAccessibleName(QStringLiteral("Items"));
    m_list->setAccessibleDescription(
        QStringLiteral("Enter or F2 edits the selected item, Delete removes it, Ctrl+Up and "
                       "Ctrl+Down move it"));
    m_list->installEventFilter(this);
    m_list->setStyleSheet(
        QStringLiteral("QListWidget { background: transparent; border: none; color: white; }"
                       "QListWidget::item { border-bottom: 1px solid rgba(255,255,255,25); }"
                       "QListWidget::item:selected { background: rgba(255,255,255,20); }"));
    layout->addWidget(m_list, 1);
    // A drag moves the list's rows; the items follow and the rows are rebuilt after the drop.
    connect(m_list->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int row) {
                // The destination row is an index from before the move, and moving down removes
                // the row first, so one is taken off. Row 1 dropped before row 4 gives row 4, so
                // to is 3.
                const int to = row > start ? row - 1 : row;
                // start is checked against m_items, and the clamp keeps a drop past the end on the
                // last index.
                if (start >= 0 && start < m_items.size()) {
                    m_items.move(start, std::clamp(to, 0, int(m_items.size()) - 1));
                    // The rebuild is deferred to the event loop, so the list is not cleared while
                    // it is still handling the drop.
                    QTimer::singleShot(0, this, [this] { refresh(); });
                }
            });

    // 6. Start button.
    setLabelGlyph(m_spin, MaterialIcon::casino, 22);
    m_spin->setIconSize(QSize(22, 22));
    m_spin->setMinimumHeight(52);
    connect(m_spin, &QPushButton::clicked, this,
            [this] { fireAndForget(proceedToWheel(), "SnapStart"); });
    layout->addWidget(m_spin);

    // Reading order; the rows' buttons go between the list and Spin (rebuildRows).
    QWidget* previous = m_back;
    for (QWidget* next : std::initializer_list<QWidget*>{m_done, m_field, m_add, m_list, m_spin}) {
        setTabOrder(previous, next);
        previous = next;
    }

    refresh();
}

EditItemsView::~EditItemsView() {
    // Suspended edit and start coroutines check this guard after their wait and stop once it has
    // ended.
    m_lifetime.end();
}

QToolButton* EditItemsView::editButton(int row) const {
    // Out of range, including -1, gives null.
    return row >= 0 && row < int(m_editButtons.size()) ? m_editButtons[std::size_t(row)] : nullptr;
}

QToolButton* EditItemsView::removeButton(int row) const {
    return row >= 0 && row < int(m_removeButtons.size()) ? m_removeButtons[std::size_t(row)]
                                                         : nullptr;
}

bool EditItemsView::eventFilter(QObject* watched, QEvent* event) {
    // Title resizes refit the title; the event still goes on to the title.
    if (watched == m_title && event->type() == QEvent::Resize)
        fitTitle();
    // A list key that handleListKey handles is consumed, and any other goes on.
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        handleListKey(static_cast<QKeyEvent*>(event)))
        return true;
    if (event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason) {
        // The row whose button, or the list, takes the keyboard's focus is the selected one, in
        // view. (A click selects for itself; scrolling under the pointer would lose the click.)
        int row = -1;
        // The list selects its current row, or the first row when none is current.
        if (watched == m_list)
            row = std::max(0, m_list->currentRow());
        // Otherwise the focused widget is matched against each row's Edit and Remove buttons.
        for (std::size_t i = 0; row < 0 && i < m_editButtons.size(); ++i) {
            if (watched == m_editButtons[i] || watched == m_removeButtons[i])
                row = int(i);
        }
        // Checked against the list's count, so an empty list selects nothing.
        if (row >= 0 && row < m_list->count()) {
            m_list->setCurrentRow(row);
            m_list->scrollToItem(m_list->item(row));
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool EditItemsView::handleListKey(QKeyEvent* event) {
    // Keys a row's button left over travel up through the list too; they are not the list's.
    const int row = m_list->currentRow();
    // Acts only while the list itself holds focus and has a valid current row; otherwise the key
    // is left to normal handling.
    if (!m_list->hasFocus() || row < 0 || row >= m_items.size())
        return false;
    // The keypad flag is dropped so that the keypad's Enter counts like Return.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (modifiers == Qt::NoModifier && (key == Qt::Key_Return || key == Qt::Key_Enter ||
                                        key == Qt::Key_F2 || key == Qt::Key_Space)) {
        // An auto-repeated key is swallowed without opening another dialog, so holding Enter opens
        // only one editor.
        if (!event->isAutoRepeat())
            fireAndForget(editItem(row), "SnapEdit");
        return true;
    }
    if (modifiers == Qt::NoModifier && key == Qt::Key_Delete) {
        removeItem(row);
        return true;
    }
    // Ctrl+Up on the first row or Ctrl+Down on the last moves nothing, but the key is still
    // consumed, so the list does not get it to move its selection.
    if (modifiers == Qt::ControlModifier && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        const int to = key == Qt::Key_Up ? row - 1 : row + 1;
        if (to >= 0 && to < m_items.size())
            moveItem(row, to);
        return true;
    }
    return false;
}

void EditItemsView::fitTitle() {
    // The count in the title follows every refresh.
    const QString text = QStringLiteral("Enter Choices (%1)").arg(m_items.size());
    QFont title = AppTheme::appBarTitleFont(font());
    // A font given in points has pixelSize() -1, so the size it resolves to is taken from
    // QFontInfo.
    const int full = title.pixelSize() > 0 ? title.pixelSize() : QFontInfo(title).pixelSize();
    // Before the bar has placed the title its width means nothing.
    const bool placed = m_title->testAttribute(Qt::WA_Resized);
    // Before placement the room is unbounded, so the text neither shrinks nor elides.
    const int room = placed ? std::max(1, m_title->width()) : QWIDGETSIZE_MAX;
    const int natural = QFontMetrics(title).horizontalAdvance(text);
    if (natural > room)
        title.setPixelSize(std::max(full * 7 / 10, full * room / natural));
    m_title->setFont(title);
    m_title->setText(QFontMetrics(title).elidedText(text, Qt::ElideRight, room));
    // The accessible name keeps the full, unelided text.
    m_title->setAccessibleName(text);
}

void EditItemsView::refresh(std::optional<int> current) {
    // The rows' buttons go with the rows: note where the keyboard was before they do.
    QWidget* focused = QApplication::focusWidget();
    const bool listFocused = focused && focused == m_list;
    int focusedRow = -1;
    bool focusedRemove = false;
    // The focused button's row and kind are recorded, so the same kind of button can take focus
    // again at the new row.
    for (std::size_t i = 0; focused && i < m_editButtons.size(); ++i) {
        if (focused == m_editButtons[i] || focused == m_removeButtons[i]) {
            focusedRow = int(i);
            focusedRemove = focused == m_removeButtons[i];
        }
    }
    // The row to select is the given one, or else the list's current row floored at 0. It is
    // capped at the last item, so with no items it is -1.
    const int row =
        std::min(current.value_or(std::max(0, m_list->currentRow())), int(m_items.size()) - 1);

    fitTitle();
    // While a start is pending, Done reads Starting with an hourglass.
    m_done->setText(m_starting ? QStringLiteral("Starting") : QStringLiteral("Done"));
    m_done->setIcon(
        glyphIcon(m_starting ? MaterialIcon::hourglassEmpty : MaterialIcon::check, 20, Qt::white));
    m_done->setEnabled(canStart());
    m_spin->setEnabled(canStart());
    // Adding stops once the list holds kMaxItems.
    m_add->setEnabled(m_items.size() < kMaxItems);
    m_empty->setVisible(m_items.isEmpty());
    m_list->setVisible(!m_items.isEmpty());
    rebuildRows(row);

    // Focus is moved back only when it was on the list or a row button; anywhere else it is left
    // alone.
    if (!listFocused && focusedRow < 0)
        return;
    // The focus stays on the list, or on the same button of the row now at the changed place.
    if (m_items.isEmpty())
        m_field->setFocus(Qt::OtherFocusReason);
    else if (listFocused)
        m_list->setFocus(Qt::OtherFocusReason);
    else if (QToolButton* button = focusedRemove ? removeButton(row) : editButton(row))
        button->setFocus(Qt::OtherFocusReason);
}

void EditItemsView::rebuildRows(int current) {
    // Every row is remade from m_items. The button vectors are emptied before the list clears its
    // rows, so no pointer to an old button is kept.
    m_editButtons.clear();
    m_removeButtons.clear();
    m_list->clear();
    QWidget* previous = m_list;
    for (int i = 0; i < m_items.size(); ++i) {
        auto* item = new QListWidgetItem(m_list);
        // Rows can be selected and dragged but not edited in place; editing goes through the
        // dialog.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        item->setData(Qt::AccessibleTextRole, m_items[i]);
        auto* row = new QWidget(m_list);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(4, 2, 4, 2);
        auto* handle = plainLabel(iconText(MaterialIcon::dragIndicator), row);
        handle->setFont(iconFont(22));
        handle->setStyleSheet(QStringLiteral("color: rgba(255,255,255,140);"));
        // The handle and the text let mouse presses through to the list, so a press on them
        // selects the row or starts a drag.
        handle->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(handle);
        // A long item wraps to a second line and ends in an ellipsis past it.
        auto* text = new ClampedText(m_items[i], 2, Qt::white, row);
        QFont itemFont = text->font();
        itemFont.setPixelSize(16);
        text->setFont(itemFont);
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        layout->addWidget(text, 1, Qt::AlignVCenter);
        auto* edit = iconToolButton(MaterialIcon::edit, QStringLiteral("Edit"), Qt::white, 20, row);
        auto* remove = iconToolButton(MaterialIcon::deleteBin, QStringLiteral("Remove"),
                                      QColor(0xFFEF5350), 20, row);
        // Announced with the item they act on: every row has an Edit and a Remove.
        edit->setAccessibleName(QStringLiteral("Edit ") + isolatedText(m_items[i]));
        remove->setAccessibleName(QStringLiteral("Remove ") + isolatedText(m_items[i]));
        row->setAccessibleName(m_items[i]);
        layout->addWidget(edit);
        layout->addWidget(remove);
        // Tab goes from the list through each row's Edit and Remove in order, then to Spin.
        for (QToolButton* button : {edit, remove}) {
            // The filter lets a keyboard focus on either button select its row.
            button->installEventFilter(this);
            setTabOrder(previous, button);
            previous = button;
        }
        m_editButtons.push_back(edit);
        m_removeButtons.push_back(remove);
        // The captured i stays valid because the buttons are remade on each refresh.
        connect(edit, &QToolButton::clicked, this,
                [this, i] { fireAndForget(editItem(i), "SnapEdit"); });
        connect(remove, &QToolButton::clicked, this, [this, i] { removeItem(i); });
        // The height is 48, and a width of 0 leaves the width to the list.
        item->setSizeHint(QSize(0, 48));
        m_list->setItemWidget(item, row);
    }
    setTabOrder(previous, m_spin);
    if (current >= 0 && current < m_list->count())
        m_list->setCurrentRow(current);
}

QStringList EditItemsView::splitItems(const QString& text) {
    QStringList items;
    // Splits on any run of breaks. Each line is trimmed, cut to kMaxItemLength and trimmed again,
    // and blank lines are dropped, so " a ", a blank line and "b" give a and b.
    for (const QString& line : text.split(lineBreaks())) {
        const QString item = trimmedText(cutText(trimmedText(line), kMaxItemLength));
        if (!item.isEmpty())
            items.append(item);
    }
    return items;
}

void EditItemsView::addItem() {
    const QStringList pieces = splitItems(m_field->text());
    qsizetype taken = 0;
    // Takes lines in order until the list holds kMaxItems. With room for one item and three lines,
    // only the first line is added.
    while (taken < pieces.size() && m_items.size() < kMaxItems)
        m_items.push_back(pieces[taken++]);
    if (taken == 0) {
        // Nothing added: typed text stays as it is; a pasted list keeps only its first line, so
        // the field never holds a line break.
        if (m_field->text().contains(lineBreaks()))
            m_field->setText(pieces.value(0));
        return;
    }
    // The first line that did not fit stays where the user can see it.
    m_field->setText(taken < pieces.size() ? pieces[taken] : QString());
    refresh();
}

void EditItemsView::onFieldEdited(const QString& text) {
    // A typed or pasted break adds the items at once, as Enter would.
    if (text.contains(lineBreaks())) {
        addItem();
        return;
    }
}

QCoro::Task<> EditItemsView::editItem(int index) {
    if (index < 0 || index >= m_items.size())
        co_return;
    // Taken before the dialog's wait, so a screen destroyed while the dialog is open is not
    // touched afterwards.
    const LifetimeGuard::Token alive = m_lifetime.token();
    const QString before = m_items[index];
    auto dialog = showDialog(this, new EditItemDialog(before));
    const QVariant result = co_await dialog;
    if (!alive || result.isNull())
        co_return;
    // A result that trims to empty keeps the old item.
    const QString text = trimmedText(result.toString());
    // The list may have changed meanwhile: only the same item at the same place is replaced.
    if (text.isEmpty() || index >= m_items.size() || m_items[index] != before)
        co_return;
    // Cut to the limit again, as splitItems does for added lines.
    m_items[index] = trimmedText(cutText(text, kMaxItemLength));
    refresh();
}

void EditItemsView::removeItem(int index) {
    if (index < 0 || index >= m_items.size())
        return;
    m_items.removeAt(index);
    // The selection stays at the same index, or moves to the new last item. Removing index 3 of 4
    // selects 2, and removing the only item gives -1.
    refresh(std::min(index, int(m_items.size()) - 1));
}

void EditItemsView::moveItem(int from, int to) {
    if (from < 0 || from >= m_items.size())
        return;
    // A target past either end is clamped onto the first or last index.
    const int at = std::clamp(to, 0, int(m_items.size()) - 1);
    m_items.move(from, at);
    refresh(at);
}

QCoro::Task<> EditItemsView::proceedToWheel() {
    // Checked before the starting flag, so a list that is too short always shows the snack.
    if (m_items.size() < 2) {
        showSnack(this, kNeedTwo);
        co_return;
    }
    // A second press while a start is pending is ignored.
    if (m_starting)
        co_return;
    const LifetimeGuard::Token alive = m_lifetime.token();
    m_starting = true;
    // Done shows Starting, and the enabled state of Done and Spin is recomputed, before the wait.
    refresh();
    bool failed = false;
    try {
        if (m_settings.beforeStart) {
            auto before = m_settings.beforeStart();
            // beforeStart is awaited. Only a std::exception it throws is caught; it is logged and
            // turned into the failure snack.
            co_await before;
        }
    } catch (const std::exception&) {
        debugPrint("[Snap] Could not start the wheel: " + describe(std::current_exception()));
        failed = true;
    }
    // If the screen was destroyed during the wait, nothing more is done.
    if (!alive)
        co_return;
    if (failed) {
        // A failure clears the flag so that Done and Spin can be used again.
        m_starting = false;
        refresh();
        showSnack(this, kCouldNotStart);
        co_return;
    }
    // On success m_starting stays set, so Done keeps reading Starting. Without a start callback
    // nothing further happens.
    if (m_settings.start)
        m_settings.start(m_items);
}

void EditItemsView::keyPressEvent(QKeyEvent* event) {
    // Escape acts like the Back button and is not passed on.
    if (event->key() == Qt::Key_Escape) {
        emit backRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace vaylo
