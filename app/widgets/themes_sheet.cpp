/*
 * Builds the themes sheet: a header with a close button above a scroll area whose list holds one
 * tile per catalogue theme. Each tile is painted from the theme's colours and holds an emoji, the
 * name, a category pill, a description, four colour swatches and a Use or Active button. The
 * constructor builds the frame once and calls rebuild(), which runs again on every change
 * notification from the cosmetic service and swaps each tile in place while keeping the scroll
 * offset and keyboard focus. m_actions maps theme ids to the current build's buttons. A click on
 * Use starts useTheme, which awaits the selection and logs it; unless the sheet was destroyed or
 * its navigator no longer shows it, it then rebuilds and reports the outcome in a snack bar.
 */
#include "app/widgets/themes_sheet.h"

#include "app/services/analytics_service.h"
#include "app/services/cosmetic_service.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/widgets/clamped_text.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/label_glyph.h"
#include "app/widgets/plain_label.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/snack_bar_host.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "toolkit/core/debug_log.h"

namespace vaylo {
namespace {

// Share of the navigator's height that sizeHint asks for: on an 800 px navigator, 0.86 gives 688
// px.
constexpr double kSheetHeightFraction = 0.86;

// A 22 px colour dot with a faint 1 px white ring; the ellipse is inset by half a pixel so the
// antialiased stroke stays inside the widget.
class Swatch : public QWidget {
public:
    Swatch(const QColor& color, QWidget* parent) : QWidget(parent), m_color(color) {
        setFixedSize(22, 22);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(m_color);
        p.setPen(QPen(withOpacity(Qt::white, 0.30), 1));
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    QColor m_color;
};

// A rounded pill with an icon glyph and a short label, sized once at construction from its text.
class StatusPill : public QWidget {
public:
    StatusPill(char32_t icon, const QString& text, QWidget* parent)
        : QWidget(parent), m_icon(icon), m_text(text) {
        m_font = font();
        m_font.setPixelSize(11);
        setAccessibleName(text);
        setFixedSize(sizeHint());
    }
    // Width is the 8 px left pad, the 12 px icon box, a 4 px gap, the text's advance and a 10 px
    // right pad. Height is the font height plus 6, never below 20. Text 50 px wide gives 84 px.
    QSize sizeHint() const override {
        return {8 + 12 + 4 + QFontMetrics(m_font).horizontalAdvance(m_text) + 10,
                std::max(20, QFontMetrics(m_font).height() + 6)};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(Qt::white, 0.10));
        const QRectF r(rect());
        // A corner radius of half the height makes both ends fully round.
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        const QColor ink = withOpacity(Qt::white, 0.70);
        p.setPen(ink);
        p.setFont(iconFont(12));
        p.drawText(QRectF(8, 0, 12, r.height()), Qt::AlignCenter, iconText(m_icon));
        p.setFont(m_font);
        // The text starts at 24 px, which is 8 + 12 + 4 and matches the widths summed in sizeHint.
        p.drawText(QRectF(24, 0, r.width() - 24, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   m_text);
    }

private:
    char32_t m_icon;
    QString m_text;
    QFont m_font;
};

// One theme row: rounded surface at 82 %, accent border when active.
class ThemeTile : public QWidget {
public:
    // The colours are fixed at construction; a change of active theme builds a new tile rather
    // than updating this one.
    ThemeTile(const CosmeticTheme& theme, bool active, QWidget* parent)
        : QWidget(parent),
          m_fill(withOpacity(QColor::fromRgba(theme.surface), 0.82)),
          m_border(active ? QColor::fromRgba(theme.accent) : withOpacity(Qt::white, 0.18)),
          m_borderWidth(active ? 1.8 : 1.0) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The pen is centred on the path, so the rect is inset by half its width to keep the
        // stroke from being clipped; the active 1.8 px border insets by 0.9.
        const double inset = m_borderWidth / 2;
        p.setBrush(m_fill);
        p.setPen(QPen(m_border, m_borderWidth));
        p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 18, 18);
    }

private:
    QColor m_fill;
    QColor m_border;
    double m_borderWidth;
};

}  // namespace

