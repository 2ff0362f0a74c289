/*
 * Shows the stored history as day groups of rows, in a stacked layout with three pages: a busy
 * indicator, an empty state and the scrolling list. Construction starts load, which asks the
 * history service for entries, groups them with groupHistoryEntries and hands the groups to
 * showGroups. showGroups rebuilds the whole list and keeps the groups, whose indices each row
 * captures for showOptions. A row's tap opens its options in a dialog when it has any, and its
 * share button comes from the injected factory. Clear All asks for confirmation, clears the store
 * and reloads, and lifetime tokens guard each resume after an await.
 */
#include "app/screens/history/history_screen.h"

#include "app/services/cosmetic_service.h"
#include "app/services/history_service.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/shell/label_contrast.h"
#include "app/widgets/bar_icon_button.h"
#include "app/widgets/clamped_text.h"
#include "app/widgets/plain_label.h"
#include "toolkit/base/clock.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/base/preferences_store.h"
#include "toolkit/ui/dialog.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/snack_bar_host.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "toolkit/core/debug_log.h"

#include <limits>

namespace vaylo {
namespace {

// The type's icon in a circle of its colour at 20 %.
class TypeBadge : public QWidget {
public:
    // The badge keeps its own copy of the style rather than the reference it was given.
    TypeBadge(const HistoryTypeStyle& style, QWidget* parent) : QWidget(parent), m_style(style) {
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(m_style.color, 0.20));
        p.drawEllipse(rect());
        p.setFont(iconFont(22));
        p.setPen(m_style.color);
        p.drawText(rect(), Qt::AlignCenter, iconText(m_style.icon));
    }

private:
    HistoryTypeStyle m_style;
};

// One entry: a tap reports itself; the share button inside it takes its own clicks.
class HistoryRowView : public QWidget {
public:
    explicit HistoryRowView(std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), m_onTap(std::move(onTap)) {}

protected:
    // Only a left-button release still inside the row counts, so a press dragged off the row does
    // nothing. The release is passed on to the base class either way.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            m_onTap)
            m_onTap();
        QWidget::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

}  // namespace

// m_pages has no parent here; adding it to the outer layout below gives it an owner.
HistoryScreen::HistoryScreen(AppServices services, ShareButtonFactory makeShareButton,
                             QWidget* parent)
    : QWidget(parent),
      m_services(services),
      m_makeShareButton(std::move(makeShareButton)),
      m_clock(m_services.clock),
      m_back(barIconButton(MaterialIcon::arrowBack, QStringLiteral("Back"), this)),
      m_clear(barIconButton(MaterialIcon::deleteSweep, QStringLiteral("Clear All"), this)),
      m_pages(new QStackedLayout()),
      m_loading(new QWidget(this)),
      m_empty(new QWidget(this)),
      m_scroll(new QScrollArea(this)) {
    setAccessibleName(QStringLiteral("History"));

    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(4, 4, 4, 4);
    bar->addWidget(m_back);
    auto* title = plainLabel(QStringLiteral("History"), this);
    title->setFont(AppTheme::appBarTitleFont(font()));
    setTextColor(title, Qt::white);
    bar->addWidget(title, 1);
    bar->addWidget(m_clear);
    connect(m_back, &QToolButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(this))
            nav->close(this);
    });
    connect(m_clear, &QToolButton::clicked, this,
            [this] { fireAndForget(confirmClear(), "HistoryScreen"); });

    auto* loadingLayout = new QVBoxLayout(m_loading);
    auto* progress = new QProgressBar(m_loading);
    progress->setRange(0, 0);  // busy
    progress->setTextVisible(false);
    progress->setFixedWidth(160);
    progress->setAccessibleName(QStringLiteral("Loading history"));
    loadingLayout->addWidget(progress, 0, Qt::AlignCenter);

    auto* emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->addStretch(1);
    auto* emptyIcon = plainLabel(iconText(MaterialIcon::history), m_empty);
    emptyIcon->setFont(iconFont(80));
    // A large glyph on the page's gradient: as faint as still reads (3:1) at either end of it.
    const CosmeticTheme& look = m_services.cosmetics.activeTheme();
    setTextColor(emptyIcon, readableTextColor(withOpacity(Qt::white, 0.24),
                                              {QColor::fromRgba(look.background),
                                               QColor::fromRgba(look.deepBackground)},
                                              darkLabelColor(look), LabelSize::large));
    emptyIcon->setAlignment(Qt::AlignCenter);
    auto* emptyTitle = plainLabel(QStringLiteral("No history yet"), m_empty);
    QFont emptyTitleFont = font();
    emptyTitleFont.setPixelSize(18);
    emptyTitle->setFont(emptyTitleFont);
    setTextColor(emptyTitle, withOpacity(Qt::white, 0.70));
    emptyTitle->setAlignment(Qt::AlignCenter);
    auto* emptyHint = plainLabel(QStringLiteral("Your decisions will appear here"), m_empty);
    QFont emptyHintFont = font();
    emptyHintFont.setPixelSize(14);
    emptyHint->setFont(emptyHintFont);
    setTextColor(emptyHint, withOpacity(Qt::white, 0.50));
    emptyHint->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(emptyIcon);
    emptyLayout->addSpacing(12);
    emptyLayout->addWidget(emptyTitle);
    emptyLayout->addSpacing(4);
    emptyLayout->addWidget(emptyHint);
    emptyLayout->addStretch(1);

    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);

    // Page order is loading, empty, list. The loading page shows first, until the first load
    // finishes.
    m_pages->addWidget(m_loading);
    m_pages->addWidget(m_empty);
    m_pages->addWidget(m_scroll);
    m_pages->setCurrentWidget(m_loading);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addLayout(m_pages, 1);

    // The read is asynchronous, so the first paint shows the loading page.
    fireAndForget(load(), "HistoryScreen");
}

