/*
 * Builds the "build your wheel" dialog and runs it for a wheel screen: four category tiles, an
 * instant-mix tile and a typed-entry field, each of which closes the dialog with its choice. A
 * choice travels out of the dialog as a two-entry QVariantList made by encode, and
 * showOptionWorkshop turns the dialog's result back into a WheelWorkshopChoice with decode, or
 * nullopt when the dialog was closed without one. runOptionWorkshop marks the screen's workshop as
 * open, waits, shows the dialog, appends the chosen texts to the screen's options with a snack-bar
 * message, waits again and clears the mark. The category tiles are re-gridded between two columns
 * and one as the width changes, and heightForWidth corrects for the arrangement the asked width
 * would bring.
 */
#include "app/screens/wheel/option_workshop.h"

#include "app/screens/wheel/wheel_screen.h"
#include "app/services/text_cut.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/shell/label_contrast.h"
#include "app/widgets/label_glyph.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/text_limit.h"
#include "toolkit/base/scheduler.h"
#include "toolkit/ui/content_scroll.h"
#include "toolkit/ui/dialog.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/snack_bar_host.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vaylo {
namespace {

// Height of a tile whose title fits on one line; a wrapped title adds one line spacing per extra
// line, and the workshop's height estimate counts tile rows at this height.
constexpr int kTileHeight = 72;
constexpr int kTileSpacing = 10;

// The category tiles stand two to a row where two fit, one to a row otherwise.
bool workshopTilesInTwoColumns(int width) {
    // The 44 matches the content's left and right margins of 22 each, so two columns start at a
    // width of 474 (474 - 44 = 430) and a width of 473 gives one column.
    return width - 44 >= 430;
}

// A rounded, tappable tile: a circular badge with its icon, a kicker above a title, and a
// trailing icon. A title too long for one line wraps between its words, and the tile grows.
class WorkshopTile : public QAbstractButton {
public:
    WorkshopTile(char32_t icon, QString kicker, QString title, QColor color, char32_t trailing,
                 QString accessible, QWidget* parent)
        : QAbstractButton(parent),
          m_icon(icon),
          m_kicker(std::move(kicker)),
          m_title(std::move(title)),
          m_color(color),
          m_trailing(trailing) {
        setAccessibleName(accessible);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(kTileHeight);
        // Expanding across, Minimum down, with height-for-width on, so the grid asks
        // heightForWidth and lets a tile grow when its title wraps.
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QSize sizeHint() const override { return {200, kTileHeight}; }
    bool hasHeightForWidth() const override { return true; }
    // For example, a title that wraps to two lines gives 72 plus one line spacing of the 15-pixel
    // title font.
    int heightForWidth(int width) const override {
        const int lines = titleLines(width);
        return kTileHeight + (lines - 1) * QFontMetrics(titleFont()).lineSpacing();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        // Focus shows as a thicker, stronger outline, and a pressed tile gets a denser fill.
        p.setPen(QPen(withOpacity(m_color, hasFocus() ? 0.9 : 0.45), hasFocus() ? 2 : 1));
        p.setBrush(withOpacity(m_color, isDown() ? 0.22 : 0.12));
        p.drawRoundedRect(r, 18, 18);
        // The 40-pixel badge sits 14 pixels from the left edge, which with a 12-pixel gap is where
        // kTextLeft (66) begins the text.
        const QRectF badge(14, (height() - 40) / 2.0, 40, 40);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(m_color, 0.22));
        p.drawEllipse(badge);
        p.setFont(iconFont(22));
        p.setPen(m_color);
        p.drawText(badge, Qt::AlignCenter, iconText(m_icon));
        // The kicker and the title stand as one block in the middle of the tile.
        const QFont title = titleFont();
        const QFontMetrics titleMetrics(title);
        const int textWidth = width() - kTextLeft - kTextRight;
        const int titleHeight = titleLines(width()) * titleMetrics.lineSpacing();
        const int kickerHeight = 14;
        // The block is the 14-pixel kicker, a 4-pixel gap and the title lines; for a 72-pixel tile
        // with one title line of spacing 18, top is (72 - 36) / 2 = 18.
        const double top = (height() - (kickerHeight + 4 + titleHeight)) / 2.0;
        QFont kicker = font();
        kicker.setPixelSize(10);
        kicker.setWeight(QFont::Black);
        kicker.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
        p.setFont(kicker);
        p.drawText(QRectF(kTextLeft, top, textWidth, kickerHeight), Qt::AlignLeft | Qt::AlignBottom,
                   m_kicker);
        p.setFont(title);
        p.setPen(Qt::white);
        p.drawText(QRectF(kTextLeft, top + kickerHeight + 4, textWidth, titleHeight),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_title);
        p.setFont(iconFont(22));
        p.setPen(withOpacity(Qt::white, 0.8));
        // The trailing icon takes a 28-pixel box 12 pixels in from the right edge, inside the 44
        // pixels kTextRight keeps free of text.
        p.drawText(QRectF(width() - 40, 0, 28, height()), Qt::AlignCenter, iconText(m_trailing));
    }

private:
    static constexpr int kTextLeft = 66;
    static constexpr int kTextRight = 44;

