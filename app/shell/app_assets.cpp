/*
 * Maps an asset name to its file under data/assets beside the program, returning an empty string
 * for an empty name or a missing file.
 */
#include "app/shell/app_assets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vaylo {

QString appAssetPath(const QString& relative) {
    if (relative.isEmpty())
        return {};
    const QString path = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QStringLiteral("data/assets/") + relative);
    return QFileInfo::exists(path) ? path : QString();
}

}  // namespace vaylo
