/*
 * Implements the share plug-in's calls. handleMessage decodes a call, checks the optional "origin"
 * map and dispatches to shareFiles or shareText; a CallError becomes an error reply with its own
 * code, and any other exception becomes "bad-arguments". shareFiles checks every file first, then
 * tries the save folders in the Desktop's order, writing each file through writeNewFile and
 * removing that folder's files when one write fails, before it copies the text and opens the
 * result. The constructor fills empty Desktop hooks with the real folders, opener and clipboard,
 * so tests can pass their own.
 */
#include "plugins/share/share_plugin.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace vaylo::plugins {
namespace {

// Carries the reply's error code next to the message; handleMessage sends both in the error reply.
struct CallError : std::runtime_error {
    CallError(std::string code, const std::string& message)
        : std::runtime_error(message), code(std::move(code)) {}
    std::string code;
};

// A missing or null key throws when required and otherwise gives an empty text; a value that is
// not a string always throws, even for an optional key.
QString textArg(const nlohmann::json& args, const char* key, bool required) {
    const auto it = args.find(key);
    if (it == args.end() || it->is_null()) {
        if (required)
            throw CallError("bad-arguments", std::string("missing argument \"") + key + "\"");
        return {};
    }
    if (!it->is_string())
        throw CallError("bad-arguments", std::string("argument \"") + key + "\" is not text");
    return QString::fromStdString(it->get<std::string>());
}

// Without a QGuiApplication (only a QCoreApplication, or none) there is no clipboard, so this
// answers false and callers report "unavailable".
bool realClipboard(const QString& text) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(text);
    return true;
}

// Writes the bytes to a new file of the folder: "name.png", else "name (2).png", "name (3).png",
// ... . Each name is created exclusively and without following links, so a file, a directory or
// a link (dangling or not) of that name is never written through or over; it just takes the
// next name. Returns the path written; throws CallError when nothing could be written.
QString writeNewFile(const QDir& folder, const QString& fileName, const QByteArray& bytes) {
    const QFileInfo info(fileName);
    // completeBaseName keeps everything before the last dot: "a.tar.gz" gives base "a.tar" and
    // suffix ".gz", so the second try is "a.tar (2).gz".
    const QString base = info.completeBaseName();
    const QString suffix =
        info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    // At most 9999 names are tried before the call gives up.
    for (int n = 1; n < 10000; ++n) {
        const QString candidate =
            n == 1 ? folder.filePath(fileName)
                   : folder.filePath(QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix));
        const QByteArray native = QFile::encodeName(candidate);
        const int fd =
            ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            // Only EEXIST moves on to the next name; any other failure, such as a missing
            // permission, ends the attempt in this folder.
            if (errno == EEXIST)
                continue;
            throw CallError("save-failed", "cannot write " + candidate.toStdString() + ": " +
                                               std::strerror(errno));
        }
        qsizetype written = 0;
        // write may take fewer bytes than asked, so the loop resumes at the offset, retries on
        // EINTR and stops short on an error or a zero-byte write.
        while (written < bytes.size()) {
            const ssize_t step = ::write(fd, bytes.constData() + written,
                                         static_cast<size_t>(bytes.size() - written));
            if (step < 0 && errno == EINTR)
                continue;
            if (step <= 0)
                break;
            written += step;
        }
        // The file counts as written only when all bytes went out and fsync succeeded; errno is
        // saved before close so close cannot replace it in the message.
        const bool complete = written == bytes.size() && ::fsync(fd) == 0;
        const int error = errno;
        ::close(fd);
        if (!complete) {
            ::unlink(native.constData());
            throw CallError("save-failed", "cannot write " + candidate.toStdString() + ": " +
                                               std::strerror(error));
        }
        return candidate;
    }
    throw CallError("save-failed", "no free file name for " + fileName.toStdString());
}

}  // namespace

SharePlugin::SharePlugin(Desktop desktop, QObject* parent)
    : QObject(parent), m_desktop(std::move(desktop)) {
    if (m_desktop.saveFolders.isEmpty())
        m_desktop.saveFolders = defaultSaveFolders();
    if (!m_desktop.openUrl)
        m_desktop.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    if (!m_desktop.setClipboardText)
        m_desktop.setClipboardText = realClipboard;
}

QStringList SharePlugin::defaultSaveFolders() {
    QStringList folders;
    // Pictures gets a "Vaylo" subfolder; Downloads and home are used as they are and skipped when
    // empty or already listed. The temp folder is used only when no other place exists.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty())
        folders << QDir(pictures).filePath(QStringLiteral("Vaylo"));
    for (const auto location : {QStandardPaths::DownloadLocation, QStandardPaths::HomeLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (!folder.isEmpty() && !folders.contains(folder))
            folders << folder;
    }
    if (folders.isEmpty())
        folders << QDir::temp().filePath(QStringLiteral("Vaylo"));
    return folders;
}

QString SharePlugin::sanitizeFileName(const QString& name) {
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]+"));
    // Only the last path component counts; then anything outside the safe set goes.
    QString clean = name.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
    clean.replace(unsafe, QStringLiteral("_"));
    // Leading dots and underscores go, so no hidden name and no "..": ".." becomes empty and then
    // "shared-file".
    while (clean.startsWith(QLatin1Char('.')) || clean.startsWith(QLatin1Char('_')))
        clean.remove(0, 1);
    // The first 120 characters are kept, so an extension beyond that point is cut off.
    clean = clean.left(120);
    return clean.isEmpty() ? QStringLiteral("shared-file") : clean;
}

