/*
 * Builds the adventure scout's views: theme-derived colors, layout and grid rules, text helpers,
 * and the widgets that draw the page. Each widget shows the state handed to it through a setter
 * and reports user actions through the callbacks it was built with. LocalScoutCard turns its
 * places into a grid of NearbyPlaceCards, rebuilding on every setState and whenever a resize
 * changes the column count. TuningDisclosure toggles its own panel on a header click, but chip and
 * segment selection only changes when the owner calls setState again. AdventureHero runs one
 * compass turn each time it is shown and rests when hidden, minimized or under reduced motion.
 */
#include "app/screens/adventure/adventure_views.h"

#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/shell/label_contrast.h"
#include "app/widgets/busy_spinner.h"
#include "app/widgets/plain_label.h"
#include "toolkit/ui/animation_controller.h"
#include "toolkit/ui/reduced_motion.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace vaylo {
namespace {

// kDot separates the facts in placeFactsLine; kBullet separates the three parts of the tuning
// summary.
const QString kDot = QStringLiteral("  \u00B7  ");
const QString kBullet = QStringLiteral("  \u2022  ");

// Formats a color for Qt style sheets; alpha is QColor's 0–255 integer, so half-transparent red
// becomes rgba(255,0,0,128), not a 0–1 fraction.
QString rgba(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

// applyStyles later finds these captions by their exact text to recolor them, so changing a
// caption here also means changing it there.
QLabel* controlLabel(const QString& text, const QColor& color, QWidget* parent) {
    auto* label = plainLabel(text, parent);
    styleLabel(label, color, 10, 900, 1.4);
    return label;
}

// The level is clamped to 0..2, so -1 yields "Local"/"LOCAL" and 5 yields "Wild"/"WILD".
QString fateName(int level, bool upper) {
    static const char* upperNames[] = {"LOCAL", "MIX", "WILD"};
    static const char* names[] = {"Local", "Mix", "Wild"};
    const int i = std::clamp(level, 0, 2);
    return QString::fromLatin1(upper ? upperNames[i] : names[i]);
}

// Chips flow onto as many rows as their width needs.
class FlowBox : public QWidget {
public:
    explicit FlowBox(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    // Reparents the widget and calls updateGeometry so the parent layout asks for heightForWidth
    // again.
    void add(QWidget* w) {
        w->setParent(this);
        m_items.push_back(w);
        updateGeometry();
    }
    // Height-for-width lets the enclosing layout reserve as many chip rows as the real width
    // needs.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }
    // Without a width to go on, the hint assumes 300 px and reports the height that width would
    // need.
    QSize sizeHint() const override { return {300, arrange(300, false)}; }
    QSize minimumSizeHint() const override { return {100, 36}; }

protected:
    // The chips are not in a layout, so this is the only place their geometry is set.
    void resizeEvent(QResizeEvent*) override { arrange(width(), true); }

private:
    // Greedy row filling with an 8 px gap both ways; with apply false it only measures. Example:
    // width 200, chips 90×30: x=0, then 98 (98+90=188 fits), then 196 overflows, so the third
    // starts a row at y=38 and the result is 68. No items gives 0.
    int arrange(int width, bool apply) const {
        int x = 0, y = 0, rowHeight = 0;
        for (QWidget* w : m_items) {
            const QSize s = w->sizeHint();
            if (x > 0 && x + s.width() > width) {
                x = 0;
                y += rowHeight + 8;
                rowHeight = 0;
            }
            if (apply)
                w->setGeometry(x, y, std::min(s.width(), width), s.height());
            x += s.width() + 8;
            rowHeight = std::max(rowHeight, s.height());
        }
        return y + rowHeight;
    }
    std::vector<QWidget*> m_items;
};

// The accessible name is the visible chip text, emoji included.
QPushButton* chip(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setAccessibleName(text);
    return b;
}

// A selected chip is filled with the tone at the given opacity and outlined in the full tone; an
// unselected one is transparent with a faint white outline.
QString chipStyle(bool selected, const QColor& tone, double fill) {
    return QStringLiteral(
               "QPushButton { color: white; font-size: 14px; font-weight: 600; padding: 6px 14px;"
               " border-radius: 16px; background: %1; border: 1px solid %2; }")
        .arg(selected ? rgba(withOpacity(tone, fill)) : QStringLiteral("transparent"),
             selected ? rgba(tone) : QStringLiteral("rgba(255,255,255,50)"));
}

}  // namespace

// Three members start default-constructed in the initializer; the readable text colors are filled
// in below.
ScoutColors ScoutColors::fromTheme(const CosmeticTheme& theme) {
    ScoutColors c{QColor::fromRgba(theme.background),
                  QColor::fromRgba(theme.accent),
                  QColor::fromRgba(theme.secondary),
                  QColor::fromRgba(theme.tertiary),
                  QColor::fromRgba(theme.surface),
                  raisedButtonLabel(theme),
                  {},
                  {},
                  {}};
    // The page's gradient from its top to its foot, and the cards and sheets on it.
    const std::vector<QColor> backdrops{c.background, lerpColor(c.background, c.secondary, 0.22),
                                        c.surface};
    // Each text color is chosen by readableTextColor against all three backdrops, with the theme's
    // dark label color passed as the alternative.
    const QColor dark = darkLabelColor(theme);
    c.accentText = readableTextColor(c.accent, backdrops, dark);
    c.secondaryText = readableTextColor(c.secondary, backdrops, dark);
    c.tertiaryText = readableTextColor(c.tertiary, backdrops, dark);
    return c;
}

// Compact when the body is under 620 px tall, or under 760 px with text scaled above 1.15; e.g.
// height 700 at scale 1.2 is compact, so it is not wide even at width 900.
ScoutLayoutMode scoutLayoutMode(QSize body, double textScale) {
    ScoutLayoutMode mode;
    mode.compact = body.height() < 620 || (textScale > 1.15 && body.height() < 760);
    mode.wide = body.width() >= 760 && !mode.compact;
    return mode;
}

// Missing facts are skipped; if all are missing the result is empty, and NearbyPlaceCard then
// omits the facts line. Example: category Cafe, rating 4.5 with 120 reviews, price 2, open gives
// "Cafe · ★ 4.5 (120) · $$ · OPEN".
QString placeFactsLine(const NearbyAdventurePlace& place) {
    QStringList facts;
    if (!place.category.isEmpty())
        facts << place.category;
    if (place.rating) {
        QString rating = QStringLiteral("\u2605 ") + QString::number(*place.rating, 'f', 1);
        if (place.reviewCount)
            rating += QStringLiteral(" (%1)").arg(*place.reviewCount);
        facts << rating;
    }
    // Price 0 or below adds nothing; above 4 is capped, so 6 still shows "$$$$".
    if (place.priceLevel && *place.priceLevel >= 1)
        facts << QString(std::min(*place.priceLevel, 4), QLatin1Char('$'));
    if (place.openNow)
        facts << (*place.openNow ? QStringLiteral("OPEN") : QStringLiteral("CLOSED"));
    return facts.join(kDot);
}

// For wildness 1 this yields the vibe's emoji and label, the company label and "Mix", joined by
// bullets; wildness outside 0..2 is clamped by fateName.
QString tuningSummary(AdventureVibe vibe, AdventureCompany company, int wildness) {
    const AdventureVibeInfo& v = vibeInfo(vibe);
    return QString::fromUtf8(v.emoji) + QLatin1Char(' ') + QString::fromUtf8(v.label) + kBullet +
           QString::fromUtf8(companyInfo(company).label) + kBullet + fateName(wildness, false);
}

// Width 760 or more gives 3 columns and up to 6 cards, otherwise 1 column and up to 4. The third
// value is the card width after 10 px gaps: width 800 gives (800 − 20) / 3 = 260.
ScoutGrid scoutGrid(double width) {
    const int columns = width >= 760 ? 3 : 1;
    return {columns, columns == 3 ? 6 : 4, (width - 10.0 * (columns - 1)) / columns};
}

// --- SpinnerDot

SpinnerDot::SpinnerDot(QColor color, int size, QWidget* parent)
    : QWidget(parent), m_color(color), m_spinner(new BusySpinner(this)) {
    // Fixed square of the given side, and mouse events pass through to whatever is underneath.
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Stopped also means hidden, so the dot takes no visible space while idle.
void SpinnerDot::setRunning(bool running) {
    setVisible(running);
    if (running)
        m_spinner->start();
    else
        m_spinner->stop();
}

void SpinnerDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The spinner is drawn inset 2 px on every side of the widget.
    m_spinner->paint(p, QRectF(rect()).adjusted(2, 2, -2, -2), m_color, 2);
}

// --- AdventureHero

AdventureHero::AdventureHero(QWidget* parent)
    : QWidget(parent),
      m_controller(new AnimationController(this, std::chrono::milliseconds(3600), this)) {
    // The picture is 112 across; the orbiting badges reach past it, so the widget leaves room.
    setFixedSize(140, 140);
    setAccessibleName(QStringLiteral("Adventure compass scouting local places"));
    setAccessibleDescription(QStringLiteral("image"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Every animation step only triggers a repaint; paintEvent reads the value itself.
    connect(m_controller, &AnimationController::valueChanged, this, [this] { update(); });
}

// Stops the controller while the widget is still whole, so no update arrives during destruction.
AdventureHero::~AdventureHero() {
    m_controller->stop();
}

void AdventureHero::setColors(const ScoutColors& colors) {
    m_colors = colors;
    update();
}

double AdventureHero::progress() const {
    return m_controller->value();
}

bool AdventureHero::isTurning() const {
    return m_controller->isAnimating();
}

// Three outcomes: under reduced motion the compass is pinned at kRestingProgress; when hidden or
// in a minimized window it rests; otherwise one run starts from 0 unless one is already going.
void AdventureHero::refreshMotion() {
    if (reducedMotion()) {
        m_controller->stop();
        m_controller->setValue(kRestingProgress);
        return;
    }
    const QWidget* top = window();
    if (!isVisible() || (top && top->isMinimized())) {
        rest();
        return;
    }
    // One turn each time the scout comes into view, then the compass rests: a page that just
    // sits there draws nothing.
    if (!m_controller->isAnimating())
        m_controller->forward(0.0);
}

// Does nothing when idle, so a compass already resting is not moved.
void AdventureHero::rest() {
    if (!m_controller->isAnimating())
        return;
    m_controller->stop();
    m_controller->setValue(1.0);  // a whole turn: the same picture as the start
}

// Watches the top-level window for minimize and restore; if the hero has moved to another window,
// the old filter is removed first so only one window is watched.
void AdventureHero::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (QWidget* top = window(); top && top != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = top;
        top->installEventFilter(this);
    }
    refreshMotion();
}

void AdventureHero::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    rest();
}

// Passes every event on unchanged, so nothing the window receives is consumed here.
bool AdventureHero::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_watchedWindow && event->type() == QEvent::WindowStateChange)
        refreshMotion();
    return QWidget::eventFilter(watched, event);
}

