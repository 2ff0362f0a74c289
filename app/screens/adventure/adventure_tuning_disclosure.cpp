/*
 * Builds the collapsible tuning card: a header row that opens and closes a panel of vibe chips,
 * company chips and a three-step fate control. Chip and segment clicks are only reported through
 * the matching callback; the styled selection changes when the owner pushes values back with
 * setState, which stores them, rewrites the header summary and restyles everything in applyStyles.
 * The company and fate groups sit side by side once the card is at least 660 pixels wide and stack
 * below that. Chips wrap onto rows through a local flow container that answers height-for-width.
 */
#include "app/screens/adventure/adventure_tuning_disclosure.h"

#include "app/shell/app_fonts.h"
#include "app/widgets/plain_label.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vaylo {
namespace {

// Caption style shared by the three group headings; applyStyles later recolors these by matching
// their text.
QLabel* controlLabel(const QString& text, const QColor& color, QWidget* parent) {
    auto* label = plainLabel(text, parent);
    styleLabel(label, color, 10, 900, 1.4);
    return label;
}

// Chips flow onto as many rows as their width needs.
class FlowBox : public QWidget {
public:
    explicit FlowBox(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    void add(QWidget* w) {
        w->setParent(this);
        m_items.push_back(w);
        updateGeometry();
    }
    // Height-for-width lets the parent layout give the box enough height for the rows the current
    // width needs; sizeHint reports the height at a nominal 300 pixels.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }
    QSize sizeHint() const override { return {300, arrange(300, false)}; }
    QSize minimumSizeHint() const override { return {100, 36}; }

protected:
    // Children are positioned only here; the size queries call arrange with apply false, which
    // measures without moving anything.
    void resizeEvent(QResizeEvent*) override { arrange(width(), true); }

private:
    // Example at width 300 with chips 120, 120 and 100 wide: the first goes at x 0, the second at
    // 128, and the third would end at 356, so it wraps to x 0 and y equal to the row height plus
    // 8.
    int arrange(int width, bool apply) const {
        int x = 0, y = 0, rowHeight = 0;
        for (QWidget* w : m_items) {
            const QSize s = w->sizeHint();
            // x > 0 keeps at least one chip per row, so a chip wider than the box never leaves an
            // empty row; its width is then clamped to the box.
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
        // Total height is the last row's top plus its tallest chip; with no items this is 0.
        return y + rowHeight;
    }
    std::vector<QWidget*> m_items;
};

// StrongFocus lets keyboard users tab to each chip; the accessible name is the visible text, emoji
// included for vibes.
QPushButton* chip(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setAccessibleName(text);
    return b;
}

// Selected chips fill with the tone at the given opacity and take it as their border; unselected
// ones get a transparent background.
QString chipStyle(bool selected, const QColor& tone, double fill) {
    return QStringLiteral(
               "QPushButton { color: white; font-size: 14px; font-weight: 600; padding: 6px 14px;"
               " border-radius: 16px; background: %1; border: 1px solid %2; }")
        .arg(selected ? scoutRgba(withOpacity(tone, fill)) : QStringLiteral("transparent"),
             selected ? scoutRgba(tone) : QStringLiteral("scoutRgba(255,255,255,50)"));
}

}  // namespace

// m_groups is created without a parent and becomes owned by the panel layout when it is added to
// it further down.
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
    m_summary->setParent(m_header);
    QFont summaryFont = m_summary->font();
    summaryFont.setPixelSize(13);
    m_summary->setFont(summaryFont);
    // An Ignored horizontal policy lets a long summary be cut off at the header width instead of
    // widening the card.
    m_summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_summary);
    headerLayout->addLayout(texts, 1);
    auto* chevron = plainLabel(iconText(MaterialIcon::expandMore), m_header);
    chevron->setObjectName(QStringLiteral("chevron"));
    chevron->setFont(iconFont(24));
    styleLabel(chevron, withOpacity(Qt::white, 0.7), 24, 400);
    chevron->setFont(iconFont(24));
    headerLayout->addWidget(chevron);
    // Without this the labels would take the clicks and the button under them would not fire.
    for (QLabel* l : {tune, title, m_summary, chevron})
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Toggling here updates the panel and chevron locally, then reports the new state; setState
    // compares against m_expanded, so echoing the same value back does not toggle again.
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
    // Chip order follows adventureVibes(); applyStyles marks the i-th chip selected when the
    // vibe's integer value is i, so that list must stay in enum order.
    for (const AdventureVibeInfo& info : adventureVibes()) {
        auto* c =
            chip(QString::fromUtf8(info.emoji) + QLatin1Char(' ') + QString::fromUtf8(info.label),
                 vibes);
        // The value is copied into the lambda so each chip reports its own choice after the loop
        // variable is gone.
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
    // Same pairing as the vibes: applyStyles matches chip index to the company's integer value.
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
    // Three segments for levels 0 to 2; applyStyles treats index 0 and 2 as the rounded ends and
    // loops over exactly three, so the count must match there.
    for (int level = 0; level < 3; ++level) {
        auto* s = new QPushButton(scoutFateName(level, true), m_fateGroup);
        s->setAccessibleName(scoutFateName(level, true));
        // Checkable, but applyStyles resets the checked state to the stored wildness, so a click's
        // own toggle lasts only until the next setState.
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
    // Initial placement uses m_sideBySide's starting value; resizeEvent places the groups again
    // when the width crosses 660.
    placeGroups();
    layout->addWidget(m_panel);
    // Hidden until the header is clicked or setState passes expanded as true.
    m_panel->setVisible(false);
}

// Both groups are taken out first so the grid holds each one once after re-adding; side by side
// they share row 0, bottom-aligned so their controls line up when the headings differ in height,
// and the company column takes the spare width.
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

// Example: at 700 pixels side is true; shrinking to 650 flips it and stacks company above fate.
// Placing only on a change avoids rebuilding the grid on every resize.
void TuningDisclosure::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool side = width() >= 660;
    if (side != m_sideBySide) {
        m_sideBySide = side;
        placeGroups();
    }
}

QString TuningDisclosure::summary() const {
    return m_summary->text();
}

// Values are stored before applyStyles, which reads them; the panel is shown or hidden only when
// expansion actually changes.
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

void TuningDisclosure::applyStyles() {
    setLabelColor(m_summary, withOpacity(Qt::white, 0.72));
    if (auto* tune = m_header->findChild<QLabel*>(QStringLiteral("tuneIcon")))
        setLabelColor(tune, m_colors.accent);
    // Headings are found by their exact text, so renaming one of the three captions also needs a
    // change here, or it keeps the white it was created with.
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
        // Example: with a vibe whose integer value is 2, only the third chip gets the filled style
        // and the "selected" description read by screen readers.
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
    for (int i = 0; i < 3; ++i) {
        QPushButton* s = m_fateSegments[static_cast<std::size_t>(i)];
        const bool selected = i == m_wildness;
        s->setChecked(selected);
        // Only the outer segments get rounded corners, so the three read as one pill split in
        // three; the middle one keeps radius 0.
        const QString radius = i == 0 ? QStringLiteral(
                                            "border-top-left-radius: 16px;"
                                            " border-bottom-left-radius: 16px;")
                               : i == 2 ? QStringLiteral(
                                              "border-top-right-radius: 16px;"
                                              " border-bottom-right-radius: 16px;")
                                        : QString();
        // Unselected segments use dimmed white text on a transparent background; all three share
        // the tertiary border.
        s->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3;"
                           " padding: 6px 16px; font-size: 13px; font-weight: 800; border-radius:"
                           " 0; %4 }")
                .arg(selected ? QStringLiteral("white") : scoutRgba(withOpacity(Qt::white, 0.6)),
                     selected ? scoutRgba(withOpacity(m_colors.tertiary, 0.40))
                              : QStringLiteral("transparent"),
                     scoutRgba(withOpacity(m_colors.tertiary, 0.7)), radius));
    }
}

// Paints the card's rounded background in the current surface color with a thin white border, over
// both header and panel.
void TuningDisclosure::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withOpacity(Qt::white, 0.14), 1));
    p.setBrush(withOpacity(m_colors.surface, 0.55));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
}

}  // namespace vaylo
