/*
 * Paints the wheel screen's small widgets with QPainter: the ready card, the winner banner, the
 * pointer readout pill, the workshop backdrop, option rows, the panel frame and the list well. Two
 * local helpers, a stacked glow behind rounded boxes and a gradient-filled circle, give the card,
 * banner, pill and backdrop a shared look. The setters return early when nothing changed, and
 * otherwise update accessible names and schedule a repaint. The banner lays out its own children
 * by hand from its width, and the readout cross-fades between the previous and the current pill as
 * its animation value runs from 0 to 1.
 */
#include "app/screens/wheel/wheel_screen_views.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolButton>
#include <algorithm>

#include "app/services/text_cut.h"
#include "app/services/text_elide.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/widgets/bar_icon_button.h"
#include "app/widgets/clamped_text.h"
#include "app/widgets/decorative_overlay.h"
#include "app/widgets/juice_button.h"
#include "app/widgets/juicy_result_text.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/wheel3d/wheel3d_face_fit.h"
#include "toolkit/ui/animation_controller.h"
#include "toolkit/ui/reduced_motion.h"

namespace vaylo {
namespace {

void paintGlowPanel(QPainter& p, const QRectF& box, double radius, const QColor& glow) {
    // Four translucent rounded rectangles, from 8 px outside the box down to 2 px outside, each at
    // 0.18 of the glow's alpha. They overlap, so the glow is densest next to the box and fades
    // outward.
    for (int i = 4; i >= 1; --i) {
        QColor c = glow;
        c.setAlphaF(glow.alphaF() * 0.18f);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(box.adjusted(-i * 2, -i * 2, i * 2, i * 2), radius + i * 2,
                          radius + i * 2);
    }
}

void paintGradientCircle(QPainter& p, const QRectF& circle, const QColor& color) {
    // The colour runs from 30 % lighter at the top left to the plain colour at the bottom right.
    QLinearGradient g(circle.topLeft(), circle.bottomRight());
    g.setColorAt(0, color.lighter(130));
    g.setColorAt(1, color);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(circle);
}

}  // namespace

QToolButton* wheelIconButton(QWidget* parent, char32_t icon, const QString& tooltip,
                             const QColor& color, int size) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    b->setIcon(glyphIcon(icon, size, color));
    b->setIconSize(QSize(size, size));
    // The button is 20 px larger than its icon, so the default 24 px icon gives a 44×44 button.
    b->setFixedSize(size + 20, size + 20);
    b->setFocusPolicy(Qt::StrongFocus);
    styleIconButton(b, 8);
    return b;
}

WheelReadyCard::WheelReadyCard(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(76);
    setAccessibleName(kIdleTitle);
}

void WheelReadyCard::setValues(const QColor& color, bool busy) {
    // Unchanged values skip both the accessible-name update and the repaint.
    if (color == m_color && busy == m_busy)
        return;
    m_color = color;
    m_busy = busy;
    // The name joins title and line, for example "GRAB THE WHEEL. Drag the rim, rip it, or tap to
    // spin."
    setAccessibleName((busy ? kBusyTitle : kIdleTitle) + QStringLiteral(". ") +
                      (busy ? kBusyLine : kIdleLine));
    update();
}

void WheelReadyCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 6 px inset keeps room around the box for the glow rings painted outside it.
    const QRectF box = QRectF(rect()).adjusted(6, 6, -6, -6);
    paintGlowPanel(p, box, 14, withOpacity(m_color, 0.2));
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, withOpacity(m_color, 0.2));
    fill.setColorAt(1, QColor(0, 0, 0, 112));
    p.setBrush(fill);
    p.setPen(QPen(withOpacity(m_color, 0.52), 1));
    p.drawRoundedRect(box, 14, 14);

    // A 44 px circle 14 px in from the box's left edge, centred vertically, holding the state
    // icon.
    const QRectF circle(box.left() + 14, box.center().y() - 22, 44, 44);
    paintGradientCircle(p, circle, m_color);
    p.setFont(iconFont(24));
    p.setPen(Qt::black);
    p.drawText(circle, Qt::AlignCenter,
               iconText(m_busy ? MaterialIcon::animation : MaterialIcon::touchApp));

    const double x = circle.right() + 14;
    const QRectF lines(x, box.top(), box.right() - x - 12, box.height());
    const QFont first = weightedFont(12, 900, 1.4);
    const QFont second = weightedFont(14, 700);
    const double h1 = QFontMetricsF(first).height();
    const double h2 = QFontMetricsF(second).height();
    // The title, a 4 px gap and the line form one block centred on the box's middle.
    const double top = lines.center().y() - (h1 + 4 + h2) / 2;
    p.setFont(first);
    p.setPen(m_color);
    p.drawText(QRectF(x, top, lines.width(), h1), Qt::AlignLeft | Qt::AlignVCenter,
               m_busy ? kBusyTitle : kIdleTitle);
    p.setFont(second);
    p.setPen(Qt::white);
    // Only the second line is elided to the room left of the circle; the title is drawn as is.
    const QString line = QFontMetricsF(second).elidedText(m_busy ? kBusyLine : kIdleLine,
                                                          Qt::ElideRight, lines.width());
    p.drawText(QRectF(x, top + h1 + 4, lines.width(), h2), Qt::AlignLeft | Qt::AlignVCenter, line);
}

