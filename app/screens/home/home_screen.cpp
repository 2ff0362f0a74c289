/*
 * Builds the home hub from hand-placed widgets: a bar whose actions are laid out right to left, a
 * tagline with the account button, and a grid of tool cards sized by computeHomeGrid. Every
 * screen, sheet or dialog is opened through the injected HomeActions. Each coroutine that waits on
 * one checks the lifetime guard before touching members again. A cosmetic change runs rebuild,
 * which remakes the share button, recolours through setAppTheme, lays out and redoes the tab
 * order; a resize only lays out again. The account label is re-read from hasStoredAccount at
 * start, on resume and after the account screen's push finishes.
 */
#include "app/screens/home/home_screen.h"

#include "app/shell/app_assets.h"
#include "app/shell/app_fonts.h"
#include "app/shell/png_picture.h"
#include "app/widgets/bar_icon_button.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/ui/bottom_sheet.h"
#include "toolkit/ui/dialog.h"
#include "toolkit/ui/literal_text.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/popup_menu.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

#include <cmath>

namespace vaylo {
namespace {

// The bar's title: the logo, a gap of 12 and "VAYLO", centred and scaled down to fit.
class HomeTitle : public QWidget {
public:
    // With no logo path, or a logo that turns into a null pixmap, logo width and gap are both
    // zero, so the text alone is centred.
    explicit HomeTitle(QWidget* parent) : QWidget(parent) {
        const QString logo = appAssetPath(QStringLiteral("logo.png"));
        if (!logo.isEmpty())
            m_logo = QPixmap::fromImage(readPngPicture(logo));
        setAccessibleName(QStringLiteral("VAYLO"));
    }

