#include "app/config/site_links.h"
#include "app/services/share_card_layout.h"
#include "app/services/share_card_renderer.h"
#include "app/services/share_card_service.h"
#include "tests/services/recording_analytics_sink.h"
#include "tests/toolkit_base/coro_harness.h"

#include "toolkit/core/debug_log.h"

#include <QGuiApplication>
#include <QScreen>

#include <deque>
#include <stdexcept>

#include <gtest/gtest.h>

namespace vaylo {
namespace {

using namespace share_card;
using test::RecordingSink;
using test::runTask;

TEST(ShareCardLayoutTest, CardTypesAndTexts) {
    const std::vector<std::pair<QString, QString>> types = {
        {"Coin Flip", "coin_flip"},           {"Bracket Champion", "bracket_champion"},
        {"  --Dice!! Roll--  ", "dice_roll"}, {"Ünïcode café 2", "n_code_caf_2"},
        {"!!!", "decision_result"},           {"", "decision_result"},
    };
    for (const auto& [title, type] : types)
        EXPECT_EQ(cardTypeFromTitle(title), type) << title.toStdString();
    EXPECT_EQ(shareFileName("decision_result"), "vaylo-decision_result.png");
    EXPECT_EQ(shareSubject("Coin Flip"), "Coin Flip · Vaylo");

    const QString site = "https://example.test";
    EXPECT_EQ(shareText("Coin Flip", "HEADS", std::nullopt, "", site),
              "Coin Flip: HEADS\n\nMade with Vaylo · https://example.test");
    EXPECT_EQ(shareText("Duel", "Ann", QString("  3 hits  "), "   ", site),
              "Duel: Ann — 3 hits\n\nMade with Vaylo · https://example.test");
    EXPECT_EQ(shareText("Duel", "Ann", QString("   "), "", site),
              "Duel: Ann\n\nMade with Vaylo · https://example.test");
    EXPECT_EQ(shareText("Duel", "Ann", std::nullopt, "  my own text \n", site), "my own text");
}

TEST(ShareCardLayoutTest, ColoursFromAShortList) {
    const CardColors none = cardColors({});
    EXPECT_EQ(none.first.rgba(), 0xFF7C4DFFu);
    EXPECT_EQ(none.second.rgba(), 0xB87C4DFFu);  // 72 % of 255 is 184
    // 26 % toward white, truncated per channel: 0x7C + (0xFF-0x7C)*0.26 = 158.
    EXPECT_EQ(none.third.rgba(), QColor(158, 123, 255).rgba());

    const CardColors two = cardColors({argb(0xFF112233), argb(0xFF445566)});
    EXPECT_EQ(two.second.rgba(), 0xFF445566u);
    EXPECT_EQ(two.third.rgba(), mix(argb(0xFF112233), Qt::white, 0.26).rgba());
}

TEST(ShareCardLayoutTest, PositionsFollowLabelFeatureAndStatistics) {
    const CardLayout plain = layoutCard(false, std::nullopt, 0);
    EXPECT_EQ(plain.titleY, 220);
    EXPECT_EQ(plain.panel, QRectF(QPointF(64, 280), QPointF(1016, 1080)));
    EXPECT_FALSE(plain.featureRect);
    EXPECT_EQ(plain.resultY, 550);
    EXPECT_EQ(plain.detailY, 688);
    EXPECT_EQ(plain.result.startSize, 92);
    EXPECT_EQ(plain.result.heightLimit, 230);

    const CardLayout labelled = layoutCard(true, QSizeF(1000, 500), 0);
    EXPECT_EQ(labelled.titleY, 264);
    EXPECT_EQ(labelled.panelTop, 320);
    ASSERT_TRUE(labelled.featureRect);
    EXPECT_EQ(*labelled.featureRect, QRectF(128, 354, 824, 412));  // scale 0.824
    EXPECT_EQ(labelled.resultY, 354 + 412 + 66);
    EXPECT_EQ(labelled.detailY, labelled.resultY + 92);
    EXPECT_EQ(labelled.result.startSize, 76);
    EXPECT_EQ(labelled.result.heightLimit, 150);

    // A tall picture with statistics is limited by the 410 height.
    // A tall picture with statistics is limited by the 410 height; the statistics then start
    // below the detail line rather than at 960.
    const CardLayout tall = layoutCard(true, QSizeF(100, 1000), 2);
    EXPECT_EQ(tall.featureRect->size(), QSizeF(41, 410));
    EXPECT_EQ(tall.statYs, (std::vector<double>{998, 1056}));

    const CardLayout five = layoutCard(false, std::nullopt, 5);
    EXPECT_EQ(five.statYs, (std::vector<double>{960, 1018, 1076, 1134, 1192}));

    for (const QSizeF empty : {QSizeF(0, 0), QSizeF(0, 300), QSizeF(300, 0)})
        EXPECT_FALSE(layoutCard(false, empty, 0).featureRect) << "an empty picture is no picture";
}

TEST(ShareCardLayoutTest, FittedTextShrinksForHeightAndForLineOverflow) {
    const FittedTextSpec detail{29, 88, 850, 20};
    std::vector<int> tried;
    const auto tooHigh = [&](int size) {
        tried.push_back(size);
        return TextMeasure{1000, false};
    };
    EXPECT_EQ(fitTextSize(detail, tooHigh), 19);  // an odd gap ends one below the minimum
    EXPECT_EQ(tried, (std::vector<int>{29, 27, 25, 23, 21, 19}));

    // Three clipped lines that fit the height still shrink while lines overflow.
    const FittedTextSpec result{92, 230, 890, 38};
    EXPECT_EQ(fitTextSize(result,
                          [](int size) {
                              return TextMeasure{3 * 1.02 * size, size > 60};
                          }),
              60);
    EXPECT_EQ(fitTextSize(result, [](int) { return TextMeasure{100, false}; }), 92);
    EXPECT_EQ(fitTextSize(result, [](int size) { return TextMeasure{3 * 1.02 * size, true}; }), 38);

    // With real fonts: a long result reaches the minimum; a short one keeps its start size.
    EXPECT_EQ(fittedTextSize(QString("Lorem ipsum dolor sit amet ").repeated(30), 900, result), 38);
    EXPECT_EQ(fittedTextSize("HEADS", 900, result), 92);
}

QImage solid(QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

bool near(QColor a, QColor b, int tolerance = 6) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(ShareCardRenderTest, DrawsEveryLayerWhereItBelongs) {
    CardContent content;
    content.colours = {};
    content.result = "HEADS";
    content.title = "Coin Flip";
    content.label = QString("Neon");
    content.featureImage = solid({1000, 500}, Qt::green);
    content.logo = solid({10, 10}, Qt::red);
    content.siteAddress = site_links::kProductSite;
    const QImage card = renderCard(content);
    ASSERT_EQ(card.size(), QSize(1080, 1350));

    EXPECT_TRUE(near(card.pixelColor(430, 111), Qt::red)) << "logo in its 48 px square";
    EXPECT_FALSE(near(card.pixelColor(400, 111), Qt::red));
    // Feature picture: 824 x 412 at (128, 354), corners cut by the rounded clip.
    EXPECT_TRUE(near(card.pixelColor(540, 560), Qt::green));
    EXPECT_TRUE(near(card.pixelColor(130, 560), Qt::green));
    EXPECT_FALSE(near(card.pixelColor(129, 355), Qt::green, 60));
    EXPECT_FALSE(near(card.pixelColor(540, 780), Qt::green, 60));
    // The result in white around y = 832; nothing that bright in the empty band below the panel.
    const auto brightest = [&](int y0, int y1) {
        int best = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 64; x < 1016; ++x)
                best = std::max(best, card.pixelColor(x, y).lightness());
        return best;
    };
    EXPECT_GT(brightest(800, 860), 240);
    EXPECT_LT(brightest(1090, 1140), 120);
    // Top-left corner, the gradient's start: the first colour mixed 46 % toward the dark base,
    // under a faint glow of the same colour.
    const QColor corner = card.pixelColor(0, 0);
    EXPECT_TRUE(near(corner, mix(argb(0xFF7C4DFF), argb(0xFF07040D), 0.46), 40))
        << corner.name().toStdString();

    // An empty feature picture draws nothing in its place.
    content.featureImage = QImage(0, 0, QImage::Format_ARGB32);
    content.logo = QImage();
    const QImage plain = renderCard(content);
    EXPECT_FALSE(near(plain.pixelColor(540, 560), Qt::green, 60));
    EXPECT_FALSE(near(plain.pixelColor(430, 111), Qt::red, 60));
}

class FakeSheet : public ShareSheet {
public:
    enum class Outcome { success, dismissed, unavailable, error };

