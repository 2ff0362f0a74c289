/*
 * Exercises the app's guard and notice widgets inside a live window: the damaged and unreadable
 * saved-data notices pushed onto a Navigator, the snack-bar messages raised when preference writes
 * fail and the retry at quit, a PressGuard that drops early presses, character limits and counters
 * on text fields, and the share button's confirmation. Each test builds a Window fixture whose
 * Navigator starts at depth 1 with a bare root route, so a pushed dialog shows as depth 2 and
 * closing it returns to 1. Timed checks move the fixture's VirtualClock instead of sleeping, and
 * every wait is bounded by test::kHangMs.
 */
#include "app/services/analytics_service.h"
#include "app/services/share_card_service.h"
#include "app/services/text_cut.h"
#include "app/widgets/clamped_text.h"
#include "app/widgets/press_guard.h"
#include "app/widgets/saved_data_notice.h"
#include "app/widgets/share_result_button.h"
#include "app/widgets/text_limit.h"
#include "tests/support/wait.h"
#include "toolkit/base/json_file_preferences_store.h"
#include "toolkit/base/virtual_clock.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/snack_bar_host.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <memory>

namespace vaylo {
namespace {

// Test fixture: a top-level 800x600 window holding a Navigator that fills it, with a bare widget
// as its root route; tests parent their widgets to root and read dialogs and snack bars back
// through navigator.
struct Window {
    // Members are built in declaration order, so clock and window already exist when the Navigator
    // is handed the clock and window.get(); in reverse, window and the Navigator it parents go
    // before clock.
    Window() : window(std::make_unique<QWidget>()), navigator(new Navigator(clock, window.get())) {
        window->resize(800, 600);
        navigator->setGeometry(0, 0, 800, 600);
        // The root route puts the stack at depth 1, which the dialog tests count from.
        root = new QWidget();
        navigator->setRoot(root);
        window->show();
    }
    VirtualClock clock;
    std::unique_ptr<QWidget> window;
    Navigator* navigator;
    QWidget* root;
};

// A preferences file cut off mid-JSON must yield one dialog that names the set-aside copy as a
// native path, and no second dialog for the same store.
TEST(SavedDataNotice, ADamagedFileIsToldOnceWithWhereItWasKept) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("preferences.json"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("{\"history_entries\": \"[{\"");  // cut short by a crash
    }
    // By the time the notice is up, exactly one *.damaged-* copy sits beside the file, and the
    // dialog's path label must name that copy.
    JsonFilePreferencesStore store(file);
    Window w;
    w.window->activateWindow();
    // The window is made active first so that the focus check below can find the dialog's action
    // as QApplication::focusWidget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get(), test::kHangMs));
    // A true return means a notice was requested; it lands on the navigator later, hence the
    // bounded wait for depth 2.
    ASSERT_TRUE(announceDamagedSavedData(w.root, store));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.navigator->depth() == 2; }, test::kHangMs));
    QWidget* dialog = w.navigator->currentRoute();
    auto* path = dialog->findChild<ClampedText*>(QStringLiteral("savedDataKeptAt"));
    ASSERT_TRUE(path);
    const QStringList kept = QDir(dir.path()).entryList({QStringLiteral("*.damaged-*")});
    ASSERT_EQ(kept.size(), 1);
    // The path label uses the platform's separators, so it is compared with toNativeSeparators of
    // the kept copy's full path.
    EXPECT_EQ(path->text(), QDir::toNativeSeparators(dir.filePath(kept.front())));
    bool titled = false;
    // Any label carrying kSavedDataNoticeTitle is enough; the test does not care which one.
    for (QLabel* label : dialog->findChildren<QLabel*>())
        titled = titled || label->text() == kSavedDataNoticeTitle;
    EXPECT_TRUE(titled);

    // "OK" closes it; it is not shown again.
    QPushButton* ok = dialog->findChild<QPushButton*>(QStringLiteral("dialogAction"));
    ASSERT_TRUE(ok);
    EXPECT_EQ(QApplication::focusWidget(), ok);
    ok->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.navigator->depth() == 1; }, test::kHangMs));
    // The same store returns false and pushes nothing the second time.
    EXPECT_FALSE(announceDamagedSavedData(w.root, store));

    // A sound file has nothing to tell.
    JsonFilePreferencesStore sound(file);
    // A second store on the same path finds nothing damaged to report, so depth stays 1.
    EXPECT_FALSE(announceDamagedSavedData(w.root, sound));
    EXPECT_EQ(w.navigator->depth(), 1);
}

