/*
 * Lays out an icon, the wrapping message and a pill in one row, and paints a rounded box behind
 * them in a tone that show() picks. Each show() call restyles every part from the offline flag and
 * the given colors, then makes the widget visible and repaints, so the box and pill follow the
 * latest call.
 */
#include "app/screens/adventure/adventure_search_notice.h"

#include "app/shell/app_fonts.h"
#include "app/widgets/clamped_text.h"
#include "app/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <limits>

namespace vaylo {

LocationSearchNotice::LocationSearchNotice(QWidget* parent)
    : QWidget(parent),
      m_icon(plainLabel(QString(), this)),
      // The message quotes the destination as typed: a word longer than the line breaks inside
      // the box instead of widening the page.
      m_message(new ClampedText(QString(), std::numeric_limits<int>::max(),
                                withOpacity(Qt::white, 0.82), this)),
      m_pill(plainLabel(QStringLiteral("MANUAL READY"), this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(10);
    m_icon->setFont(iconFont(20));
    // The icon stays at the top so a message that wraps onto several lines grows downward beside
    // it, while the pill stays vertically centred.
    layout->addWidget(m_icon, 0, Qt::AlignTop);
    QFont messageFont = m_message->font();
    messageFont.setPixelSize(13);
    messageFont.setWeight(QFont::DemiBold);
    m_message->setFont(messageFont);
    layout->addWidget(m_message, 1);
    layout->addWidget(m_pill, 0, Qt::AlignVCenter);
}

// This overload hides QWidget::show() by name, so through a LocationSearchNotice pointer a message
// must be passed; visibility is set inside with setVisible.
void LocationSearchNotice::show(const QString& message, bool offline, const ScoutColors& colors) {
    // m_tone is kept for paintEvent, which reads it on every repaint; offline picks tertiary,
    // otherwise secondary.
    m_tone = offline ? colors.tertiary : colors.secondary;
    m_icon->setText(iconText(offline ? MaterialIcon::cloudOff : MaterialIcon::editLocation));
    setLabelColor(m_icon, m_tone);
    m_message->setText(message);
    // The pill's text and border share one color through %1: the offline or manual text color.
    m_pill->setStyleSheet(
        QStringLiteral("QLabel { color: %1; border: 1px solid %1; border-radius:"
                       " 9px; padding: 2px 8px; font-size: 10px; font-weight:"
                       " 900; }")
            .arg(scoutRgba(offline ? colors.tertiaryText : colors.secondaryText)));
    setAccessibleName(message);
    setAccessibleDescription(QStringLiteral("live region"));
    setVisible(true);
    update();
}

void LocationSearchNotice::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withOpacity(m_tone, 0.55), 1));
    p.setBrush(withOpacity(m_tone, 0.14));
    // Inset by half a pixel so the one-pixel border lands on whole pixels instead of being clipped
    // at the edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

}  // namespace vaylo
