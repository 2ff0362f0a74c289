// The system share sheet as the share-card service sees it, and the real one: the sharing
// plug-in on the channel "vaylo/share".
//
// Methods: shareFiles {files: [{bytes (byte string), mimeType, name}], subject, text, origin}
// and shareText {text, subject, origin}, where origin is {x, y, width, height} in global
// coordinates; each answers "success", "dismissed" or "unavailable", or (where the platform has
// no share sheet and does the sharing itself, as on a Linux desktop) a map {status, savedTo,
// textCopied} that says what it did. A failure is an error reply, which the client throws as
// ChannelError: it is never reported as "unavailable".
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

// What a share did: its status and, where the platform says so, the file it saved and whether
// it put the text on the clipboard.
struct ShareReceipt {
    ShareReceipt(ShareStatus status = ShareStatus::success)
        : status(status) {}  // NOLINT: a bare status is a receipt
    ShareStatus status;
    QString savedTo;
    bool textCopied = false;
};

struct ShareFile {
    QByteArray bytes;
    QString mimeType;
    QString name;
};

class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    virtual QCoro::Task<ShareReceipt> shareFiles(std::vector<ShareFile> files, QString subject,
                                                 QString text, QRectF origin) = 0;
    virtual QCoro::Task<ShareReceipt> shareText(QString text, QString subject, QRectF origin) = 0;
};

class ChannelShareSheet final : public ShareSheet {
public:
    // client null: the process-wide channel client.
    explicit ChannelShareSheet(ChannelClient* client = nullptr) : m_client(client) {}

    QCoro::Task<ShareReceipt> shareFiles(std::vector<ShareFile> files, QString subject,
                                         QString text, QRectF origin) override;
    QCoro::Task<ShareReceipt> shareText(QString text, QString subject, QRectF origin) override;

    // "success" | "dismissed" | "unavailable", or {status, savedTo (text), textCopied (bool)};
    // anything else throws ChannelError.
    static ShareReceipt parseReceipt(const nlohmann::json& reply);

private:
    ChannelClient& client();
    ChannelClient* m_client;
};

}  // namespace vaylo
