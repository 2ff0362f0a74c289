// The packaged-file lookup of the quest tests: the source tree's assets folder.
#pragma once

#include <QFileInfo>
#include <QString>

namespace vaylo::test {

inline QString questSourceAsset(const QString& relative) {
    const QString path = QStringLiteral(VAYLO_SOURCE_ASSETS "/") + relative;
    return QFileInfo::exists(path) ? path : QString();
}

}  // namespace vaylo::test