// Ending the guard invalidates every token handed out by m_lifetime. A confirmClear still waiting
// on its dialog or on the store then sees the screen as gone and returns.
HistoryScreen::~HistoryScreen() {
    m_lifetime.end();
}

// Each call starts a new run, and only the latest run, on a screen still alive, shows its result.
// The old groups are cleared and the loading page is shown before the await, so stale rows are not
// on screen while the read is pending.
QCoro::Task<> HistoryScreen::load() {
    const auto read = m_reads.beginRun();
    m_state = State::loading;
    m_groups.clear();
    m_pages->setCurrentWidget(m_loading);
    std::vector<HistoryService::Entry> entries = co_await m_services.history.getEntries();
    if (!read)  // the screen closed, or a newer read began
        co_return;
    // The injected clock supplies the current time, which fixes what counts as Today and
    // Yesterday.
    showGroups(groupHistoryEntries(entries, m_clock.nowUtc()));
}

// The old list goes through deleteLater rather than being deleted at once, which stays correct
// even when this call is reached from inside one of its widgets.
void HistoryScreen::showGroups(std::vector<HistoryDayGroup> groups) {
    m_groups = std::move(groups);
    if (QWidget* old = m_scroll->takeWidget())
        old->deleteLater();
    // entriesShown is emitted for both outcomes, empty and list, so a listener learns that loading
    // ended either way.
    if (m_groups.empty()) {
        m_state = State::empty;
        m_pages->setCurrentWidget(m_empty);
        emit entriesShown();
        return;
    }
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(8);
    for (int g = 0; g < static_cast<int>(m_groups.size()); ++g) {
        const HistoryDayGroup& group = m_groups[g];
        auto* header = plainLabel(group.label, content);
        QFont headerFont = font();
        headerFont.setPixelSize(14);
        headerFont.setWeight(QFont::Bold);
        header->setFont(headerFont);
        setTextColor(header, withOpacity(Qt::white, 0.70));
        header->setAccessibleName(group.label);
        // The first header gets no extra space; each later one gets 8 on top of the layout's own
        // spacing of 8.
        column->addSpacing(g == 0 ? 0 : 8);
        column->addWidget(header);
        // Each row captures its group and row index, which showOptions later looks up again in
        // m_groups.
        for (int i = 0; i < static_cast<int>(group.rows.size()); ++i)
            column->addWidget(buildRow(group.rows[i], group.label, g, i));
    }
    column->addStretch(1);
    m_scroll->setWidget(content);
    content->setAutoFillBackground(false);  // setWidget turns it on; the page paints its own
    m_state = State::list;
    m_pages->setCurrentWidget(m_scroll);
    emit entriesShown();
}

// The share card takes its title and colour from the type's style, the accent from the theme, and
// the day label as its detail. The stats line appears only when the entry has options; three
// options give "3 details saved".
HistoryShareContent HistoryScreen::shareContentFor(const HistoryRow& row,
                                                   const QString& dayLabel) const {
    const HistoryTypeStyle& style = historyTypeStyle(row.type);
    const CosmeticTheme& theme = m_services.cosmetics.activeTheme();
    HistoryShareContent content;
    content.title = style.shareTitle;
    content.result = row.result;
    content.detail = dayLabel;
    content.label = theme.name;
    content.colors = {style.color, QColor::fromRgba(theme.secondary)};
    content.buttonText = QStringLiteral("SHARE");
    if (row.options)
        content.stats = QStringList{historyDetailsSavedText(row.options->size())};
    return content;
}

