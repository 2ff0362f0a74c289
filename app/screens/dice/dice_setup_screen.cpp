/*
 * Builds the dice set builder screen: a fixed title bar with Back, and a body rebuilt whenever the
 * width crosses kWideBreakpoint. The wide layout puts a builder column (a scrolling composer above
 * a pinned action bar) beside a scrolling street-games column. The narrow layout stacks composer
 * and games in one scroll, with the action button in a bottom bar. Return mode leaves the games
 * out of both layouts. Every control only forwards to m_model and then calls refresh, which
 * rewrites all controls from the model. The action either closes the route with the selection or
 * pushes a roll screen made by the factory.
 */
#include "app/screens/dice/dice_setup_screen.h"

#include "app/screens/dice/dice_setup_tiles.h"
#include "app/screens/dice/dice_ui.h"
#include "app/services/cosmetic_service.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/shell/label_contrast.h"
#include "app/widgets/juice_button.h"
#include "app/widgets/juice_title.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/snack_bar_host.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace vaylo {
namespace {

using dice_ui::argb;
using dice_ui::plainLabel;
using dice_ui::qs;

// The two "%1" placeholders both take the accent, because QString::arg fills every occurrence of
// the lowest-numbered marker. A checked chip gets an accent fill, accent border and dark text.
QString chipStyle(const QColor& accent) {
    return QStringLiteral(
               "QPushButton { color: white; background: rgba(255,255,255,18); border: 1px solid "
               "rgba(255,255,255,50); border-radius: 16px; padding: 6px 14px; font-weight: 800; }"
               "QPushButton:checked { background: %1; color: #101010; border-color: %1; }")
        .arg(accent.name());
}

QString segmentStyle(const QColor& accent) {
    return QStringLiteral(
               "QPushButton { color: white; background: rgba(255,255,255,14); border: 1px solid "
               "rgba(255,255,255,60); padding: 8px 12px; font-weight: 800; }"
               "QPushButton:checked { background: %1; color: #101010; }")
        .arg(accent.name());
}

QString roundButtonStyle() {
    return QStringLiteral(
        "QToolButton { background: rgba(255,255,255,26); border: 1px solid rgba(255,255,255,60); "
        "border-radius: 18px; }"
        "QToolButton:hover { background: rgba(255,255,255,56); border-color: white; }"
        "QToolButton:disabled { background: rgba(255,255,255,8); border-color: "
        "rgba(255,255,255,20); }");
}

// Wide letter spacing and heavy weight give section titles their eyebrow look. The colour is
// passed in, so the games panel can use a readable ink instead of the accent.
QLabel* sectionHeader(const QString& text, const QColor& color, QWidget* parent) {
    QLabel* label = plainLabel(text, parent, color);
    label->setFont(dice_ui::font(label->font(), 13, 900, 1.8));
    return label;
}

// widgetResizable lets the content follow the viewport's width, and the horizontal bar is off, so
// the content only scrolls vertically. The scroll area, viewport and content all stay unfilled, so
// the background painted in paintEvent shows through.
QScrollArea* scrollOf(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral(
        "QScrollArea { background: transparent; }"
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }"
        "QScrollBar::handle:vertical { background: rgba(255,255,255,70); border-radius: 3px; "
        "min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}

}  // namespace

DiceSetupScreen::DiceSetupScreen(AppServices services, DiceRollScreenFactory makeRollScreen,
                                 Options options, QWidget* parent)
    : QWidget(parent),
      m_services(services),
      m_makeRollScreen(std::move(makeRollScreen)),
      m_model(options.initialSpec, options.initialFinish, options.initialEnvironment),
      m_returnSelection(options.returnSelection) {
    setAccessibleName(QStringLiteral("Build Your Dice"));
    const CosmeticTheme& theme = m_services.cosmetics.activeTheme();

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setFixedHeight(64);
    auto* barLayout = new QGridLayout(bar);
    barLayout->setContentsMargins(6, 6, 6, 6);
    QToolButton* back = dice_ui::barButton(bar, dice_ui::icon::arrowBack, QStringLiteral("Back"));
    back->setObjectName(QStringLiteral("dice_setup_back"));
    // Back and Escape both call goBack, which closes this route without a result.
    connect(back, &QToolButton::clicked, this, [this] { goBack(); });
    auto* title = new JuiceTitle(QStringLiteral("Build Your Dice"), argb(theme.accent), bar);
    barLayout->addWidget(back, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // The title spans all three grid columns and is centred across the full bar width, so it
    // overlaps the back button's cell. raise() below keeps the button above the title and
    // clickable.
    barLayout->addWidget(title, 0, 0, 1, 3, Qt::AlignCenter);
    barLayout->setColumnStretch(1, 1);
    back->raise();
    root->addWidget(bar);

    m_body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);
    root->addWidget(m_body, 1);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // WidgetWithChildrenShortcut fires only while focus is inside this screen, so Escape does not
    // close it from another route's widgets.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { goBack(); });

    // The layout flag is taken from the current width before the first build. resizeEvent then
    // rebuilds only when this flag flips.
    m_wide = width() >= kWideBreakpoint;
    buildBody();
}

DiceSetupScreen::~DiceSetupScreen() = default;

DiceRollRequest DiceSetupScreen::gameRequest(DiceGameMode mode) {
    DiceRollRequest request;
    request.mode = mode;
    // Cee-lo opens in the "street_cash" room and every other mode in "table", matching the rooms
    // painted on the two game cards. The spec is left unset for game modes.
    request.environment =
        &diceEnvironmentById(mode == DiceGameMode::ceeLo ? "street_cash" : "table");
    request.finish = DiceFinish::classicWhite;
    return request;
}

void DiceSetupScreen::goBack() {
    if (Navigator* nav = Navigator::of(this))
        nav->close(this);
}

void DiceSetupScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wide = width() >= kWideBreakpoint;
    // The body is rebuilt only when the width crosses the breakpoint, so ordinary resizes keep the
    // existing widgets and their focus.
    if (wide != m_wide) {
        m_wide = wide;
        buildBody();
    }
}

void DiceSetupScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), argb(m_services.cosmetics.activeTheme().background));
}

void DiceSetupScreen::buildBody() {
    // The old content is hidden at once, so it stops painting and taking space, and deleted later.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    // These lists and pointers refer to widgets in the old content. They are emptied so refresh
    // only reaches widgets of the new build.
    m_chips.clear();
    m_addButtons.clear();
    m_removeButtons.clear();
    m_countLabels.clear();
    m_finishButtons.clear();
    m_roomTiles.clear();
    m_actionButtons.clear();
    m_totalLabel = nullptr;

    auto* content = new QWidget(m_body);
    m_content = content;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    if (m_wide) {
        // The throw button stays under the builder's scrolling list, never scrolled out of view
        // or cut by the window's bottom edge.
        const auto builderColumn = [&](QWidget* parent) {
            auto* column = new QWidget(parent);
            auto* columnLayout = new QVBoxLayout(column);
            columnLayout->setContentsMargins(0, 0, 0, 0);
            columnLayout->setSpacing(0);
            QWidget* composer = buildComposer(false);
            if (m_returnSelection)
                composer->setMaximumWidth(kReturnMaxWidth);
            QScrollArea* scroll = scrollOf(composer, column);
            scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            columnLayout->addWidget(scroll, 1);
            auto* bar = new QWidget(column);
            auto* barLayout = new QHBoxLayout(bar);
            barLayout->setContentsMargins(24, 4, 24, 10);
            QWidget* button = buildActionButton(bar);
            // In return mode the button is 48 px narrower than the composer cap, matching the
            // bar's 24 px left and right margins, so both line up.
            if (m_returnSelection)
                button->setMaximumWidth(kReturnMaxWidth - 48);
            barLayout->addWidget(button);
            columnLayout->addWidget(bar);
            return column;
        };
        if (m_returnSelection) {
            // The builder alone, centred, at most 640 wide.
            layout->addWidget(builderColumn(content), 1);
        } else {
            auto* row = new QHBoxLayout();
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(8);
            // The builder column and the games column share the width 6 to 4.
            row->addWidget(builderColumn(content), 6);
            row->addWidget(scrollOf(buildGames(false), content), 4);
            layout->addLayout(row, 1);
        }
    } else {
        // Created without a parent: QScrollArea::setWidget in scrollOf takes ownership of it.
        auto* list = new QWidget();
        auto* listLayout = new QVBoxLayout(list);
        listLayout->setContentsMargins(0, 0, 0, 0);
        listLayout->setSpacing(0);
        listLayout->addWidget(buildComposer(true));
        if (!m_returnSelection)
            listLayout->addWidget(buildGames(true));
        listLayout->addStretch(1);
        layout->addWidget(scrollOf(list, content), 1);

        auto* bottom = new QWidget(content);
        bottom->setObjectName(QStringLiteral("dice_setup_bottom_bar"));
        bottom->setStyleSheet(QStringLiteral(
            "#dice_setup_bottom_bar { border-top: 1px solid rgba(255,255,255,40); }"));
        bottom->setAttribute(Qt::WA_StyledBackground);
        auto* bottomLayout = new QHBoxLayout(bottom);
        bottomLayout->setContentsMargins(12, 4, 12, 8);
        bottomLayout->addWidget(buildActionButton(bottom));
        layout->addWidget(bottom);
    }

    m_bodyLayout->addWidget(content);
    content->show();
    // The focus the route hands the screen goes to THROW / USE, so Enter or Space after the
    // screen opens does its main action without a Tab first.
    setFocusProxy(m_actionButtons.front());
    // m_built is set before refresh, which does nothing until the first build is complete.
    m_built = true;
    refresh();
}

