// The sharing plug-in for Linux desktops, on the channel "vaylo/share". There is no share sheet
// on a Linux desktop, so sharing is what the desktop offers: files are saved in ~/Pictures/Vaylo,
// else in ~/Downloads, else in the home folder (the next place whenever one cannot be created or
// written) and handed to the desktop's default handler, and the share text goes on the
// clipboard.
//
// Calls:
//   shareFiles {files: [{bytes (byte string), mimeType, name}], subject, text, origin}
//   shareText {text, subject, origin}
// Answers say what was done, so the app can tell the user: {status, savedTo, textCopied}, where
// status is "success" (the file was handed to a handler / the text is on the clipboard) or
// "unavailable" (no handler took the file, or there is no clipboard), savedTo the file saved (the
// folder when there were several) and textCopied whether the text went on the clipboard. Nothing
// here can be dismissed. Failures (files that cannot be saved in any of the places: "save-failed";
// bad arguments) are error replies, never "unavailable".
//
// File names are reduced to letters, digits, ".", "_" and "-", so a name cannot leave the save
// folder; nothing that already has the name (a file, a folder, a link, even a dangling one) is
// written over or through: the card takes the next free name.
//
// Threading: UI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "toolkit/core/method_codec.h"

#include <functional>
#include <span>

namespace vaylo::plugins {

class SharePlugin : public QObject {
    Q_OBJECT
public:
    using Reply = std::function<void(const MethodBytes& reply)>;

    // What the plug-in does to the desktop; empty members mean the real thing.
    struct Desktop {
        QStringList saveFolders;                   // where shared files go, in order of preference
        std::function<bool(const QUrl&)> openUrl;  // hands a file to its default handler
        std::function<bool(const QString&)> setClipboardText;  // false: no clipboard
    };

    explicit SharePlugin(Desktop desktop = {}, QObject* parent = nullptr);

    void handleMessage(std::span<const std::uint8_t> message, Reply reply);

    // "vaylo-coin_flip.png" stays; "../../x y.png" becomes "x_y.png"; nothing left: "shared-file".
    static QString sanitizeFileName(const QString& name);
    // ~/Pictures/Vaylo, ~/Downloads, ~/ (Qt names ~/Pictures even where it does not exist).
    static QStringList defaultSaveFolders();

private:
    MethodBytes shareFiles(const nlohmann::json& args);
    MethodBytes shareText(const nlohmann::json& args);

    Desktop m_desktop;
};

}  // namespace vaylo::plugins
