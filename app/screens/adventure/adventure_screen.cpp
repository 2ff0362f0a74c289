/*
 * Builds the Adventure Mode page as a view over an AdventureScoutController. The constructor wires
 * the destination field, tuning, local scout card and FIND ADVENTURE button to controller actions,
 * and every controller change rebuilds the visible state through render(). Services not supplied
 * in the settings are created and owned here, and the controller gets hooks that reach the
 * navigator, snack bars, external links and audio; the navigator, link and message hooks check a
 * lifetime token, so they do nothing once the screen is destroyed. The layout switches between
 * compact, normal and wide from the scroll viewport's size, rechecked on each viewport resize.
 * Saved places and the guestbook open as modal bottom sheets.
 */
#include "app/screens/adventure/adventure_screen.h"

#include "app/screens/adventure/adventure_guestbook_sheet.h"
#include "app/services/audio_service.h"
#include "app/services/cosmetic_service.h"
#include "app/services/text_cut.h"
#include "app/services/text_elide.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/widgets/external_link.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/juice_title.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/text_limit.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/ui/bottom_sheet.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/snack_bar_host.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vaylo {
namespace {

// App-bar buttons: a white 24 px glyph in a fixed 48 by 48 box with no background or border, so
// they sit on the page gradient.
QToolButton* barButton(char32_t icon, const QString& tip, QWidget* parent) {
    QToolButton* b = iconToolButton(icon, tip, Qt::white, 24, parent);
    b->setFixedSize(48, 48);
    b->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
    return b;
}

// Empties a layout by always taking index 0 until nothing is left. Widgets go through deleteLater,
// so a chip or suggestion row whose own click led to this rebuild is not destroyed while that
// click is still being handled; nested layouts are emptied the same way, and each item is then
// deleted.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        if (QLayout* inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

// The saved-places sheet: its own list of cards; hearts and taps go to the screen.
class SavedPlacesSheet : public QWidget {
public:
    // Each card's lambdas capture their own copy of the place, so the callbacks never refer back
    // into the vector passed in.
    SavedPlacesSheet(const std::vector<NearbyAdventurePlace>& places, const ScoutColors& colors,
                     std::function<void(const NearbyAdventurePlace&)> onOpen,
                     std::function<void(const NearbyAdventurePlace&)> onHeart)
        : m_colors(colors) {
        setAccessibleName(QStringLiteral("SAVED ADVENTURES"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(20, 16, 20, 20);
        layout->setSpacing(9);
        auto* header = new QHBoxLayout();
        auto* heart = plainLabel(iconText(MaterialIcon::favorite), this);
        heart->setFont(iconFont(22));
        QPalette hp = heart->palette();
        hp.setColor(QPalette::WindowText, colors.tertiary);
        heart->setPalette(hp);
        header->addWidget(heart);
        auto* title = plainLabel(QStringLiteral("SAVED ADVENTURES"), this);
        styleLabel(title, Qt::white, 16, 900, 1.2);
        header->addWidget(title, 1);
        layout->addLayout(header);
        // With no places the sheet shows only the hint and returns early, leaving m_cards at 0 so
        // sizeHint asks for 220.
        if (places.empty()) {
            auto* empty = plainLabel(
                QStringLiteral("Tap a heart while scouting to build your adventure stash."), this);
            styleLabel(empty, withOpacity(Qt::white, 0.55), 14, 500);
            empty->setAlignment(Qt::AlignCenter);
            empty->setWordWrap(true);
            empty->setMinimumHeight(120);
            layout->addWidget(empty);
            return;
        }
        auto* scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->viewport()->setAutoFillBackground(false);
        auto* host = new QWidget(scroll);
        auto* list = new QVBoxLayout(host);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(9);
        for (const NearbyAdventurePlace& place : places) {
            list->addWidget(new NearbyPlaceCard(
                place, true, colors, [onOpen, place] { onOpen(place); },
                [onHeart, place] { onHeart(place); }, host));
        }
        list->addStretch(1);
        scroll->setWidget(host);
        host->setAutoFillBackground(false);
        layout->addWidget(scroll, 1);
        m_cards = static_cast<int>(places.size());
    }

    // Height grows with the card count: 90 plus 117 per card, so three cards ask for 441; the
    // width is always 560.
    QSize sizeHint() const override { return {560, m_cards == 0 ? 220 : 90 + m_cards * 117}; }

protected:
    // The sheet paints its own surface colour over its whole rect, so its cards sit on the same
    // surface as the bottom sheet's background.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), m_colors.surface);
    }
    // Escape closes only this sheet through its navigator; any other key goes to the default
    // handling.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            if (Navigator* nav = Navigator::of(this))
                nav->close(this);
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    ScoutColors m_colors;
    int m_cards = 0;
};

}  // namespace

// Each service is created here only when the settings did not supply one; m_guestbook then points
// at whichever of the two exists, so later code never checks again.
AdventureScreen::AdventureScreen(AppServices services, AdventureScreenSettings settings,
                                 QWidget* parent)
    : QWidget(parent),
      m_services(services),
      m_settings(std::move(settings)),
      m_ownPlaces(m_settings.places ? nullptr : std::make_unique<AdventurePlaceService>()),
      m_ownLibrary(m_settings.library ? nullptr : std::make_unique<AdventureLibraryService>()),
      m_ownGuestbook(m_settings.guestbook ? nullptr
                                          : std::make_unique<AdventureGuestbookService>()),
      m_ownPreferences(m_settings.preferences ? nullptr
                                              : std::make_unique<AdventurePreferenceService>()),
      m_guestbook(m_settings.guestbook ? m_settings.guestbook : m_ownGuestbook.get()) {
    setAccessibleName(QStringLiteral("Adventure Mode"));
    setFocusPolicy(Qt::StrongFocus);
    m_colors = ScoutColors::fromTheme(m_services.cosmetics.activeTheme());

    AdventureScoutHooks hooks;
    // Every hook that touches the screen captures this token; once the destructor ends m_lifetime,
    // those hooks return without using this.
    const LifetimeGuard::Token alive = m_lifetime.token();
    // With no wheel factory in the settings no wheel opens; a wheel built while no navigator is
    // found is deleted rather than left without an owner.
    hooks.openWheel = [this, alive](AdventureWheelRequest request) {
        if (!alive || !m_settings.makeWheel)
            return;
        Navigator* nav = Navigator::of(this);
        QWidget* wheel = m_settings.makeWheel(request);
        if (nav && wheel)
            fireAndForget(nav->push(wheel), "AdventureWheel");
        else
            delete wheel;
    };
    hooks.openAddress = [this, alive](const QString& address, const QString& failure) {
        // The wheel may be on top: its page is the one still shown, so the message shows there.
        if (!alive)
            return;
        QWidget* context = this;
        if (Navigator* nav = Navigator::of(context); nav && nav->currentRoute())
            context = nav->currentRoute();
        fireAndForget(openExternalLink(context, address, m_services.links, failure),
                      "AdventureMaps");
    };
    hooks.showMessage = [this, alive](const QString& message) {
        if (!alive)
            return;
        if (SnackBarHost* bars = SnackBarHost::of(this))
            bars->showMessage(message);
    };
    // Captures the audio service by reference instead of the screen, so it has no lifetime check.
    hooks.playReveal = [&audio = m_services.audio](bool garden) {
        fireAndForget(audio.playAdventureReveal(garden), "AdventureReveal");
    };
    // The controller is parented to the screen, so Qt deletes it with the screen; each service
    // argument is the supplied one when present, else the owned fallback.
    m_controller = new AdventureScoutController(
        std::move(hooks), m_settings.places ? *m_settings.places : *m_ownPlaces,
        m_settings.library ? *m_settings.library : *m_ownLibrary,
        m_settings.preferences ? *m_settings.preferences : *m_ownPreferences, m_services.scheduler,
        this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    root->setSpacing(0);

    // App bar.
    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(4, 4, 4, 4);
    m_back = barButton(MaterialIcon::arrowBack, QStringLiteral("Back"), this);
    connect(m_back, &QToolButton::clicked, this, &AdventureScreen::goBack);
    bar->addWidget(m_back);
    m_title = new JuiceTitle(QStringLiteral("Adventure Mode"), m_colors.tertiary, this);
    bar->addWidget(m_title, 1);
    m_saved = barButton(MaterialIcon::favoriteBorder, QStringLiteral("Saved adventures"), this);
    // The sheet and guestbook coroutines are started without being awaited; the string names the
    // task.
    connect(m_saved, &QToolButton::clicked, this,
            [this] { fireAndForget(showSavedPlaces(), "AdventureSaved"); });
    bar->addWidget(m_saved);
    m_book = barButton(MaterialIcon::menuBook, QStringLiteral("Open guestbook"), this);
    connect(m_book, &QToolButton::clicked, this,
            [this] { fireAndForget(showGuestbook(), "AdventureGuestbook"); });
    bar->addWidget(m_book);
    root->addLayout(bar);

    // Scrolling body.
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The layout follows the space the body really gets: the viewport's own size once it has one,
    // not a size read before the first layout or before the scroll area has followed a resize.
    m_scroll->viewport()->installEventFilter(this);
    auto* outer = new QWidget(m_scroll);
    outer->setAutoFillBackground(false);
    auto* outerLayout = new QHBoxLayout(outer);
    outerLayout->setContentsMargins(0, 0, 0, 0);
    m_content = new QWidget(outer);
    // Content is capped at 960 wide and kept centred by the equal stretches on either side.
    m_content->setMaximumWidth(960);
    outerLayout->addStretch(0);
    outerLayout->addWidget(m_content, 1);
    outerLayout->addStretch(0);
    m_scroll->setWidget(outer);
    outer->setAutoFillBackground(false);  // the page's gradient shows through
    root->addWidget(m_scroll, 1);

    auto* column = new QVBoxLayout(m_content);
    column->setSpacing(16);
    // The stretches above and below the content centre it vertically when the page is taller than
    // it needs.
    column->addStretch(1);

    // Intro.
    m_introLayout = new QBoxLayout(QBoxLayout::TopToBottom);
    m_introLayout->setSpacing(16);
    m_hero = new AdventureHero(m_content);
    m_introLayout->addWidget(m_hero, 0, Qt::AlignHCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(8);
    m_heading = plainLabel(QStringLiteral("WHERE SHOULD FATE TAKE YOU?"), m_content);
    m_heading->setWordWrap(true);
    m_subline = plainLabel(QStringLiteral("Name a destination. Vaylo scouts real local spots, adds "
                                          "a few wild cards, and lets fate choose."),
                           m_content);
    m_subline->setWordWrap(true);
    texts->addWidget(m_heading);
    texts->addWidget(m_subline);
    m_introLayout->addLayout(texts, 1);
    column->addLayout(m_introLayout);

    // Destination field.
    m_field = new QLineEdit(m_content);
    m_field->setPlaceholderText(QStringLiteral("e.g. Kyoto, Japan"));
    m_field->setAccessibleName(QStringLiteral("City or destination"));
    m_field->setToolTip(QStringLiteral("City or destination"));
    m_field->setMinimumHeight(56);
    m_field->addAction(glyphIcon(MaterialIcon::locationCity, 22, m_colors.accent),
                       QLineEdit::LeadingPosition);
    auto* clear =
        m_field->addAction(glyphIcon(MaterialIcon::close, 20, withOpacity(Qt::white, 0.8)),
                           QLineEdit::TrailingPosition);
    clear->setToolTip(QStringLiteral("Clear location"));
    clear->setObjectName(QStringLiteral("clearLocation"));
    // Hidden from the start; render shows it only while the field has text and no suggestions are
    // loading.
    clear->setVisible(false);
    connect(clear, &QAction::triggered, this, [this] { m_controller->clearLocation(); });
    // The spinner is a child of the field and is placed at its right end on each render.
    m_fieldSpinner = new SpinnerDot(Qt::white, 18, m_field);
    m_fieldSpinner->setRunning(false);
    auto* fieldCaption = plainLabel(QStringLiteral("City or destination"), m_content);
    fieldCaption->setObjectName(QStringLiteral("fieldCaption"));
    column->addWidget(fieldCaption);
    column->addWidget(m_field);
    // The limit on input and the counter use the same constant, so the counter's maximum matches
    // what can be typed.
    limitCharacters(m_field, kDestinationTextLimit);
    auto* fieldCounter = new TextLimitCounter(m_field, kDestinationTextLimit, m_content);
    fieldCounter->setObjectName(QStringLiteral("destinationCounter"));
    column->addWidget(fieldCounter);
    setFocusProxy(m_field);  // the page's focus lands in the destination field
    // textEdited fires only for edits by the user, not for setText, so text replaced by the
    // controller below never loops back into onLocationChanged.
    connect(m_field, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_controller->onLocationChanged(text); });
    // Enter and the button both call findAndSpin; the controller ignores a second call while a run
    // is under way.
    connect(m_field, &QLineEdit::returnPressed, this,
            [this] { fireAndForget(m_controller->findAndSpin(), "AdventureFind"); });
    connect(m_controller, &AdventureScoutController::locationTextReplaced, this,
            [this](const QString& text) {
                // A non-empty replacement (a picked place or recent) takes focus from the field; a
                // clear leaves focus where it was.
                m_field->setText(text);
                if (!text.isEmpty())
                    m_field->clearFocus();
            });

    // Recents, suggestions, notice.
    m_recents = new QWidget(m_content);
    m_recentsLayout = new QVBoxLayout(m_recents);
    m_recentsLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_recents);
    m_suggestions = new QWidget(m_content);
    m_suggestions->setObjectName(QStringLiteral("suggestions"));
    m_suggestions->setAttribute(Qt::WA_StyledBackground);
    m_suggestionsLayout = new QVBoxLayout(m_suggestions);
    column->addWidget(m_suggestions);
    m_notice = new LocationSearchNotice(m_content);
    column->addWidget(m_notice);

    // Tuning.
    TuningDisclosure::Callbacks tuning;
    // Whether the tuning panel is open is kept on the screen, not in the controller, and handed
    // back to the panel on each render.
    tuning.onExpansion = [this](bool expanded) { m_tuningExpanded = expanded; };
    tuning.onVibe = [this](AdventureVibe v) { m_controller->setVibe(v); };
    tuning.onCompany = [this](AdventureCompany c) { m_controller->setCompany(c); };
    tuning.onWildness = [this](int w) { m_controller->setWildness(w); };
    m_tuning = new TuningDisclosure(std::move(tuning), m_content);
    column->addWidget(m_tuning);

    // Local scout.
    m_localScout = new LocalScoutCard(
        [this](const NearbyAdventurePlace& place) {
            // The map search uses the field's trimmed text as the destination, together with the
            // place's label and link.
            m_controller->openMap(trimmedText(m_field->text()), place.label, place.googleMapsUri);
        },
        [this](const NearbyAdventurePlace& place) {
            fireAndForget(m_controller->toggleFavorite(place), "AdventureHeart");
        },
        m_content);
    column->addWidget(m_localScout);

    // The main button.
    m_find = new QPushButton(m_content);
    m_find->setMinimumHeight(60);
    m_find->setAccessibleName(QStringLiteral("FIND ADVENTURE"));
    m_find->setIconSize(QSize(24, 24));
    m_findSpinner = new SpinnerDot(Qt::white, 20, m_find);
    m_findSpinner->setRunning(false);
    connect(m_find, &QPushButton::clicked, this,
            [this] { fireAndForget(m_controller->findAndSpin(), "AdventureFind"); });
    column->addWidget(m_find);
    column->addStretch(1);

    // Any controller change re-renders the whole view; there is no finer-grained update.
    connect(m_controller, &ChangeNotifier::changed, this, &AdventureScreen::render);
    // A theme change recomputes the colours first, since both applyTheme and render read m_colors.
    connect(&m_services.cosmetics, &ChangeNotifier::changed, this, [this] {
        m_colors = ScoutColors::fromTheme(m_services.cosmetics.activeTheme());
        applyTheme();
        render();
    });
    // Styles before layout and the first render, then the library load, whose results reach the
    // view through the change signal.
    applyTheme();
    applyLayoutMode();
    render();
    fireAndForget(m_controller->loadLibrary(), "AdventureLibrary");
}

AdventureScreen::~AdventureScreen() {
    // Ended first so hooks and coroutines still pending see the token as dead before the members
    // they would touch are destroyed.
    m_lifetime.end();
}

void AdventureScreen::goBack() {
    // Only from the top: Escape meant for a sheet or the wheel above never closes the scout.
    if (Navigator* nav = Navigator::of(this); nav && nav->isCurrent(this))
        nav->close(this);
}

void AdventureScreen::applyTheme() {
    // The cast holds because m_title is always created as a JuiceTitle in the constructor.
    static_cast<JuiceTitle*>(m_title)->setAccentColor(m_colors.tertiary);
    m_hero->setColors(m_colors);
    // The field's fill is the surface at 90 percent opacity; its focus border turns the accent
    // colour.
    m_field->setStyleSheet(
        QStringLiteral("QLineEdit { color: white; background: %1; border: 1px solid"
                       " rgba(255,255,255,60); border-radius: 16px; padding: 0 12px;"
                       " font-weight: 600; } QLineEdit:focus { border: 2px solid %2; }")
            .arg(withOpacity(m_colors.surface, 0.9).name(QColor::HexArgb), m_colors.accent.name()));
    // Placeholders: %1 the accent fill, %2 the accent at 60 percent for the disabled look, %3 the
    // label colour, %4 the hover fill.
    m_find->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %3;"
                       " border-radius: 18px; font-size: 18px; font-weight: 900;"
                       " letter-spacing: 1.5px; }"
                       "QPushButton:hover { background: %4; }"
                       "QPushButton:disabled { background: %2; color: %3; }")
            .arg(m_colors.accent.name(), withOpacity(m_colors.accent, 0.6).name(QColor::HexArgb),
                 m_colors.onAccent.name(), hoveredFill(m_colors.accent, m_colors.onAccent).name()));
    m_suggestions->setStyleSheet(
        QStringLiteral("#suggestions { background: %1; border: 1px solid rgba(255,255,255,40);"
                       " border-radius: 16px; }")
            .arg(m_colors.surface.name()));
    // The caption is found by its object name because the screen keeps no member pointer to it.
    if (auto* caption = m_content->findChild<QLabel*>(QStringLiteral("fieldCaption")))
        styleLabel(caption, m_colors.accentText, 12, 700, 0.6);
    update();
}