QWidget* DiceSetupScreen::buildActionButton(QWidget* parent) {
    const CosmeticTheme& theme = m_services.cosmetics.activeTheme();
    // The label starts empty and is filled by refresh. A click starts openCustomRoller without
    // awaiting it.
    auto* button = new JuiceButton([this] { fireAndForget(openCustomRoller(), "DiceSetup"); },
                                   dice_ui::icon::casino, {},
                                   {argb(theme.accent), argb(theme.secondary)}, parent);
    button->setObjectName(QStringLiteral("dice_setup_action"));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_actionButtons.push_back(button);
    return button;
}

QWidget* DiceSetupScreen::buildComposer(bool compact) {
    const CosmeticTheme& theme = m_services.cosmetics.activeTheme();
    const QColor accent = argb(theme.accent);
    auto* composer = new QWidget();
    composer->setObjectName(QStringLiteral("dice_composer"));
    auto* layout = new QVBoxLayout(composer);
    const int gap = compact ? 10 : 16;
    layout->setContentsMargins(compact ? 14 : 24, compact ? 8 : 16, compact ? 14 : 24, gap);
    layout->setSpacing(gap);

    layout->addWidget(sectionHeader(QStringLiteral("QUICK SETS"), accent, composer));
    auto* chips = new QGridLayout();
    chips->setSpacing(8);
    const auto& presets = DiceSetupModel::presets();
    // Six chips per row when wide and three when compact. The six presets give one row, or two
    // rows of three. For example, i = 4 lands at row 1, column 1 in the compact layout.
    const int perRow = compact ? 3 : 6;
    for (std::size_t i = 0; i < presets.size(); ++i) {
        const DicePreset& preset = presets[i];
        auto* chip = new QPushButton(qs(preset.label), composer);
        chip->setObjectName(QStringLiteral("dice_preset_") + qs(preset.label));
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(chipStyle(accent));
        // The captured reference points into the static list from presets(), which outlives the
        // screen.
        connect(chip, &QPushButton::clicked, this, [this, &preset] { selectPreset(preset); });
        chips->addWidget(chip, static_cast<int>(i) / perRow, static_cast<int>(i) % perRow);
        m_chips.emplace_back(&preset, chip);
    }
    layout->addLayout(chips);

    auto* mixHeader = new QHBoxLayout();
    mixHeader->addWidget(sectionHeader(QStringLiteral("CUSTOM MIX"), accent, composer));
    mixHeader->addStretch(1);
    // Starts empty; refresh writes "n / 6 DICE" into it.
    m_totalLabel = plainLabel({}, composer, Qt::white);
    m_totalLabel->setObjectName(QStringLiteral("dice_total"));
    m_totalLabel->setFont(dice_ui::font(font(), 13, 900, 1.2));
    mixHeader->addWidget(m_totalLabel);
    layout->addLayout(mixHeader);

    auto* panel = new QWidget(composer);
    panel->setObjectName(QStringLiteral("dice_count_panel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(
        QStringLiteral("#dice_count_panel { background: rgba(255,255,255,14); border: 1px solid "
                       "rgba(255,255,255,36); border-radius: 18px; }"));
    auto* rows = new QGridLayout(panel);
    rows->setContentsMargins(12, 8, 12, 8);
    rows->setHorizontalSpacing(compact ? 10 : 14);
    rows->setVerticalSpacing(compact ? 4 : 6);
    int index = 0;
    for (DieKind kind : kDieKinds) {
        const int sides = dieSides(kind);
        const QString kindName = qs(dieName(kind));
        auto* row = new QWidget(panel);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 2, 0, 2);
        rowLayout->setSpacing(8);
        QLabel* badge = plainLabel(QStringLiteral("d%1").arg(sides), row, Qt::white);
        badge->setFont(dice_ui::font(font(), 14, 900));
        if (!compact) {
            badge->setAlignment(Qt::AlignCenter);
            badge->setFixedSize(44, 30);
            badge->setStyleSheet(
                QStringLiteral("background: %1; color: #101010; border-radius: 9px;")
                    .arg(accent.name()));
        }
        rowLayout->addWidget(badge);
        if (!compact) {
            // The d6 is described as pips and every other kind by its sides, for example "20-sided
            // numbered die".
            const QString description = kind == DieKind::d6
                                            ? QStringLiteral("Classic pips")
                                            : QStringLiteral("%1-sided numbered die").arg(sides);
            QLabel* desc = plainLabel(description, row, QColor(255, 255, 255, 170));
            desc->setFont(dice_ui::font(font(), 13, 600));
            rowLayout->addWidget(desc, 1);
        } else {
            rowLayout->addStretch(1);
        }
        // The tooltip text also serves as the accessible name, so screen readers announce "Add d8"
        // or "Remove d8".
        auto makeRound = [&](char32_t glyph, const QString& tip, const QString& name) {
            auto* b = new QToolButton(row);
            b->setObjectName(name);
            b->setToolTip(tip);
            b->setAccessibleName(tip);
            b->setIcon(glyphIcon(glyph, 20, Qt::white));
            b->setIconSize(QSize(20, 20));
            b->setFixedSize(36, 36);
            b->setFocusPolicy(Qt::StrongFocus);
            b->setCursor(Qt::PointingHandCursor);
            b->setStyleSheet(roundButtonStyle());
            return b;
        };
        QToolButton* remove =
            makeRound(dice_ui::icon::remove, QStringLiteral("Remove d%1").arg(sides),
                      QStringLiteral("dice_remove_") + kindName);
        connect(remove, &QToolButton::clicked, this, [this, kind] { changeCount(kind, -1); });
        QLabel* count = plainLabel({}, row, Qt::white);
        count->setObjectName(QStringLiteral("dice_count_") + kindName);
        count->setAlignment(Qt::AlignCenter);
        count->setMinimumWidth(24);
        count->setFont(dice_ui::font(font(), 18, 900));
        QToolButton* add = makeRound(dice_ui::icon::add, QStringLiteral("Add d%1").arg(sides),
                                     QStringLiteral("dice_add_") + kindName);
        connect(add, &QToolButton::clicked, this, [this, kind] { changeCount(kind, +1); });
        rowLayout->addWidget(remove);
        rowLayout->addWidget(count);
        rowLayout->addWidget(add);
        m_removeButtons[kind] = remove;
        m_addButtons[kind] = add;
        m_countLabels[kind] = count;
        // Compact rows sit two to a grid row: the third kind (index 2) goes to row 1, column 0.
        // The wide layout gives each kind its own row.
        if (compact)
            rows->addWidget(row, index / 2, index % 2);
        else
            rows->addWidget(row, index, 0);
        ++index;
    }
    layout->addWidget(panel);

    layout->addWidget(sectionHeader(QStringLiteral("DICE FINISH"), accent, composer));
    auto* segments = new QHBoxLayout();
    segments->setSpacing(0);
    const std::pair<DiceFinish, QString> finishes[] = {
        {DiceFinish::classicWhite, QStringLiteral("Classic white")},
        {DiceFinish::themed, QStringLiteral("Theme color")},
    };
    for (const auto& [finish, text] : finishes) {
        auto* segment = new QPushButton(text, composer);
        segment->setObjectName(finish == DiceFinish::classicWhite
                                   ? QStringLiteral("dice_finish_classic_white")
                                   : QStringLiteral("dice_finish_themed"));
        segment->setCheckable(true);
        segment->setCursor(Qt::PointingHandCursor);
        segment->setIcon(glyphIcon(
            finish == DiceFinish::classicWhite ? dice_ui::icon::casino : dice_ui::icon::palette, 18,
            Qt::white));
        // Only the outer corners are rounded (left on the first segment, right on the second), and
        // the layout spacing is 0, so the two buttons read as one segmented control.
        QString style = segmentStyle(accent);
        style += finish == DiceFinish::classicWhite
                     ? QStringLiteral(
                           "QPushButton { border-top-left-radius: 18px; "
                           "border-bottom-left-radius: 18px; }")
                     : QStringLiteral(
                           "QPushButton { border-top-right-radius: 18px; "
                           "border-bottom-right-radius: 18px; }");
        segment->setStyleSheet(style);
        // Copied into a plain local so the lambda can capture it by value; structured bindings
        // cannot be captured in C++17.
        const DiceFinish chosen = finish;
        connect(segment, &QPushButton::clicked, this, [this, chosen] { chooseFinish(chosen); });
        segments->addWidget(segment, 1);
        m_finishButtons[finish] = segment;
    }
    layout->addLayout(segments);

    layout->addWidget(sectionHeader(QStringLiteral("ROOM"), accent, composer));
    auto* tiles = new QHBoxLayout();
    tiles->setSpacing(10);
    for (const DiceEnvironment& room : diceEnvironments()) {
        auto* tile = new EnvironmentTile(room, compact ? 92 : 120, composer);
        // Captures a reference to a catalogue entry. The model then stores its address, which
        // refresh compares with each tile's room.
        connect(tile, &QAbstractButton::clicked, this, [this, &room] { chooseEnvironment(room); });
        tiles->addWidget(tile, 1);
        m_roomTiles.push_back(tile);
    }
    layout->addLayout(tiles);

    layout->addStretch(1);
    return composer;
}