    QFont titleFont() const {
        QFont title = font();
        title.setPixelSize(15);
        title.setWeight(QFont::Black);
        return title;
    }
    // The lines the title takes at that tile width, broken between words.
    int titleLines(int width) const {
        const QFontMetrics metrics(titleFont());
        // The width is held at 1 or more so a tile not yet laid out still measures, and the
        // 10000-pixel height keeps the bounding rectangle from being clipped.
        const QRect bounds =
            metrics.boundingRect(QRect(0, 0, std::max(1, width - kTextLeft - kTextRight), 10000),
                                 Qt::AlignLeft | Qt::TextWordWrap, m_title);
        // Rounding the wrapped height over the line spacing gives the line count; an empty title
        // still counts as one line.
        return std::max(1, int(std::lround(double(bounds.height()) / metrics.lineSpacing())));
    }

    char32_t m_icon;
    QString m_kicker;
    QString m_title;
    QColor m_color;
    char32_t m_trailing;
};

}  // namespace

// freeSlots is used only for the free-slot line at the bottom; the grid and the content widget
// start without a parent and are taken over by the layout and the ContentScroll.
OptionWorkshop::OptionWorkshop(QColor accent, QColor darkLabel, int freeSlots, QWidget* parent)
    : QWidget(parent),
      m_accent(accent),
      m_grid(new QGridLayout()),
      m_content(new QWidget()),
      m_entry(new QLineEdit(this)),
      m_send(new QToolButton(this)) {
    setAccessibleName(QStringLiteral("BUILD YOUR WHEEL"));
    setAttribute(Qt::WA_TranslucentBackground);
    // The content scrolls inside the rounded frame where the window is too low for it.
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    m_scroll = new ContentScroll(m_content, this);
    frame->addWidget(m_scroll);
    auto* layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(22, 20, 22, 20);
    layout->setSpacing(14);

    // 1. Header.
    auto* header = new QHBoxLayout();
    auto* badge = styledLabel(iconText(MaterialIcon::autoAwesome), this, m_accent, 24, 400);
    badge->setFont(iconFont(24));
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(
        QStringLiteral("color: %1; background: %2; border-radius: 22px;")
            .arg(m_accent.name(), withOpacity(m_accent, 0.22).name(QColor::HexArgb)));
    header->addWidget(badge, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout();
    // The heading wraps between its words where the dialog is narrow.
    auto* heading = styledLabel(QStringLiteral("BUILD YOUR WHEEL"), this, Qt::white, 22, 900);
    heading->setWordWrap(true);
    titles->addWidget(heading);
    auto* subtitle =
        styledLabel(QStringLiteral("Add a spark, choose a category, or build an instant mix."),
                    this, withOpacity(Qt::white, 0.7), 14, 400);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    auto* close = new QToolButton(this);
    close->setToolTip(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setIcon(glyphIcon(MaterialIcon::close, 22, Qt::white));
    close->setAutoRaise(true);
    close->setFixedSize(40, 40);
    // Closing with an empty QVariant makes decode return nullopt, so the caller sees no choice.
    connect(close, &QToolButton::clicked, this, [this] { closeWith(QVariant()); });
    header->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(header);

    // 2. Category tiles; 3. the instant wheel.
    struct TileSpec {
        char32_t icon;
        const char* kicker;
        const char* title;
        QRgb color;
        WheelWorkshopKind kind;
    };
    // placeTiles relies on these four being the first four entries of m_tiles, in this order.
    const TileSpec specs[] = {
        {MaterialIcon::casino, "ANYTHING", "Surprise me", 0xFFFFD34E, WheelWorkshopKind::surprise},
        {MaterialIcon::restaurant, "EAT", "Random food", 0xFFFF866E, WheelWorkshopKind::food},
        {MaterialIcon::explore, "GO", "Random place", 0xFF61E7D3, WheelWorkshopKind::place},
        {MaterialIcon::rocketLaunch, "DO", "Thing to do", 0xFF9E8BFF, WheelWorkshopKind::activity},
    };
    m_grid->setSpacing(kTileSpacing);
    for (const TileSpec& spec : specs) {
        const QString title = QString::fromLatin1(spec.title);
        auto* tile = new WorkshopTile(spec.icon, QString::fromLatin1(spec.kicker), title,
                                      QColor::fromRgba(spec.color), MaterialIcon::addCircle,
                                      title + QStringLiteral(", add one option"), this);
        const WheelWorkshopKind kind = spec.kind;
        // The kind is captured by value, so each tile keeps its own category after the loop ends.
        connect(tile, &QAbstractButton::clicked, this, [this, kind] { choose(kind); });
        m_tiles.push_back(tile);
    }
    layout->addLayout(m_grid);
    auto* instant = new WorkshopTile(
        MaterialIcon::bolt, QStringLiteral("INSTANT WHEEL"),
        QStringLiteral("Add a random 3–6 option mix"), m_accent, MaterialIcon::arrowForward,
        QStringLiteral("Add a balanced random mix of three to six options"), this);
    // The instant tile is pushed fifth and sits in the main layout at full width, so placeTiles,
    // which touches only indices 0 to 3, never moves it.
    connect(instant, &QAbstractButton::clicked, this, [this] { choose(WheelWorkshopKind::mix); });
    m_tiles.push_back(instant);
    layout->addWidget(instant);
    // The first placement uses m_twoColumns as it stands before any resize; resizeEvent re-places
    // the tiles once the width is known.
    placeTiles();

    // 4. Divider.
    auto* divider = new QHBoxLayout();
    auto line = [this] {
        auto* l = new QFrame(this);
        l->setFrameShape(QFrame::HLine);
        l->setStyleSheet(QStringLiteral("color: rgba(255,255,255,40);"));
        return l;
    };
    divider->addWidget(line(), 1);
    divider->addWidget(styledLabel(QStringLiteral("OR TYPE YOUR OWN"), this,
                                   withOpacity(Qt::white, 0.6), 11, 800));
    divider->addWidget(line(), 1);
    layout->addLayout(divider);

    // 5. The entry.
    auto* entryRow = new QHBoxLayout();
    m_entry->setPlaceholderText(QStringLiteral("Enter your own option"));
    m_entry->setAccessibleName(QStringLiteral("Enter your own option"));
    limitCharacters(m_entry, kManualOptionLength);
    m_entry->addAction(glyphIcon(MaterialIcon::edit, 20, withOpacity(Qt::white, 0.7)),
                       QLineEdit::LeadingPosition);
    m_entry->setMinimumHeight(48);
    m_entry->setStyleSheet(
        QStringLiteral("QLineEdit { color: white; background: rgba(255,255,255,20);"
                       " border: 1px solid %1; border-radius: 14px;"
                       " padding: 0 10px; font-size: 15px; }")
            .arg(withOpacity(m_accent, 0.6).name(QColor::HexArgb)));
    entryRow->addWidget(m_entry, 1);
    m_send->setToolTip(QStringLiteral("Add typed option"));
    m_send->setAccessibleName(QStringLiteral("Add typed option"));
    m_send->setFixedSize(48, 48);
    m_send->setEnabled(false);
    // The arrow sits on the accent like a label: white only where white reads on it.
    m_send->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; color: %2; border-radius: 24px; }"
                       "QToolButton:disabled { background: rgba(255,255,255,30);"
                       " color: rgba(255,255,255,115); }")
            .arg(m_accent.name(), labelColorOn({m_accent}, darkLabel, LabelSize::normal).name()));
    setLabelGlyph(m_send, MaterialIcon::arrowForward, 24);
    entryRow->addWidget(m_send);
    layout->addLayout(entryRow);
    auto* entryCounter = new TextLimitCounter(m_entry, kManualOptionLength, this);
    entryCounter->setObjectName(QStringLiteral("workshopEntryCounter"));
    layout->addWidget(entryCounter);
    // The send button follows the text: enabled only while it is not blank and no submit is under
    // way.
    connect(m_entry, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_send->setEnabled(!isBlankText(text) && !m_submitting);
    });
    // Enter passes the field's text, while the button passes nothing, so submitManual reads the
    // field itself.
    connect(m_entry, &QLineEdit::returnPressed, this, [this] { submitManual(m_entry->text()); });
    connect(m_send, &QToolButton::clicked, this, [this] { submitManual(); });

    // 6. Free slots.
    auto* free = styledLabel(freeSlotLine(freeSlots), this, withOpacity(Qt::white, 0.7), 13, 600);
    free->setAlignment(Qt::AlignCenter);
    layout->addWidget(free);
}