void AdventureScreen::applyLayoutMode() {
    // Text scale is fixed at 1.0 here, so only the viewport size decides; below 620 high it is
    // compact.
    const ScoutLayoutMode mode = scoutLayoutMode(m_scroll->viewport()->size(), 1.0);
    m_mode = mode;
    const int side = mode.compact ? 16 : 24;
    const int vertical = mode.compact ? 8 : 24;
    // Compact margins are 16 at the sides and 8 above and below; otherwise 24 all round.
    m_content->layout()->setContentsMargins(side, vertical, side, vertical);
    styleLabel(m_heading, Qt::white, mode.compact ? 27 : 32, 900);
    styleLabel(m_subline, withOpacity(Qt::white, 0.68), mode.compact ? 14 : 16, 400);
    QFont ff = m_field->font();
    ff.setPixelSize(mode.compact ? 16 : 18);
    ff.setWeight(QFont::DemiBold);
    m_field->setFont(ff);
    m_find->setMinimumHeight(mode.compact ? 56 : 60);
    m_find->setMaximumHeight(mode.compact ? 56 : 60);
    // Wide puts the hero beside left-aligned texts; otherwise the hero is stacked above centred
    // texts.
    if (mode.wide) {
        m_introLayout->setDirection(QBoxLayout::LeftToRight);
        m_introLayout->setAlignment(m_hero, Qt::AlignVCenter);
        m_heading->setAlignment(Qt::AlignLeft);
        m_subline->setAlignment(Qt::AlignLeft);
    } else {
        m_introLayout->setDirection(QBoxLayout::TopToBottom);
        m_introLayout->setAlignment(m_hero, Qt::AlignHCenter);
        m_heading->setAlignment(Qt::AlignHCenter);
        m_subline->setAlignment(Qt::AlignHCenter);
    }
}

