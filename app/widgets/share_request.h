// What the two share buttons have in common: the plain share text, and one share run for a
// button (selection haptic, then ShareCardService::shareResult anchored on the button and showing
// its snack bar while the button is still shown).
//
// Threading: UI thread only.
#pragma once

#include "app/services/share_card_service.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace vaylo {

inline const QString kPreparingShareCardText = QStringLiteral("Preparing share card");

struct ShareRequest {
    QString title;
    QString result;
    std::optional<QString> detail;
    std::optional<QString> label;
    std::vector<QColor> colors;
    std::optional<QStringList> stats;
    QImage featureImage;                           // null: none
    std::function<QCoro::Task<QImage>()> capture;  // empty: none
};

// title + ": " + result, then " — " + detail when a detail is given (even an empty one), then a
// blank line and "Made with Vaylo · " + siteAddress.
QString shareFallbackText(const QString& title, const QString& result,
                          const std::optional<QString>& detail, const QString& siteAddress);

// The anchor and snack bar of `button` for the service.
ShareContext shareContextFor(QWidget* button);

// Gives the selection haptic and shares `request` through `service`. Never throws; the service
// reports its own failures to the user.
QCoro::Task<> runShare(QWidget* button, ShareCardService& service, ShareRequest request);

}  // namespace vaylo
