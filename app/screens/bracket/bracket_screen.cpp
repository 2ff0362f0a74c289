#include "app/screens/bracket/bracket_screen.h"

#include "app/screens/bracket/bracket_battle_card.h"
#include "app/screens/bracket/bracket_map_view.h"
#include "app/services/analytics_service.h"
#include "app/services/audio_service.h"
#include "app/services/cosmetic_service.h"
#include "app/services/history_service.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/shell/label_contrast.h"
#include "app/shell/material_colors.h"
#include "app/widgets/animated_value.h"
#include "app/widgets/busy_spinner.h"
#include "app/widgets/confetti_emitter.h"
#include "app/widgets/decorative_overlay.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/juice_title.h"
#include "app/widgets/juicy_result_text.h"
#include "app/widgets/label_glyph.h"
#include "app/widgets/press_guard.h"
#include "app/widgets/screen_parts.h"
#include "app/widgets/share_result_button.h"
#include "app/widgets/text_limit.h"
#include "toolkit/base/clock.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/reduced_motion.h"
#include "toolkit/ui/snack_bar_host.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <numbers>

namespace vaylo {
namespace {

using namespace material;

const QString kDecisionType = QStringLiteral("bracket");
constexpr int kBarHeight = 56;

QString chipStyle(bool selected) {
    return selected ? QStringLiteral(
                          "QPushButton { background: rgba(255,110,64,70); color: white;"
                          " border: 1px solid #FF6E40; border-radius: 16px; padding: 6px 14px;"
                          " font-weight: 700; }")
                    : QStringLiteral(
                          "QPushButton { background: rgba(255,255,255,18); color: white;"
                          " border: 1px solid rgba(255,255,255,50); border-radius: 16px;"
                          " padding: 6px 14px; font-weight: 600; }"
                          "QPushButton:hover { background: rgba(255,255,255,34); }");
}

QPushButton* chip(const QString& text, char32_t icon, bool selected, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setAccessibleName(text);
    b->setCursor(Qt::PointingHandCursor);
    if (icon != 0) {
        setLabelGlyph(b, icon, 18);
        b->setIconSize(QSize(18, 18));
    }
    b->setStyleSheet(chipStyle(selected));
    return b;
}

// "VS", or while a fate battle runs, a rounded "CLASH" badge; switches over 140 ms.
class ClashSign : public QWidget {
public:
    explicit ClashSign(QWidget* parent)
        : QWidget(parent),
          m_value(new AnimatedValue(this, 0.0, std::chrono::milliseconds(140), Curve::easeOut,
                                    [this] { update(); })) {
        setFixedWidth(78);
        setAccessibleName(QStringLiteral("VS"));
    }
    void setClash(bool clash) {
        m_value->animateTo(clash ? 1.0 : 0.0);
        setAccessibleName(clash ? QStringLiteral("CLASH") : QStringLiteral("VS"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double t = m_value->value();
        QFont f = font();
        f.setWeight(QFont::Black);
        if (t < 1) {
            p.setOpacity(1 - t);
            f.setPixelSize(26);
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(rect(), Qt::AlignCenter, QStringLiteral("VS"));
        }
        if (t > 0) {
            p.setOpacity(t);
            const QRectF badge(3, height() / 2.0 - 16, width() - 6, 32);
            p.setPen(Qt::NoPen);
            p.setBrush(color(deepOrangeAccent));
            p.drawRoundedRect(badge, 16, 16);
            f.setPixelSize(14);
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(badge, Qt::AlignCenter, QStringLiteral("CLASH"));
        }
    }

private:
    AnimatedValue* m_value;
};

// The outlined "Let Fate Battle" button; while busy it reads "Battling...", shows a spinner and
// is disabled.
class FateButton : public QPushButton {
public:
    FateButton(int height, QWidget* parent)
        : QPushButton(QStringLiteral("Let Fate Battle"), parent), m_spinner(new BusySpinner(this)) {
        setFixedHeight(height);
        setAccessibleName(text());
        setCursor(Qt::PointingHandCursor);
        setIcon(glyphIcon(MaterialIcon::autoAwesome, 20, color(deepOrangeAccent)));
        setIconSize(QSize(20, 20));
        setStyleSheet(QStringLiteral(
            "QPushButton { background: transparent; color: white; border: 2px solid #FF6E40;"
            " border-radius: 16px; font-size: 16px; font-weight: 800; }"
            "QPushButton:hover { background: rgba(255,110,64,40); }"
            "QPushButton:disabled { color: rgba(255,255,255,150);"
            " border: 2px solid rgba(255,110,64,110); }"));
    }
    void setBusy(bool busy) {
        setEnabled(!busy);
        setText(busy ? QStringLiteral("Battling...") : QStringLiteral("Let Fate Battle"));
        setAccessibleName(text());
        setIcon(busy ? QIcon() : glyphIcon(MaterialIcon::autoAwesome, 20, color(deepOrangeAccent)));
        if (busy)
            m_spinner->start();
        else
            m_spinner->stop();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPushButton::paintEvent(event);
        if (!m_spinner->isRunning())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double textWidth = fontMetrics().horizontalAdvance(text());
        const QRectF box(width() / 2.0 - textWidth / 2 - 28, height() / 2.0 - 9, 18, 18);
        m_spinner->paint(p, box, color(deepOrangeAccent), 2.5);
    }

private:
    BusySpinner* m_spinner;
};

// A picture of the view that was replaced, fading out over 250 ms above the new one; deletes
// itself at the end. Decorative: it never takes input.
class FadingSnapshot : public DecorativeOverlay {
public:
    // `at`: where the picture stood in the parent (the overlay covers the whole parent).
    FadingSnapshot(QPixmap picture, QPoint at, QWidget* parent)
        : DecorativeOverlay(parent),
          m_picture(std::move(picture)),
          m_at(at),
          m_opacity(new AnimatedValue(this, 1.0, std::chrono::milliseconds(250), Curve::easeOut,
                                      [this] { onStep(); })) {
        m_opacity->animateTo(0.0);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setOpacity(m_opacity->value());
        p.drawPixmap(m_at, m_picture);
    }

private:
    void onStep() {
        update();
        if (m_opacity->value() <= 0.0)
            deleteLater();
    }

    QPixmap m_picture;
    QPoint m_at;
    AnimatedValue* m_opacity;
};

// What parts the field's text into choices (BracketModel::parseOptions).
const QRegularExpression& choiceSeparators() {
    static const QRegularExpression separators(QStringLiteral("[\\n,\\x{2029}]"));
    return separators;
}

}  // namespace

BracketScreen::BracketScreen(AppServices services, std::optional<std::uint64_t> seed,
                             QWidget* parent)
    : QWidget(parent),
      m_services(services),
      m_random(seed.value_or(QRandomGenerator::global()->generate64())),
      m_model(services.scheduler, m_random),
      m_field(new QPlainTextEdit(this)),
      m_bar(new QWidget(this)) {
    setAccessibleName(QStringLiteral("Bracket"));
    m_field->setPlaceholderText(QStringLiteral("One per line"));
    m_field->setAccessibleName(QStringLiteral("Choices"));
    m_field->setTabChangesFocus(true);
    m_field->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: rgba(255,255,255,14); color: white;"
                       " border: 1px solid rgba(255,255,255,40); border-radius: 14px; padding: 8px;"
                       " font-size: 15px; }"
                       "QPlainTextEdit:focus { border: 2px solid #FF6E40; }"));
    m_field->hide();
    limitPieceCharacters(m_field, kChoiceTextLimit, choiceSeparators());
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_settingText)
            m_activePreset.reset();  // the user's own edit
    });

    auto* bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(4, 4, 4, 4);
    auto* back = barIconButton(MaterialIcon::arrowBack, QStringLiteral("Back"), m_bar);
    connect(back, &QToolButton::clicked, this, &BracketScreen::leave);
    bar->addWidget(back);
    bar->addWidget(new JuiceTitle(QStringLiteral("Bracket"), color(deepOrangeAccent), m_bar), 1);
    m_newBracket = barIconButton(MaterialIcon::refresh, QStringLiteral("New bracket"), m_bar);
    connect(m_newBracket, &QToolButton::clicked, this, &BracketScreen::reset);
    bar->addWidget(m_newBracket);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &BracketScreen::leave);

    ConfettiEmitterSettings confetti;
    confetti.blastDirection = std::numbers::pi / 2;
    confetti.emissionFrequency = 0.04;
    confetti.particlesPerEmission = 45;
    confetti.minBlastForce = 4;
    confetti.maxBlastForce = 10;
    confetti.gravity = 0.18;
    confetti.minimumSize = {20, 10};
    confetti.maximumSize = {30, 15};
    confetti.particleDrag = 0.05;
    m_confetti = new ConfettiEmitter(this, confetti, std::chrono::milliseconds(3000), {0, -1});

    m_model.onChanged = [this] { onModelChanged(); };
    m_model.onEvent = [this](BracketEvent event) { onModelEvent(event); };

    m_activePreset = BracketPreset::foods;
    setFieldText(sampleFromPool(BracketPreset::foods));
    showView();
}