    struct Call {
        std::string kind;
        std::vector<ShareFile> files;
        QString subject, text;
        QRectF origin;
    };

    QCoro::Task<ShareReceipt> shareFiles(std::vector<ShareFile> files, QString subject,
                                         QString text, QRectF origin) override {
        calls.push_back({"files", std::move(files), subject, text, origin});
        return answer(next(), receipt);
    }
    QCoro::Task<ShareReceipt> shareText(QString text, QString subject, QRectF origin) override {
        calls.push_back({"text", {}, subject, text, origin});
        return answer(next(), receipt);
    }

    std::deque<Outcome> outcomes;
    std::vector<Call> calls;
    ShareReceipt receipt;  // what a successful share reports having done

private:
    Outcome next() {
        const Outcome outcome = outcomes.empty() ? Outcome::success : outcomes.front();
        if (!outcomes.empty())
            outcomes.pop_front();
        return outcome;
    }
    static QCoro::Task<ShareReceipt> answer(Outcome outcome, ShareReceipt receipt) {
        if (outcome == Outcome::error)
            throw ChannelError("share-failed", "boom");
        if (outcome != Outcome::success) {
            // A refusal keeps only what the receipt says the platform did anyway.
            ShareReceipt refused(outcome == Outcome::dismissed ? ShareStatus::dismissed
                                                               : ShareStatus::unavailable);
            if (outcome == Outcome::unavailable) {
                refused.savedTo = receipt.savedTo;
                refused.textCopied = receipt.textCopied;
            }
            receipt = refused;
        }
        co_return receipt;
    }
};

class ShareCardServiceTest : public ::testing::Test {
protected:
    QCoro::Task<bool> share(ShareOptions options = {}, QString title = "Coin Flip") {
        return service.shareResult(context, {}, "HEADS", std::nullopt, QString("Neon"), title,
                                   std::move(options));
    }

