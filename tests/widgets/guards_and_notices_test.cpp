#include "app/services/analytics_service.h"
#include "app/services/share_card_service.h"
#include "app/widgets/clamped_text.h"
#include "app/widgets/press_guard.h"
#include "app/widgets/saved_data_notice.h"
#include "app/widgets/share_result_button.h"
#include "app/widgets/text_limit.h"
#include "toolkit/base/json_file_preferences_store.h"
#include "toolkit/base/virtual_clock.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/snack_bar_host.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vaylo {
namespace {

struct Window {
    Window() : window(std::make_unique<QWidget>()), navigator(new Navigator(window.get(), &clock)) {
        window->resize(800, 600);
        navigator->setGeometry(0, 0, 800, 600);
        root = new QWidget();
        navigator->setRoot(root);
        window->show();
    }
    VirtualClock clock;
    std::unique_ptr<QWidget> window;
    Navigator* navigator;
    QWidget* root;
};

TEST(SavedDataNotice, ADamagedFileIsToldOnceWithWhereItWasKept) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("preferences.json"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("{\"history_entries\": \"[{\"");  // cut short by a crash
    }
    JsonFilePreferencesStore store(file);
    Window w;
    w.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
    ASSERT_TRUE(announceDamagedSavedData(w.root, store));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.navigator->depth() == 2; }, 3000));
    QWidget* dialog = w.navigator->currentRoute();
    auto* path = dialog->findChild<ClampedText*>(QStringLiteral("savedDataKeptAt"));
    ASSERT_TRUE(path);
    const QStringList kept = QDir(dir.path()).entryList({QStringLiteral("*.damaged-*")});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(path->text(), QDir::toNativeSeparators(dir.filePath(kept.front())));
    bool titled = false;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        titled = titled || label->text() == kSavedDataNoticeTitle;
    EXPECT_TRUE(titled);

    // "OK" closes it; it is not shown again.
    QPushButton* ok = dialog->findChild<QPushButton*>(QStringLiteral("dialogAction"));
    ASSERT_TRUE(ok);
    EXPECT_EQ(QApplication::focusWidget(), ok);
    ok->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.navigator->depth() == 1; }, 3000));
    EXPECT_FALSE(announceDamagedSavedData(w.root, store));

    // A sound file has nothing to tell.
    JsonFilePreferencesStore sound(file);
    EXPECT_FALSE(announceDamagedSavedData(w.root, sound));
    EXPECT_EQ(w.navigator->depth(), 1);
}

TEST(PressGuard, EarlyPressesOfEveryKindAreSwallowedThenAllGoThrough) {
    Window w;
    w.window->activateWindow();
    auto* button = new QPushButton(QStringLiteral("PLAY AGAIN"), w.root);
    button->setGeometry(10, 10, 200, 50);
    button->show();
    int presses = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++presses; });
    PressGuard guard(w.clock, {button}, w.root, std::chrono::milliseconds(700));
    button->setFocus();

    EXPECT_FALSE(guard.isOpen());
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(button, Qt::Key_Space);
    QTest::keyClick(button, Qt::Key_Return);  // the navigator presses focused buttons on Enter
    w.clock.advance(650);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(presses, 0);
    EXPECT_TRUE(button->isEnabled()) << "guarded, not disabled: it looks as it will work";

    w.clock.advance(50);
    EXPECT_TRUE(guard.isOpen());
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(presses, 2);
}

TEST(TextLimitCounter, CountsTheFieldsTextAgainstTheLimit) {
    QLineEdit field;
    field.setMaxLength(kChoiceTextLimit);
    TextLimitCounter counter(&field, kChoiceTextLimit, nullptr);
    EXPECT_EQ(counter.text(), QStringLiteral("0/80"));
    field.setText(QStringLiteral("Tea"));
    EXPECT_EQ(counter.text(), QStringLiteral("3/80"));
    field.setText(QString(500, QLatin1Char('w')));
    EXPECT_EQ(field.text().size(), 80);
    EXPECT_EQ(counter.text(), QStringLiteral("80/80"));
    EXPECT_EQ(counter.accessibleName(), QStringLiteral("Limit of 80 characters reached"));
}

// The platform saved the card and copied the text, but nothing opened the picture.
class SavedNotOpenedSheet : public ShareSheet {
public:
    QCoro::Task<ShareReceipt> shareFiles(std::vector<ShareFile>, QString, QString,
                                         QRectF) override {
        ++fileShares;
        ShareReceipt receipt(ShareStatus::unavailable);
        receipt.savedTo = QStringLiteral("/home/u/Pictures/Vaylo/vaylo-bracket_champion.png");
        receipt.textCopied = true;
        co_return receipt;
    }
    QCoro::Task<ShareReceipt> shareText(QString, QString, QRectF) override {
        ++textShares;
        co_return ShareStatus::success;
    }
    int fileShares = 0;
    int textShares = 0;
};

TEST(ShareConfirmation, SaysWhatWasDoneAndKeepsOffTheButton) {
    Window w;
    SavedNotOpenedSheet sheet;
    AnalyticsService analytics;
    ShareCardService service(
        &sheet, &analytics,
        [] {
            QImage logo(8, 8, QImage::Format_ARGB32);
            logo.fill(Qt::white);
            return logo;
        },
        QStringLiteral("https://example.test"));
    ShareRequest request;
    request.title = QStringLiteral("Bracket Champion");
    request.result = QStringLiteral("Pizza");
    // A wide button at the bottom centre, where a snack bar stands by default.
    auto* button = new ShareResultButton(request, QStringLiteral("SHARE"), false, w.root, &service);
    button->setGeometry(150, 530, 500, 44);
    button->show();
    QTest::mouseClick(button, Qt::LeftButton);
    SnackBarHost* bars = w.navigator->snackBars();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bars->currentMessage().isEmpty(); }, 5000));
    EXPECT_EQ(bars->currentMessage(),
              QDir::toNativeSeparators(
                  QStringLiteral("Saved /home/u/Pictures/Vaylo/vaylo-bracket_champion.png")) +
                  QStringLiteral("; text copied"));
    EXPECT_EQ(sheet.fileShares, 1);
    EXPECT_EQ(sheet.textShares, 0) << "the text was copied with the card";
    EXPECT_FALSE(bars->geometry().intersects(button->geometry()));
}

}  // namespace
}  // namespace vaylo