// t runs 0..1; the ring dots and badges make one full circle per unit of t, so t=0 and t=1 draw
// the same frame.
void AdventureHero::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = m_controller->value();
    const double side = 112;
    const QPointF c(width() / 2.0, height() / 2.0);
    constexpr double kTau = 6.283185307179586;

    // Route rings and dots.
    const double r = 0.42 * side;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(withOpacity(m_colors.secondary, 0.30), 1.4));
    p.drawEllipse(c, r, r);
    p.setPen(QPen(withOpacity(m_colors.accent, 0.18), 1.4));
    p.drawEllipse(c, 0.78 * r, 0.78 * r);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(m_colors.tertiary, 0.70));
    for (int i = 0; i < 18; ++i) {
        const double a = i * kTau / 18 + t * kTau;
        const double dot = i % 3 == 0 ? 2.2 : 1.2;
        p.drawEllipse(QPointF(c.x() + std::cos(a) * r, c.y() + std::sin(a) * r), dot, dot);
    }

    // The compass disc; the icon turns back so it stays upright.
    const double disc = 0.64 * 112 / 2;
    QRadialGradient gradient(c, disc);
    gradient.setColorAt(0, withOpacity(m_colors.accent, 0.52));
    gradient.setColorAt(1, withOpacity(m_colors.secondary, 0.17));
    p.setBrush(gradient);
    p.setPen(QPen(withOpacity(m_colors.accent, 0.72), 2));
    p.save();
    p.translate(c);
    // The disc turns 0.14 of a turn per unit t, then the rotation is undone so the icon text is
    // drawn upright at the center.
    p.rotate(0.14 * 360 * t);
    p.drawEllipse(QPointF(0, 0), disc, disc);
    p.rotate(-0.14 * 360 * t);
    p.setFont(iconFont(int(0.38 * 112)));
    p.setPen(Qt::white);
    p.drawText(QRectF(-disc, -disc, 2 * disc, 2 * disc), Qt::AlignCenter,
               iconText(MaterialIcon::explore));
    p.restore();

    // Orbiting badges.
    struct Badge {
        const char* emoji;
        QColor color;
        double offset;
    };
    const Badge badges[] = {{"\U0001F35C", m_colors.accent, 0},
                            {"\U0001F3A8", m_colors.secondary, 0.72 * M_PI},
                            {"\U0001F33F", m_colors.tertiary, 1.38 * M_PI}};
    // Badges ride the outer ring (≈47 px); with their 15.5 px radius they reach about 62.5 px from
    // center, inside the 70 px half-width of the 140 px widget.
    const double distance = 0.42 * 112;
    for (const Badge& b : badges) {
        const double a = kTau * t + b.offset;
        const QPointF at(c.x() + std::cos(a) * distance, c.y() + std::sin(a) * distance);
        p.setPen(QPen(withOpacity(b.color, 0.72), 1.5));
        // Each badge is filled with a blend of near-black and its own color so the emoji stays
        // legible.
        p.setBrush(lerpColor(QColor(0xFF121019), b.color, 0.32));
        p.drawEllipse(at, 15.5, 15.5);
        p.setFont(emojiFont(14));
        p.drawText(QRectF(at.x() - 15.5, at.y() - 15.5, 31, 31), Qt::AlignCenter,
                   QString::fromUtf8(b.emoji));
    }
}