// Removing all four first lets them go back in the new arrangement; in two columns i / 2 and i % 2
// give cells (0,0), (0,1), (1,0) and (1,1).
void OptionWorkshop::placeTiles() {
    for (int i = 0; i < 4; ++i)
        m_grid->removeWidget(m_tiles[static_cast<std::size_t>(i)]);
    for (int i = 0; i < 4; ++i) {
        QWidget* tile = m_tiles[static_cast<std::size_t>(i)];
        if (m_twoColumns)
            m_grid->addWidget(tile, i / 2, i % 2);
        else
            m_grid->addWidget(tile, i, 0);
    }
}

void OptionWorkshop::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool two = workshopTilesInTwoColumns(width());
    // Tiles are moved only when the arrangement flips, not on every resize.
    if (two != m_twoColumns) {
        m_twoColumns = two;
        placeTiles();
    }
}

int OptionWorkshop::heightForWidth(int width) const {
    // The content's layout holds the tiles as they stand now; at `width` they may stand in the
    // other arrangement.
    const int rowsThen = workshopTilesInTwoColumns(width) ? 2 : 4;
    const int rowsNow = m_twoColumns ? 2 : 4;
    // For example, with two columns now and a width of 400 asked (one column then), 4 - 2 = 2
    // extra rows add 2 * 82 = 164 pixels to what the scroll reports.
    return m_scroll->heightForWidth(width) + (rowsThen - rowsNow) * (kTileHeight + kTileSpacing);
}

