// Opening a web page in the system browser through the URL-launching plug-in (channel
// "vaylo/url_launcher", method "launch" {url} answering whether the browser took it). When the
// page was not opened, or the address does not parse, or the plug-in fails, the user sees
// "Unable to open this link." (or the caller's own message) in a snack bar for four seconds, but
// only while the view that asked is still shown. Nothing is retried and nothing is thrown.
//
// Threading: UI thread only.
#pragma once

#include "toolkit/base/channel_client.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace vaylo {

inline const QString kUnableToOpenLinkMessage = QStringLiteral("Unable to open this link.");
inline constexpr const char* kUrlLauncherChannel = "vaylo/url_launcher";

// `client` must outlive the call.
QCoro::Task<> openExternalLink(QWidget* context, QString address, ChannelClient& client,
                               QString failureMessage = kUnableToOpenLinkMessage);

}  // namespace vaylo