    // The logo, the gap and the text side by side at full size.
    double naturalWidth() const {
        return logoWidth() + gap() + QFontMetricsF(titleFont()).horizontalAdvance(kText);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QFont font = titleFont();
        const QString text = kText;
        const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
        const double logoWidth = this->logoWidth();
        const double gap = this->gap();
        const double naturalWidth = logoWidth + gap + textWidth;
        // The row is at least 32 high, the logo's drawn height, even when the font is shorter.
        const double naturalHeight = std::max(32.0, QFontMetricsF(font).height());
        // The title only ever scales down. With a natural width of 150 in a 100-wide widget the
        // scale is 100/150 ≈ 0.67, and the drawing is then centred in both directions at that
        // scale.
        const double scale = std::min({1.0, width() / naturalWidth, height() / naturalHeight});
        p.translate((width() - naturalWidth * scale) / 2, (height() - naturalHeight * scale) / 2);
        p.scale(scale, scale);
        // The logo is drawn 32 high, vertically centred in the row, at the width logoWidth() gives
        // it.
        if (!m_logo.isNull())
            p.drawPixmap(QRectF(0, (naturalHeight - 32) / 2, logoWidth, 32), m_logo,
                         QRectF(m_logo.rect()));
        p.setFont(font);
        p.setPen(Qt::white);
        // The text rectangle gets 2 pixels of slack past the measured advance.
        p.drawText(QRectF(logoWidth + gap, 0, textWidth + 2, naturalHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, text);
    }

private:
    static inline const QString kText = QStringLiteral("VAYLO");

    QFont titleFont() const { return AppTheme::appBarTitleFont(font()); }
    double logoWidth() const {
        // Keeps the logo's aspect at a height of 32, so a 64×32 image is 64 wide. The max keeps a
        // zero-height pixmap from dividing by zero.
        return m_logo.isNull() ? 0.0 : 32.0 * m_logo.width() / std::max(1, m_logo.height());
    }
    double gap() const { return m_logo.isNull() ? 0.0 : 12.0; }

    QPixmap m_logo;
};

// Every bar icon button is a 48×48 hit area with a 24 icon, and its tooltip doubles as its
// accessible name.
QToolButton* makeIconButton(QWidget* parent, const QString& tooltip) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    b->setIconSize(QSize(24, 24));
    b->setFixedSize(48, 48);
    styleIconButton(b, 24);
    return b;
}

}  // namespace

// m_share starts null and is made by rebuild() at the end. makeShareButton may also leave it null,
// which layout and tab order check for.
HomeScreen::HomeScreen(CosmeticService& cosmetics, HomeActions actions, QWidget* parent)
    : QWidget(parent),
      m_cosmetics(cosmetics),
      m_actions(std::move(actions)),
      m_scheme(AppTheme::fromCosmetic(cosmetics.activeTheme())),
      m_title(new HomeTitle(this)),
      m_more(makeIconButton(this, QStringLiteral("More"))),
      m_share(nullptr),
      m_history(makeIconButton(this, QStringLiteral("History"))),
      m_about(makeIconButton(this, QStringLiteral("About and legal"))),
      m_themes(makeIconButton(this, QStringLiteral("Themes"))),
      m_tagline(new QLabel(kTagline, this)),
      m_account(new QToolButton(this)) {
    setAccessibleName(QStringLiteral("Home"));

    m_more->setIcon(glyphIcon(MaterialIcon::moreVert, 24, Qt::white));
    // The menu is a child of the ⋮ button. Each action's data string names its entry, so a held
    // focus can be matched to it below.
    auto* menu = new QMenu(m_more);
    menu->addAction(glyphIcon(MaterialIcon::share, 24, Qt::white), QStringLiteral("Share Vaylo"),
                    this, [this] { shareHome(); })
        ->setData(QStringLiteral("share"));
    menu->addAction(glyphIcon(MaterialIcon::history, 24, Qt::white), QStringLiteral("History"),
                    this, [this] { fireAndForget(openHistory(), "HomeScreen"); })
        ->setData(QStringLiteral("history"));
    menu->addAction(glyphIcon(MaterialIcon::infoOutline, 24, Qt::white),
                    literalAmpersands(QStringLiteral("About & Legal")), this,
                    [this] {
                        if (m_actions.showAbout)
                            m_actions.showAbout(this);
                    })
        ->setData(QStringLiteral("about"));
    connect(m_more, &QToolButton::clicked, menu, [this, menu] {
        // Opened by the key that pressed History or About before the window narrowed (the ⋮
        // button took their focus over), the menu starts on that entry: Enter does what it did.
        const Navigator* nav = Navigator::of(this);
        const QWidget* held = nav ? nav->focusHeldFor(m_more) : nullptr;
        // held is compared with the folded buttons. The held && guard keeps a null held from
        // matching a null m_share and preselecting Share.
        const QString entry = held == m_history         ? QStringLiteral("history")
                              : held == m_about         ? QStringLiteral("about")
                              : held && held == m_share ? QStringLiteral("share")
                                                        : QString();
        // When no entry is held nothing is preselected; otherwise the matching action becomes
        // active after the menu has popped up.
        popupMenuAt(menu, m_more);
        for (QAction* action : menu->actions()) {
            if (!entry.isEmpty() && action->data().toString() == entry)
                menu->setActiveAction(action);
        }
    });
    // The narrow bar folds these into the ⋮ menu: the ⋮ button holds their focus meanwhile.
    Navigator::setFocusStandIn(m_history, m_more);
    Navigator::setFocusStandIn(m_about, m_more);

    m_history->setIcon(glyphIcon(MaterialIcon::history, 24, withOpacity(Qt::white, 0.70)));
    connect(m_history, &QToolButton::clicked, this,
            [this] { fireAndForget(openHistory(), "HomeScreen"); });
    m_about->setIcon(glyphIcon(MaterialIcon::infoOutline, 24, Qt::white));
    connect(m_about, &QToolButton::clicked, this, [this] {
        if (m_actions.showAbout)
            m_actions.showAbout(this);
    });
    connect(m_themes, &QToolButton::clicked, this,
            [this] { fireAndForget(showCosmetics(), "HomeScreen"); });

    QFont tagFont = font();
    tagFont.setPixelSize(14);
    tagFont.setItalic(true);
    tagFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    m_tagline->setFont(tagFont);
    QPalette tagPalette = m_tagline->palette();
    tagPalette.setColor(QPalette::WindowText, withOpacity(Qt::white, 0.60));
    m_tagline->setPalette(tagPalette);
    // Word wrap lets the stacked layout ask heightForWidth for the wrapped height.
    m_tagline->setWordWrap(true);
    m_tagline->setAlignment(Qt::AlignCenter);

    m_account->setObjectName(QStringLiteral("home_account_action"));
    m_account->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_account->setAutoRaise(true);
    m_account->setIconSize(QSize(20, 20));
    connect(m_account, &QToolButton::clicked, this,
            [this] { fireAndForget(openAccount(), "HomeScreen"); });

    // Each card captures its tool for opening and its index for the info dialog. m_cards keeps the
    // spec order, which is also the grid order and the tab order.
    const auto& specs = homeCardSpecs();
    for (int i = 0; i < static_cast<int>(specs.size()); ++i) {
        auto* card = new HomeCardView(specs[i], this);
        const HomeTool tool = specs[i].tool;
        connect(card, &HomeCardView::clicked, this,
                [this, tool] { fireAndForget(openTool(tool), "HomeScreen"); });
        connect(card, &HomeCardView::infoRequested, this,
                [this, i] { fireAndForget(showCardInfo(i), "HomeScreen"); });
        m_cards.push_back(card);
    }

    // An empty hasStoredAccount counts as no account, so the button then starts as Sign in.
    m_hasRecoverableAccount = m_actions.hasStoredAccount && m_actions.hasStoredAccount();
    // Registered here and removed in the destructor, so resume events reach refreshAccountState
    // only while the screen exists.
    AppLifecycle::instance().addObserver(this);
    connect(&m_cosmetics, &ChangeNotifier::changed, this, [this] { rebuild(); });
    // The first rebuild creates the share button and does the first layout and tab order.
    rebuild();
}

HomeScreen::~HomeScreen() {
    // The guard ends before anything else. Coroutines still suspended in a push, sheet or dialog
    // then find a dead token when they resume.
    m_lifetime.end();
    AppLifecycle::instance().removeObserver(this);
}

// The colours come from the active theme on each call. The label, however, is the theme name saved
// by the last rebuild.
HomeShareContent HomeScreen::shareContent() const {
    const CosmeticTheme& theme = m_cosmetics.activeTheme();
    return {QColor::fromRgba(theme.accent),
            QColor::fromRgba(theme.tertiary),
            kTagline,
            kShareDetail,
            m_shareLabel,
            QStringLiteral("Vaylo")};
}

void HomeScreen::setAppTheme(const AppTheme& theme) {
    // The scheme may be a blend mid-change. Cards take their colours from both the active cosmetic
    // theme and this scheme.
    m_scheme = theme;
    m_themes->setIcon(glyphIcon(MaterialIcon::palette, 24, m_scheme.primary));
    const CosmeticTheme& active = m_cosmetics.activeTheme();
    for (HomeCardView* card : m_cards)
        card->setColors(homeCardColors(card->spec(), active, m_scheme));
    // The account button's label and icon take the scheme's primary: repainted with the rest,
    // not only when the account state changes.
    updateAccountButton();
    update();
}

void HomeScreen::rebuild() {
    // Saved before shareContent() below reads it, so the new button carries the new theme's name.
    m_shareLabel = m_cosmetics.activeTheme().name;
    if (m_share) {
        // Hidden at once because deleteLater deletes only when control returns to the event loop.
        // Until then the old button would still show beside the new one.
        m_share->hide();
        m_share->deleteLater();
    }
    const HomeShareContent content = shareContent();
    // With no makeShareButton, a plain text button that calls shareHome is used instead.
    if (m_actions.makeShareButton) {
        m_share = m_actions.makeShareButton(content, this);
    } else {
        auto* button = new QToolButton(this);
        button->setText(QStringLiteral("Share Vaylo"));
        button->setAccessibleName(QStringLiteral("Share Vaylo"));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        button->setIcon(glyphIcon(MaterialIcon::share, 20, Qt::white));
        button->setStyleSheet(
            QStringLiteral("QToolButton { background: transparent; border: none; color: white; }"));
        connect(button, &QToolButton::clicked, this, [this] { shareHome(); });
        m_share = button;
    }
    Navigator::setFocusStandIn(m_share, m_more);
    // Reapplying the current scheme recolours the cards and the account button. layoutContent then
    // places the new share button and applyTabOrder links it in.
    setAppTheme(m_scheme);
    layoutContent();
    applyTabOrder();
}

void HomeScreen::applyTabOrder() {
    // Reading order: the bar from its first action (share) on, the account button under it, then
    // each card followed by its info button. The share button is remade with every theme, which
    // would otherwise put it last.
    std::vector<QWidget*> chain{m_share, m_more, m_history, m_about, m_themes, m_account};
    for (HomeCardView* card : m_cards) {
        chain.push_back(card);
        chain.push_back(card->infoButton());
    }
    // Null entries, such as a missing share button or info button, are skipped, so their
    // neighbours are linked to each other directly.
    QWidget* previous = nullptr;
    for (QWidget* widget : chain) {
        if (!widget)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

void HomeScreen::updateAccountButton() {
    const QString label =
        m_hasRecoverableAccount ? QStringLiteral("Account") : QStringLiteral("Sign in");
    m_account->setText(label);
    m_account->setAccessibleName(label);
    m_account->setIcon(glyphIcon(
        m_hasRecoverableAccount ? MaterialIcon::manageAccounts : MaterialIcon::accountCircle, 20,
        m_scheme.primary));
    QPalette pal = m_account->palette();
    pal.setColor(QPalette::ButtonText, m_scheme.primary);
    m_account->setPalette(pal);
    // Makes the button repaint on hover enter and leave, which the :hover background rule relies
    // on.
    m_account->setAttribute(Qt::WA_Hover);
    m_account->setStyleSheet(
        QStringLiteral("QToolButton { background: transparent; border: none; color: %1;"
                       " border-radius: 8px; padding: 2px 6px; }"
                       "QToolButton:hover { background: %2; }")
            .arg(m_scheme.primary.name(),
                 withOpacity(m_scheme.primary, 0.16).name(QColor::HexArgb)));
    // The label's width differs between Account and Sign in, so the button is resized and the page
    // is laid out again.
    m_account->adjustSize();
    layoutContent();
}

void HomeScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutContent();
}

void HomeScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), m_scheme.pageBackground);
}