// --- LocationSearchNotice

LocationSearchNotice::LocationSearchNotice(QWidget* parent)
    : QWidget(parent),
      m_icon(plainLabel(QString(), this)),
      m_message(plainLabel(QString(), this)),
      m_pill(plainLabel(QStringLiteral("MANUAL READY"), this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(10);
    m_icon->setFont(iconFont(20));
    layout->addWidget(m_icon, 0, Qt::AlignTop);
    m_message->setWordWrap(true);
    styleLabel(m_message, withOpacity(Qt::white, 0.82), 13, 600);
    layout->addWidget(m_message, 1);
    layout->addWidget(m_pill, 0, Qt::AlignVCenter);
}

// Offline picks the tertiary tone and a cloud-off icon, otherwise the secondary tone and an
// edit-location icon; the pill uses the matching readable text color. Calling this also makes the
// notice visible.
void LocationSearchNotice::show(const QString& message, bool offline, const ScoutColors& colors) {
    m_tone = offline ? colors.tertiary : colors.secondary;
    m_icon->setText(iconText(offline ? MaterialIcon::cloudOff : MaterialIcon::editLocation));
    setLabelColor(m_icon, m_tone);
    m_message->setText(message);
    m_pill->setStyleSheet(QStringLiteral("QLabel { color: %1; border: 1px solid %1; border-radius:"
                                         " 9px; padding: 2px 8px; font-size: 10px; font-weight:"
                                         " 900; }")
                              .arg(rgba(offline ? colors.tertiaryText : colors.secondaryText)));
    setAccessibleName(message);
    setAccessibleDescription(QStringLiteral("live region"));
    setVisible(true);
    update();
}

// Border at 55% of the tone and fill at 14%, inset half a pixel so the 1 px line stays crisp.
void LocationSearchNotice::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withOpacity(m_tone, 0.55), 1));
    p.setBrush(withOpacity(m_tone, 0.14));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