    FakeSheet sheet;
    RecordingSink sink;
    AnalyticsService analytics{&sink};
    int logoLoads = 0;
    ShareCardService service{&sheet, &analytics,
                             [this] {
                                 ++logoLoads;
                                 return logoLoads == 1 ? QImage() : solid({48, 48}, Qt::red);
                             },
                             "https://example.test"};
    std::vector<QString> snackBars;
    ShareContext context{[] { return std::optional<QRectF>(QRectF(10, 20, 30, 40)); },
                         [this](const QString& message) { snackBars.push_back(message); }};
};

TEST_F(ShareCardServiceTest, SharesTheCardAsAPng) {
    EXPECT_TRUE(runTask(share()));
    ASSERT_EQ(sheet.calls.size(), 1u);
    const FakeSheet::Call& call = sheet.calls[0];
    EXPECT_EQ(call.kind, "files");
    ASSERT_EQ(call.files.size(), 1u);
    EXPECT_EQ(call.files[0].name, "vaylo-coin_flip.png");
    EXPECT_EQ(call.files[0].mimeType, "image/png");
    EXPECT_EQ(QImage::fromData(call.files[0].bytes, "PNG").size(), QSize(1080, 1350));
    EXPECT_EQ(call.subject, "Coin Flip · Vaylo");
    EXPECT_EQ(call.text, "Coin Flip: HEADS\n\nMade with Vaylo · https://example.test");
    EXPECT_EQ(call.origin, QRectF(10, 20, 30, 40));
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].name, "share_card_generated");
    EXPECT_EQ(sink.events[0].params[0].second, AnalyticsEvent::Value(QString("coin_flip")));

    // The failed first logo load was not cached: the second card loads it, the third reuses it.
    runTask(share());
    runTask(share());
    EXPECT_EQ(logoLoads, 2);
}

TEST_F(ShareCardServiceTest, OutcomesOfTheSheet) {
    using O = FakeSheet::Outcome;
    struct Row {
        std::vector<O> outcomes;
        bool shared;
        std::vector<std::string> kinds;
        bool snackBar;
    };
    const std::vector<Row> rows = {
        {{O::dismissed}, false, {"files"}, false},
        {{O::error, O::success}, true, {"files", "text"}, false},
        {{O::error, O::dismissed}, false, {"files", "text"}, false},
        // "unavailable" shared nothing: never reported as success.
        {{O::unavailable, O::success}, true, {"files", "text"}, false},
        {{O::unavailable, O::unavailable}, false, {"files", "text"}, true},
        {{O::error, O::error}, false, {"files", "text"}, true},
    };
    for (const Row& row : rows) {
        sheet.calls.clear();
        snackBars.clear();
        sheet.outcomes.assign(row.outcomes.begin(), row.outcomes.end());
        ScopedDebugLogCapture log;
        EXPECT_EQ(runTask(share()), row.shared);
        std::vector<std::string> kinds;
        for (const auto& call : sheet.calls)
            kinds.push_back(call.kind);
        EXPECT_EQ(kinds, row.kinds);
        EXPECT_EQ(snackBars.size(), row.snackBar ? 1u : 0u);
        if (row.snackBar) {
            EXPECT_EQ(snackBars[0], "Sharing is unavailable right now. Try again.");
        }
        if (kinds.size() == 2) {
            EXPECT_TRUE(log.contains("Share card failed, using text fallback: "));
            EXPECT_EQ(sheet.calls[1].text, sheet.calls[0].text);
            EXPECT_EQ(sheet.calls[1].subject, "Coin Flip · Vaylo");
        }
        EXPECT_EQ(log.contains("Text share fallback failed: "), row.snackBar);
    }
}