QWidget* HistoryScreen::buildRow(const HistoryRow& row, const QString& dayLabel, int group,
                                 int index) {
    // The view is built without a parent; showGroups gives it one by adding it to the column.
    auto* view = new HistoryRowView(
        [this, group, index] { fireAndForget(showOptions(group, index), "HistoryScreen"); },
        nullptr);
    view->setProperty("vayloCard", true);
    view->setAccessibleName(row.result);
    // Only rows with options show the hand cursor. A tap on any other row still reaches
    // showOptions, which then returns without a dialog.
    if (row.options)
        view->setCursor(Qt::PointingHandCursor);

    auto* layout = new QHBoxLayout(view);
    layout->setContentsMargins(12, 8, 8, 8);
    layout->setSpacing(12);
    layout->addWidget(new TypeBadge(historyTypeStyle(row.type), view));

    // A result of any length wraps (at any character when it must) and ends in an ellipsis
    // after three lines, so no row grows wider than the list and every share button stays on
    // screen.
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* title = new ClampedText(row.result, 3, Qt::white, view);
    title->setObjectName(QStringLiteral("historyResult"));
    QFont titleFont = font();
    titleFont.setPixelSize(16);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    auto* subtitle = new ClampedText(row.subtitle, 1, withOpacity(Qt::white, 0.60), view);
    subtitle->setObjectName(QStringLiteral("historySubtitle"));
    texts->addWidget(title);
    texts->addWidget(subtitle);
    layout->addLayout(texts, 1);

    // With no factory, or a factory that returns null, the row has no share button.
    if (m_makeShareButton) {
        if (QWidget* share = m_makeShareButton(shareContentFor(row, dayLabel), view))
            layout->addWidget(share);
    }
    return view;
}

// The indices are checked again because m_groups is replaced on each load, so a tap captured
// earlier could point past the current groups.
QCoro::Task<> HistoryScreen::showOptions(int group, int index) {
    if (group < 0 || group >= static_cast<int>(m_groups.size()))
        co_return;
    const std::vector<HistoryRow>& rows = m_groups[group].rows;
    if (index < 0 || index >= static_cast<int>(rows.size()) || !rows[index].options)
        co_return;
    const HistoryRow& row = rows[index];
    auto* title = new ClampedText(row.result, 4, QColor(0xFFE6E1E5));
    QFont titleFont = font();
    titleFont.setPixelSize(22);
    title->setFont(titleFont);
    // Every option is shown: the text wraps (inside a word that is wider than the dialog) and
    // scrolls up and down when it is long, never sideways. It is never read as markup.
    auto* body = new ClampedText(historyOptionsText(*row.options), std::numeric_limits<int>::max(),
                                 QColor(0xFFCAC4D0));
    auto* dialog = new AlertDialog(title, body, {{QStringLiteral("OK"), QVariant()}});
    dialog->setAccessibleName(row.result);
    co_await showDialog(this, dialog);
}

QCoro::Task<> HistoryScreen::confirmClear() {
    auto* title = plainLabel(QStringLiteral("Clear History"), nullptr);
    QFont titleFont = font();
    titleFont.setPixelSize(22);
    title->setFont(titleFont);
    // "Clear" deletes everything: Enter answers "Cancel", never it.
    auto* dialog = new AlertDialog(
        title, QStringLiteral("Delete all history entries?"),
        {{QStringLiteral("Cancel"), false}, {QStringLiteral("Clear"), true, /*destructive=*/true}});
    dialog->setAccessibleName(QStringLiteral("Clear History"));
    // The token is taken before the first await and checked after each one, because the screen can
    // be destroyed while the dialog or the store call is pending.
    const LifetimeGuard::Token alive = m_lifetime.token();
    const QVariant choice = co_await showDialog(this, dialog);
    // Cancel gives false and a dismissed dialog gives an empty QVariant, which also reads as
    // false; only Clear, which gives true, goes on.
    if (!alive || !choice.toBool())
        co_return;
    QString failure;
    try {
        co_await m_services.history.clear();
    } catch (const PreferencesError& error) {
        debugPrint("[History] clearing the history failed: " + describe(std::current_exception()));
        // A lasting preferences error gets the message for a clear that cannot succeed. A passing
        // error, or any other exception, gets the plain failure message.
        failure = error.isLasting() ? kClearImpossibleMessage : kClearFailedMessage;
    } catch (const std::exception&) {
        debugPrint("[History] clearing the history failed: " + describe(std::current_exception()));
        failure = kClearFailedMessage;
    }
    if (!alive)
        co_return;
    if (!failure.isEmpty()) {
        // Nothing was removed: the list on screen is still the stored one.
        if (SnackBarHost* bars = SnackBarHost::of(this))
            bars->showMessage(failure);
        co_return;
    }
    // After a successful clear, the list is read back from the store instead of being emptied
    // locally, so the screen shows what the service now holds.
    co_await load();
}

// Paints the theme's gradient from top to bottom. The list's viewport and content have auto-fill
// turned off, so this gradient shows through them.
void HistoryScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const CosmeticTheme& theme = m_services.cosmetics.activeTheme();
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor::fromRgba(theme.background));
    gradient.setColorAt(1, QColor::fromRgba(theme.deepBackground));
    p.fillRect(rect(), gradient);
}

}  // namespace vaylo