void HomeScreen::layoutContent() {
    const int w = width();
    const int barHeight = 56;
    const bool narrow = isNarrow();

    // Bar actions, right to left.
    int x = w - 4;
    // Places a widget to the left of x. Its width is the larger of its hint and its minimum, and
    // its height is clamped to 40..56 and centred in the bar, so a 48×48 button sits at y 4.
    auto place = [&](QWidget* widget) {
        const QSize s = widget->sizeHint().expandedTo(widget->minimumSize());
        const int bh = std::min(barHeight, std::max(s.height(), 40));
        x -= s.width();
        widget->setGeometry(x, (barHeight - bh) / 2, s.width(), bh);
        widget->show();
    };
    place(m_themes);
    // Narrow means below kHomeWideBarWidth, where only Themes and ⋮ show. The wide bar shows
    // Themes, About, History and, 4 further left, Share.
    if (narrow) {
        place(m_more);
        m_history->hide();
        m_about->hide();
        if (m_share)
            m_share->hide();
    } else {
        m_more->hide();
        place(m_about);
        place(m_history);
        if (m_share) {
            x -= 4;
            place(m_share);
        }
    }
    // The title is centred on the bar. When the actions leave it too little room there, it is
    // centred in the room left of them instead, so that it keeps its size as long as it fits and
    // never runs under the first action.
    const int gap = 8;
    // At width 400 (narrow), Themes and ⋮ are 48 each, so x is 300, actionsWidth is 100 and
    // centredWidth is 400 − 216 = 184. A title of natural width 150 is centred in 184 from 108; a
    // wider one gets the 284 left of the actions and scales itself down.
    const int actionsWidth = w - x;
    const int centredWidth = std::max(0, w - 2 * (actionsWidth + gap));
    const int natural =
        static_cast<int>(std::ceil(static_cast<HomeTitle*>(m_title)->naturalWidth()));
    if (centredWidth >= natural)
        m_title->setGeometry((w - centredWidth) / 2, 0, centredWidth, barHeight);
    else
        m_title->setGeometry(gap, 0, std::max(0, x - 2 * gap), barHeight);

    // Tagline and account button: one centred row when they fit, stacked when they do not.
    const int margin = 16;
    const int available = std::max(1, w - 2 * margin);
    const QSize accountSize = m_account->sizeHint();
    // The label wraps, so its size hint is not its one-line width.
    const QFontMetrics tagMetrics(m_tagline->font());
    // The tagline's one-line width, plus the label's margin on both sides and 2 of slack.
    const int tagNatural = tagMetrics.horizontalAdvance(kTagline) + 2 * m_tagline->margin() + 2;
    const int tagLineHeight = tagMetrics.height();
    int y = barHeight;
    // One row needs the tagline, a 12 gap and the account button within the page minus its two 16
    // margins. The row is as tall as the taller of the two, and each is centred in it.
    if (tagNatural + 12 + accountSize.width() <= available) {
        const int rowHeight = std::max(accountSize.height(), tagLineHeight);
        const int startX = margin + (available - tagNatural - 12 - accountSize.width()) / 2;
        m_tagline->setGeometry(startX, y + (rowHeight - tagLineHeight) / 2, tagNatural,
                               tagLineHeight);
        m_account->setGeometry(startX + tagNatural + 12, y + (rowHeight - accountSize.height()) / 2,
                               accountSize.width(), accountSize.height());
        y += rowHeight;
    } else {
        // When stacked, the tagline takes the full width at its wrapped height, and the account
        // button is centred 12 below it.
        const int tagHeight = m_tagline->heightForWidth(available);
        m_tagline->setGeometry(margin, y, available, tagHeight);
        y += tagHeight + 12;
        m_account->setGeometry(margin + (available - accountSize.width()) / 2, y,
                               accountSize.width(), accountSize.height());
        y += accountSize.height();
    }
    y += 8;

    // The grid fills what is left.
    const QRectF area(margin, y, std::max(0, w - 2 * margin), std::max(0, height() - y - margin));
    const HomeGridMetrics grid = computeHomeGrid(area.width(), area.height());
    for (int i = 0; i < static_cast<int>(m_cards.size()); ++i) {
        // Cards fill row by row. With 4 columns, card 5 goes to row 1, column 1, at left + 1 ×
        // (cellWidth + gap).
        const int row = i / grid.columns;
        const int column = i % grid.columns;
        const double cx = area.left() + column * (grid.cellWidth + grid.gap);
        const double cy = area.top() + row * (grid.cellHeight + grid.gap);
        m_cards[i]->setGeometry(QRectF(cx, cy, grid.cellWidth, grid.cellHeight).toRect());
    }
}

