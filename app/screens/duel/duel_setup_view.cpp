/*
 * Builds the content of the duel setup screen and lays it out again when the window's shape
 * changes. resizeEvent measures the space: the logical DPI scale, whether an on-screen keyboard is
 * showing, and the height below the bar. It passes these to layoutFor, and rebuild runs only when
 * the resulting Layout differs from the current one. rebuild deletes the old content and builds
 * either buildWide's side panel with two cards or buildColumn's single column, each inside a
 * scroll area. The two name fields come from outside and outlive each build: rebuild takes them
 * back before the delete, then restores their focus, caret and selection. The DUEL button and
 * Return in either field both call onStart.
 */
#include "app/screens/duel/duel_setup_view.h"

#include "app/screens/duel/duel_icons.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/shell/material_colors.h"
#include "app/widgets/animated_value.h"
#include "app/widgets/clamped_text.h"
#include "app/widgets/juice_title.h"
#include "app/widgets/screen_parts.h"
#include "app/widgets/text_limit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vaylo {
namespace {

using namespace material;

// A circle with a light-blue-to-pink gradient and a lightning icon.
class Emblem : public QWidget {
public:
    // rect() is square, so drawEllipse(rect()) draws a circle. The icon font at half the diameter
    // (34 px for 68) keeps the bolt well inside it.
    Emblem(int diameter, QWidget* parent) : QWidget(parent) { setFixedSize(diameter, diameter); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, color(lightBlueAccent));
        g.setColorAt(1, color(pinkAccent));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(rect());
        p.setPen(Qt::white);
        p.setFont(iconFont(width() / 2));
        p.drawText(rect(), Qt::AlignCenter, iconText(duel_icons::bolt));
    }
};

// The "VS" badge: a gradient pill (or circle) that scales in from 0.82 with an overshoot.
class VsBadge : public QWidget {
public:
    // The scale starts at 0.82, and animateTo(1.0) eases it up over 520 ms on an easeOutBack
    // curve. The callback calls update() on each step, so paintEvent redraws at the current value.
    VsBadge(QSize size, bool circle, QWidget* parent)
        : QWidget(parent),
          m_circle(circle),
          m_scale(new AnimatedValue(this, 0.82, std::chrono::milliseconds(520), Curve::easeOutBack,
                                    [this] { update(); })) {
        setFixedSize(size);
        m_scale->animateTo(1.0);
        setAccessibleName(QStringLiteral("VS"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double s = m_scale->value();
        // Moving the origin to the centre before scaling makes the badge grow about its middle.
        // box is then the widget's full size, centred on that origin.
        p.translate(width() / 2.0, height() / 2.0);
        p.scale(s, s);
        const QRectF box(-width() / 2.0, -height() / 2.0, width(), height());
        QLinearGradient g(box.topLeft(), box.bottomRight());
        g.setColorAt(0, color(lightBlueAccent));
        g.setColorAt(1, color(pinkAccent));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        // A radius of half the short side rounds the ends fully: the 52x38 pill gets 19. The 54x54
        // circle gets 27, which turns the rounded rect into a circle.
        const double r = m_circle ? box.width() / 2 : box.height() / 2;
        p.drawRoundedRect(box, r, r);
        QFont f = font();
        // The text is 42% of the box height, truncated: 48 gives 20 px and 38 gives 15 px.
        f.setPixelSize(static_cast<int>(box.height() * 0.42));
        f.setWeight(QFont::Black);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(box, Qt::AlignCenter, QStringLiteral("VS"));
    }

private:
    bool m_circle;
    AnimatedValue* m_scale;
};

// Builds one tip: an icon glyph on the left and wrapping text that fills the rest of the width.
// compact shrinks the glyph from 20 to 18 px and the text from 14 to 13 px.
QWidget* tipRow(char32_t icon, QRgb iconColor, const QString& text, bool compact, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    auto* glyph = plainLabel(iconText(icon), row, color(iconColor));
    glyph->setFont(iconFont(compact ? 18 : 20));
    glyph->setAlignment(Qt::AlignTop);
    // Whole at every width: two lines cut the first tip in the narrow side panel. The limit only
    // guards against a pathological width.
    auto* label = new ClampedText(text, 6, color(0xFFFFFFFF, 0.78), row);
    QFont font = label->font();
    font.setPixelSize(compact ? 13 : 14);
    label->setFont(font);
    // Top alignment keeps the glyph beside the first line when the text wraps, and the stretch of
    // 1 gives the label all the spare width.
    h->addWidget(glyph, 0, Qt::AlignTop);
    h->addWidget(label, 1);
    return row;
}

// Builds the framed how-to-play panel with its heading and three tips. compact trims the vertical
// margins from 14 to 10 and the spacing from 8 to 6.
QWidget* howToPlay(bool compact, QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("howToPlay"));
    // The id selector applies the background, border and radius only to the panel itself, so its
    // labels do not each get a box.
    panel->setStyleSheet(
        QStringLiteral("#howToPlay { background: rgba(255,255,255,15);"
                       " border: 1px solid rgba(255,255,255,30);"
                       " border-radius: 16px; }"));
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(14, compact ? 10 : 14, 14, compact ? 10 : 14);
    v->setSpacing(compact ? 6 : 8);
    v->addWidget(plainLabel(QStringLiteral("HOW TO PLAY"), panel, color(0xFFFFFFFF, 0.7),
                            compact ? 12 : 13, QFont::Black));
    v->addWidget(tipRow(duel_icons::adsClick, lightBlueAccent,
                        QStringLiteral("Hit the puck through any part of the glowing edge behind "
                                       "your opponent. First goal decides."),
                        compact, panel));
    v->addWidget(tipRow(duel_icons::fire, orangeAccent,
                        QStringLiteral("Every clean hit turns up the speed."), compact, panel));
    v->addWidget(tipRow(duel_icons::flashOff, pinkAccent,
                        QStringLiteral("Miss the puck and you are briefly stunned."), compact,
                        panel));
    return panel;
}

// Selects the whole name whenever the field is tapped, so typing replaces it.
class SelectAllOnTap : public QObject {
public:
    using QObject::QObject;

protected:
    // On a press or a focus-in, the select-all is queued on a zero timer so it runs after the line
    // edit has handled the event, which would otherwise place the caret and drop the selection.
    // The timer's context is the edit, so the call is dropped if the edit is destroyed first.
    // Returning false still lets the field see the event.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn) {
            if (auto* edit = qobject_cast<QLineEdit*>(watched))
                QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
        }
        return false;
    }
};

}  // namespace