QSize OptionWorkshop::sizeHint() const {
    // At 560 the content is 516 wide after margins, so the hint is taken for the two-column
    // arrangement.
    return {560, heightForWidth(560)};
}

void OptionWorkshop::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, height());
    // The dialog paints its own fixed dark gradient and accent outline; the translucent-background
    // attribute and the transparent dialog background let the rounded corners show what lies
    // behind.
    fill.setColorAt(0, QColor(0xFF1F1B2E));
    fill.setColorAt(1, QColor(0xFF121019));
    p.setBrush(fill);
    p.setPen(QPen(withOpacity(m_accent, 0.7), 1.5));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 28, 28);
}

void OptionWorkshop::keyPressEvent(QKeyEvent* event) {
    // Escape closes without a choice, the same as the Close button.
    if (event->key() == Qt::Key_Escape) {
        closeWith(QVariant());
        return;
    }
    QWidget::keyPressEvent(event);
}

void OptionWorkshop::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Typing goes straight to the entry; the tiles stay a Tab away.
    QTimer::singleShot(0, m_entry, [entry = QPointer<QLineEdit>(m_entry)] {
        if (entry)
            entry->setFocus();
    });
}

void OptionWorkshop::closeWith(const QVariant& result) {
    if (Navigator* nav = Navigator::of(this))
        nav->close(this, result);
}

