// Share cards: turns one decision result into a 1080 by 1350 PNG card and hands it, with a share
// text, to the share sheet. When anything on the way to the card fails it shares the text alone;
// when that fails too it tells the user in a snack bar and yields false.
//
// The result is true when a sheet was shown and not dismissed. A sheet that reports itself
// unavailable has shared nothing, unless it says it saved the card (a desktop without a program
// for pictures): then the share counts and the user is told where the card went. Otherwise, for
// the card the text share is tried, and for the text it counts as a failed share (false, with
// the snack bar). Nothing is thrown to the caller.
//
// Threading: UI thread only. Ownership: the sheet and analytics service must outlive the
// service.
#pragma once

#include "app/services/analytics_service.h"
#include "app/services/share_sheet.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace vaylo {

// What the service needs of the calling view. Both functions are optional.
struct ShareContext {
    // The view's rectangle in global coordinates (nullopt or an empty rectangle: no anchor).
    std::function<std::optional<QRectF>()> globalRect;
    // Shows a snack-bar message for four seconds when the view is still shown and a snack-bar
    // host is found.
    std::function<void(const QString& message)> showSnackBar;
};

struct ShareOptions {
    // Called only when no feature picture is given; a null picture means none.
    std::function<QCoro::Task<QImage>()> captureWidget;
    QString fallbackText;  // the share text when not empty after trimming
    QImage featureImage;   // null or empty: none
    std::optional<QStringList> stats;
};

class ShareCardService {
public:
    using LogoLoader = std::function<QImage()>;  // a null picture is a failed load

    static inline const QString kUnavailableMessage =
        QStringLiteral("Sharing is unavailable right now. Try again.");
    // Where the platform saves the picture itself and found no place to write it (the text
    // share follows): said with whether the text was copied.
    static inline const QString kPictureNotSavedMessage =
        QStringLiteral("The picture could not be saved");
    static inline const QString kPictureNotSavedNothingSharedMessage = QStringLiteral(
        "The picture could not be saved and the text could not be copied. Try again.");

    // Null sheet / analytics: the sharing plug-in and the process-wide service. Null logo
    // loader: assets/logo.png of the bundle. siteAddress empty: the product site.
    explicit ShareCardService(ShareSheet* sheet = nullptr, AnalyticsService* analytics = nullptr,
                              LogoLoader logoLoader = {}, QString siteAddress = {});
    ~ShareCardService();

    // The single service of the run, created on first use.
    static ShareCardService& instance();

    QCoro::Task<bool> shareResult(ShareContext context, std::vector<QColor> colors, QString result,
                                  std::optional<QString> detail, std::optional<QString> label,
                                  QString title, ShareOptions options = {});

    // The anchor of the share sheet: the view's rectangle when it has a size, else a 1 by 1
    // rectangle centred on the screen.
    static QRectF anchorRect(const ShareContext& context);

    // What the user is told after a share that the platform carried out itself: "Saved <file>;
    // text copied", "Saved <file>", "Text copied", or nothing when it says nothing.
    static QString receiptMessage(const ShareReceipt& receipt, bool pictureNotSaved = false);

    const QString& siteAddress() const { return m_siteAddress; }

private:
    QImage logo();

    ShareSheet* m_sheet;
    std::unique_ptr<ShareSheet> m_ownedSheet;
    AnalyticsService* m_analytics;
    LogoLoader m_logoLoader;
    QString m_siteAddress;
    QImage m_logo;  // cached once loaded
};

}  // namespace vaylo