// --- TuningDisclosure

TuningDisclosure::TuningDisclosure(Callbacks callbacks, QWidget* parent)
    : QWidget(parent),
      m_callbacks(std::move(callbacks)),
      m_header(new QPushButton(this)),
      m_summary(plainLabel(QString(), this)),
      m_panel(new QWidget(this)),
      m_groups(new QGridLayout()),
      m_companyGroup(new QWidget(m_panel)),
      m_fateGroup(new QWidget(m_panel)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The header: tune icon, title, summary, chevron; the whole row toggles the panel.
    m_header->setFlat(true);
    // The header is a flat button with a transparent sheet, so the whole 60 px row is the click
    // target.
    m_header->setAccessibleName(QStringLiteral("TUNE THE ADVENTURE"));
    m_header->setMinimumHeight(60);
    m_header->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: none;"
                       " padding: 0; }"));
    auto* headerLayout = new QHBoxLayout(m_header);
    headerLayout->setContentsMargins(16, 8, 16, 8);
    auto* tune = plainLabel(iconText(MaterialIcon::tune), m_header);
    setLabelColor(tune, Qt::white);
    tune->setFont(iconFont(22));
    tune->setObjectName(QStringLiteral("tuneIcon"));
    headerLayout->addWidget(tune);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* title = plainLabel(QStringLiteral("TUNE THE ADVENTURE"), m_header);
    styleLabel(title, Qt::white, 13, 900, 1.2);
    texts->addWidget(title);
    // The summary label is reparented into the header so it can sit in the header's layout.
    m_summary->setParent(m_header);
    QFont summaryFont = m_summary->font();
    summaryFont.setPixelSize(13);
    m_summary->setFont(summaryFont);
    // Ignored width policy keeps a long summary from widening the header; it is cut off instead.
    m_summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_summary);
    headerLayout->addLayout(texts, 1);
    auto* chevron = plainLabel(iconText(MaterialIcon::expandMore), m_header);
    chevron->setObjectName(QStringLiteral("chevron"));
    chevron->setFont(iconFont(24));
    styleLabel(chevron, withOpacity(Qt::white, 0.7), 24, 400);
    chevron->setFont(iconFont(24));
    headerLayout->addWidget(chevron);
    // The labels let clicks through, so clicking any part of the row reaches m_header.
    for (QLabel* l : {tune, title, m_summary, chevron})
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Toggles the panel locally and swaps the chevron before telling the owner; a later setState
    // with a different value overrides this.
    connect(m_header, &QPushButton::clicked, this, [this] {
        m_expanded = !m_expanded;
        m_panel->setVisible(m_expanded);
        if (auto* c = m_header->findChild<QLabel*>(QStringLiteral("chevron")))
            c->setText(iconText(m_expanded ? MaterialIcon::expandLess : MaterialIcon::expandMore));
        if (m_callbacks.onExpansion)
            m_callbacks.onExpansion(m_expanded);
    });
    layout->addWidget(m_header);

    // The panel.
    auto* panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(16, 4, 16, 16);
    panelLayout->setSpacing(10);
    panelLayout->addWidget(controlLabel(QStringLiteral("WHAT SOUNDS GOOD?"), Qt::white, m_panel));
    auto* vibes = new FlowBox(m_panel);
    // A chip only reports its captured value; its highlight changes only after the owner calls
    // setState with the new vibe.
    for (const AdventureVibeInfo& info : adventureVibes()) {
        auto* c =
            chip(QString::fromUtf8(info.emoji) + QLatin1Char(' ') + QString::fromUtf8(info.label),
                 vibes);
        const AdventureVibe value = info.value;
        connect(c, &QPushButton::clicked, this, [this, value] {
            if (m_callbacks.onVibe)
                m_callbacks.onVibe(value);
        });
        vibes->add(c);
        m_vibeChips.push_back(c);
    }
    panelLayout->addWidget(vibes);

    auto* companyLayout = new QVBoxLayout(m_companyGroup);
    companyLayout->setContentsMargins(0, 0, 0, 0);
    companyLayout->addWidget(
        controlLabel(QStringLiteral("WHO IS GOING?"), Qt::white, m_companyGroup));
    auto* companies = new FlowBox(m_companyGroup);
    for (const AdventureCompanyInfo& info : adventureCompanies()) {
        auto* c = chip(QString::fromUtf8(info.label), companies);
        const AdventureCompany value = info.value;
        connect(c, &QPushButton::clicked, this, [this, value] {
            if (m_callbacks.onCompany)
                m_callbacks.onCompany(value);
        });
        companies->add(c);
        m_companyChips.push_back(c);
    }
    companyLayout->addWidget(companies);

    auto* fateLayout = new QVBoxLayout(m_fateGroup);
    fateLayout->setContentsMargins(0, 0, 0, 0);
    fateLayout->addWidget(controlLabel(QStringLiteral("FATE LEVEL"), Qt::white, m_fateGroup));
    auto* segments = new QHBoxLayout();
    segments->setSpacing(0);
    // Levels 0..2; the checked state is reset from m_wildness in applyStyles on each setState.
    for (int level = 0; level < 3; ++level) {
        auto* s = new QPushButton(fateName(level, true), m_fateGroup);
        s->setAccessibleName(fateName(level, true));
        s->setCheckable(true);
        s->setFocusPolicy(Qt::StrongFocus);
        connect(s, &QPushButton::clicked, this, [this, level] {
            if (m_callbacks.onWildness)
                m_callbacks.onWildness(level);
        });
        segments->addWidget(s);
        m_fateSegments.push_back(s);
    }
    fateLayout->addLayout(segments);
    m_groups->setContentsMargins(0, 0, 0, 0);
    m_groups->setHorizontalSpacing(20);
    m_groups->setVerticalSpacing(10);
    panelLayout->addLayout(m_groups);
    // m_sideBySide starts false, so the groups start stacked until the first resize reaches 660
    // px.
    placeGroups();
    layout->addWidget(m_panel);
    // Hidden to match m_expanded's initial false.
    m_panel->setVisible(false);
}