WheelWinnerBanner::WheelWinnerBanner(const QString& winner, const QColor& color, bool accepts,
                                     Actions actions, QWidget* parent)
    : QWidget(parent), m_winner(winner), m_color(color) {
    m_text = new QWidget(this);
    auto* kicker = new QLabel(QStringLiteral("FATE CHOSE"), m_text);
    kicker->setTextFormat(Qt::PlainText);
    kicker->setFont(weightedFont(12, 900));
    QPalette pal = kicker->palette();
    pal.setColor(QPalette::WindowText, color);
    kicker->setPalette(pal);
    kicker->move(0, 0);
    kicker->adjustSize();
    m_result = new JuicyResultText(winner, color, 25, 2, m_text);
    m_share = wheelIconButton(this, MaterialIcon::share, QStringLiteral("Share result"));
    // The action functions are copied into the slots, and an empty function makes the click do
    // nothing.
    QObject::connect(m_share, &QToolButton::clicked, this, [fn = actions.share] {
        if (fn)
            fn();
    });
    // The spin-again button exists only when the opener accepts the winner. m_again stays null
    // otherwise, and later code checks it.
    if (accepts) {
        m_again = wheelIconButton(this, MaterialIcon::refresh, QStringLiteral("Spin again"));
        QObject::connect(m_again, &QToolButton::clicked, this, [fn = actions.spinAgain] {
            if (fn)
                fn();
        });
    }
    m_main = new JuiceButton(actions.main, accepts ? MaterialIcon::map : MaterialIcon::refresh,
                             accepts ? QStringLiteral("GO") : QStringLiteral("AGAIN"),
                             {color, color.lighter(130)}, this);
    m_main->setFocusPolicy(Qt::StrongFocus);
    m_main->setAccessibleName(m_main->label());
    setAccessibleName(QStringLiteral("Fate chose ") + isolatedText(winner));
    setAttribute(Qt::WA_StyledBackground, false);
    // A live region: assistive technology announces the winner when the banner appears.
    QAccessibleEvent announce(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&announce);
}

void WheelWinnerBanner::setActionsEnabled(bool enabled) {
    if (m_again)
        m_again->setEnabled(enabled);
    // The share button is left alone, so sharing works even while the other actions are disabled.
    m_main->setEnabled(enabled);
}

QSize WheelWinnerBanner::sizeHint() const {
    return {460, heightForWidth(460)};
}

int WheelWinnerBanner::heightForWidth(int width) const {
    // Below kCompactWidth the main button sits under the text row, otherwise beside it. With a
    // 48-high main button, width 300 gives 12+72+8+48+12 = 152, and width 460 gives 12+max(80,
    // 48)+12 = 104.
    const bool compact = width < kCompactWidth;
    const int textHeight = 18 + (compact ? 54 : 62);
    const int main = m_main->sizeHint().height();
    return compact ? 12 + textHeight + 8 + main + 12 : 12 + std::max(textHeight, main) + 12;
}

void WheelWinnerBanner::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutParts();
}

void WheelWinnerBanner::layoutParts() {
    const bool compact = isCompact();
    m_result->setMaxFontSize(compact ? 21 : 25);
    const int left = 16, right = 12, top = 12;
    const int mainWidth = std::max(120, m_main->sizeHint().width());
    const int mainHeight = m_main->sizeHint().height();
    // Parts are placed right to left from 12 px inside the right edge. At width 460 with a
    // 120-wide main button and 44-wide icon buttons, x steps 448 → 328 → 324 → 280 → 236, and the
    // text gets 236−16−4 = 216.
    int x = width() - right;
    // The row height matches the text heights used in heightForWidth, so the laid-out row fits the
    // height the banner asked for.
    int rowHeight = compact ? 18 + 54 : std::max(18 + 62, mainHeight);
    if (!compact) {
        x -= mainWidth;
        m_main->setGeometry(x, top + (rowHeight - mainHeight) / 2, mainWidth, mainHeight);
        x -= 4;
    }
    if (m_again) {
        x -= m_again->width();
        m_again->move(x, top + (rowHeight - m_again->height()) / 2);
    }
    x -= m_share->width();
    m_share->move(x, top + (rowHeight - m_share->height()) / 2);
    // The text area keeps at least 10 px, even when the buttons take nearly all the width.
    m_text->setGeometry(left, top, std::max(10, x - left - 4), rowHeight);
    // The result text fills the row below the 18 px kicker line.
    m_result->setGeometry(0, 18, m_text->width(), rowHeight - 18);
    if (compact)
        m_main->setGeometry(left, top + rowHeight + 8, width() - left - right, mainHeight);
}

void WheelWinnerBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
    paintGlowPanel(p, box, 8, withOpacity(m_color, 0.38));
    p.setBrush(QColor(0x0B, 0x0B, 0x12, 240));
    p.setPen(QPen(withOpacity(m_color, 0.9), 2));
    p.drawRoundedRect(box, 8, 8);
}

WheelPointerReadout::WheelPointerReadout(QWidget* parent)
    : QWidget(parent), m_fade(new AnimationController(this, kFadeDuration, this)) {
    DecorativeOverlay::markDecorative(this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The fade starts at 1, so the first pill shows fully and no leaving pill is drawn.
    m_fade->setValue(1);
    connect(m_fade, &AnimationController::valueChanged, this, [this] { update(); });
}

double WheelPointerReadout::fade() const {
    return m_fade->value();
}

void WheelPointerReadout::setValues(int number, const QString& text, const QColor& color) {
    if (number == m_number && text == m_text && color == m_color)
        return;
    // A new number cross-fades from the old pill (a new text or colour alone does not).
    if (number != m_number && m_number > 0 && !reducedMotion()) {
        m_leavingNumber = m_number;
        m_leavingText = m_text;
        m_fade->forward(0.0);
    } else if (number != m_number) {
        // With reduced motion, or when no pill showed before, the new number appears at full
        // opacity at once.
        m_fade->setValue(1);
    }
    m_number = number;
    m_text = text;
    m_color = color;
    setAccessibleName(QStringLiteral("Pointer on option %1, ").arg(number) + isolatedText(text));
    // The name-change event is sent on every change, including a change of text or colour alone.
    QAccessibleEvent announce(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&announce);
    update();
}

void WheelPointerReadout::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double v = m_fade->value();
    // During the fade the old pill is drawn at 1−v under the new one at v. Once v reaches 1 only
    // the new pill remains.
    if (v < 1 && m_leavingNumber > 0) {
        p.setOpacity(1 - v);
        paintPill(p, m_leavingNumber, m_leavingText);
    }
    // Number 0 draws no current pill.
    if (m_number > 0) {
        p.setOpacity(v);
        paintPill(p, m_number, m_text);
    }
}