// A directory at the file's path can be neither read nor moved aside, so the notice shows the
// file's own path and the FolderInTheWay wording.
TEST(SavedDataNotice, DataThatCannotBeReadOrSetAsideIsToldAtStart) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("preferences.json"));
    ASSERT_TRUE(QDir().mkpath(file));  // a folder in the file's place
    JsonFilePreferencesStore store(file);
    Window w;
    ASSERT_TRUE(announceDamagedSavedData(w.root, store));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.navigator->depth() == 2; }, test::kHangMs));
    QWidget* dialog = w.navigator->currentRoute();
    auto* path = dialog->findChild<ClampedText*>(QStringLiteral("savedDataKeptAt"));
    ASSERT_TRUE(path);
    // With nothing set aside, the label shows the original file location instead of a kept copy.
    EXPECT_EQ(path->text(), QDir::toNativeSeparators(file));
    bool explained = false;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        explained = explained ||
                    label->text() == unreadableSavedDataNoticeText(UnsavedCause::FolderInTheWay);
    EXPECT_TRUE(explained);
    EXPECT_TRUE(unreadableSavedDataNoticeText(UnsavedCause::FolderInTheWay)
                    .startsWith(QStringLiteral("A folder stands where")))
        << "the cause, not a guess at the rights";
    EXPECT_FALSE(announceDamagedSavedData(w.root, store)) << "told once";
    // The app works on for the session.
    store.setString(QStringLiteral("history_entries"), QStringLiteral("[]"));
    EXPECT_EQ(store.getString(QStringLiteral("history_entries")), QStringLiteral("[]"));
    EXPECT_TRUE(QFileInfo(file).isDir());
}