// Both groups are removed and re-added at their new cells. Side by side, company takes the spare
// width while fate keeps its natural width, both bottom-aligned so chips and segments line up;
// stacked, they share one column in two rows.
void TuningDisclosure::placeGroups() {
    m_groups->removeWidget(m_companyGroup);
    m_groups->removeWidget(m_fateGroup);
    if (m_sideBySide) {
        m_groups->addWidget(m_companyGroup, 0, 0, Qt::AlignBottom);
        m_groups->addWidget(m_fateGroup, 0, 1, Qt::AlignBottom);
        m_groups->setColumnStretch(0, 1);
        m_groups->setColumnStretch(1, 0);
    } else {
        m_groups->addWidget(m_companyGroup, 0, 0);
        m_groups->addWidget(m_fateGroup, 1, 0);
        m_groups->setColumnStretch(1, 0);
    }
}

// Rearranges only when the width crosses 660 px, not on every resize.
void TuningDisclosure::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool side = width() >= 660;
    if (side != m_sideBySide) {
        m_sideBySide = side;
        placeGroups();
    }
}

// Returns the text set by the last setState; empty before the first call.
QString TuningDisclosure::summary() const {
    return m_summary->text();
}

// The compact flag is not used. Expansion is applied only when it differs from the current state;
// the summary and all styles are refreshed on every call.
void TuningDisclosure::setState(bool expanded, AdventureVibe vibe, AdventureCompany company,
                                int wildness, const ScoutColors& colors, bool /*compact*/) {
    m_vibe = vibe;
    m_company = company;
    m_wildness = wildness;
    m_colors = colors;
    if (expanded != m_expanded) {
        m_expanded = expanded;
        m_panel->setVisible(expanded);
    }
    m_summary->setText(tuningSummary(vibe, company, wildness));
    applyStyles();
}