BracketScreen::~BracketScreen() {
    m_model.onChanged = nullptr;
    m_model.onEvent = nullptr;
    if (m_model.phase() == BracketPhase::battle && m_startedAt) {
        fireAndForget(m_services.analytics.logDecisionAbandoned(
                          kDecisionType, m_model.entries().size(),
                          QStringLiteral("round_%1").arg(m_model.round())),
                      "BracketAbandoned");
    }
}

QString BracketScreen::heading() const {
    return m_model.phase() == BracketPhase::battle ? m_model.heading() : QString();
}

void BracketScreen::setFieldText(const QString& text) {
    m_settingText = true;
    m_field->setPlainText(text);
    m_settingText = false;
}

void BracketScreen::showMessage(const QString& message) {
    if (SnackBarHost* snacks = SnackBarHost::of(this))
        snacks->showMessage(message);
}

QStringList BracketScreen::parseOptions() const {
    return BracketModel::parseOptions(m_field->toPlainText());
}

QString BracketScreen::sampleFromPool(BracketPreset preset) {
    QStringList pool = bracketPresetPool(preset);
    shuffleStrings(pool, m_random);
    return pool.mid(0, m_targetSize).join(QLatin1Char('\n'));
}

void BracketScreen::loadPreset(BracketPreset preset) {
    m_activePreset = preset;
    setFieldText(sampleFromPool(preset));
}