QWidget* DiceSetupScreen::buildGames(bool compact) {
    const CosmeticTheme& theme = m_services.cosmetics.activeTheme();
    auto* games = new QWidget();
    games->setObjectName(QStringLiteral("dice_games_panel"));
    auto* layout = new QVBoxLayout(games);
    layout->setContentsMargins(compact ? 14 : 16, compact ? 8 : 16, compact ? 14 : 24, 16);
    layout->setSpacing(compact ? 10 : 14);
    // The theme's secondary where it reads on the page, else moved until it does.
    const QColor gamesInk =
        readableTextColor(argb(theme.secondary), {argb(theme.background)}, darkLabelColor(theme));
    layout->addWidget(sectionHeader(QStringLiteral("STREET GAMES"), gamesInk, games));
    // Compact places the two cards side by side in the scroll; wide stacks them in the narrower
    // games column.
    QBoxLayout* cards = compact ? static_cast<QBoxLayout*>(new QHBoxLayout())
                                : static_cast<QBoxLayout*>(new QVBoxLayout());
    cards->setSpacing(12);
    auto* craps =
        new GameModeCard(QStringLiteral("Craps"), QStringLiteral("Make the point before seven"),
                         diceEnvironmentById("table"), dice_ui::icon::casino, compact, games);
    craps->setObjectName(QStringLiteral("dice_game_craps"));
    connect(craps, &QAbstractButton::clicked, this,
            [this] { fireAndForget(openGame(DiceGameMode::craps), "DiceSetup"); });
    auto* ceeLo = new GameModeCard(
        QStringLiteral("Cee-lo"), QStringLiteral("Three dice. Pairs, triples, 4-5-6."),
        diceEnvironmentById("street_cash"), dice_ui::icon::whatshot, compact, games);
    ceeLo->setObjectName(QStringLiteral("dice_game_cee_lo"));
    connect(ceeLo, &QAbstractButton::clicked, this,
            [this] { fireAndForget(openGame(DiceGameMode::ceeLo), "DiceSetup"); });
    cards->addWidget(craps, 1);
    cards->addWidget(ceeLo, 1);
    layout->addLayout(cards);
    layout->addStretch(1);
    return games;
}