// Selection is found by index: chip i is selected when i equals the enum's numeric value, so
// adventureVibes() and adventureCompanies() must list entries in enum order.
void TuningDisclosure::applyStyles() {
    setLabelColor(m_summary, withOpacity(Qt::white, 0.72));
    if (auto* tune = m_header->findChild<QLabel*>(QStringLiteral("tuneIcon")))
        setLabelColor(tune, m_colors.accent);
    const QList<QLabel*> labels = m_panel->findChildren<QLabel*>();
    for (QLabel* l : labels) {
        if (l->text() == QLatin1String("WHAT SOUNDS GOOD?"))
            setLabelColor(l, m_colors.accentText);
        else if (l->text() == QLatin1String("WHO IS GOING?"))
            setLabelColor(l, m_colors.secondaryText);
        else if (l->text() == QLatin1String("FATE LEVEL"))
            setLabelColor(l, m_colors.tertiaryText);
    }
    for (std::size_t i = 0; i < m_vibeChips.size(); ++i) {
        const bool selected = static_cast<int>(i) == static_cast<int>(m_vibe);
        m_vibeChips[i]->setStyleSheet(chipStyle(selected, m_colors.accent, 0.42));
        m_vibeChips[i]->setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    }
    for (std::size_t i = 0; i < m_companyChips.size(); ++i) {
        const bool selected = static_cast<int>(i) == static_cast<int>(m_company);
        m_companyChips[i]->setStyleSheet(chipStyle(selected, m_colors.secondary, 0.40));
        m_companyChips[i]->setAccessibleDescription(selected ? QStringLiteral("selected")
                                                             : QString());
    }
    // Only the outer ends get 16 px rounding and the middle stays square, so the three segments
    // read as one control sharing a tertiary border.
    for (int i = 0; i < 3; ++i) {
        QPushButton* s = m_fateSegments[static_cast<std::size_t>(i)];
        const bool selected = i == m_wildness;
        s->setChecked(selected);
        const QString radius = i == 0 ? QStringLiteral(
                                            "border-top-left-radius: 16px;"
                                            " border-bottom-left-radius: 16px;")
                               : i == 2 ? QStringLiteral(
                                              "border-top-right-radius: 16px;"
                                              " border-bottom-right-radius: 16px;")
                                        : QString();
        s->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3;"
                           " padding: 6px 16px; font-size: 13px; font-weight: 800; border-radius:"
                           " 0; %4 }")
                .arg(selected ? QStringLiteral("white") : rgba(withOpacity(Qt::white, 0.6)),
                     selected ? rgba(withOpacity(m_colors.tertiary, 0.40))
                              : QStringLiteral("transparent"),
                     rgba(withOpacity(m_colors.tertiary, 0.7)), radius));
    }
}