void OptionWorkshop::choose(WheelWorkshopKind kind) {
    closeWith(encode({kind, QString()}));
}

void OptionWorkshop::submitManual(std::optional<QString> text) {
    // Only the first submit counts; later ones return here until the dialog closes.
    if (m_submitting)
        return;
    const QString trimmed = trimmedText(text.value_or(m_entry->text()));
    if (trimmed.isEmpty())
        return;
    m_submitting = true;
    m_send->setEnabled(false);
    m_entry->clearFocus();
    // Closed at the end of this turn, once, even when the key and the button fire together.
    QTimer::singleShot(0, this, [this, trimmed] {
        closeWith(encode({WheelWorkshopKind::manual, trimmed}));
    });
}

QVariant OptionWorkshop::encode(const WheelWorkshopChoice& choice) {
    // The kind goes as its integer value followed by the text, which is empty for every kind but
    // manual.
    return QVariantList{static_cast<int>(choice.kind), choice.text};
}

std::optional<WheelWorkshopChoice> OptionWorkshop::decode(const QVariant& result) {
    const QVariantList list = result.toList();
    // Anything but exactly two entries, such as the empty result of Close or Escape, gives no
    // choice.
    if (list.size() != 2)
        return std::nullopt;
    const int kind = list[0].toInt();
    // Only kind values from 0 through the value of mix are accepted; any other integer gives no
    // choice.
    if (kind < 0 || kind > static_cast<int>(WheelWorkshopKind::mix))
        return std::nullopt;
    return WheelWorkshopChoice{static_cast<WheelWorkshopKind>(kind), list[1].toString()};
}

QCoro::Task<std::optional<WheelWorkshopChoice>> showOptionWorkshop(QWidget* context, QColor accent,
                                                                   QColor darkLabel,
                                                                   int freeSlots) {
    DialogOptions options;
    options.background = Qt::transparent;
    // The workshop has no parent here; showDialog receives it for the given context.
    auto* workshop = new OptionWorkshop(accent, darkLabel, freeSlots);
    auto shown = showDialog(context, workshop, options);
    const QVariant result = co_await shown;
    co_return OptionWorkshop::decode(result);
}

QCoro::Task<> runOptionWorkshop(WheelScreen& screen, Scheduler& timers, QColor accent,
                                QColor darkLabel) {
    // The dialog is the screen's child: closing the screen resumes this from its destructor.
    const LifetimeGuard::Token alive = screen.lifetime();
    WheelScreen* self = &screen;
    screen.setWorkshopOpen(true);
    // The stage leaves first; the dialog follows once the backdrop has been drawn.
    co_await sleepFor(timers, 16 + 100);
    if (!alive)
        co_return;
    auto shown = showOptionWorkshop(self, accent, darkLabel,
                                    kMaxWheelOptions - static_cast<int>(self->options().size()));
    const std::optional<WheelWorkshopChoice> choice = co_await shown;
    if (!alive)
        co_return;
    if (choice) {
        // The texts come from the choice, the screen's current options and its random source.
        const QStringList texts = textsForChoice(*choice, self->options(), self->random());
        AppendOutcome outcome;
        // The options change only through editOptions' callback, and the message is shown only
        // when editOptions reports an edit.
        const bool edited = self->editOptions(
            [&](QStringList& options) { outcome = appendOptions(options, texts); });
        if (edited) {
            if (SnackBarHost* bars = SnackBarHost::of(self))
                bars->showMessage(outcome.message);
        }
    }
    // The workshop mark is cleared 300 milliseconds later, also after a cancel, and only if the
    // screen still exists.
    co_await sleepFor(timers, 300);
    if (alive)
        self->setWorkshopOpen(false);
}

}  // namespace vaylo