void HomeScreen::didChangeAppLifecycleState(AppLifecycleState state) {
    if (state == AppLifecycleState::resumed)
        refreshAccountState();
}

void HomeScreen::refreshAccountState() {
    const bool value = m_actions.hasStoredAccount && m_actions.hasStoredAccount();
    // An unchanged answer returns early and spares a restyle and relayout.
    if (value == m_hasRecoverableAccount)
        return;
    m_hasRecoverableAccount = value;
    updateAccountButton();
}

void HomeScreen::shareHome() {
    if (m_actions.share)
        m_actions.share(this, shareContent());
}

QCoro::Task<> HomeScreen::showCosmetics() {
    // A second tap while the sheet is open does nothing, as does a missing factory. A factory
    // returning null also leaves the flag clear.
    if (m_showingCosmetics || !m_actions.makeCosmeticSheet)
        co_return;
    QWidget* sheet = m_actions.makeCosmeticSheet();
    if (!sheet)
        co_return;
    m_showingCosmetics = true;
    BottomSheetOptions options;
    // The sheet can't be dismissed or dragged away, and it covers the full height in the active
    // theme's background.
    options.isDismissible = false;
    options.enableDrag = false;
    options.fullHeight = true;
    options.background = QColor::fromRgba(m_cosmetics.activeTheme().background);
    options.topRadius = 24;
    // Taken before the wait, so if the screen is destroyed meanwhile the flag is left alone.
    const LifetimeGuard::Token alive = m_lifetime.token();
    co_await showModalBottomSheet(this, sheet, options);
    if (alive)
        m_showingCosmetics = false;
}