// A translucent surface card with a faint white outline and 20 px corners.
void TuningDisclosure::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withOpacity(Qt::white, 0.14), 1));
    p.setBrush(withOpacity(m_colors.surface, 0.55));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
}

// --- NearbyPlaceCard

NearbyPlaceCard::NearbyPlaceCard(const NearbyAdventurePlace& place, bool saved,
                                 const ScoutColors& colors, std::function<void()> onOpen,
                                 std::function<void()> onHeart, QWidget* parent)
    : QWidget(parent),
      m_colors(colors),
      m_onOpen(std::move(onOpen)),
      m_heart(new QToolButton(this)) {
    setMinimumHeight(108);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(place.label);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 8, 12);
    layout->setSpacing(12);
    auto* pin = plainLabel(iconText(MaterialIcon::place), this);
    pin->setFont(iconFont(22));
    pin->setFixedSize(36, 36);
    pin->setAlignment(Qt::AlignCenter);
    pin->setStyleSheet(QStringLiteral("QLabel { color: white; border-radius: 10px; background:"
                                      " qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1,"
                                      " stop:1 %2); }")
                           .arg(rgba(colors.accent), rgba(colors.secondary)));
    pin->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(pin, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    auto* label = plainLabel(place.label, this);
    label->setWordWrap(true);
    // 44 px holds about two lines of the 15 px title.
    label->setMaximumHeight(44);
    styleLabel(label, Qt::white, 15, 800);
    texts->addWidget(label);
    const QString facts = placeFactsLine(place);
    if (!facts.isEmpty()) {
        auto* f = plainLabel(facts, this);
        styleLabel(f, colors.tertiaryText, 12, 600);
        // Ignored width policy lets long facts and addresses be cut off instead of widening the
        // card.
        f->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(f);
    }
    if (!place.address.isEmpty()) {
        auto* a = plainLabel(place.address, this);
        styleLabel(a, withOpacity(Qt::white, 0.55), 11, 400);
        a->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(a);
    }
    texts->addStretch(1);
    // All labels let clicks through, so a click anywhere but the heart opens the place; the heart
    // is a tool button and still gets its own clicks.
    for (QLabel* l : findChildren<QLabel*>())
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addLayout(texts, 1);
    // The tooltip and accessible name name the action a click will take, based on the saved state.
    const QString tip = saved ? QStringLiteral("Remove favorite") : QStringLiteral("Save favorite");
    m_heart->setToolTip(tip);
    m_heart->setAccessibleName(tip);
    m_heart->setAutoRaise(true);
    m_heart->setIcon(glyphIcon(saved ? MaterialIcon::favorite : MaterialIcon::favoriteBorder, 22,
                               saved ? colors.tertiary : withOpacity(Qt::white, 0.6)));
    m_heart->setIconSize(QSize(22, 22));
    m_heart->setFixedSize(40, 40);
    connect(m_heart, &QToolButton::clicked, this, [onHeart = std::move(onHeart)] {
        if (onHeart)
            onHeart();
    });
    layout->addWidget(m_heart, 0, Qt::AlignTop);
}

// Focus is shown as a 2 px accent outline instead of the faint 1 px one.
void NearbyPlaceCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(hasFocus() ? m_colors.accent : withOpacity(Qt::white, 0.12), hasFocus() ? 2 : 1));
    p.setBrush(withOpacity(m_colors.surface, 0.9));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
}

// Opens only for a left-button release inside the card, so pressing and dragging out cancels.
void NearbyPlaceCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        m_onOpen)
        m_onOpen();
    QWidget::mouseReleaseEvent(event);
}

// Return, Enter and Space open the place; every other key goes to the base class.
void NearbyPlaceCard::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
         event->key() == Qt::Key_Space) &&
        m_onOpen) {
        m_onOpen();
        return;
    }
    QWidget::keyPressEvent(event);
}

// --- LocalScoutCard