CosmeticSheet::CosmeticSheet(CosmeticService& cosmetics, AnalyticsService& analytics,
                             QWidget* parent)
    : QWidget(parent), m_cosmetics(cosmetics), m_analytics(analytics) {
    setAccessibleName(QStringLiteral("Themes"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout();
    auto* icon = plainLabel(iconText(MaterialIcon::palette), this);
    icon->setFont(iconFont(24));
    setTextColor(icon, Qt::white);
    auto* title = plainLabel(QStringLiteral("Themes"), this);
    QFont titleFont = font();
    titleFont.setPixelSize(20);
    titleFont.setWeight(QFont::Bold);
    title->setFont(titleFont);
    setTextColor(title, Qt::white);
    auto* close = new QToolButton(this);
    close->setAutoRaise(true);
    close->setToolTip(QStringLiteral("Close themes"));
    close->setAccessibleName(QStringLiteral("Close themes"));
    close->setIcon(glyphIcon(MaterialIcon::close, 24, Qt::white));
    close->setIconSize(QSize(24, 24));
    close->setFixedSize(44, 44);
    close->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
    // Closing goes through the navigator; when none is found, the click does nothing.
    connect(close, &QToolButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(this))
            nav->close(this);
    });
    header->addWidget(icon);
    header->addSpacing(8);
    header->addWidget(title, 1);
    header->addWidget(close);
    layout->addLayout(header);

    // Neither the viewport nor the list host fills its background, so the sheet's own painting
    // shows through the list.
    auto* scroll = new QScrollArea(this);
    m_scroll = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    m_listHost = new QWidget();
    m_list = new QVBoxLayout(m_listHost);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(10);
    scroll->setWidget(m_listHost);
    m_listHost->setAutoFillBackground(false);  // setWidget turns it on; the sheet paints its own
    layout->addWidget(scroll, 1);

    // The list is rebuilt on every change notification, whoever made the change; the direct call
    // fills the list for the first time.
    connect(&m_cosmetics, &ChangeNotifier::changed, this, [this] { rebuild(); });
    rebuild();
}

// Ending the guard first makes the tokens held by a suspended useTheme read false, so it stops
// before it touches this widget.
CosmeticSheet::~CosmeticSheet() {
    m_lifetime.end();
}

// The height follows the navigator rather than the content; without a navigator the default hint
// is used.
QSize CosmeticSheet::sizeHint() const {
    const QSize base = QWidget::sizeHint();
    if (const Navigator* nav = Navigator::of(this))
        return {base.width(), static_cast<int>(nav->height() * kSheetHeightFraction)};
    return base;
}

void CosmeticSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Asks the layout to read sizeHint again, since the hint depends on the navigator's current
    // height.
    updateGeometry();
    // Only the first show is logged, with the catalogue size; later shows skip it.
    if (m_viewLogged)
        return;
    m_viewLogged = true;
    fireAndForget(
        m_analytics.logCosmeticSheetViewed(static_cast<qint64>(CosmeticService::themes().size())),
        "CosmeticSheet");
}

// Returns null both for an unknown id and for a button that has already been deleted, because the
// QPointer clears itself.
QPushButton* CosmeticSheet::actionButton(const QString& themeId) const {
    const auto it = m_actions.find(themeId);
    return it == m_actions.end() ? nullptr : it->second.data();
}