QCoro::Task<> HomeScreen::openAccount() {
    Navigator* nav = Navigator::of(this);
    if (!nav || !m_actions.makeAccountScreen)
        co_return;
    QWidget* screen = m_actions.makeAccountScreen();
    if (!screen)
        co_return;
    const LifetimeGuard::Token alive = m_lifetime.token();
    // Once the push's wait completes, the account state is re-read only if this screen still
    // exists and its navigator still shows it.
    co_await nav->push(screen);
    if (!alive)
        co_return;
    if (Navigator* still = Navigator::of(this); still && still->stillShown(this))
        refreshAccountState();
}

QCoro::Task<> HomeScreen::openTool(HomeTool tool) {
    Navigator* nav = Navigator::of(this);
    if (!nav || !m_actions.makeToolScreen)
        co_return;
    QWidget* screen = m_actions.makeToolScreen(tool);
    if (!screen)
        co_return;
    co_await nav->push(screen);  // nothing comes back, and nothing happens here when it closes
}

QCoro::Task<> HomeScreen::openHistory() {
    // Backs the History button and its menu entry. A missing navigator, factory or screen does
    // nothing.
    Navigator* nav = Navigator::of(this);
    if (!nav || !m_actions.makeHistoryScreen)
        co_return;
    QWidget* screen = m_actions.makeHistoryScreen();
    if (!screen)
        co_return;
    co_await nav->push(screen);
}

QCoro::Task<> HomeScreen::showCardInfo(int index) {
    // An index from outside the cards does nothing.
    if (index < 0 || index >= static_cast<int>(m_cards.size()))
        co_return;
    const HomeCardSpec& spec = m_cards[index]->spec();
    // The dialog's title is a row of the card's emoji and its wrapped plain-text title, and the
    // title takes the row's spare width.
    auto* titleRow = new QWidget();
    auto* row = new QHBoxLayout(titleRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* emoji = new QLabel(spec.emoji, titleRow);
    emoji->setFont(emojiFont(24));
    auto* title = new QLabel(spec.title, titleRow);
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    QFont titleFont = font();
    titleFont.setPixelSize(22);
    title->setFont(titleFont);
    row->addWidget(emoji);
    row->addWidget(title, 1);
    DialogOptions options;
    options.background = m_scheme.surface;
    // A single Got it button with a null result; the dialog's outcome is not used.
    auto* dialog =
        new AlertDialog(titleRow, spec.description, {{QStringLiteral("Got it"), QVariant()}});
    dialog->setAccessibleName(spec.title);
    co_await showDialog(this, dialog, options);
}

}  // namespace vaylo