LocalScoutCard::LocalScoutCard(std::function<void(const NearbyAdventurePlace&)> onOpen,
                               std::function<void(const NearbyAdventurePlace&)> onHeart,
                               QWidget* parent)
    : QWidget(parent),
      m_onOpen(std::move(onOpen)),
      m_onHeart(std::move(onHeart)),
      m_spinner(new SpinnerDot(Qt::white, 18, this)),
      m_message(plainLabel(QString(), this)),
      m_gridHost(new QWidget(this)),
      m_grid(new QGridLayout(m_gridHost)) {
    setAccessibleName(QStringLiteral("LOCAL SCOUT"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(10);
    auto* header = new QHBoxLayout();
    auto* radar = plainLabel(iconText(MaterialIcon::radar), this);
    radar->setFont(iconFont(20));
    radar->setObjectName(QStringLiteral("radar"));
    header->addWidget(radar);
    auto* title = plainLabel(QStringLiteral("LOCAL SCOUT"), this);
    styleLabel(title, Qt::white, 13, 900, 1.2);
    header->addWidget(title, 1);
    header->addWidget(m_spinner);
    layout->addLayout(header);
    m_message->setWordWrap(true);
    styleLabel(m_message, withOpacity(Qt::white, 0.78), 13, 500);
    layout->addWidget(m_message);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(10);
    layout->addWidget(m_gridHost);
    auto* footer = plainLabel(QStringLiteral("Place details \u00B7 Google"), this);
    styleLabel(footer, withOpacity(Qt::white, 0.4), 10, 400);
    layout->addWidget(footer);
    // The spinner starts stopped and hidden until setState reports scouting.
    m_spinner->setRunning(false);
}

// Stores copies of everything and rebuilds the grid on every call, even if nothing changed.
void LocalScoutCard::setState(bool scouting, const std::vector<NearbyAdventurePlace>& places,
                              const QSet<QString>& savedIds, const ScoutColors& colors) {
    m_scouting = scouting;
    m_places = places;
    m_saved = savedIds;
    m_colors = colors;
    if (auto* radar = findChild<QLabel*>(QStringLiteral("radar")))
        setLabelColor(radar, colors.secondary);
    m_spinner->setRunning(scouting);
    rebuild();
    update();
}

// Rebuilds only when the new width gives a different column count.
void LocalScoutCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (scoutGrid(m_gridHost->width()).columns != m_columns)
        rebuild();
}

void LocalScoutCard::rebuild() {
    // Deferred deletion keeps a card alive if this runs while one of its own event handlers is
    // still on the stack.
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // Subtracts the 16 px left and right margins; the max keeps the width at least 1 for a
    // collapsed widget.
    const ScoutGrid grid = scoutGrid(std::max(1, width() - 32));
    m_columns = grid.columns;
    m_shown = 0;
    // With no places the grid is hidden and the message depends on whether scouting is still
    // running.
    if (m_places.empty()) {
        m_message->setText(m_scouting
                               ? QStringLiteral("Finding nearby favorites\u2026")
                               : QStringLiteral("Curated wild cards are ready. Local picks appear "
                                                "when scouting is available."));
        m_message->setVisible(true);
        m_gridHost->setVisible(false);
        return;
    }
    m_message->setVisible(false);
    m_gridHost->setVisible(true);
    // At most maxCards cards: 10 places on a wide layout show 6 in two rows of 3, on a narrow one
    // 4 in a single column.
    const int count = std::min<int>(grid.maxCards, static_cast<int>(m_places.size()));
    for (int i = 0; i < count; ++i) {
        // Copied by value so each card's callbacks keep their own place after m_places is
        // replaced.
        const NearbyAdventurePlace place = m_places[static_cast<std::size_t>(i)];
        auto* card = new NearbyPlaceCard(
            place, m_saved.contains(place.placeId), m_colors,
            [this, place] {
                if (m_onOpen)
                    m_onOpen(place);
            },
            [this, place] {
                if (m_onHeart)
                    m_onHeart(place);
            },
            m_gridHost);
        // Row-major placement: with 3 columns, card 4 goes to row 1, column 1.
        m_grid->addWidget(card, i / grid.columns, i % grid.columns);
    }
    m_shown = count;
}

void LocalScoutCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withOpacity(m_colors.secondary, 0.7), 1));
    p.setBrush(lerpColor(m_colors.surface, m_colors.secondary, 0.20));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
}

}  // namespace vaylo