void WheelPointerReadout::paintPill(QPainter& p, int number, const QString& text) {
    const QFont font = [] {
        QFont f;
        f.setPixelSize(15);
        f.setWeight(QFont::Black);
        return f;
    }();
    const QFontMetricsF metrics(font);
    // Text room is the width less the 34 px circle, a 10 px gap and 32 px of padding, with a floor
    // of 40. A 430-wide readout gives 354.
    const double maxText = std::max(40.0, width() - 34.0 - 10 - 32);
    // At most two lines, the second cut with an ellipsis.
    QStringList lines = wrapWheelText(text, font, maxText, 2).lines;
    if (lines.size() == 2) {
        // The second line restarts at its place in the full text after the first line, so the
        // ellipsis cuts all the remaining text, not just the wrapped fragment. If it is not found,
        // the wrapped line is elided as it is.
        const int rest = text.indexOf(lines[1], text.indexOf(lines[0]) + lines[0].size());
        lines[1] = elideCharacters(rest >= 0 ? text.mid(rest) : lines[1], metrics, maxText);
    }
    double textWidth = 0;
    for (const QString& l : lines)
        textWidth = std::max(textWidth, metrics.horizontalAdvance(l));
    const double lineHeight = metrics.height() * 1.1;
    // The pill is at least 46 high. Each line takes 1.1 font heights plus 12 in total for padding.
    const double pillHeight = std::max(46.0, lines.size() * lineHeight + 12);
    // 6 px inset, 34 px circle, 10 px gap, the text and 18 px on the right, capped at the widget's
    // width.
    const double pillWidth = std::min<double>(width(), 6 + 34 + 10 + textWidth + 18);
    // The pill is centred horizontally and sits on the widget's bottom edge.
    const QRectF pill((width() - pillWidth) / 2, height() - pillHeight, pillWidth, pillHeight);
    paintGlowPanel(p, pill, pillHeight / 2, withOpacity(m_color, 0.25));
    p.setBrush(QColor(0x0B, 0x0B, 0x12, 235));
    p.setPen(QPen(withOpacity(m_color, 0.78), 1.5));
    p.drawRoundedRect(pill, pillHeight / 2, pillHeight / 2);
    const QRectF circle(pill.left() + 6, pill.center().y() - 17, 34, 34);
    paintGradientCircle(p, circle, m_color);
    QFont numberFont = font;
    // Two-digit numbers use 13 px instead of 15 to fit the 34 px circle.
    numberFont.setPixelSize(number >= 10 ? 13 : 15);
    p.setFont(numberFont);
    p.setPen(QColor(0x0B, 0x0B, 0x12));
    p.drawText(circle, Qt::AlignCenter, QString::number(number));
    p.setFont(font);
    p.setPen(Qt::white);
    // The lines are centred vertically in the pill.
    double y = pill.center().y() - lines.size() * lineHeight / 2;
    for (const QString& l : lines) {
        p.drawText(QRectF(circle.right() + 10, y, textWidth + 4, lineHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, l);
        y += lineHeight;
    }
}

WheelWorkshopBackdrop::WheelWorkshopBackdrop(QWidget* parent) : QWidget(parent) {
    DecorativeOverlay::markDecorative(this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WheelWorkshopBackdrop::setColor(const QColor& color) {
    m_color = color;
    update();
}

void WheelWorkshopBackdrop::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The circle is 56 px smaller than the shorter side, so 300×200 gives 144. A widget of 56 or
    // less on either side paints nothing.
    const double side = std::min(width(), height()) - 56.0;
    if (side <= 0)
        return;
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    QRadialGradient g(box.center(), side / 2);
    g.setColorAt(0, withOpacity(m_color, 0.22));
    g.setColorAt(0.62, withOpacity(m_color, 0.05));
    g.setColorAt(1, Qt::transparent);
    paintGlowPanel(p, box, side / 2, withOpacity(m_color, 0.12));
    p.setBrush(g);
    p.setPen(QPen(withOpacity(m_color, 0.34), 3));
    p.drawEllipse(box);
    p.setFont(iconFont(52));
    p.setPen(withOpacity(m_color, 0.72));
    p.drawText(box, Qt::AlignCenter, iconText(MaterialIcon::autoAwesome));
}

WheelOptionRow::WheelOptionRow(int index, const QString& text, const QColor& primary,
                               const QColor& accent, QWidget* parent)
    : QWidget(parent), m_index(index), m_primary(primary), m_accent(accent) {
    auto* row = new QHBoxLayout(this);
    // The 46 px left margin leaves room for the number circle painted at x 10, 24 px wide.
    row->setContentsMargins(46, 4, 4, 4);
    // Long options wrap (inside a word when they must) and end in an ellipsis after a few lines,
    // so a row never grows wider than the list and its remove button stays in view.
    m_text = new ClampedText(text, kMaxTextLines, Qt::white, this);
    m_text->setFont(weightedFont(16, 500));
    m_text->setToolTip(text);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    m_remove = wheelIconButton(this, MaterialIcon::close,
                               QStringLiteral("Remove option %1").arg(index + 1),
                               withOpacity(Qt::white, 0.54), 20);
    row->addWidget(m_remove);
    setMinimumHeight(52);
}

void WheelOptionRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withOpacity(Qt::white, 0.10), 1));
    p.setBrush(withOpacity(Qt::white, 0.05));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    // A 24 px circle centred vertically, holding the 1-based option number.
    const QRectF circle(10, height() / 2.0 - 12, 24, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(m_primary, 0.20));
    p.drawEllipse(circle);
    p.setFont(weightedFont(12, 700));
    p.setPen(m_accent);
    p.drawText(circle, Qt::AlignCenter, QString::number(m_index + 1));
}

WheelPanelFrame::WheelPanelFrame(QWidget* parent) : QWidget(parent) {}

void WheelPanelFrame::setLook(bool wide, const QColor& tertiary) {
    // Unchanged values skip the repaint.
    if (wide == m_wide && tertiary == m_tertiary)
        return;
    m_wide = wide;
    m_tertiary = tertiary;
    update();
}

void WheelPanelFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 66));
    if (m_wide)
        p.fillRect(QRect(0, 0, 1, height()), withOpacity(m_tertiary, 0.24));
    else
        p.fillRect(QRect(0, 0, width(), 1), withOpacity(Qt::white, 0.10));
}

WheelListWell::WheelListWell(QWidget* parent) : QWidget(parent) {}

void WheelListWell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 31));
}

}  // namespace vaylo