void BracketScreen::setTargetSize(int size) {
    if (size != 4 && size != 8 && size != 16)
        return;
    m_targetSize = size;
    if (m_activePreset)
        setFieldText(sampleFromPool(*m_activePreset));
    const int sizes[] = {4, 8, 16};
    for (std::size_t i = 0; i < m_sizeChips.size() && i < 3; ++i) {
        if (m_sizeChips[i])
            m_sizeChips[i]->setStyleSheet(chipStyle(sizes[i] == m_targetSize));
    }
}

void BracketScreen::pasteOptions() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = clipboard ? clipboard->text().trimmed() : QString();
    if (text.isEmpty()) {
        showMessage(kNothingToPasteMessage);
        return;
    }
    m_activePreset.reset();
    setFieldText(text);
}

void BracketScreen::shuffleEntries() {
    if (m_activePreset) {
        loadPreset(*m_activePreset);
        return;
    }
    QStringList choices = parseOptions();
    shuffleStrings(choices, m_random);
    setFieldText(choices.join(QLatin1Char('\n')));
}

void BracketScreen::startBracket() {
    if (m_model.phase() != BracketPhase::setup)
        return;
    const QStringList choices = parseOptions();
    if (const std::optional<QString> error = m_model.start(choices, m_targetSize)) {
        showMessage(*error);
        return;
    }
    m_startedAt = m_services.clock.nowUtc();
    fireAndForget(m_services.analytics.logDecisionStarted(kDecisionType, m_model.entries().size()),
                  "BracketStarted");
}

void BracketScreen::advance(bool right) {
    m_model.advance(right);
}

void BracketScreen::letFatePick() {
    m_model.letFatePick();
}

void BracketScreen::reset() {
    m_startedAt.reset();
    m_model.reset();
}

void BracketScreen::leave() {
    if (Navigator* nav = Navigator::of(this))
        nav->close(this);
}

void BracketScreen::onModelEvent(BracketEvent event) {
    switch (event) {
        case BracketEvent::clash:
            fireAndForget(m_services.audio.playBracketClash(), "BracketClash");
            break;
        case BracketEvent::advance:
            fireAndForget(m_services.audio.playBracketAdvance(), "BracketAdvance");
            break;
        case BracketEvent::champion:
            recordChampion();
            break;
    }
}

void BracketScreen::recordChampion() {
    const QString champion = m_model.champion().value_or(QString());
    const qint64 elapsed = m_startedAt ? m_startedAt->msecsTo(m_services.clock.nowUtc()) : 0;
    m_startedAt.reset();
    fireAndForget(
        m_services.analytics.logDecisionCompleted(kDecisionType, m_model.entries().size(), elapsed),
        "BracketCompleted");
    fireAndForget(m_services.history.addEntry(kDecisionType, champion, m_model.entries()),
                  "BracketHistory");
    m_confetti->play();
    fireAndForget(m_services.audio.playBracketChampion(), "BracketChampion");
}

