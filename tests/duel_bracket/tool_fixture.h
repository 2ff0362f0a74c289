// The services a tool screen reports to, as test doubles: a memory-backed history, a recording
// analytics sink, scripted sound players, a recording share sheet, and one virtual clock that
// is both the screens' clock and their scheduler. The screen is pushed on a navigator in a
// window, so its snack bars and closing work as in the app.
#pragma once

#include "app/services/analytics_service.h"
#include "app/services/audio_service.h"
#include "app/services/cosmetic_service.h"
#include "app/services/history_service.h"
#include "app/services/share_card_service.h"
#include "app/widgets/tool_screen_services.h"
#include "tests/services/fake_audio_player.h"
#include "tests/services/recording_analytics_sink.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/base/memory_preferences_store.h"
#include "toolkit/base/virtual_clock.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/reduced_motion.h"
#include "toolkit/ui/snack_bar_host.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace vaylo::test {

class RecordingShareSheet : public ShareSheet {
public:
    QCoro::Task<ShareReceipt> shareFiles(std::vector<ShareFile> files, QString subject,
                                         QString text, QRectF) override {
        for (const ShareFile& f : files)
            cards.push_back(QImage::fromData(f.bytes, "PNG"));
        texts.push_back(text);
        subjects.push_back(subject);
        co_return ShareStatus::success;
    }
    QCoro::Task<ShareReceipt> shareText(QString text, QString subject, QRectF) override {
        texts.push_back(text);
        subjects.push_back(subject);
        co_return ShareStatus::success;
    }
    std::vector<QImage> cards;
    QStringList texts;
    QStringList subjects;
};

class ToolFixture : public ::testing::Test {
protected:
    ToolFixture()
        : history(&store, &clock),
          cosmetics(&store),
          analytics(&sink),
          audio(&sounds, &clock),
          shares(&sheet, &analytics, &logo, QStringLiteral("https://example.test")),
          window(std::make_unique<QWidget>()),
          navigator(new Navigator(window.get(), &clock)) {
        setReducedMotionOverride(true);
        window->resize(900, 760);
        navigator->setGeometry(0, 0, 900, 760);
        navigator->setRoot(new QWidget());
        window->show();
    }
    ~ToolFixture() override {
        window.reset();
        QApplication::processEvents();
        setReducedMotionOverride(std::nullopt);
    }

    ToolScreenServices services() {
        return {history, analytics, audio, cosmetics, shares, clock, clock};
    }

    // Pushes `screen` as a page and waits until it is on top.
    void push(QWidget* screen) {
        fireAndForget(navigator->push(screen), "TestPush");
        ASSERT_TRUE(QTest::qWaitFor([&] { return navigator->currentRoute() == screen; }, 3000));
        QApplication::processEvents();
    }

    // Closes the top page and waits until its widget is gone (its destructor has run).
    void closeAndWait(QWidget* screen) {
        QPointer<QWidget> watched(screen);
        navigator->close(screen);
        ASSERT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }, 3000));
    }

    QString snackMessage() const { return navigator->snackBars()->currentMessage(); }

    std::vector<HistoryService::Entry> historyEntries() {
        std::vector<HistoryService::Entry> entries;
        bool done = false;
        auto read = [&]() -> QCoro::Task<> {
            entries = co_await history.getEntries();
            done = true;
        };
        fireAndForget(read(), "TestRead");
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 3000));
        return entries;
    }

    // How many times `asset` was started.
    int played(const std::string& asset) const {
        return static_cast<int>(
            std::count_if(sounds.log.begin(), sounds.log.end(), [&](const std::string& line) {
                return line.find(" play " + asset) != std::string::npos;
            }));
    }

    static QImage logo() {
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(Qt::white);
        return image;
    }

    MemoryPreferencesStore store;
    VirtualClock clock{QDateTime(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC)};
    HistoryService history;
    CosmeticService cosmetics;
    RecordingSink sink;
    AnalyticsService analytics;
    FakeAudio sounds;
    AudioService audio;
    RecordingShareSheet sheet;
    ShareCardService shares;
    std::unique_ptr<QWidget> window;
    Navigator* navigator;
};

}  // namespace vaylo::test