void AdventureScreen::render() {
    const AdventureScoutController& c = *m_controller;
    // Field end: spinner while suggestions load, else the clear button when there is text.
    const bool loading = c.loadingSuggestions();
    m_fieldSpinner->setRunning(loading);
    // 34 px in from the field's right edge and centred for the 18 px spinner: a 400 by 56 field
    // puts it at (366, 19).
    m_fieldSpinner->move(m_field->width() - 34, (m_field->height() - 18) / 2);
    if (auto* clear = m_field->findChild<QAction*>(QStringLiteral("clearLocation")))
        clear->setVisible(!loading && !m_field->text().isEmpty());

    renderRecents();
    renderSuggestions();
    // The notice shows only while there are no suggestions to show in its place.
    if (c.searchNotice() && c.suggestions().empty())
        m_notice->show(*c.searchNotice(), c.suggestionsOffline(), m_colors);
    else
        m_notice->setVisible(false);
    m_tuning->setState(m_tuningExpanded, c.vibe(), c.company(), c.wildness(), m_colors,
                       m_mode.compact);
    // The local scout card exists only once a place is selected; without one its state is not
    // updated.
    m_localScout->setVisible(c.selectedPlace().has_value());
    if (c.selectedPlace())
        m_localScout->setState(c.scoutingNearby(), c.nearbyPlaces(), c.favoriteIds(), m_colors);

    const bool finding = c.finding();
    m_find->setEnabled(!finding);
    // While finding, the button is disabled, its icon is dropped and the spinner runs in the
    // icon's place.
    m_find->setText(finding ? QStringLiteral("   SCOUTING...") : QStringLiteral("FIND ADVENTURE"));
    m_find->setIcon(finding ? QIcon() : glyphIcon(MaterialIcon::explore, 24, m_colors.onAccent));
    m_findSpinner->setRunning(finding);
    if (finding) {
        const int textWidth = m_find->fontMetrics().horizontalAdvance(m_find->text());
        // The spinner sits 14 px left of the centred text: a 300 wide button with text 120 wide
        // puts it at x = 76.
        m_findSpinner->move((m_find->width() - textWidth) / 2 - 14, (m_find->height() - 20) / 2);
    }
}