void BracketScreen::onModelChanged() {
    showView();
}

BracketScreen::FocusRole BracketScreen::focusRole() const {
    const QWidget* focused = QApplication::focusWidget();
    if (!focused)
        return FocusRole::elsewhere;
    if (focused == m_left)
        return FocusRole::leftCard;
    if (focused == m_right)
        return FocusRole::rightCard;
    if (focused == m_fate || (m_fateFocusParked && focused == m_view))
        return FocusRole::fateButton;
    // The bar's "New bracket" hides in setup: the focus it had goes with the view.
    if ((m_view && m_view->isAncestorOf(focused)) || focused == m_newBracket)
        return FocusRole::otherInView;
    return FocusRole::elsewhere;
}

void BracketScreen::restoreFocus(FocusRole role) {
    if (role == FocusRole::elsewhere)
        return;  // Back, or another route: not this view's to move
    QWidget* target = nullptr;
    switch (m_model.phase()) {
        case BracketPhase::setup:
            target = m_start;
            break;
        case BracketPhase::battle:
            target = role == FocusRole::rightCard    ? m_right.data()
                     : role == FocusRole::fateButton ? static_cast<QWidget*>(m_fate.data())
                                                     : m_left.data();
            break;
        case BracketPhase::complete:
            target = m_again;
            break;
    }
    if (target)
        target->setFocus(role == FocusRole::otherInView ? Qt::OtherFocusReason
                                                        : Qt::TabFocusReason);
}

void BracketScreen::showView() {
    const ViewKey key{m_model.phase(), m_model.round(), m_model.matchIndex()};
    if (m_shownKey && *m_shownKey == key && m_shownBracket && m_view) {
        updateBattling();
        return;
    }
    m_shownKey = key;
    m_shownBracket = m_model.bracketToken();
    const FocusRole role = focusRole();
    m_fateFocusParked = false;
    QPixmap outgoing;
    if (m_view) {
        if (!reducedMotion() && m_view->isVisible())
            outgoing = m_view->grab();
        m_field->setParent(this);  // the field outlives every view
        m_field->hide();
        m_view->hide();
        m_view->deleteLater();
    }
    m_map = nullptr;
    m_left = nullptr;
    m_right = nullptr;
    m_fate = nullptr;
    m_vs = nullptr;
    m_start = nullptr;
    m_again = nullptr;
    m_sizeChips.clear();
    switch (m_model.phase()) {
        case BracketPhase::setup:
            m_view = buildSetup();
            break;
        case BracketPhase::battle:
            m_view = buildBattle();
            break;
        case BracketPhase::complete:
            m_view = buildChampion();
            break;
    }
    m_newBracket->setVisible(m_model.phase() != BracketPhase::setup);
    layoutChildren();
    m_view->show();
    if (!outgoing.isNull()) {
        // Cross-fade: the last picture of the old view fades out over the new one.
        auto* fade = new FadingSnapshot(std::move(outgoing), m_view->pos(), this);
        fade->show();
        fade->raise();
    }
    m_confetti->raise();
    updateBattling();
    restoreFocus(role);
}

void BracketScreen::updateBattling() {
    const bool battling = m_model.isBattling();
    if (m_left)
        m_left->setBattling(battling);
    if (m_right)
        m_right->setBattling(battling);
    if (m_fate) {
        // A disabled button loses the focus to whatever comes next (Back, often): park it on
        // the view until the battle is decided.
        if (battling && m_fate->hasFocus() && m_view) {
            m_view->setFocus(Qt::OtherFocusReason);
            m_fateFocusParked = true;
        }
        static_cast<FateButton*>(m_fate.data())->setBusy(battling);
    }
    if (m_vs)
        static_cast<ClashSign*>(m_vs.data())->setClash(battling);
}