void CosmeticSheet::rebuild() {
    // A pick rebuilds every row: keep the list where it was and keyboard focus on the row that
    // had it, instead of letting focus fall to whatever comes next and scroll the list there.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // The focused button has to be found before the buttons are replaced; afterwards the map holds
    // only the new ones.
    QString focusedId;
    for (const auto& [id, button] : m_actions) {
        // The window's focus widget, whether or not the window is active right now.
        if (button && button == window()->focusWidget())
            focusedId = id;
    }
    // Parking focus on the scroll area before the old button is hidden keeps Qt from moving focus
    // to the next widget.
    if (!focusedId.isEmpty())
        m_scroll->setFocus(Qt::OtherFocusReason);
    // Each row is swapped in place for its new build, so the list never empties in between
    // (which would reset the scroll range) and every row keeps its place.
    m_actions.clear();
    const QString activeId = m_cosmetics.selectedThemeId();
    const auto& themes = CosmeticService::themes();
    for (int i = 0; i < static_cast<int>(themes.size()); ++i) {
        QWidget* tile = buildTile(themes[i], themes[i].id == activeId);
        // Index i matches the tile's row because tiles stay in catalogue order with the stretch
        // last; itemAt returns null past the end, as on the first build.
        QLayoutItem* item = m_list->itemAt(i);
        QWidget* old = item ? item->widget() : nullptr;
        if (old) {
            // replaceWidget hands back the layout item that held the old tile, which is deleted
            // here; the old widget is hidden now and deleted on a later turn of the event loop.
            delete m_list->replaceWidget(old, tile);
            old->hide();
            old->deleteLater();
        } else {
            m_list->insertWidget(i, tile);
        }
        // Shown now, not on the layout's queued show: a hidden row takes no room, and the list
        // would shrink (and lose its offset) until then.
        tile->show();
    }
    // The stretch is added only when the layout holds exactly the tiles, as on the first build.
    // With 5 themes the count is 5 and becomes 6. Later builds replace tiles in place, so the
    // count is already 6.
    if (m_list->count() == static_cast<int>(themes.size()))
        m_list->addStretch(1);
    // Lay the new rows out now, so the scroll range is in place before the offset is restored.
    m_list->activate();
    // Delivers the layout requests posted by the new tiles now, so the list host has its new
    // height and the scroll bar its range before setValue.
    QCoreApplication::sendPostedEvents(m_listHost, QEvent::LayoutRequest);
    // setValue clamps to the range, so a shorter list keeps the largest offset it can.
    m_scroll->verticalScrollBar()->setValue(scrolled);
    // Focus returns only to an enabled button. The button of a theme just picked becomes the
    // disabled Active one, so focus then stays on the scroll area.
    if (QPushButton* button = actionButton(focusedId); button && button->isEnabled())
        button->setFocus(Qt::OtherFocusReason);
}