void AdventureScreen::renderRecents() {
    // Rebuilt from scratch on every render; the old chips are removed first.
    clearLayout(m_recentsLayout);
    const auto& recents = m_controller->recentDestinations();
    m_recents->setVisible(!recents.empty());
    if (recents.empty())
        return;
    auto* caption = plainLabel(QStringLiteral("RECENT"), m_recents);
    styleLabel(caption, m_colors.tertiaryText, 11, 900, 1.4);
    m_recentsLayout->addWidget(caption);
    // The chips wrap to further rows where the window is narrow: four long names side by side
    // would make the page wider than the window.
    auto* row = new FlowLayout(nullptr, 8);
    // At most four chips; each loop copies its destination so the click lambda owns its own value.
    const int shown = std::min<int>(4, static_cast<int>(recents.size()));
    for (int i = 0; i < shown; ++i) {
        const AdventureDestination destination = recents[static_cast<std::size_t>(i)];
        auto* chip = new QPushButton(m_recents);
        chip->setIcon(glyphIcon(MaterialIcon::history, 16, Qt::white));
        // The label is elided to 160 px; the tooltip and accessible name keep the full name.
        chip->setText(elideCharacters(destination.name, QFontMetricsF(chip->font()), 160));
        chip->setToolTip(destination.name);
        chip->setAccessibleName(destination.name);
        chip->setStyleSheet(QStringLiteral(
            "QPushButton { color: white; font-size: 13px; font-weight: 600; padding: 6px 12px;"
            " border-radius: 15px; background: rgba(255,255,255,18); border: 1px solid"
            " rgba(255,255,255,50); }"));
        connect(chip, &QPushButton::clicked, this,
                [this, destination] { m_controller->useRecentDestination(destination); });
        row->addWidget(chip);
    }
    m_recentsLayout->addLayout(row);
}