QWidget* BracketScreen::buildSetup() {
    auto* scroll = transparentScrollArea(this);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* holder = new QWidget();
    auto* outer = new QHBoxLayout(holder);
    outer->setContentsMargins(18, 8, 18, 18);
    auto* column = new QWidget(holder);
    column->setMaximumWidth(720);
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(14);

    auto* card = new QFrame(column);
    card->setObjectName(QStringLiteral("bracketIntro"));
    card->setStyleSheet(
        QStringLiteral("#bracketIntro { background: rgba(255,255,255,16);"
                       " border: 1px solid rgba(255,255,255,30);"
                       " border-radius: 20px; }"));
    auto* cv = new QVBoxLayout(card);
    cv->setContentsMargins(18, 16, 18, 16);
    cv->addWidget(
        plainLabel(QStringLiteral("Tournament chooser"), card, Qt::white, 20, QFont::ExtraBold));
    auto* line = plainLabel(QStringLiteral("Paste names, foods, games, errands, or anything "
                                           "else. Each matchup advances one winner."),
                            card, color(0xFFFFFFFF, 0.72), 14);
    line->setWordWrap(true);
    cv->addWidget(line);
    v->addWidget(card);

    v->addWidget(
        plainLabel(QStringLiteral("Choices"), column, color(0xFFFFFFFF, 0.8), 13, QFont::Bold));
    const int lineHeight = m_field->fontMetrics().lineSpacing();
    m_field->setMinimumHeight(8 * lineHeight + 24);
    m_field->setMaximumHeight(12 * lineHeight + 24);
    m_field->setParent(column);
    v->addWidget(m_field);
    m_field->show();
    auto* counter = new TextLimitCounter(m_field, kChoiceTextLimit, choiceSeparators(), column);
    counter->setObjectName(QStringLiteral("bracketChoiceCounter"));
    v->addWidget(counter);

    auto* chipRow = new QWidget(column);
    auto* chips = new FlowLayout(chipRow, 8);
    for (int size : {4, 8, 16}) {
        QPushButton* b =
            chip(QStringLiteral("%1 choices").arg(size), 0, size == m_targetSize, column);
        connect(b, &QPushButton::clicked, this, [this, size] { setTargetSize(size); });
        m_sizeChips.emplace_back(b);
        chips->addWidget(b);
    }
    const struct {
        const char* text;
        char32_t icon;
        std::function<void()> action;
    } entries[] = {
        {"Foods", MaterialIcon::restaurantMenu, [this] { loadPreset(BracketPreset::foods); }},
        {"Activities", MaterialIcon::confirmationNumber,
         [this] { loadPreset(BracketPreset::activities); }},
        {"Party", MaterialIcon::celebration, [this] { loadPreset(BracketPreset::party); }},
        {"Paste", MaterialIcon::contentPaste, [this] { pasteOptions(); }},
        {"Shuffle", MaterialIcon::shuffle, [this] { shuffleEntries(); }},
    };
    for (const auto& e : entries) {
        QPushButton* b = chip(QString::fromLatin1(e.text), e.icon, false, column);
        connect(b, &QPushButton::clicked, this, e.action);
        chips->addWidget(b);
    }
    v->addWidget(chipRow);
    auto* start =
        solidButton(QStringLiteral("START BRACKET"), color(deepOrange600), 56, column,
                    MaterialIcon::accountTree, darkLabelColor(m_services.cosmetics.activeTheme()));
    connect(start, &QPushButton::clicked, this, &BracketScreen::startBracket);
    v->addWidget(start);
    m_start = start;
    v->addStretch(1);
    outer->addWidget(column, 1);
    scroll->setWidget(holder);
    return scroll;
}

QWidget* BracketScreen::buildBattle() {
    const bool tight = height() - kBarHeight < 720;
    auto* scroll = transparentScrollArea(this);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* view = new QWidget();
    auto* v = new QVBoxLayout(view);
    const int margin = tight ? 14 : 18;
    v->setContentsMargins(margin, margin / 2, margin, margin);
    v->setSpacing(tight ? 10 : 14);

    auto* title = plainLabel(m_model.heading(), view, Qt::white, 20, QFont::ExtraBold);
    title->setAlignment(Qt::AlignCenter);
    title->setAccessibleName(m_model.heading());
    v->addWidget(title);

    auto* row = new QHBoxLayout();
    row->setSpacing(0);
    m_left = new BracketBattleCard(
        m_model.leftName(), color(blue500), color(blue900), -1, [this] { advance(false); }, view);
    m_right = new BracketBattleCard(
        m_model.rightName(), color(red500), color(red900), 1, [this] { advance(true); }, view);
    auto* sign = new ClashSign(view);
    m_vs = sign;
    row->addWidget(m_left, 1);
    row->addWidget(sign);
    row->addWidget(m_right, 1);
    auto* rowHolder = new QWidget(view);
    rowHolder->setLayout(row);
    rowHolder->setMinimumHeight(tight ? 140 : 190);
    v->addWidget(rowHolder, 1);

    auto* fate = new FateButton(tight ? 48 : 52, view);
    connect(fate, &QPushButton::clicked, this, &BracketScreen::letFatePick);
    m_fate = fate;
    v->addWidget(fate);

    BracketMapContent content;
    content.rounds = m_model.visibleRounds();
    content.entrants = static_cast<int>(m_model.entries().size());
    content.currentRound = m_model.round() - 1;
    content.currentMatch = m_model.matchIndex();
    content.compact = true;
    auto* map = new BracketMapArea(content, view);
    map->setFixedHeight(tight ? 218 : 252);
    m_map = map->map();
    v->addWidget(map);
    scroll->setWidget(view);
    return scroll;
}

