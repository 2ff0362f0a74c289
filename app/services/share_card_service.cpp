/*
 * Carries one decision result to the share sheet. shareResult builds the share text and subject
 * first, awaits a captured feature picture only when none was given, renders the card with the
 * cached logo, logs the render time, encodes it as PNG and hands it to the sheet as one file. Any
 * exception on that path is caught, and the same text then goes to the sheet's text share. If that
 * also throws or reports the sheet unavailable, a snack-bar message ends the call with false.
 * anchorRect and receiptMessage are static helpers, while logo() keeps the loaded picture in
 * m_logo across calls.
 */
#include "app/services/share_card_service.h"

#include "app/config/site_links.h"
#include "app/services/share_card_renderer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>

#include "toolkit/core/debug_log.h"

#include <exception>
#include <stdexcept>

namespace vaylo {
namespace {

// The sharing plug-in's error for files it found no place to save.
constexpr const char* kSaveFailedCode = "save-failed";

// Reads relative to the program's directory, so the working directory does not matter; a null
// result reaches the renderer, which leaves the logo out.
QImage loadBundleLogo() {
    QImageReader reader(QDir(QCoreApplication::applicationDirPath())
                            .filePath(QStringLiteral("data/assets/logo.png")));
    return reader.read();  // the first frame; null when it cannot be read
}

// Encodes into an in-memory buffer; a failed save or zero bytes throws, which shareResult catches
// and turns into the text-only share.
QByteArray encodePng(const QImage& card) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!card.save(&buffer, "PNG") || png.isEmpty())
        throw std::runtime_error("Failed to encode image");
    return png;
}

}  // namespace

// An empty loader or address is replaced here, so logo() and shareResult never see an empty
// function or address; a null analytics pointer is resolved only when a share runs.
ShareCardService::ShareCardService(ShareSheet* sheet, AnalyticsService* analytics,
                                   LogoLoader logoLoader, QString siteAddress)
    : m_sheet(sheet),
      m_analytics(analytics),
      m_logoLoader(logoLoader ? std::move(logoLoader) : LogoLoader(loadBundleLogo)),
      m_siteAddress(siteAddress.isEmpty() ? site_links::kProductSite : std::move(siteAddress)) {
    // With no sheet given, the service creates and owns a channel-backed one, and m_sheet points
    // into m_ownedSheet for as long as the service lives.
    if (!m_sheet) {
        m_ownedSheet = std::make_unique<ChannelShareSheet>();
        m_sheet = m_ownedSheet.get();
    }
}

ShareCardService::~ShareCardService() = default;

ShareCardService& ShareCardService::instance() {
    // The object is never deleted, so no destructor runs for it at exit and the reference stays
    // usable until the process ends.
    static ShareCardService* service = new ShareCardService();  // lives for the whole run
    return *service;
}

QRectF ShareCardService::anchorRect(const ShareContext& context) {
    if (context.globalRect) {
        const std::optional<QRectF> rect = context.globalRect();
        // A rectangle with zero or negative width or height is rejected, e.g. QRectF(10, 10, 0,
        // 40) falls through to the screen centre.
        if (rect && rect->width() > 0 && rect->height() > 0)
            return *rect;
    }
    // With no primary screen the centre stays (0, 0), giving (-0.5, -0.5, 1, 1); a 1920 by 1080
    // screen at the origin gives (959.5, 539.5, 1, 1).
    QPointF centre;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        centre = QRectF(screen->geometry()).center();
    return QRectF(centre.x() - 0.5, centre.y() - 0.5, 1, 1);
}

QImage ShareCardService::logo() {
    if (m_logo.isNull())
        m_logo = m_logoLoader();  // a failed load stays null and is tried again next time
    return m_logo;
}

// Parts are joined with "; ": pictureNotSaved with textCopied false gives "The picture could not
// be saved; text not copied", savedTo "/tmp/c.png" with textCopied gives "Saved /tmp/c.png; text
// copied", and the capital "Text copied" appears only as the first part.
QString ShareCardService::receiptMessage(const ShareReceipt& receipt, bool pictureNotSaved) {
    QStringList parts;
    if (pictureNotSaved) {
        parts << kPictureNotSavedMessage;
        if (!receipt.textCopied)
            parts << QStringLiteral("text not copied");
    }
    if (!receipt.savedTo.isEmpty())
        parts << QStringLiteral("Saved ") + QDir::toNativeSeparators(receipt.savedTo);
    if (receipt.textCopied)
        parts << (parts.isEmpty() ? QStringLiteral("Text copied") : QStringLiteral("text copied"));
    return parts.join(QStringLiteral("; "));
}