void DiceSetupScreen::refresh() {
    if (!m_built)
        return;
    for (auto& [preset, chip] : m_chips)
        chip->setChecked(m_model.isPresetSelected(*preset));
    for (DieKind kind : kDieKinds) {
        m_countLabels[kind]->setText(QString::number(m_model.count(kind)));
        m_addButtons[kind]->setEnabled(m_model.canAdd(kind));
        m_removeButtons[kind]->setEnabled(m_model.canRemove(kind));
    }
    for (auto& [finish, button] : m_finishButtons)
        button->setChecked(finish == m_model.finish());
    for (QWidget* tile : m_roomTiles) {
        auto* t = static_cast<EnvironmentTile*>(tile);
        // Compares addresses. This works because the model's room always points into the
        // catalogue, and tiles are built from the same catalogue entries.
        t->setChecked(&t->room() == &m_model.environment());
    }
    if (m_totalLabel)
        m_totalLabel->setText(qs(m_model.totalText()));
    // There is one action button per build, but the loop stays correct for any number.
    for (JuiceButton* button : m_actionButtons) {
        // Where even the blank-free label is too wide, the set stays and the verb goes.
        const QString compact = qs(m_model.compactActionLabel(m_returnSelection));
        button->setLabel(qs(m_model.actionLabel(m_returnSelection)),
                         {compact, compact.section(QLatin1Char(' '), 1)});
    }
}