// Wide needs a width of at least 760, more than 1.18 times the height, and no on-screen keyboard;
// a wide layout never compacts or scrolls. Example: 1024 by 700 is wide, since 1.18 x 700 = 826.
// 800 by 700 is not, and it becomes a compact column because the height is under 720.
DuelSetupView::Layout DuelSetupView::layoutFor(double width, double height, double textScale,
                                               bool keyboard) {
    Layout l;
    l.wide = width >= 760 && width > 1.18 * height && !keyboard;
    if (l.wide)
        return l;
    l.compact = height < 720 || width < 420 || textScale > 1.15;
    // Any keyboard makes the column scroll. Large text alone does so only below 600 of height: a
    // scale of 1.25 scrolls at 560 but not at 640.
    l.scrolls = height < 430 || keyboard || (textScale > 1.2 && height < 600);
    return l;
}

// The placeholder colour goes through the palette, at half the hint colour's opacity. The style
// sheet tints the box with alpha 26 of 255 for the fill, 102 for the border and 200 for the
// thicker focus border. Each %1, %2 and %3 is replaced wherever it appears, so one colour drives
// all three rgba values.
void DuelSetupView::styleOptionField(QLineEdit* field, const QColor& c, const QColor& hint,
                                     bool compact) {
    field->setAlignment(Qt::AlignCenter);
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, withOpacity(hint, 0.5));
    palette.setColor(QPalette::Text, Qt::white);
    field->setPalette(palette);
    field->setStyleSheet(
        QStringLiteral("QLineEdit { background: rgba(%1,%2,%3,26); color: white;"
                       " border: 1px solid rgba(%1,%2,%3,102); border-radius: 14px;"
                       " padding: 10px 12px; font-size: %4px; font-weight: 700; }"
                       "QLineEdit:focus { border: 2px solid rgba(%1,%2,%3,200); }")
            .arg(c.red())
            .arg(c.green())
            .arg(c.blue())
            .arg(compact ? 20 : 22));
}

