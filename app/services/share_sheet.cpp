/*
 * Implements the share sheet over the channel client. shareFiles and shareText each build a JSON
 * map of their arguments, invoke the matching method on the share channel and pass the reply to
 * parseReceipt. parseReceipt accepts a bare status or a map and turns anything else into a
 * ChannelError. client() picks the injected client, or the process-wide one, on each call.
 */
#include "app/services/share_sheet.h"

#include <vaylo/plugin_names.h>

namespace vaylo {
namespace {

// Named strings, not literals: GCC 12 cannot take array temporaries across a co_await. Calls are
// built before they are awaited, as GCC 12 can destroy a co_await expression's temporaries twice.
const std::string kChannel = VAYLO_CHANNEL_SHARE;
const std::string kShareFiles = "shareFiles";
const std::string kShareText = "shareText";

// Sent as plain numbers, e.g. the fallback anchor (959.5, 539.5, 1, 1) becomes {x: 959.5, y:
// 539.5, width: 1, height: 1}.
nlohmann::json originArgs(const QRectF& origin) {
    nlohmann::json out = nlohmann::json::object();
    out["x"] = origin.x();
    out["y"] = origin.y();
    out["width"] = origin.width();
    out["height"] = origin.height();
    return out;
}

}  // namespace

ChannelClient& ChannelShareSheet::client() {
    return m_client ? *m_client : ChannelClient::instance();
}

namespace {

// Compares the JSON value with the three names; a non-string or unknown value throws with the
// whole reply dumped, so the log shows what the plug-in sent.
ShareStatus parseStatus(const nlohmann::json& status, const nlohmann::json& reply) {
    if (status == "success")
        return ShareStatus::success;
    if (status == "dismissed")
        return ShareStatus::dismissed;
    if (status == "unavailable")
        return ShareStatus::unavailable;
    throw ChannelError(std::string(kInvalidReplyCode), "unknown share status: " + reply.dump());
}

}  // namespace

ShareReceipt ChannelShareSheet::parseReceipt(const nlohmann::json& reply) {
    // A bare value is the status alone, with an empty savedTo and textCopied false.
    if (!reply.is_object())
        return ShareReceipt(parseStatus(reply, reply));
    const auto status = reply.find("status");
    if (status == reply.end())
        throw ChannelError(std::string(kInvalidReplyCode), "share answer without a status");
    ShareReceipt receipt(parseStatus(*status, reply));
    // A null savedTo counts as absent; any other non-string throws.
    if (const auto saved = reply.find("savedTo"); saved != reply.end() && !saved->is_null()) {
        if (!saved->is_string())
            throw ChannelError(std::string(kInvalidReplyCode), "share answer: savedTo is not text");
        receipt.savedTo = QString::fromStdString(saved->get<std::string>());
    }
    // textCopied stays false when the key is absent; a present value must be a JSON boolean, so 1
    // or "true" throws.
    if (const auto copied = reply.find("textCopied"); copied != reply.end()) {
        if (!copied->is_boolean())
            throw ChannelError(std::string(kInvalidReplyCode),
                               "share answer: textCopied is not a flag");
        receipt.textCopied = copied->get<bool>();
    }
    return receipt;
}

QCoro::Task<ShareReceipt> ChannelShareSheet::shareFiles(std::vector<ShareFile> files,
                                                        QString subject, QString text,
                                                        QRectF origin) {
    nlohmann::json list = nlohmann::json::array();
    for (const ShareFile& file : files) {
        nlohmann::json entry = nlohmann::json::object();
        // The bytes travel as a JSON binary value copied from the QByteArray, not as text.
        entry["bytes"] = nlohmann::json::binary(
            std::vector<std::uint8_t>(file.bytes.cbegin(), file.bytes.cend()));
        entry["mimeType"] = file.mimeType.toStdString();
        entry["name"] = file.name.toStdString();
        list.push_back(std::move(entry));
    }
    nlohmann::json args = nlohmann::json::object();
    args["files"] = std::move(list);
    args["subject"] = subject.toStdString();
    args["text"] = text.toStdString();
    args["origin"] = originArgs(origin);
    auto call = client().invoke(kChannel, kShareFiles, std::move(args));
    const nlohmann::json reply = co_await std::move(call);
    co_return parseReceipt(reply);
}

QCoro::Task<ShareReceipt> ChannelShareSheet::shareText(QString text, QString subject,
                                                       QRectF origin) {
    nlohmann::json args = nlohmann::json::object();
    args["text"] = text.toStdString();
    args["subject"] = subject.toStdString();
    args["origin"] = originArgs(origin);
    auto call = client().invoke(kChannel, kShareText, std::move(args));
    const nlohmann::json reply = co_await std::move(call);
    co_return parseReceipt(reply);
}

}  // namespace vaylo
