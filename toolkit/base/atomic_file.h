// Replaces a file whole: the bytes go to a temporary file beside it, which is flushed, synced
// and only then renamed over the old one, so a full disk, a crash or a refused write leaves the
// old file as it was. Every step's failure is reported, also the ones QSaveFile alone lets pass
// (an error that only the last flush of its buffer meets, a failed sync).
//
// Threading: any thread; one writer per path at a time.
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

namespace vaylo {

// Empty on success, else what failed. `permissions`, when given, are set on the new file before
// anything is written to it. The folder must exist.
QString replaceFileAtomically(const QString& path, const QByteArray& bytes,
                              std::optional<QFileDevice::Permissions> permissions = std::nullopt);

}  // namespace vaylo