void DiceSetupScreen::selectPreset(const DicePreset& preset) {
    m_model.selectPreset(preset);
    refresh();
}

void DiceSetupScreen::changeCount(DieKind kind, int delta) {
    // Only an actual change refreshes the controls. A full set shows the limit message when a
    // snack-bar host is found. An ignored change does nothing, since the buttons are already
    // disabled where refresh saw the limit.
    switch (m_model.changeCount(kind, delta)) {
        case DiceSetupModel::ChangeResult::changed:
            refresh();
            break;
        case DiceSetupModel::ChangeResult::tooManyDice:
            if (SnackBarHost* host = SnackBarHost::of(this))
                host->showMessage(QString::fromUtf8(DiceSetupModel::kTooManyDiceMessage));
            break;
        case DiceSetupModel::ChangeResult::ignored:
            break;
    }
}

void DiceSetupScreen::chooseFinish(DiceFinish finish) {
    m_model.chooseFinish(finish);
    refresh();
}

void DiceSetupScreen::chooseEnvironment(const DiceEnvironment& room) {
    m_model.chooseEnvironment(room);
    refresh();
}

QCoro::Task<> DiceSetupScreen::openCustomRoller() {
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    // In return mode the builder does not open a roller. It closes its own route with the
    // selection wrapped in an optional inside the QVariant.
    if (m_returnSelection) {
        nav->close(this,
                   QVariant::fromValue(std::optional<DiceSetupSelection>(m_model.selection())));
        co_return;
    }
    if (!m_makeRollScreen)
        co_return;
    DiceRollRequest request;
    request.mode = DiceGameMode::custom;
    request.spec = m_model.spec();
    request.environment = &m_model.environment();
    request.finish = m_model.finish();
    // The roll screen comes from the injected factory; a null factory or a null screen ends the
    // action silently.
    QWidget* roller = m_makeRollScreen(request);
    if (!roller)
        co_return;
    QCoro::Task<QVariant> route = nav->push(roller);
    co_await route;  // the builder stays beneath with its state
}

QCoro::Task<> DiceSetupScreen::openGame(DiceGameMode mode) {
    Navigator* nav = Navigator::of(this);
    // Custom mode is refused here because it needs a set from the builder, which only
    // openCustomRoller supplies.
    if (!nav || !m_makeRollScreen || mode == DiceGameMode::custom)
        co_return;
    QWidget* roller = m_makeRollScreen(gameRequest(mode));
    if (!roller)
        co_return;
    QCoro::Task<QVariant> route = nav->push(roller);
    co_await route;
}

}  // namespace vaylo