DuelSetupView::DuelSetupView(QLineEdit* first, QLineEdit* second, std::function<void()> onStart,
                             std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), m_first(first), m_second(second), m_onStart(std::move(onStart)) {
    setAccessibleName(QStringLiteral("Duel setup"));
    auto* filter = new SelectAllOnTap(this);
    first->installEventFilter(filter);
    second->installEventFilter(filter);
    first->setPlaceholderText(QStringLiteral("Option A"));
    second->setPlaceholderText(QStringLiteral("Option B"));
    first->setAccessibleName(QStringLiteral("Option A"));
    second->setAccessibleName(QStringLiteral("Option B"));
    // Return in either field starts the duel just as the DUEL button does.
    connect(first, &QLineEdit::returnPressed, this, [this] { m_onStart(); });
    connect(second, &QLineEdit::returnPressed, this, [this] { m_onStart(); });

    m_bar = new QWidget(this);
    auto* bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(4, 4, 4, 4);
    auto* back = barIconButton(duel_icons::arrowBack, QStringLiteral("Back"), m_bar);
    m_back = back;
    // onBack is moved into the lambda rather than kept as a member, because only the back button
    // calls it.
    connect(back, &QToolButton::clicked, this, [onBack = std::move(onBack)] { onBack(); });
    bar->addWidget(back);
    bar->addWidget(new JuiceTitle(QStringLiteral("Decision Duel"), color(pinkAccent), m_bar), 1);
    // This space on the right, opposite the back button, keeps the stretched title from leaning to
    // one side.
    bar->addSpacing(48);
}

DuelSetupView::~DuelSetupView() {
    // The fields belong to the screen: hand back the ones still placed here (a newer setup view
    // may already hold them) before the layout's widgets go.
    for (QLineEdit* field : {m_first.data(), m_second.data()}) {
        // isAncestorOf skips a field that a newer setup view has already taken, so this view never
        // pulls it out of that one.
        if (field && isAncestorOf(field)) {
            field->hide();
            field->setParent(parentWidget());
        }
    }
}

// The text scale is the logical DPI over 96, so 120 DPI gives 1.25. The content is rebuilt only on
// the first resize or when the layout changes; any other resize just moves the 56-pixel bar and
// the content.
void DuelSetupView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const double scale = logicalDpiY() / 96.0;
    const QInputMethod* input = QGuiApplication::inputMethod();
    // A keyboard counts only when the input method is visible and reports a non-empty area.
    const bool keyboard = input && input->isVisible() && !input->keyboardRectangle().isEmpty();
    const Layout l = layoutFor(width(), height() - 56, scale, keyboard);
    if (!m_built || !(l == m_layout))
        rebuild(l);
    m_bar->setGeometry(0, 0, width(), 56);
    if (m_content)
        m_content->setGeometry(0, 56, width(), height() - 56);
}

void DuelSetupView::rebuild(Layout layout) {
    // Moving a field to a new parent takes its focus away: note who had it, and where the caret
    // and selection were, to give them back after the move.
    QLineEdit* focused = nullptr;
    for (QLineEdit* field : {m_first.data(), m_second.data()}) {
        if (field && field->hasFocus())
            focused = field;
    }
    const int cursor = focused ? focused->cursorPosition() : 0;
    // A selectionStart of -1 marks that the field had only a caret and no selection.
    const int selectionStart = focused ? focused->selectionStart() : -1;
    const int selectionLength = focused ? focused->selectionLength() : 0;

    m_layout = layout;
    m_built = true;
    if (focused)
        focused->clearFocus();  // else it moves on to the next field while the fields move
    // Both fields must belong to this view before the old content is deleted, because they sit
    // inside it and would be deleted with it.
    for (QLineEdit* field : {m_first.data(), m_second.data()})
        field->setParent(this);
    delete m_content;
    m_content = layout.wide ? buildWide() : buildColumn(layout);
    m_content->setGeometry(0, 56, width(), height() - 56);
    m_content->show();
    // setParent hides a widget, so the fields are shown again here.
    m_first->show();
    m_second->show();
    // The reading order, whichever panel was built first.
    setTabOrder(m_back, m_first);
    setTabOrder(m_first, m_second);
    // m_duel now points at the button just built, since the old one went with the old content.
    if (m_duel)
        setTabOrder(m_second, m_duel);

    if (focused) {
        focused->setFocus(Qt::OtherFocusReason);
        // After the select-all that a focus-in queues.
        QTimer::singleShot(0, focused, [focused, cursor, selectionStart, selectionLength] {
            // A saved selection, such as start 2 with length 3, is put back. Otherwise the caret
            // returns to its saved place, which replaces the queued select-all.
            if (selectionStart >= 0 && selectionLength > 0)
                focused->setSelection(selectionStart, selectionLength);
            else
                focused->setCursorPosition(cursor);
        });
    }
}

