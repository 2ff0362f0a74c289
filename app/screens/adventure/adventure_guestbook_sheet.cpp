/*
 * Builds a sheet where the user writes, rates, lists, shares and deletes guestbook notes for one
 * place through the guestbook service. The constructor lays out the form and the scrolling list,
 * then starts reload, whose result showEntries turns into cards; save and removeEntry each call
 * the service and then reload again. Every coroutine takes a lifetime token first and stops
 * touching widgets once the destructor has ended the guard. showEntries rebuilds the whole list
 * each time and carries keyboard focus over to the matching button of the new cards.
 */
#include "app/screens/adventure/adventure_guestbook_sheet.h"

#include "app/services/text_cut.h"
#include "app/shell/app_fonts.h"
#include "app/widgets/clamped_text.h"
#include "app/widgets/label_glyph.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/share_result_button.h"
#include "app/widgets/text_limit.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/scroll_focus.h"
#include "toolkit/ui/snack_bar_host.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>
#include "toolkit/core/debug_log.h"

namespace vaylo {
namespace {

// Passed to ClampedText as a line limit that never clips, for text shown in full.
constexpr int kUnlimitedLines = std::numeric_limits<int>::max();

QFont textFont(const QFont& base, int pixelSize, int weight) {
    QFont f = base;
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    return f;
}

QString stars(int rating) {
    // One ★ per point, clamped to 0..5: a stored 7 shows five stars and a negative value shows
    // none.
    return QString(std::clamp(rating, 0, 5), QChar(0x2605));
}

}  // namespace

AdventureGuestbookSheet::AdventureGuestbookSheet(AdventureGuestbookService& service,
                                                 QString placeId, QString placeName,
                                                 const CosmeticTheme& theme,
                                                 ShareCardService& shares, QWidget* parent)
    : QWidget(parent),
      m_service(service),
      m_placeId(std::move(placeId)),
      m_placeName(std::move(placeName)),
      m_theme(theme),
      m_shares(shares),
      m_name(new QLineEdit(this)),
      m_note(new QPlainTextEdit(this)),
      m_counter(nullptr),
      m_save(new QPushButton(QStringLiteral("SAVE"), this)),
      m_list(nullptr),
      m_listHost(new QWidget(this)) {
    setAccessibleName(QStringLiteral("VAYLO GUESTBOOK"));
    const ScoutColors colors = ScoutColors::fromTheme(theme);
    // Applies to both text fields; the focused one gets a 2-pixel border in the theme's accent
    // colour.
    setStyleSheet(QStringLiteral("QLineEdit, QPlainTextEdit { color: white; background:"
                                 " rgba(255,255,255,16); border: 1px solid rgba(255,255,255,60);"
                                 " border-radius: 12px; padding: 8px; font-size: 14px; }"
                                 "QLineEdit:focus, QPlainTextEdit:focus { border: 2px solid %1; }")
                      .arg(colors.accent.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 12, 20, 16);
    layout->setSpacing(10);

    // 1. Header.
    auto* header = new QHBoxLayout();
    auto* book = styledLabel(iconText(MaterialIcon::menuBook), this, colors.accent, 22, 400);
    book->setFont(iconFont(22));
    book->setFixedSize(44, 44);
    book->setAlignment(Qt::AlignCenter);
    book->setStyleSheet(
        QStringLiteral("color: %1; background: %2; border-radius: 12px;")
            .arg(colors.accent.name(), withOpacity(colors.accent, 0.18).name(QColor::HexArgb)));
    header->addWidget(book);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(0);
    titles->addWidget(
        styledLabel(QStringLiteral("VAYLO GUESTBOOK"), this, colors.tertiaryText, 11, 900));
    // The place name is clamped to a single line in the header.
    auto* place = new ClampedText(m_placeName, 1, Qt::white, this);
    place->setFont(textFont(font(), 20, 800));
    titles->addWidget(place);
    header->addLayout(titles, 1);
    layout->addLayout(header);

    // 2. The promise.
    auto* promise = new ClampedText(
        QStringLiteral("Your private travel memories \u00B7 saved only on this device"),
        kUnlimitedLines, withOpacity(Qt::white, 0.7), this);
    promise->setFont(textFont(font(), 13, 400));
    layout->addWidget(promise);

    // 3. Name; 4. memory with its counter.
    m_name->setPlaceholderText(QStringLiteral("Name or nickname (optional)"));
    m_name->setAccessibleName(QStringLiteral("Name or nickname (optional)"));
    // Limited to the same 32 characters the service cuts a display name to.
    limitCharacters(m_name, static_cast<int>(AdventureGuestbookService::kMaxDisplayName));
    m_name->addAction(glyphIcon(MaterialIcon::person, 20, withOpacity(Qt::white, 0.7)),
                      QLineEdit::LeadingPosition);
    layout->addWidget(m_name);
    auto* nameCounter = new TextLimitCounter(
        m_name, static_cast<int>(AdventureGuestbookService::kMaxDisplayName), this);
    nameCounter->setObjectName(QStringLiteral("guestbookNameCounter"));
    layout->addWidget(nameCounter);
    // Enter in the name field moves on to the note instead of saving.
    connect(m_name, &QLineEdit::returnPressed, this, [this] { m_note->setFocus(); });
    m_note->setPlaceholderText(QStringLiteral("What should future-you remember?"));
    m_note->setAccessibleName(QStringLiteral("What should future-you remember?"));
    // Tab leaves the note field instead of inserting a tab character.
    m_note->setTabChangesFocus(true);
    const int line = m_note->fontMetrics().lineSpacing();
    // Between two and four lines tall, plus 30 pixels.
    m_note->setMinimumHeight(2 * line + 30);
    m_note->setMaximumHeight(4 * line + 30);
    layout->addWidget(m_note);
    m_counter = styledLabel(QStringLiteral("0/240"), this, withOpacity(Qt::white, 0.55), 11, 400);
    m_counter->setAlignment(Qt::AlignRight);
    m_counter->setObjectName(QStringLiteral("guestbookNoteCounter"));
    layout->addWidget(m_counter);
    connect(m_note, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_note->toPlainText();
        const QString cut = cutText(text, AdventureGuestbookService::kMaxNote);
        // Text that runs over the limit, such as a paste, is cut to 240 characters and put back
        // with signals blocked, so the change does not re-enter this handler. The cursor is then
        // moved to the end.
        if (cut.size() != text.size()) {
            const QSignalBlocker block(m_note);
            m_note->setPlainText(cut);
            m_note->moveCursor(QTextCursor::End);
        }
        // Counts the cut text through characterCount, not its QString size.
        m_counter->setText(QStringLiteral("%1/240").arg(characterCount(cut)));
    });

    // 5. Rating.
    auto* rating = new QHBoxLayout();
    rating->addWidget(styledLabel(QStringLiteral("VIBE"), this, colors.tertiaryText, 11, 900));
    rating->addStretch(1);
    for (int n = 1; n <= 5; ++n) {
        auto* star = new QToolButton(this);
        // The tips read "1 star", then "2 stars" through "5 stars".
        const QString tip = QStringLiteral("%1 star%2").arg(n).arg(n == 1 ? "" : "s");
        star->setToolTip(tip);
        star->setAccessibleName(tip);
        star->setAutoRaise(true);
        star->setIconSize(QSize(26, 26));
        connect(star, &QToolButton::clicked, this, [this, n] { setRating(n); });
        rating->addWidget(star);
        m_stars.push_back(star);
    }
    layout->addLayout(rating);
    // Every new note starts at five stars, matching the service's default.
    setRating(5);

    // 6. Save.
    m_save->setMinimumHeight(48);
    m_save->setIconSize(QSize(20, 20));
    connect(m_save, &QPushButton::clicked, this,
            [this] { fireAndForget(save(), "GuestbookSave"); });
    layout->addWidget(m_save);
    refreshSaveButton();
    // Reading order: the fields, the rating under them, then SAVE (made before the stars).
    QWidget* previous = m_note;
    for (QToolButton* star : m_stars) {
        QWidget::setTabOrder(previous, star);
        previous = star;
    }
    QWidget::setTabOrder(previous, m_save);

    // 7. Divider; 8. the notes.
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: rgba(255,255,255,40);"));
    layout->addWidget(divider);
    auto* scroll = new QScrollArea(this);
    // Kept so save can tell whether focus moved into the list while SAVE was disabled.
    m_listArea = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The cards wrap their text to the sheet's width; only the list's length scrolls.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A Tab stop only while it has more to show: one that shows every card has no bar for the
    // focus ring to go around.
    tabStopWhileScrollable(scroll);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_listHost->setAutoFillBackground(false);
    m_list = new QVBoxLayout(m_listHost);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(8);
    scroll->setWidget(m_listHost);
    m_listHost->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setMinimumHeight(160);
    layout->addWidget(scroll, 1);
    // Shows the list in its starting state until the first read answers.
    showEntries();
    // The first read runs in the background, and reload fills the list when it answers.
    fireAndForget(reload(), "GuestbookLoad");
    // Typing starts in the name field (and Escape reaches the sheet).
    QTimer::singleShot(0, m_name, [name = QPointer<QLineEdit>(m_name)] {
        if (name)
            name->setFocus();
    });
}

AdventureGuestbookSheet::~AdventureGuestbookSheet() {
    // Ending the guard first makes every pending coroutine's token false, so none of them touches
    // the sheet's widgets afterwards.
    m_lifetime.end();
}

void AdventureGuestbookSheet::setRating(int rating) {
    // Clicks already pass 1..5; the clamp keeps any other caller in range.
    m_rating = std::clamp(rating, 1, 5);
    const QColor gold = QColor::fromRgba(m_theme.tertiary);
    for (int i = 0; i < static_cast<int>(m_stars.size()); ++i) {
        // Star i+1 is filled once the rating reaches it: a rating of 3 fills the first three in
        // the theme's tertiary colour and leaves two outlined.
        const bool filled = m_rating >= i + 1;
        m_stars[static_cast<std::size_t>(i)]->setIcon(
            glyphIcon(filled ? MaterialIcon::star : MaterialIcon::starBorder, 26,
                      filled ? gold : withOpacity(Qt::white, 0.5)));
    }
}

void AdventureGuestbookSheet::refreshSaveButton() {
    // Disabled while a save is running, showing an hourglass in place of the bookmark.
    m_save->setEnabled(!m_saving);
    setLabelGlyph(m_save, m_saving ? MaterialIcon::hourglassEmpty : MaterialIcon::bookmark, 20);
}

QString AdventureGuestbookSheet::memoryDate(const QDateTime& createdAt) {
    // Month/day/year without leading zeros, taken from the UTC date so the day shown does not
    // follow the device's time zone.
    const QDate d = createdAt.toUTC().date();
    return QStringLiteral("%1/%2/%3").arg(d.month()).arg(d.day()).arg(d.year());
}

QCoro::Task<> AdventureGuestbookSheet::save() {
    // A blank note, or a save that is already running, makes the click do nothing.
    if (isBlankText(m_note->toPlainText()) || m_saving)
        co_return;
    const LifetimeGuard::Token alive = m_lifetime.token();
    // SAVE pressed from the keyboard hands its focus on while it is disabled (to the next stop:
    // the list of memories while it scrolls, a memory card, or round to the sheet's scrolling
    // page); it takes it back when the save is over, so the ring shows where the user left it
    // and Enter saves the next memory.
    const bool saveFocused = m_save->hasFocus();
    m_saving = true;
    refreshSaveButton();
    // Runs on every way out of the coroutine, the error returns below included, but only while the
    // sheet still exists.
    auto done = qScopeGuard([this, alive, saveFocused] {
        if (alive) {
            m_saving = false;
            refreshSaveButton();
            // Unless the user took it to a field or a star meanwhile.
            QWidget* now = QApplication::focusWidget();
            // Focus counts as handed on when no widget has it, when the sheet or one of its
            // ancestors has it, or when it is on or inside the list area.
            const bool handedOn = !now || now == this || now->isAncestorOf(this) ||
                                  now == m_listArea || m_listArea->isAncestorOf(now);
            if (saveFocused && handedOn)
                m_save->setFocus(Qt::OtherFocusReason);
        }
    });
    try {
        auto add =
            m_service.add(m_placeId, m_placeName, m_note->toPlainText(), m_name->text(), m_rating);
        co_await add;
    } catch (const AdventureGuestbookException& error) {
        if (alive) {
            if (SnackBarHost* bars = SnackBarHost::of(this))
                bars->showMessage(error.message());
        }
        co_return;
    } catch (const std::exception&) {
        // The store refused the note outright: it stays in the field for another try.
        debugPrint("[Guestbook] Saving the note failed: " + describe(std::current_exception()));
        if (alive) {
            if (SnackBarHost* bars = SnackBarHost::of(this))
                bars->showMessage(kNoteNotSavedMessage);
        }
        co_return;
    }
    if (!alive)
        co_return;
    // The note is cleared only after a successful save; the name and rating stay for the next
    // note.
    m_note->clear();
    auto again = reload();
    co_await again;
}

QCoro::Task<> AdventureGuestbookSheet::removeEntry(AdventureGuestbookEntry entry) {
    const LifetimeGuard::Token alive = m_lifetime.token();
    // The entry is held by value in the coroutine frame, so its id survives the card being deleted
    // by a rebuild.
    auto remove = m_service.remove(entry.id);
    co_await remove;
    if (!alive)
        co_return;
    auto again = reload();
    co_await again;
}

QCoro::Task<> AdventureGuestbookSheet::reload() {
    const LifetimeGuard::Token alive = m_lifetime.token();
    std::vector<AdventureGuestbookEntry> entries;
    bool failed = false;
    try {
        auto read = m_service.entriesFor(m_placeId, m_placeName);
        entries = co_await read;
    } catch (const std::exception&) {
        debugPrint("[Guestbook] Reading the notes failed: " + describe(std::current_exception()));
        failed = true;
    }
    if (!alive)
        co_return;
    // A failed read ends the loading too, with a word in the list's place (the first read runs
    // before the sheet is shown, where no snack bar can be found).
    m_entries = std::move(entries);
    m_loading = false;
    m_readFailed = failed;
    showEntries();
}

void AdventureGuestbookSheet::showEntries() {
    // A card's button that has the focus goes with the old list: the same button of the card now
    // at its place takes it (the last card's, when the list got shorter; the note field when it
    // is empty), never the sheet itself, which draws no ring.
    int focusedCard = -1;
    bool focusedShare = false;
    if (QWidget* focused = QApplication::focusWidget();
        focused && m_listHost->isAncestorOf(focused)) {
        // Finds the card that holds the focused widget, by its position among the layout's items,
        // and whether that widget is the share button.
        for (int i = 0; i < m_list->count() && focusedCard < 0; ++i) {
            QWidget* card = m_list->itemAt(i)->widget();
            if (card && card->isAncestorOf(focused)) {
                focusedCard = i;
                focusedShare = qobject_cast<ShareResultButton*>(focused) != nullptr;
            }
        }
    }
    // Every item is taken out, the trailing stretch included. Widgets are deleted later, so one
    // still handling an event stays valid until the event loop runs.
    while (QLayoutItem* item = m_list->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    if (m_loading) {
        auto* busy = new QProgressBar(m_listHost);
        // A range of 0..0 makes the bar indeterminate while loading is pending.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setMaximumWidth(160);
        busy->setAccessibleName(QStringLiteral("Loading memories"));
        m_list->addWidget(busy, 0, Qt::AlignHCenter);
    } else if (m_entries.empty()) {
        // A failed read shows its own message in place of the first-note prompt.
        auto* empty = styledLabel(
            m_readFailed ? kNotesNotReadMessage
                         : QStringLiteral("First adventure here? Leave future-you a clue."),
            m_listHost, withOpacity(Qt::white, 0.6), 14, 500);
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        m_list->addWidget(empty);
    } else {
        for (const AdventureGuestbookEntry& entry : m_entries)
            m_list->addWidget(buildCard(entry));
    }
    // The stretch keeps a short list at the top of the scroll area.
    m_list->addStretch(1);
    if (focusedCard >= 0) {
        QWidget* next = m_note;
        if (!m_entries.empty()) {
            // Example: focus is on the third of three cards and one is deleted, so at becomes
            // min(2, 1) = 1, the new second and last card. The cards are the layout's first items,
            // so the index reaches them.
            const int at = std::min(focusedCard, static_cast<int>(m_entries.size()) - 1);
            QWidget* card = m_list->itemAt(at)->widget();
            const auto share = card->findChildren<ShareResultButton*>();
            const auto remove = card->findChildren<QToolButton*>();
            // The share button takes focus only if it had it before; otherwise the card's first
            // QToolButton child does.
            if (focusedShare && !share.isEmpty())
                next = share.front();
            else if (!remove.isEmpty())
                next = remove.front();
        }
        next->setFocus(Qt::OtherFocusReason);
    }
    // Emitted after every rebuild, whether it shows the loading bar, the empty text or cards.
    emit entriesShown();
}

QWidget* AdventureGuestbookSheet::buildCard(const AdventureGuestbookEntry& entry) {
    auto* card = new QWidget(m_listHost);
    card->setObjectName(QStringLiteral("memoryCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(
        QStringLiteral("#memoryCard { background: rgba(255,255,255,14);"
                       " border-radius: 14px; }"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 10, 8, 10);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    // The name and the stars share one text, clamped to two lines; the note below is shown in
    // full.
    auto* who = new ClampedText(
        isolatedText(entry.displayName) + QStringLiteral("  ") + stars(entry.rating), 2, Qt::white,
        card);
    who->setFont(textFont(font(), 14, 800));
    texts->addWidget(who);
    auto* note = new ClampedText(entry.note, kUnlimitedLines, withOpacity(Qt::white, 0.85), card);
    note->setFont(textFont(font(), 14, 400));
    texts->addWidget(note);
    row->addLayout(texts, 1);

    // The share card shows the note as its result, with the place, stars, name and date, in the
    // theme's accent and tertiary colours.
    ShareRequest request;
    request.title = QStringLiteral("Adventure Memory");
    request.result = entry.note;
    request.detail = isolatedText(m_placeName) + QStringLiteral(" \u00B7 ") + stars(entry.rating);
    request.label = m_theme.name;
    request.colors = {QColor::fromRgba(m_theme.accent), QColor::fromRgba(m_theme.tertiary)};
    request.stats = QStringList{isolatedText(entry.displayName) + QStringLiteral(" \u00B7 ") +
                                memoryDate(entry.createdAt)};
    auto* share = new ShareResultButton(std::move(request), QStringLiteral("Share memory"),
                                        /*compact=*/true, card, m_shares);
    row->addWidget(share, 0, Qt::AlignTop);
    auto* remove = new QToolButton(card);
    remove->setToolTip(QStringLiteral("Delete memory"));
    remove->setAccessibleName(QStringLiteral("Delete memory"));
    remove->setAutoRaise(true);
    remove->setIcon(glyphIcon(MaterialIcon::deleteBin, 20, withOpacity(Qt::white, 0.7)));
    // The entry is captured by value, so the click still has it after m_entries is replaced.
    connect(remove, &QToolButton::clicked, this,
            [this, entry] { fireAndForget(removeEntry(entry), "GuestbookDelete"); });
    row->addWidget(remove, 0, Qt::AlignTop);
    return card;
}

void AdventureGuestbookSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Escape closes the sheet on its navigator, and is consumed even when there is no
        // navigator.
        if (Navigator* nav = Navigator::of(this))
            nav->close(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

void AdventureGuestbookSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Each paint fills the whole sheet with the theme's surface colour.
    p.fillRect(rect(), QColor::fromRgba(m_theme.surface));
}

}  // namespace vaylo