// The store gets a write function that fails with a disk-full message while full is true and
// otherwise defers to writeAtomically, so the test can switch failure on and off between calls.
TEST(SavedDataNotice, ChangesThatCannotBeWrittenAreSaidOnceWhoeverMadeThem) {
    QTemporaryDir dir;
    bool full = true;
    JsonFilePreferencesStore store(dir.filePath(QStringLiteral("preferences.json")),
                                   [&full](const QString& path, const QByteArray& bytes) {
                                       return full ? QStringLiteral("No space left on device")
                                                   : JsonFilePreferencesStore::writeAtomically(
                                                         path, bytes);
                                   });
    Window w;
    watchUnsavedSavedData(w.root, store);
    SnackBarHost* bar = SnackBarHost::of(w.root);
    ASSERT_TRUE(bar);
    // said pumps events so the snack bar picks up anything pending, then reads and hides it, so
    // each check sees only what was raised since the last one; an empty string means nothing was
    // shown.
    const auto said = [&] {
        QApplication::processEvents();
        const QString message = bar->currentMessage();
        bar->hideCurrent();
        return message;
    };
    store.setString(QStringLiteral("history_entries"), QStringLiteral("[1]"));
    EXPECT_EQ(said(), QStringLiteral("Your history could not be saved. Check that the disk has "
                                     "room. Vaylo keeps trying while it is open."));
    // A second failure in the same run stays silent.
    store.setString(QStringLiteral("history_entries"), QStringLiteral("[2]"));
    EXPECT_EQ(said(), QString()) << "told once";
    // New keys that fail in the same run are still told, and two keys failing between two reads
    // are named in one sentence.
    store.setString(QStringLiteral("adventure_guestbook_entries_v1"), QStringLiteral("[]"));
    store.setString(QStringLiteral("cosmetic_selected_theme"), QStringLiteral("ocean"));
    EXPECT_EQ(said(), QStringLiteral("Your guestbook notes and your theme could not be saved. "
                                     "Check that the disk has room. Vaylo keeps trying while it "
                                     "is open."))
        << "what failed together is said together";
    // Once writes succeed nothing is shown, and the next write carries every kept change,
    // including ones that failed before, as the file contents below show.
    full = false;
    store.setString(QStringLiteral("adventure_scout_vibe_v1"), QStringLiteral("chill"));
    EXPECT_EQ(said(), QString());
    const QByteArray written = [&] {
        QFile f(dir.filePath(QStringLiteral("preferences.json")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // history_entries must hold its latest value, [2], not the first failed one.
    for (const char* part : {"\"history_entries\":\"[2]\"", "\"cosmetic_selected_theme\"",
                             "adventure_guestbook_entries_v1", "adventure_scout_vibe_v1"})
        EXPECT_TRUE(written.contains(part)) << part;
    // A failure after a success starts a new run, so it is told again.
    full = true;
    store.setString(QStringLiteral("history_entries"), QStringLiteral("[3]"));
    EXPECT_FALSE(said().isEmpty()) << "a new run of failures is told again";
    // At quit what is kept gets one more try; what that cannot write is answered as lost.
    EXPECT_EQ(saveKeptChangesAtQuit(store), QStringList{QStringLiteral("history_entries")});
    full = false;
    // Once writes succeed it returns an empty list, and a fresh store over the same file reads the
    // value back.
    EXPECT_EQ(saveKeptChangesAtQuit(store), QStringList{});
    EXPECT_EQ(JsonFilePreferencesStore(dir.filePath(QStringLiteral("preferences.json")))
                  .getString(QStringLiteral("history_entries")),
              QStringLiteral("[3]"));

    // The words for what could not be saved, each naming its cause.
    struct Row {
        QStringList keys;
        UnsavedCause cause;
        QString message;
    };
    // Each row pairs failed keys and a cause with the full message: single kinds get words such as
    // history, theme, guestbook notes or places, two kinds are joined with and, and mixed sets
    // become settings or changes as the rows show; Busy alone promises a save shortly instead of
    // retrying while open.
    const Row rows[] = {
        {{"adventure_guestbook_entries_v1"},
         UnsavedCause::DiskFull,
         "Your guestbook notes could not be saved. Check that the disk has room. Vaylo keeps "
         "trying while it is open."},
        {{"history_entries", "cosmetic_selected_theme"},
         UnsavedCause::NotWritable,
         "Your history and your theme could not be saved: Vaylo's data folder can't be written. "
         "Check its permissions. Vaylo keeps trying while it is open."},
        {{"history_entries"},
         UnsavedCause::ReadOnlyFile,
         "Your history could not be saved: Vaylo's data file is read-only. Check its "
         "permissions. Vaylo keeps trying while it is open."},
        {{"adventure_scout_vibe_v1", "adventure_scout_company_v1", "device_id_v1"},
         UnsavedCause::DiskFull,
         "Your settings could not be saved. Check that the disk has room. Vaylo keeps trying "
         "while it is open."},
        {{"history_entries", "adventure_recent_destinations_v1", "device_id_v1"},
         UnsavedCause::DiskFull,
         "Your changes could not be saved. Check that the disk has room. Vaylo keeps trying "
         "while it is open."},
        {{"history_entries"},
         UnsavedCause::FolderInTheWay,
         "Your history could not be saved: a folder stands where Vaylo's data file belongs. Move "
         "it away. Vaylo keeps trying while it is open."},
        {{"cosmetic_selected_theme"},
         UnsavedCause::Unreadable,
         "Your theme could not be saved: Vaylo's data file can't be read, so it was left as it "
         "is. Vaylo keeps trying while it is open."},
        {{"history_entries"},
         UnsavedCause::Busy,
         "Your history could not be saved yet: another copy of Vaylo is busy with the data file. "
         "Vaylo saves it in a moment."},
        {{"adventure_favorite_places_v1"},
         UnsavedCause::DiskError,
         "Your places could not be saved: the disk reported an error. Vaylo keeps trying while it "
         "is open."},
        {{"cosmetic_selected_theme"},
         UnsavedCause::ReadOnlyDisk,
         "Your theme could not be saved: the disk with Vaylo's data folder is read-only. Vaylo "
         "keeps trying while it is open."},
        {{"history_entries"},
         UnsavedCause::DamagedKeptInPlace,
         "Your history could not be saved: Vaylo's data file is damaged and can't be set aside, "
         "so it was left as it is. Vaylo keeps trying while it is open."},
    };
    // unsavedDataMessage takes the keys and the cause together as one brace-initialised value.
    for (const Row& row : rows)
        EXPECT_EQ(unsavedDataMessage({row.keys, row.cause}), row.message);
}

// The guard opens 700 ms after construction on the fixture clock; before that a click, Space and
// Return are all dropped while the button stays enabled.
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
    // At 650 ms the guard is still 50 ms short of opening, so this click is dropped too.
    w.clock.advance(650);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(presses, 0);
    EXPECT_TRUE(button->isEnabled()) << "guarded, not disabled: it looks as it will work";

    // At exactly 700 ms the guard is open, so both the click and the Space press count.
    w.clock.advance(50);
    EXPECT_TRUE(guard.isOpen());
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(presses, 2);
}

// The counter reads count/limit, and kChoiceTextLimit shows as 80; a 500-character set is cut to
// 80 and the counter's accessible name switches to the limit-reached wording.
TEST(TextLimitCounter, CountsTheFieldsTextAgainstTheLimit) {
    QLineEdit field;
    limitCharacters(&field, kChoiceTextLimit);
    TextLimitCounter counter(&field, kChoiceTextLimit, nullptr);
    EXPECT_EQ(counter.text(), QStringLiteral("0/80"));
    field.setText(QStringLiteral("Tea"));
    EXPECT_EQ(counter.text(), QStringLiteral("3/80"));
    field.setText(QString(500, QLatin1Char('w')));
    EXPECT_EQ(field.text().size(), 80);
    EXPECT_EQ(counter.text(), QStringLiteral("80/80"));
    EXPECT_EQ(counter.accessibleName(), QStringLiteral("Limit of 80 characters reached"));
}

// No half of a character anywhere: a limited field keeps a character at its limit whole and
// leaves one past it out whole, however it comes in, and its counter counts what a reader sees.
TEST(TextLimit, FieldsCountAndCutWholeCharacters) {
    // Each entry is one character to a reader; all but the CJK one span several UTF-16 units or
    // code points, so a cut by units or code points would split them.
    const QString characters[] = {
        QString::fromUtf8("\U0001F600"),                                  // emoji
        QString::fromUtf8("\U0001F44D\U0001F3FD"),                        // with a skin tone
        QString::fromUtf8("\U0001F1EF\U0001F1F5"),                        // a flag
        QString::fromUtf8("\U0001F469\u200D\U0001F469\u200D\U0001F467"),  // a family (ZWJ)
        QStringLiteral("e\u0301\u0323"),                                  // combining accents
        QString::fromUtf8("\u6F22"),                                      // CJK
    };
    // The check covers surrogate pairing only: every high surrogate must be followed by a low one,
    // and no low surrogate may stand alone.
    const auto whole = [](const QString& text) {
        // Nothing ends inside a character: text and its cut at every count agree on its start.
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].isHighSurrogate()) {
                // i is advanced past the low surrogate so the loop resumes after the pair.
                EXPECT_TRUE(i + 1 < text.size() && text[++i].isLowSurrogate());
            } else {
                EXPECT_FALSE(text[i].isLowSurrogate());
            }
        }
    };
    for (const int limit : {kChoiceTextLimit, 32, 240}) {
        for (const QString& c : characters) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(c).arg(limit).toStdString());
            // atLimit is limit-1 letters plus c, so characterCount must count c as one; for
            // example, at limit 32 with the flag, 31 letters plus the flag count 32, though the
            // string has 35 UTF-16 units.
            const QString atLimit = QString(limit - 1, QLatin1Char('a')) + c;
            EXPECT_EQ(characterCount(atLimit), limit);
            // A second c past the limit is dropped whole, and c after limit letters is dropped
            // entirely.
            EXPECT_EQ(cutText(atLimit + c, limit), atLimit);
            EXPECT_EQ(cutText(QString(limit, QLatin1Char('a')) + c, limit),
                      QString(limit, QLatin1Char('a')));

            // One line: set, pasted after typing, and typed into a full field.
            QLineEdit line;
            limitCharacters(&line, limit);
            TextLimitCounter counter(&line, limit, nullptr);
            // setText past the limit keeps atLimit, and the counter reads limit/limit.
            line.setText(atLimit + c);
            EXPECT_EQ(line.text(), atLimit);
            EXPECT_EQ(counter.text(), QStringLiteral("%1/%1").arg(limit));
            line.setText(QString(limit - 1, QLatin1Char('a')));
            line.insert(c + c);  // the way a paste comes in
            EXPECT_EQ(line.text(), atLimit);
            // A full field refuses a typed character outright.
            line.setText(QString(limit, QLatin1Char('a')));
            line.insert(c);
            EXPECT_EQ(line.text(), QString(limit, QLatin1Char('a')));
            whole(line.text());

            // Several lines (a pasted list): each line on its own.
            line.setText(atLimit + c + QStringLiteral("\nTea\n") + atLimit + c);
            EXPECT_EQ(line.text(), atLimit + QStringLiteral("\nTea\n") + atLimit);

            // A multi-line field: every piece between separators, counted under the cursor.
            QPlainTextEdit many;
            const QRegularExpression separators(QStringLiteral("[\\n,]"));
            // Here the limit applies to each piece between a newline or comma, and pieceCounter
            // reports the piece holding the cursor.
            limitPieceCharacters(&many, limit, separators);
            TextLimitCounter pieceCounter(&many, limit, separators, nullptr);
            many.setPlainText(QStringLiteral("Tea,") + atLimit + c + QStringLiteral("\nx"));
            EXPECT_EQ(many.toPlainText(), QStringLiteral("Tea,") + atLimit + QStringLiteral("\nx"));
            QTextCursor cursor = many.textCursor();
            // Tea fills positions 0-2 and the comma is at 3, so position 6 lies inside the
            // at-limit piece, while position 2 lies inside Tea, counted as 3.
            cursor.setPosition(6);
            many.setTextCursor(cursor);
            EXPECT_EQ(pieceCounter.text(), QStringLiteral("%1/%1").arg(limit));
            cursor.setPosition(2);
            many.setTextCursor(cursor);
            EXPECT_EQ(pieceCounter.text(), QStringLiteral("3/%1").arg(limit));
            whole(many.toPlainText());
        }
    }
}

