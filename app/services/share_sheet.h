// The system share sheet as the share-card service sees it, and the real one: the sharing
// plug-in on the channel "vaylo/share".
//
// Methods: shareFiles {files: [{bytes (byte string), mimeType, name}], subject, text, origin}
// and shareText {text, subject, origin}, where origin is {x, y, width, height} in global
// coordinates; each answers "success", "dismissed" or "unavailable". A failure is an error reply,
// which the client throws as ChannelError: it is never reported as "unavailable".
//
// Threading: UI thread only.
#pragma once

#include "toolkit/base/channel_client.h"

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace vaylo {

enum class ShareStatus { success, dismissed, unavailable };

struct ShareFile {
    QByteArray bytes;
    QString mimeType;
    QString name;
};

class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    virtual QCoro::Task<ShareStatus> shareFiles(std::vector<ShareFile> files, QString subject,
                                                QString text, QRectF origin) = 0;
    virtual QCoro::Task<ShareStatus> shareText(QString text, QString subject, QRectF origin) = 0;
};

class ChannelShareSheet final : public ShareSheet {
public:
    // client null: the process-wide channel client.
    explicit ChannelShareSheet(ChannelClient* client = nullptr) : m_client(client) {}

    QCoro::Task<ShareStatus> shareFiles(std::vector<ShareFile> files, QString subject, QString text,
                                        QRectF origin) override;
    QCoro::Task<ShareStatus> shareText(QString text, QString subject, QRectF origin) override;

    // "success" | "dismissed" | "unavailable"; anything else throws ChannelError.
    static ShareStatus parseStatus(const nlohmann::json& reply);

private:
    ChannelClient& client();
    ChannelClient* m_client;
};

}  // namespace vaylo
