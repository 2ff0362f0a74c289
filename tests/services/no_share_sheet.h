// A share sheet that answers every share as done without showing anything, for tests that build
// real screens with a share service but never look at what was shared.
#pragma once

#include "app/services/share_sheet.h"

namespace vaylo::test {

class NoShareSheet : public ShareSheet {
public:
    QCoro::Task<ShareReceipt> shareFiles(std::vector<ShareFile>, QString, QString,
                                         QRectF) override {
        co_return ShareStatus::success;
    }
    QCoro::Task<ShareReceipt> shareText(QString, QString, QRectF) override {
        co_return ShareStatus::success;
    }
};

}  // namespace vaylo::test