// The tile is parented to the list host at once, and rebuild places it. Its button is stored in
// m_actions under the theme id and overwrites the previous build's entry.
QWidget* CosmeticSheet::buildTile(const CosmeticTheme& theme, bool active) {
    auto* tile = new ThemeTile(theme, active, m_listHost);
    tile->setAccessibleName(theme.name);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);

    auto* emoji = plainLabel(theme.emoji, tile);
    emoji->setFont(emojiFont(30));
    row->addWidget(emoji, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout();
    column->setSpacing(6);
    // The name and the category pill share a line while they fit, else the pill wraps below.
    auto* nameLine = new FlowLayout(nullptr, 8);
    QFont nameFont = font();
    nameFont.setPixelSize(16);
    nameFont.setWeight(QFont::Bold);
    auto* name = new ClampedText(theme.name, 2, Qt::white, tile);
    name->setFont(nameFont);
    nameLine->addWidget(name);
    nameLine->addWidget(new StatusPill(MaterialIcon::autoAwesome, theme.category, tile));
    column->addLayout(nameLine);
    QFont descriptionFont = font();
    descriptionFont.setPixelSize(13);
    auto* description = new ClampedText(theme.description, 2, withOpacity(Qt::white, 0.62), tile);
    description->setFont(descriptionFont);
    column->addWidget(description);
    auto* swatches = new QHBoxLayout();
    swatches->setSpacing(6);
    // Colours are stored as ARGB integers, and fromRgba keeps their alpha.
    for (std::uint32_t color : {theme.accent, theme.secondary, theme.tertiary, theme.accentHigh})
        swatches->addWidget(new Swatch(QColor::fromRgba(color), tile));
    swatches->addStretch(1);
    column->addLayout(swatches);
    row->addLayout(column, 1);

    auto* action = new QPushButton(tile);
    action->setFixedSize(116, 42);
    m_actions[theme.id] = action;
    action->setIconSize(QSize(18, 18));
    // The app's raised-button padding and label size do not fit the fixed 116 px.
    action->setStyleSheet(QStringLiteral("QPushButton { padding: 6px 10px; font-size: 15px; }"));
    // The active theme's button is disabled and gets no click handler, so the current theme can't
    // be picked again.
    if (active) {
        action->setText(QStringLiteral("Active"));
        setLabelGlyph(action, MaterialIcon::check, 18);
        action->setEnabled(false);
    } else {
        action->setText(QStringLiteral("Use"));
        setLabelGlyph(action, MaterialIcon::palette, 18);
        // The lambda captures its own copy of the id rather than the theme reference.
        const QString id = theme.id;
        connect(action, &QPushButton::clicked, this,
                [this, id] { fireAndForget(useTheme(id), "CosmeticSheet"); });
    }
    // Pairs the action with the theme, such as "Use" followed by the theme's name, so a screen
    // reader can tell the buttons apart.
    action->setAccessibleName(action->text() + QLatin1Char(' ') + theme.name);
    row->addWidget(action, 0, Qt::AlignVCenter);
    return tile;
}

// Everything needed after a wait is copied into locals first: id, name, service references and a
// lifetime token. The sheet may be destroyed while the coroutine is suspended.
QCoro::Task<> CosmeticSheet::useTheme(QString themeId) {
    const CosmeticTheme& theme = CosmeticService::themeById(themeId);
    const QString id = theme.id;
    const QString name = theme.name;
    const LifetimeGuard::Token alive = m_lifetime.token();
    CosmeticService& cosmetics = m_cosmetics;
    AnalyticsService& analytics = m_analytics;
    bool selected = false;
    bool lasting = false;
    // A PreferencesError tells whether the failure will recur, which picks between the two failure
    // messages; any other std::exception is only logged. Either way selected stays false.
    try {
        selected = co_await cosmetics.selectTheme(id);
    } catch (const PreferencesError& error) {
        lasting = error.isLasting();
        debugPrint("[Cosmetics] saving the theme failed: " + describe(std::current_exception()));
    } catch (const std::exception&) {
        debugPrint("[Cosmetics] saving the theme failed: " + describe(std::current_exception()));
    }
    // Only a successful pick is logged; this runs before the lifetime check because it uses only
    // the copied service reference.
    if (selected)
        co_await analytics.logCosmeticSelected(QStringLiteral("theme"), id, name,
                                               QStringLiteral("cosmetic_sheet"));
    // Stops if the sheet was destroyed during either wait, since nothing below may touch it then.
    if (!alive)
        co_return;
    Navigator* nav = Navigator::of(this);
    // A sheet that its navigator no longer shows gets no rebuild and no message; without a
    // navigator it carries on.
    if (nav && !nav->stillShown(this))
        co_return;
    // Rebuilds here whether or not the service has notified.
    rebuild();
    // Success names the theme, a lasting PreferencesError gives kSaveImpossibleMessage, and any
    // other failure gives kSaveFailedMessage.
    showSnackBar(selected  ? name + QStringLiteral(" selected.")
                 : lasting ? kSaveImpossibleMessage
                           : kSaveFailedMessage);
}

// When no snack bar host is found, the message is dropped.
void CosmeticSheet::showSnackBar(const QString& message) {
    if (SnackBarHost* host = SnackBarHost::of(this))
        host->showMessage(message);
}

}  // namespace vaylo