void AdventureScreen::renderSuggestions() {
    clearLayout(m_suggestionsLayout);
    const auto& rows = m_controller->suggestions();
    m_suggestions->setVisible(!rows.empty());
    if (rows.empty())
        return;
    // The suggestion box is capped at 168 high when compact, 210 otherwise, and shows at most five
    // rows.
    m_suggestions->setMaximumHeight(m_mode.compact ? 168 : 210);
    const int shown = std::min<int>(5, static_cast<int>(rows.size()));
    for (int i = 0; i < shown; ++i) {
        const AdventurePlaceSuggestion suggestion = rows[static_cast<std::size_t>(i)];
        auto* row = new QPushButton(glyphIcon(MaterialIcon::place, 18, m_colors.accent),
                                    suggestion.mainText, m_suggestions);
        row->setFlat(true);
        row->setStyleSheet(
            QStringLiteral("QPushButton { color: white; text-align: left;"
                           " font-size: 14px; padding: 6px 8px; }"));
        connect(row, &QPushButton::clicked, this,
                [this, suggestion] { m_controller->selectPlace(suggestion); });
        m_suggestionsLayout->addWidget(row);
    }
    auto* powered = plainLabel(QStringLiteral("Powered by Google"), m_suggestions);
    styleLabel(powered, withOpacity(Qt::white, 0.4), 10, 400);
    powered->setAlignment(Qt::AlignRight);
    m_suggestionsLayout->addWidget(powered);
}

