// The about sheet of the home hub: a sparkle icon, the product's name and the tagline above the
// legal links, in a modal bottom sheet with a drag handle.
//
// Threading: UI thread only.
#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

namespace vaylo {

class ChannelClient;

class AboutSheet : public QWidget {
    Q_OBJECT
public:
    // `legalLinks` is the row of legal links shown last (ownership passes to the sheet).
    explicit AboutSheet(QWidget* legalLinks, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Opens the about sheet over the navigator that holds `context`; completes when it closes.
QCoro::Task<> showAboutVayloSheet(QWidget* context, ChannelClient& links);

}  // namespace vaylo
