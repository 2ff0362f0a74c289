/*
 * Builds a centred row of two flat link buttons set between two stretches. The box layout flips
 * between horizontal and vertical as the width changes, and each click opens its address without
 * waiting for the result.
 */
#include "app/widgets/legal_links.h"

#include "app/config/site_links.h"
#include "app/services/consent_service.h"
#include "app/widgets/external_link.h"
#include "toolkit/base/fire_and_forget.h"

namespace vaylo {

LegalLinks::LegalLinks(ChannelClient& client, QWidget* parent)
    : QWidget(parent), m_client(client), m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this)) {
    (void)ConsentService::instance();
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);
    // The stretches on both sides keep the buttons centred in the row.
    m_layout->addStretch(1);
    m_privacy = addLink(QStringLiteral("Privacy Policy"), site_links::kPrivacyPolicy);
    m_terms = addLink(QStringLiteral("Terms"), site_links::kTermsOfService);
    m_layout->addStretch(1);
}

QPushButton* LegalLinks::addLink(const QString& label, const QString& address) {
    auto* button = new QPushButton(label, this);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(label);
    // The address is captured by value, while m_client is used by reference, so the client must
    // outlive the row.
    connect(button, &QPushButton::clicked, this, [this, address] {
        fireAndForget(openExternalLink(this, address, m_client), "LegalLinks");
    });
    m_layout->addWidget(button, 0, Qt::AlignCenter);
    return button;
}

void LegalLinks::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The margins are zero, so the needed width is the two size hints plus the 2-pixel spacing.
    // For hints of 110 and 50 that is 162, and a 150-pixel row stacks the links.
    const int needed = m_privacy->sizeHint().width() + m_terms->sizeHint().width() + 2;
    const auto direction = width() < needed ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    // Changing the direction only when it differs avoids a relayout on every resize.
    if (m_layout->direction() != direction)
        m_layout->setDirection(direction);
}

}  // namespace vaylo
