// The packaged-file lookup of the quest tests: the source tree's assets folder.
#pragma once

#include <QFileInfo>
#include <QString>

namespace vaylo::test {

// The packaged actor models.
inline const QString kQuestModels = QStringLiteral(VAYLO_SOURCE_ASSETS "/quest_roll/meshy/");

inline QString questSourceAsset(const QString& relative) {
    const QString path = QStringLiteral(VAYLO_SOURCE_ASSETS "/") + relative;
    return QFileInfo::exists(path) ? path : QString();
}

}  // namespace vaylo::test