void SharePlugin::handleMessage(std::span<const std::uint8_t> message, Reply reply) {
    try {
        // The origin check runs before the method is dispatched, so even an unknown method with a
        // bad origin gets "bad-arguments".
        const MethodCall call = decodeMethodCall(message);
        // Where a share sheet would anchor; unused on the desktop, but it must be what it says.
        if (const auto origin = call.args.find("origin");
            origin != call.args.end() && !origin->is_null() && !origin->is_object())
            throw CallError("bad-arguments", "argument \"origin\" is not a map");
        if (call.method == "shareFiles")
            reply(shareFiles(call.args));
        else if (call.method == "shareText")
            reply(shareText(call.args));
        else
            reply(encodeErrorReply("unimplemented", "unknown method \"" + call.method + "\""));
    } catch (const CallError& error) {
        reply(encodeErrorReply(error.code, error.what()));
    } catch (const std::exception& error) {
        // Decoding errors and JSON type errors end up here.
        reply(encodeErrorReply("bad-arguments", error.what()));
    }
}

MethodBytes SharePlugin::shareFiles(const nlohmann::json& args) {
    const auto files = args.find("files");
    if (files == args.end() || !files->is_array() || files->empty())
        throw CallError("bad-arguments", "\"files\" must be a non-empty list");
    const QString text = textArg(args, "text", false);

    // Check every file before anything is written.
    std::vector<std::pair<QString, const nlohmann::json::binary_t*>> pending;
    for (const nlohmann::json& file : *files) {
        // Only objects are searched; anything else fails the check on the next line.
        const auto bytes = file.is_object() ? file.find("bytes") : file.end();
        if (!file.is_object() || bytes == file.end() || !bytes->is_binary())
            throw CallError("bad-arguments", "each file needs its \"bytes\"");
        // The pointer refers into args, which lives until this call returns. A missing name
        // becomes "shared-file", and equal names later get " (2)" and so on from writeNewFile.
        pending.emplace_back(sanitizeFileName(textArg(file, "name", false)), &bytes->get_binary());
    }

    // The first place where every file can be written takes them all.
    QDir folder;
    QStringList saved;
    std::string failures;
    // Each folder starts from an empty list; the first folder that takes every file ends the loop.
    for (const QString& place : m_desktop.saveFolders) {
        folder = QDir(place);
        saved.clear();
        try {
            if (!folder.mkpath(QStringLiteral(".")))
                throw CallError("save-failed", "cannot create " + place.toStdString());
            for (const auto& [name, data] : pending) {
                // fromRawData wraps the JSON bytes without a copy, which works because args
                // outlives the write.
                const QByteArray bytes =
                    QByteArray::fromRawData(reinterpret_cast<const char*>(data->data()),
                                            static_cast<qsizetype>(data->size()));
                saved.push_back(writeNewFile(folder, name, bytes));
            }
            break;
        } catch (const CallError& error) {
            // Files written before a failure are removed, so all the files end up in a single
            // folder.
            for (const QString& written : saved)
                QFile::remove(written);
            saved.clear();
            // Failures are joined with "; ", one per folder, so the final error names each
            // folder's cause.
            failures += (failures.empty() ? "" : "; ") + std::string(error.what());
        }
    }
    // Empty only when every folder failed or no folder was configured.
    if (saved.isEmpty())
        throw CallError("save-failed", failures.empty() ? "no place to save in" : failures);

    // Blank or whitespace-only text skips the clipboard; otherwise the untrimmed text is copied.
    const bool copied = !text.trimmed().isEmpty() && m_desktop.setClipboardText(text);
    // One file opens in its handler; several open their folder.
    const QString shown = saved.size() == 1 ? saved.front() : folder.absolutePath();
    const bool opened = m_desktop.openUrl(QUrl::fromLocalFile(shown));
    // "status" reflects only whether the opener took the path; the files are saved either way.
    return encodeSuccessReply({{"status", opened ? "success" : "unavailable"},
                               {"savedTo", shown.toStdString()},
                               {"textCopied", copied}});
}

MethodBytes SharePlugin::shareText(const nlohmann::json& args) {
    // The text is required, but an empty string passes and is copied as it is.
    const QString text = textArg(args, "text", true);
    const bool copied = m_desktop.setClipboardText(text);
    return encodeSuccessReply(
        {{"status", copied ? "success" : "unavailable"}, {"textCopied", copied}});
}

}  // namespace vaylo::plugins
