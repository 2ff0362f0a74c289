/*
 * Tests the share result button and the floating share button against a share sheet that holds
 * every share open until the test releases it. Holding the share lets the test check busy state,
 * tooltips and accessible names while a share is still running. Virtual frames from the fixture
 * drive the floating button's show animation. The service is built over the held sheet, an
 * analytics service, a small logo factory and a site address, and that address then appears at the
 * end of the fallback share text. A separate plain test checks the fallback text formatting on its
 * own.
 */
#include "app/services/analytics_service.h"
#include "app/services/cosmetic_service.h"
#include "app/widgets/share_fab.h"
#include "app/widgets/share_result_button.h"
#include "toolkit/base/one_shot_event.h"

#include "frames.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace vaylo {
namespace {

// A share sheet that holds every share until released, and records what it was given.
class HeldSheet : public ShareSheet {
public:
    int fileShares = 0;
    int textShares = 0;
    QString lastText;
    QString lastSubject;
    // A shared pointer, so a share that is still suspended on the event can keep it alive.
    std::shared_ptr<OneShotEvent> gate = std::make_shared<OneShotEvent>();

    QCoro::Task<ShareReceipt> shareFiles(std::vector<ShareFile>, QString subject, QString text,
                                         QRectF) override {
        ++fileShares;
        lastText = text;
        lastSubject = subject;
        // This local copy keeps the event alive for as long as the coroutine is suspended on it,
        // even if gate is later reassigned or the sheet is destroyed.
        auto held = gate;
        co_await *held;
        co_return ShareStatus::success;
    }
    QCoro::Task<ShareReceipt> shareText(QString text, QString subject, QRectF) override {
        ++textShares;
        lastText = text;
        lastSubject = subject;
        auto held = gate;
        co_await *held;
        co_return ShareStatus::success;
    }
    void release() {
        gate->set();
        // Several passes of the event loop let the resumed shares and the widgets' follow-up work
        // finish before the test looks at them.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
};

ShareRequest coinRequest() {
    ShareRequest request;
    request.title = QStringLiteral("Coin Flip");
    request.result = QStringLiteral("HEADS");
    request.colors = {QColor(0xFFFFC107), QColor(0xFFFF5722)};
    request.label = QStringLiteral("Classic");
    return request;
}

// Used after a click so the share has time to start and reach the held gate before the test
// asserts anything.
void settle() {
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
}

class Share : public test::VirtualFrames {
protected:
    HeldSheet sheet;
    AnalyticsService analytics;
    // Declared after sheet and analytics, whose addresses it takes. The site address given here is
    // the one expected at the end of the share text.
    ShareCardService service{&sheet, &analytics,
                             [] {
                                 QImage logo(8, 8, QImage::Format_ARGB32);
                                 logo.fill(Qt::white);
                                 return logo;
                             },
                             QStringLiteral("https://example.test")};
};

TEST(ShareText, DetailAbsentEmptyOrGiven) {
    const QString site = QStringLiteral("https://vaylo.app");
    struct Row {
        std::optional<QString> detail;
        QString expected;
    };
    // With title Dice and result 7, an absent detail adds no separator at all, while an empty
    // detail still adds the dash and its surrounding spaces with nothing after them.
    for (const Row& row :
         {Row{std::nullopt, "Dice: 7\n\nMade with Vaylo · https://vaylo.app"},
          Row{QString(""), "Dice: 7 — \n\nMade with Vaylo · https://vaylo.app"},
          Row{QString("2d6"), "Dice: 7 — 2d6\n\nMade with Vaylo · https://vaylo.app"}})
        EXPECT_EQ(shareFallbackText("Dice", "7", row.detail, site), row.expected);
}

TEST_F(Share, ADoubleTapStartsOneShareAndTheButtonIsBusyUntilItEnds) {
    ShareResultButton button(coinRequest(), QStringLiteral("SHARE"), false, nullptr, service);
    button.show();
    EXPECT_EQ(button.toolTip(), QStringLiteral("SHARE"));
    QTest::mouseClick(&button, Qt::LeftButton);
    // The second click arrives while the first share is still held, so only one share reaches the
    // sheet in total.
    QTest::mouseClick(&button, Qt::LeftButton);
    settle();
    EXPECT_TRUE(button.isBusy());
    EXPECT_EQ(button.toolTip(), QStringLiteral("Preparing share card"));
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Preparing share card"));
    EXPECT_EQ(sheet.fileShares + sheet.textShares, 1);
    EXPECT_EQ(sheet.lastText,
              QStringLiteral("Coin Flip: HEADS\n\nMade with Vaylo · https://example.test"));

    // Opening the gate lets the share finish, which ends the busy state and restores the original
    // tooltip.
    sheet.release();
    EXPECT_FALSE(button.isBusy());
    EXPECT_EQ(button.toolTip(), QStringLiteral("SHARE"));
}

TEST_F(Share, ResultButtonColoursAndCompactLook) {
    ShareRequest request = coinRequest();
    request.colors.clear();
    ShareResultButton compact(request, QStringLiteral("Share memory"), true, nullptr, service);
    const QColor accent = CosmeticService::instance().activeTheme().accent;
    // When no colours are given, both colours fall back to the active theme's accent.
    EXPECT_EQ(compact.firstColor(), accent);
    EXPECT_EQ(compact.secondColor(), accent);
    EXPECT_EQ(compact.sizeHint(), QSize(44, 44));
    EXPECT_EQ(compact.toolTip(), QStringLiteral("Share memory"));

    request.colors = {Qt::red, Qt::green, Qt::blue};
    ShareResultButton pill(request, QStringLiteral("SHARE"), false, nullptr, service);
    EXPECT_EQ(pill.firstColor(), QColor(Qt::red));
    // With three colours given, the first and the last are used and the middle one is skipped.
    EXPECT_EQ(pill.secondColor(), QColor(Qt::blue));
    EXPECT_EQ(pill.sizeHint().height(), 44);
    EXPECT_GT(pill.sizeHint().width(), 44);
    pill.resize(pill.sizeHint());
    EXPECT_GT(test::opaquePixels(test::paintedAlone(pill)), 0);
}

TEST_F(Share, HiddenFabIgnoresTapsAndGrowsWithAnOvershootWhenShown) {
    ShareFab fab(false, coinRequest(), nullptr, service);
    fab.show();
    EXPECT_EQ(fab.currentScale(), 0.0);
    QTest::mouseClick(&fab, Qt::LeftButton);
    settle();
    EXPECT_FALSE(fab.isBusy());
    EXPECT_EQ(sheet.fileShares + sheet.textShares, 0);
    EXPECT_EQ(test::opaquePixels(test::paintedAlone(fab)), 0);

    fab.setShown(true);
    double peak = 0;
    // Twenty frames of 16 ms cover 320 ms. The largest scale seen must exceed 1.0, showing the
    // overshoot, and the final scale must have settled at exactly 1.0.
    for (int i = 0; i < 20; ++i) {
        advance(16ms);
        peak = std::max(peak, fab.currentScale());
    }
    EXPECT_GT(peak, 1.0);
    EXPECT_DOUBLE_EQ(fab.currentScale(), 1.0);
    EXPECT_EQ(fab.toolTip(), QStringLiteral("Share result"));

    QTest::mouseClick(&fab, Qt::LeftButton);
    settle();
    EXPECT_TRUE(fab.isBusy());
    EXPECT_EQ(fab.toolTip(), QStringLiteral("Preparing share card"));
    EXPECT_TRUE(sheet.lastSubject.startsWith(
        QStringLiteral("Coin Flip")));  // the title reached the service
    sheet.release();
    EXPECT_FALSE(fab.isBusy());
}

TEST_F(Share, AButtonRemovedDuringAShareIsLeftAlone) {
    auto* fab = new ShareFab(true, coinRequest(), nullptr, service);
    fab->show();
    fab->share();
    settle();
    ASSERT_TRUE(fab->isBusy());
    // The button is destroyed while its share is still held at the gate, so the release that
    // follows must finish without reaching it.
    delete fab;
    sheet.release();  // must not touch the deleted button

    ShareFab again(true, coinRequest(), nullptr, service);
    // Busy state belongs to each instance, so the deleted button leaves nothing behind for a new
    // one.
    EXPECT_FALSE(again.isBusy());  // a new instance starts idle
}

}  // namespace
}  // namespace vaylo