// Adding the field to the holder's layout makes the holder its parent, which is why rebuild takes
// the fields back before deleting the content.
QWidget* DuelSetupView::fieldWithCounter(QLineEdit* field, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* v = new QVBoxLayout(holder);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    v->addWidget(field);
    auto* counter = new TextLimitCounter(field, kChoiceTextLimit, holder);
    counter->setObjectName(QStringLiteral("duelNameCounter"));
    v->addWidget(counter);
    return holder;
}

// Builds the single column, at most 680 wide, with side margins of 16 below a width of 420 and 24
// otherwise. layout.compact switches every part to its smaller sizes.
QWidget* DuelSetupView::buildColumn(Layout layout) {
    const bool compact = layout.compact;
    auto* column = new QWidget();
    column->setMaximumWidth(680);
    auto* v = new QVBoxLayout(column);
    const int margin = width() < 420 ? 16 : 24;
    v->setContentsMargins(margin, compact ? 8 : 16, margin, 16);
    v->setSpacing(compact ? 10 : 16);
    // A scrolling column drops the emblem to save height.
    if (!layout.scrolls)
        v->addWidget(new Emblem(compact ? 52 : 68, column), 0, Qt::AlignHCenter);
    auto* prompt = plainLabel(QStringLiteral("Name your two options, then duel it out!"), column,
                              color(0xFFFFFFFF, 0.5), compact ? 14 : 16);
    prompt->setAlignment(Qt::AlignCenter);
    prompt->setWordWrap(true);
    v->addWidget(prompt);
    // The fields are restyled on every build because compact changes their text size; the first is
    // blue, the second red.
    styleOptionField(m_first, color(blue500), color(blue200), compact);
    styleOptionField(m_second, color(red500), color(red200), compact);
    v->addWidget(fieldWithCounter(m_first, column));
    v->addWidget(new VsBadge(compact ? QSize(52, 38) : QSize(64, 48), false, column), 0,
                 Qt::AlignHCenter);
    v->addWidget(fieldWithCounter(m_second, column));
    v->addWidget(howToPlay(compact, column));
    // A column that fits pushes DUEL to the bottom with a stretch, while a scrolling one gets a
    // fixed 16-pixel gap instead.
    if (layout.scrolls)
        v->addSpacing(16);
    else
        v->addStretch(1);
    auto* duel = solidButton(QStringLiteral("DUEL"), color(red700), compact ? 52 : 60, column);
    connect(duel, &QPushButton::clicked, this, [this] { m_onStart(); });
    v->addWidget(duel);
    m_duel = duel;

    auto* holder = new QWidget();
    auto* h = new QHBoxLayout(holder);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(column, 1, Qt::AlignHCenter);
    // The column is at least as wide as the view, up to 680: a 500-wide view gives 500 and a
    // 900-wide view gives 680.
    column->setMinimumWidth(std::min(680, width()));
    // Whatever the thresholds say, a column taller than the window scrolls rather than squeezing
    // its texts (the tips were cut at small heights).
    auto* scroll = transparentScrollArea(this);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(holder);
    return scroll;
}