QWidget* BracketScreen::buildChampion() {
    auto* scroll = transparentScrollArea(this);
    auto* view = new QWidget();
    auto* outer = new QHBoxLayout(view);
    outer->setContentsMargins(18, 8, 18, 18);
    auto* column = new QWidget(view);
    column->setMaximumWidth(760);
    column->setMinimumHeight(std::max(0, height() - kBarHeight - 48));
    auto* v = new QVBoxLayout(column);
    v->setSpacing(12);
    v->addStretch(1);
    auto* trophy = plainLabel(iconText(MaterialIcon::emojiEvents), column, color(amber));
    trophy->setFont(iconFont(88));
    trophy->setAlignment(Qt::AlignCenter);
    v->addWidget(trophy);
    auto* caption =
        plainLabel(QStringLiteral("CHAMPION"), column, color(amber300), 16, QFont::Black);
    caption->setAlignment(Qt::AlignCenter);
    v->addWidget(caption);
    const QString champion = m_model.champion().value_or(QString());
    auto* name = new JuicyResultText(champion, color(deepOrangeAccent), 48, 3, column);
    name->setAccessibleName(champion);
    v->addWidget(name);

    BracketMapContent content;
    content.rounds = m_model.rounds();
    content.entrants = static_cast<int>(m_model.entries().size());
    content.champion = m_model.champion();
    content.compact = false;
    auto* map = new BracketMapArea(content, column);
    map->setFixedHeight(260);
    m_map = map->map();
    v->addWidget(map);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    auto* again = new QPushButton(QStringLiteral("Again"), column);
    setLabelGlyph(again, MaterialIcon::refresh, 20);
    again->setAccessibleName(QStringLiteral("Again"));
    again->setFixedHeight(ShareResultButton::kHeight);
    again->setCursor(Qt::PointingHandCursor);
    again->setStyleSheet(QStringLiteral(
        "QPushButton { background: rgba(255,255,255,20); color: white;"
        " border: 1px solid rgba(255,255,255,70); border-radius: 22px; font-size: 15px;"
        " font-weight: 800; }"
        "QPushButton:hover { background: rgba(255,255,255,36); }"));
    connect(again, &QPushButton::clicked, this, &BracketScreen::reset);
    buttons->addWidget(again, 1);
    m_again = again;

    const CosmeticTheme& theme = m_services.cosmetics.activeTheme();
    ShareRequest request;
    request.title = QStringLiteral("Bracket Champion");
    request.result = champion;
    request.detail = QStringLiteral("%1 choices battled").arg(m_model.entries().size());
    request.label = theme.name;
    request.colors = {QColor::fromRgba(theme.accent), QColor::fromRgba(theme.tertiary)};
    auto* share = new ShareResultButton(std::move(request), QStringLiteral("SHARE"),
                                        /*compact=*/false, column, m_services.shares);
    share->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    buttons->addWidget(share, 1);
    new PressGuard(m_services.clock, {again, share}, view);
    v->addLayout(buttons);
    v->addStretch(1);
    outer->addWidget(column, 1);
    scroll->setWidget(view);
    return scroll;
}

void BracketScreen::layoutChildren() {
    m_bar->setGeometry(0, 0, width(), kBarHeight);
    if (m_view)
        m_view->setGeometry(0, kBarHeight, width(), std::max(0, height() - kBarHeight));
}

void BracketScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

void BracketScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor::fromRgba(m_services.cosmetics.activeTheme().background));
    g.setColorAt(1, color(deepOrange900, 0.25));
    p.fillRect(rect(), QColor::fromRgba(m_services.cosmetics.activeTheme().background));
    p.fillRect(rect(), g);
}

}  // namespace vaylo