QCoro::Task<> AdventureScreen::showSavedPlaces() {
    // The token is checked after the read because the screen may close while the favourites load.
    const LifetimeGuard::Token alive = m_lifetime.token();
    std::vector<NearbyAdventurePlace> places;
    try {
        auto read = m_controller->library().favorites();
        places = co_await read;
    } catch (const std::exception&) {
        places.clear();  // an unreadable store shows as no saved places
    }
    if (!alive)
        co_return;
    // The heart on a sheet card toggles the favourite, then sets reopen and closes the sheet; once
    // the modal returns, a fresh sheet is shown whose list includes the change.
    auto reopen = std::make_shared<bool>(false);
    // Held through a QPointer, so a sheet already closed and destroyed by the time the toggle ends
    // is not closed again.
    auto sheetHolder = std::make_shared<QPointer<QWidget>>();
    auto* sheet = new SavedPlacesSheet(
        places, m_colors,
        [this, alive](const NearbyAdventurePlace& place) {
            // No destination is passed because saved places are not tied to whatever is typed in
            // the field.
            if (alive)
                m_controller->openMap(QString(), place.label, place.googleMapsUri);
        },
        [this, alive, reopen, sheetHolder](const NearbyAdventurePlace& place) {
            if (!alive)
                return;
            fireAndForget(
                [this, alive, reopen, sheetHolder, place]() -> QCoro::Task<> {
                    auto toggle = m_controller->toggleFavorite(place);
                    co_await toggle;
                    QPointer<QWidget> sheet = *sheetHolder;
                    if (!alive || !sheet)
                        co_return;
                    *reopen = true;
                    if (Navigator* nav = Navigator::of(sheet))
                        nav->close(sheet);
                },
                "AdventureSavedHeart");
        });
    *sheetHolder = sheet;
    BottomSheetOptions options;
    options.background = m_colors.surface;
    options.fullHeight = false;
    auto shown = showModalBottomSheet(this, sheet, options);
    co_await shown;
    // A sheet closed any other way leaves reopen false, so the loop ends there.
    if (alive && *reopen) {
        auto again = showSavedPlaces();
        co_await again;
    }
}

