// The centred row of the two legal links, "Privacy Policy" and "Terms", each opening its page of
// the product site in the system browser. The row wraps onto two lines when it is too narrow for
// both. Building it creates the consent service's single instance (nothing is read from it).
//
// Threading: UI thread only.
#pragma once

#include "toolkit/base/channel_client.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QWidget>

namespace vaylo {

class LegalLinks : public QWidget {
    Q_OBJECT
public:
    // `client` must outlive the row.
    explicit LegalLinks(ChannelClient& client, QWidget* parent = nullptr);

    QPushButton* privacyButton() const { return m_privacy; }
    QPushButton* termsButton() const { return m_terms; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPushButton* addLink(const QString& label, const QString& address);

    ChannelClient& m_client;
    QBoxLayout* m_layout;
    QPushButton* m_privacy;
    QPushButton* m_terms;
};

}  // namespace vaylo