namespace {

// Without a share sheet the platform did the sharing itself; the user sees what it did.
void tell(const ShareContext& context, const ShareReceipt& receipt, bool pictureNotSaved = false) {
    // An empty message stays silent, e.g. a plain success status with nothing saved or copied.
    const QString message = ShareCardService::receiptMessage(receipt, pictureNotSaved);
    if (!message.isEmpty() && context.showSnackBar)
        context.showSnackBar(message);
}

}  // namespace

QCoro::Task<bool> ShareCardService::shareResult(ShareContext context, std::vector<QColor> colors,
                                                QString result, std::optional<QString> detail,
                                                std::optional<QString> label, QString title,
                                                ShareOptions options) {
    // Resolved on each call, so a service built without analytics uses whatever the process-wide
    // service is at share time.
    AnalyticsService& analytics = m_analytics ? *m_analytics : AnalyticsService::instance();
    const QRectF anchor = anchorRect(context);
    const QString cardType = share_card::cardTypeFromTitle(title);
    // Built before the try, so the text fallback below sends exactly the text the card share would
    // have sent.
    const QString text =
        share_card::shareText(title, result, detail, options.fallbackText, m_siteAddress);
    const QString subject = share_card::shareSubject(title);
    QElapsedTimer stopwatch;
    stopwatch.start();

    std::exception_ptr cardError;
    bool pictureNotSaved = false;
    try {
        QImage feature = options.featureImage;
        // A capture that throws or returns null is handled like any other card failure, or gives a
        // card without a picture, respectively.
        if (options.captureWidget && (feature.isNull() || feature.size().isEmpty())) {
            QCoro::Task<QImage> capture = options.captureWidget();
            feature = co_await std::move(capture);
        }
        QByteArray png;
        {
            share_card::CardContent content{colors,  result,        detail, label,        title,
                                            feature, options.stats, logo(), m_siteAddress};
            QImage card = share_card::renderCard(content);
            // Measured from the start of the call, so it includes any capture wait and the first
            // logo load, not only renderCard.
            const qint64 renderMs = stopwatch.elapsed();
            auto logged = analytics.logShareCardGenerated(cardType, renderMs);
            // A throw from logging also lands in the catch below, so the text share is tried
            // instead.
            co_await std::move(logged);
            png = encodePng(card);
        }  // the card picture is released here, also when encoding failed

        std::vector<ShareFile> files;
        files.push_back({png, QStringLiteral("image/png"), share_card::shareFileName(cardType)});
        auto shared = m_sheet->shareFiles(std::move(files), subject, text, anchor);
        const ShareReceipt receipt = co_await std::move(shared);
        // A platform without a share sheet may have saved the card and copied the text even
        // though nothing opened the picture: that is a share, and the user hears what was done.
        if (receipt.status == ShareStatus::unavailable && receipt.savedTo.isEmpty())
            throw std::runtime_error("the share sheet is unavailable");
        // A dismissed sheet yields false without the text fallback and without logging a share.
        if (receipt.status == ShareStatus::dismissed)
            co_return false;
        tell(context, receipt);
        co_await analytics.logShare();
        co_return true;
    } catch (const ChannelError& error) {
        // The platform saves the picture itself and had nowhere to put it.
        pictureNotSaved = error.code() == kSaveFailedCode;
        // Kept only to be described in the log; a card failure is never rethrown to the caller.
        cardError = std::current_exception();
    } catch (...) {
        cardError = std::current_exception();
    }

    // Reached only when the card path threw, including an unavailable sheet that saved nothing.
    debugPrint("Share card failed, using text fallback: " + describe(cardError));
    try {
        auto shared = m_sheet->shareText(text, subject, anchor);
        const ShareReceipt receipt = co_await std::move(shared);
        // Here every unavailable status fails, whatever savedTo says, and leads to the snack bar
        // below.
        if (receipt.status == ShareStatus::unavailable)
            throw std::runtime_error("the share sheet is unavailable");
        if (receipt.status == ShareStatus::dismissed)
            co_return false;
        tell(context, receipt, pictureNotSaved);
        co_await analytics.logShare();
        co_return true;
    } catch (...) {
        debugPrint("Text share fallback failed: " + describe(std::current_exception()));
    }
    // Both shares failed: a save failure from the platform picks the message that names the
    // picture and the text, and any other failure gets the generic one.
    if (context.showSnackBar)
        context.showSnackBar(pictureNotSaved ? kPictureNotSavedNothingSharedMessage
                                             : kUnavailableMessage);
    co_return false;
}

}  // namespace vaylo