QCoro::Task<> AdventureScreen::showGuestbook() {
    const QString destination = trimmedText(m_field->text());
    // The guestbook needs a destination; with an empty or blank field only a snack bar message
    // shows.
    if (destination.isEmpty()) {
        if (SnackBarHost* bars = SnackBarHost::of(this))
            bars->showMessage(kChooseDestinationFirst);
        co_return;
    }
    const auto& selected = m_controller->selectedPlace();
    BottomSheetOptions options;
    options.background = m_colors.surface;
    options.fullHeight = true;
    // The place id is empty when no suggestion has been picked, so the guestbook keys only on the
    // typed destination.
    auto* sheet = new AdventureGuestbookSheet(
        *m_guestbook, selected ? selected->placeId : QString(), destination,
        m_services.cosmetics.activeTheme(), m_services.shares);
    auto shown = showModalBottomSheet(this, sheet, options);
    co_await shown;
}

void AdventureScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Same two stops as the backdrops in ScoutColors::fromTheme, so the text colours chosen there
    // read on this gradient.
    QLinearGradient fill(0, 0, 0, height());
    fill.setColorAt(0, m_colors.background);
    fill.setColorAt(1, lerpColor(m_colors.background, m_colors.secondary, 0.22));
    p.fillRect(rect(), fill);
}

void AdventureScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Re-rendering on resize moves the field and button spinners to match the new widths.
    render();
}

bool AdventureScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        const ScoutLayoutMode mode = scoutLayoutMode(m_scroll->viewport()->size(), 1.0);
        // The layout is re-applied only when compact or wide flips, not on every resize; the event
        // still goes on to the base filter.
        if (mode.compact != m_mode.compact || mode.wide != m_mode.wide) {
            applyLayoutMode();
            render();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AdventureScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_hero->refreshMotion();
    // Focus goes to the field only on the first show, queued through a zero timer; the QPointer
    // makes the call do nothing if the field is gone by then.
    if (!m_loadedOnce) {
        m_loadedOnce = true;
        QTimer::singleShot(0, m_field, [field = QPointer<QLineEdit>(m_field)] {
            if (field)
                field->setFocus();
        });
    }
}

void AdventureScreen::keyPressEvent(QKeyEvent* event) {
    // Escape goes through goBack, which closes the screen only when it is the top route.
    if (event->key() == Qt::Key_Escape) {
        goBack();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace vaylo