TEST_F(ShareCardServiceTest, WhatThePlatformDidIsToldInASnackBar) {
    using O = FakeSheet::Outcome;
    const QString card = "/home/u/Pictures/Vaylo/vaylo-coin_flip.png";
    struct Row {
        O fileShare;  // how the file share answered (a text share after it succeeds)
        QString savedTo;
        bool textCopied;
        QString message;
        std::vector<std::string> kinds;
    };
    const std::vector<Row> rows = {
        {O::success, card, true, "Saved " + card + "; text copied", {"files"}},
        {O::success, card, false, "Saved " + card, {"files"}},
        {O::success, "", true, "Text copied", {"files"}},
        {O::success, "", false, "", {"files"}},  // a share sheet that says nothing more
        // Saved and copied, but no program opened the picture: still said as it is, and the
        // text is not shared a second time.
        {O::unavailable, card, true, "Saved " + card + "; text copied", {"files"}},
        {O::unavailable, card, false, "Saved " + card, {"files"}},
        // Nothing saved: only the text went out.
        {O::unavailable, "", true, "Text copied", {"files", "text"}},
    };
    for (const Row& row : rows) {
        snackBars.clear();
        sheet.calls.clear();
        sheet.receipt = ShareReceipt(ShareStatus::success);
        sheet.receipt.savedTo = row.savedTo;
        sheet.receipt.textCopied = row.textCopied;
        sheet.outcomes = {row.fileShare};
        ScopedDebugLogCapture log;
        EXPECT_TRUE(runTask(share())) << row.message.toStdString();
        EXPECT_EQ(snackBars, row.message.isEmpty() ? std::vector<QString>{}
                                                   : std::vector<QString>{row.message});
        std::vector<std::string> kinds;
        for (const auto& call : sheet.calls)
            kinds.push_back(call.kind);
        EXPECT_EQ(kinds, row.kinds) << row.message.toStdString();
    }
}

TEST_F(ShareCardServiceTest, CaptureOnlyWithoutAFeaturePictureAndFailuresFallBack) {
    int captures = 0;
    ShareOptions capturing;
    capturing.captureWidget = [&captures]() -> QCoro::Task<QImage> {
        ++captures;
        co_return solid({200, 100}, Qt::blue);
    };
    runTask(share(capturing));
    EXPECT_EQ(captures, 1);
    capturing.featureImage = solid({10, 10}, Qt::green);
    runTask(share(capturing));
    EXPECT_EQ(captures, 1);
    capturing.featureImage = QImage(0, 0, QImage::Format_ARGB32);  // empty: no picture
    runTask(share(capturing));
    EXPECT_EQ(captures, 2);

    sheet.calls.clear();
    ShareOptions failing;
    failing.captureWidget = []() -> QCoro::Task<QImage> {
        throw std::runtime_error("no scene");
        co_return QImage();
    };
    failing.fallbackText = "  just text ";
    EXPECT_TRUE(runTask(share(failing, "!!")));
    ASSERT_EQ(sheet.calls.size(), 1u);
    EXPECT_EQ(sheet.calls[0].kind, "text");
    EXPECT_EQ(sheet.calls[0].text, "just text");
}

TEST(ShareCardAnchorTest, EmptyViewsAnchorAtTheScreenCentre) {
    const QPointF centre = QRectF(QGuiApplication::primaryScreen()->geometry()).center();
    for (const ShareContext& context :
         {ShareContext{}, ShareContext{[] { return std::optional<QRectF>(); }, {}},
          ShareContext{[] { return std::optional<QRectF>(QRectF(5, 5, 0, 10)); }, {}}}) {
        const QRectF anchor = ShareCardService::anchorRect(context);
        EXPECT_EQ(anchor.size(), QSizeF(1, 1));
        EXPECT_EQ(anchor.center(), centre);
    }
}

}  // namespace
}  // namespace vaylo