// The platform saved the card and copied the text, but nothing opened the picture.
class SavedNotOpenedSheet : public ShareSheet {
public:
    // Reports unavailable yet fills savedTo and sets textCopied, so the service must read the
    // receipt's details instead of treating it as a plain failure; each call is counted.
    QCoro::Task<ShareReceipt> shareFiles(std::vector<ShareFile>, QString, QString,
                                         QRectF) override {
        ++fileShares;
        ShareReceipt receipt(ShareStatus::unavailable);
        receipt.savedTo = QStringLiteral("/home/u/Pictures/Vaylo/vaylo-bracket_champion.png");
        receipt.textCopied = true;
        co_return receipt;
    }
    // Counts calls and succeeds; the test expects this path never to be taken.
    QCoro::Task<ShareReceipt> shareText(QString, QString, QRectF) override {
        ++textShares;
        co_return ShareStatus::success;
    }
    int fileShares = 0;
    int textShares = 0;
};

// Clicking share with this sheet must show a snack bar naming the saved path plus the copied-text
// note, must not start a separate text share, and must keep the bar off the button.
TEST(ShareConfirmation, SaysWhatWasDoneAndKeepsOffTheButton) {
    Window w;
    SavedNotOpenedSheet sheet;
    AnalyticsService analytics;
    // The service gets the sheet, the analytics sink, a factory for a plain 8x8 white logo, and a
    // base URL string.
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
    auto* button = new ShareResultButton(request, QStringLiteral("SHARE"), false, w.root, service);
    button->setGeometry(150, 530, 500, 44);
    button->show();
    QTest::mouseClick(button, Qt::LeftButton);
    SnackBarHost* bars = w.navigator->snackBars();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bars->currentMessage().isEmpty(); }, test::kHangMs));
    // The message joins the native-separator form of the saved path with "; text copied".
    EXPECT_EQ(bars->currentMessage(),
              QDir::toNativeSeparators(
                  QStringLiteral("Saved /home/u/Pictures/Vaylo/vaylo-bracket_champion.png")) +
                  QStringLiteral("; text copied"));
    EXPECT_EQ(sheet.fileShares, 1);
    EXPECT_EQ(sheet.textShares, 0) << "the text was copied with the card";
    // The button fills the bottom-centre band, so the bar must be placed elsewhere to stay clear
    // of it.
    EXPECT_FALSE(bars->geometry().intersects(button->geometry()));
}

}  // namespace
}  // namespace vaylo