// Builds the wide layout: a 270-pixel side panel holding the emblem, a headline, the compact tips
// and DUEL, then the blue and red contender cards with a round VS badge between them.
QWidget* DuelSetupView::buildWide() {
    auto* row = new QWidget();
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(24, 8, 24, 24);
    h->setSpacing(20);

    auto* side = new QFrame(row);
    side->setObjectName(QStringLiteral("duelSide"));
    side->setStyleSheet(
        QStringLiteral("#duelSide { background: rgba(10,10,20,190);"
                       " border-radius: 24px; }"));
    side->setFixedWidth(270);
    auto* sv = new QVBoxLayout(side);
    sv->setContentsMargins(18, 20, 18, 18);
    sv->setSpacing(10);
    sv->addWidget(new Emblem(52, side), 0, Qt::AlignLeft);
    sv->addWidget(
        plainLabel(QStringLiteral("ONE PUCK. TWO FATES."), side, Qt::white, 16, QFont::Black));
    auto* sub = plainLabel(QStringLiteral("Score through the opposite goal to decide."), side,
                           color(0xFFFFFFFF, 0.65), 14);
    sub->setWordWrap(true);
    sv->addWidget(sub);
    sv->addWidget(howToPlay(true, side));
    sv->addStretch(1);
    auto* duel = solidButton(QStringLiteral("DUEL"), color(pink700), 52, side, duel_icons::bolt);
    connect(duel, &QPushButton::clicked, this, [this] { m_onStart(); });
    sv->addWidget(duel);
    m_duel = duel;
    h->addWidget(side);

    // Builds one contender card around a field. blue selects the blue shades and texts, otherwise
    // the red ones, matching the column's colours. Fields here are always styled compact, at 20
    // px.
    auto card = [&](QLineEdit* field, bool blue) {
        const QColor c = color(blue ? blue500 : red500);
        auto* frame = new QFrame(row);
        frame->setObjectName(QStringLiteral("contender"));
        frame->setStyleSheet(QStringLiteral("#contender { background: rgba(%1,%2,%3,40);"
                                            " border: 1px solid rgba(%1,%2,%3,110);"
                                            " border-radius: 24px; }")
                                 .arg(c.red())
                                 .arg(c.green())
                                 .arg(c.blue()));
        auto* v = new QVBoxLayout(frame);
        v->setContentsMargins(20, 24, 20, 24);
        v->setSpacing(14);
        v->addStretch(1);
        auto* icon = plainLabel(iconText(blue ? duel_icons::expandMore : duel_icons::expandLess),
                                frame, color(blue ? blue200 : red200));
        icon->setFont(iconFont(40));
        icon->setAlignment(Qt::AlignCenter);
        v->addWidget(icon);
        auto* title =
            plainLabel(blue ? QStringLiteral("BLUE CONTENDER") : QStringLiteral("RED CONTENDER"),
                       frame, Qt::white, 16, QFont::Black);
        title->setAlignment(Qt::AlignCenter);
        v->addWidget(title);
        styleOptionField(field, c, color(blue ? blue200 : red200), true);
        v->addWidget(fieldWithCounter(field, frame));
        auto* line = plainLabel(
            blue ? QStringLiteral("Attack the red goal") : QStringLiteral("Attack the blue goal"),
            frame, color(0xFFFFFFFF, 0.6), 14);
        line->setAlignment(Qt::AlignCenter);
        v->addWidget(line);
        v->addStretch(1);
        return frame;
    };
    // Both cards get a stretch of 1, so they split the width left after the side panel and the
    // badge equally.
    h->addWidget(card(m_first, true), 1);
    h->addWidget(new VsBadge(QSize(54, 54), true, row), 0, Qt::AlignVCenter);
    h->addWidget(card(m_second, false), 1);
    // A low wide window scrolls the row rather than squeezing the side panel's texts.
    auto* scroll = transparentScrollArea(this);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(row);
    return scroll;
}

void DuelSetupView::paintEvent(QPaintEvent*) {
    // The screen paints the page background beneath.
    QPainter p(this);
    // A blue tint fades from the top edge to the middle and a red one from the bottom edge to the
    // middle, each at 30% opacity, matching the first field's blue and the second's red.
    QLinearGradient top(0, 0, 0, height() / 2.0);
    top.setColorAt(0, color(blue900, 0.3));
    top.setColorAt(1, Qt::transparent);
    p.fillRect(QRectF(0, 0, width(), height() / 2.0), top);
    QLinearGradient bottom(0, height(), 0, height() / 2.0);
    bottom.setColorAt(0, color(red900, 0.3));
    bottom.setColorAt(1, Qt::transparent);
    p.fillRect(QRectF(0, height() / 2.0, width(), height() / 2.0), bottom);
}

}  // namespace vaylo
