// Every limited text field, driven by real key, paste and input-method events at its limit:
// what it shows, its counter, and what is kept after a restart are whole characters.
#include "app/screens/adventure/adventure_guestbook_service.h"
#include "app/screens/adventure/adventure_guestbook_sheet.h"
#include "app/screens/adventure/adventure_library_service.h"
#include "app/screens/adventure/adventure_screen.h"
#include "app/screens/bracket/bracket_battle_card.h"
#include "app/screens/bracket/bracket_screen.h"
#include "app/screens/duel/duel_game_view.h"
#include "app/screens/duel/duel_screen.h"
#include "app/screens/snap/edit_items_view.h"
#include "app/screens/snap/snap_decide_screen.h"
#include "app/screens/wheel/option_workshop.h"
#include "app/services/history_service.h"
#include "app/widgets/text_limit.h"
#include "tests/screens/screen_fixture.h"
#include "tests/support/test_app_services.h"
#include "tests/support/wait.h"
#include "tests/toolkit_base/coro_harness.h"
#include "toolkit/base/json_file_preferences_store.h"
#include "toolkit/base/serial_queue.h"
#include "toolkit/ui/reduced_motion.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vaylo {
namespace {

using test::runTask;

QString u(const char32_t* text) {
    return QString::fromUcs4(text);
}

const QString kGrin = u(U"\U0001F600");
const QString kJapan = u(U"\U0001F1EF\U0001F1F5");
const QString kFrance = u(U"\U0001F1EB\U0001F1F7");
const QString kFamily = u(U"\U0001F469\u200D\U0001F469\u200D\U0001F467");

// One app run over a preferences file that outlives it: the screens under test, the history and
// the scout's stores all write to `path`.
struct Session {
    Session() : path(dir.filePath("preferences.json")) { setReducedMotionOverride(true); }
    ~Session() { setReducedMotionOverride(std::nullopt); }

    // The history as a new store reads it from the file, as after a restart, once the run has
    // written it.
    std::vector<HistoryService::Entry> historyAfterRestart() {
        std::vector<HistoryService::Entry> entries;
        const bool written = QTest::qWaitFor(
            [&] {
                JsonFilePreferencesStore reopened(path);
                HistoryService fresh(&reopened, &doubles.clock);
                entries = runTask(fresh.getEntries());
                return !entries.empty();
            },
            test::kHangMs);
        EXPECT_TRUE(written) << "nothing in the history";
        return entries;
    }

    QTemporaryDir dir;
    QString path;
    test::TestAppServices doubles;
    JsonFilePreferencesStore disk{path};
    HistoryService history{&disk, &doubles.clock};
    AppServices services{.history = history,
                         .analytics = doubles.analytics,
                         .audio = doubles.audio,
                         .cosmetics = doubles.cosmetics,
                         .shares = doubles.shares,
                         .clock = doubles.clock,
                         .scheduler = doubles.clock,
                         .links = doubles.links};
    SerialQueue queue;
    AdventureLibraryService library{&disk, &doubles.clock, &queue};
    AdventureGuestbookService guestbook{&disk, &doubles.clock, &queue};
    AdventurePreferenceService preferences{&disk};
    test::NavigatorWindow nav;

    // What the screens under test left behind to finish.
    std::vector<QStringList> wheels;
    std::optional<QCoro::Task<>> pending;
    std::optional<QCoro::Task<std::optional<WheelWorkshopChoice>>> workshop;
    QPointer<QWidget> screen;
};

struct Opened {
    QWidget* field = nullptr;  // a QLineEdit or a QPlainTextEdit
    QLabel* counter = nullptr;
};

// The text's code points, runs of one written once with their length ("x*78 U+1F600 U+1F1EF"),
// a lone surrogate as its code unit: readable in a failure, and equal only for equal texts.
std::string spelled(const QString& text) {
    std::string out;
    char32_t last = 0;
    int run = 0;
    const auto flush = [&] {
        if (run == 0)
            return;
        if (!out.empty())
            out += ' ';
        if (last > 0x20 && last < 0x7F)
            out += static_cast<char>(last);
        else
            out += QStringLiteral("U+%1")
                       .arg(uint(last), 4, 16, QLatin1Char('0'))
                       .toUpper()
                       .toStdString();
        if (run > 1)
            out += '*' + std::to_string(run);
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (c != last || run == 0) {
            flush();
            last = c;
            run = 0;
        }
        ++run;
    }
    flush();
    return out;
}

QString textOf(QWidget* field) {
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->text();
    return static_cast<QPlainTextEdit*>(field)->toPlainText();
}

void paste(QWidget* field, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
}

// A character as an emoji picker or input method commits it.
void commit(QWidget* field, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(field, &event);
}

SnapDecideScreen* openSnap(Session& s) {
    auto* screen = new SnapDecideScreen(s.services, [&s](const QStringList& options) {
        s.wheels.push_back(options);
        return new QWidget();
    });
    auto push = s.nav.navigator->push(screen);
    test::processEvents();
    s.screen = screen;
    return screen;
}

void addSnapItem(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->setText(text);
    QTest::keyClick(field, Qt::Key_Return);
}

QString firstOptionOnTheWheel(Session& s) {
    auto* view = static_cast<SnapDecideScreen*>(s.screen.data())->entry();
    runTask(view->proceedToWheel());
    return s.wheels.empty() ? QString() : s.wheels.back().value(0);
}

// The guestbook sheet for Lisbon, pushed and loaded.
AdventureGuestbookSheet* openGuestbook(Session& s) {
    auto* sheet = new AdventureGuestbookSheet(s.guestbook, "", "Lisbon",
                                              s.doubles.cosmetics.activeTheme(), s.doubles.shares);
    auto push = s.nav.navigator->push(sheet);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet->isLoading(); }, test::kHangMs));
    s.screen = sheet;
    return sheet;
}

// Saves the open guestbook sheet and reads its entry back as a restarted app would.
auto savedGuestbookEntry(Session& s) {
    runTask(static_cast<AdventureGuestbookSheet*>(s.screen.data())->save());
    JsonFilePreferencesStore reopened(s.path);
    SerialQueue queue;
    AdventureGuestbookService fresh(&reopened, &s.doubles.clock, &queue);
    const auto entries = runTask(fresh.entriesFor("", "Lisbon"));
    return entries.empty() ? std::nullopt : std::optional(entries[0]);
}

struct FieldRow {
    const char* name;
    int limit;
    std::function<Opened(Session&)> open;
    // Finishes the way the user would and answers what became of the field's text: as read
    // after a restart where it is stored, or as handed on where it is not.
    std::function<QString(Session&, const Opened&)> finish;
    // What finish() answers when the field's text is refused as empty.
    const char* refused;
};

const FieldRow kFields[] = {
    {"snap new item", 80,
     [](Session& s) {
         EditItemsView* view = openSnap(s)->entry();
         return Opened{view->field(), view->findChild<QLabel*>("snapItemCounter")};
     },
     [](Session& s, const Opened& o) {
         QTest::keyClick(o.field, Qt::Key_Return);
         addSnapItem(static_cast<QLineEdit*>(o.field), QStringLiteral("xyz"));
         return firstOptionOnTheWheel(s);
     },
     ""},  // "xyz" alone is too few for a wheel
    {"snap edit dialog", 80,
     [](Session& s) {
         EditItemsView* view = openSnap(s)->entry();
         addSnapItem(view->field(), QStringLiteral("abc"));
         addSnapItem(view->field(), QStringLiteral("xyz"));
         s.pending = view->editItem(0);
         if (!s.nav.waitForDepth(3))
             return Opened{};
         QWidget* dialog = s.nav.navigator->currentRoute();
         return Opened{dialog->findChild<QLineEdit*>(), dialog->findChild<TextLimitCounter*>()};
     },
     [](Session& s, const Opened&) {
         s.nav.button(QStringLiteral("Save"))->click();
         runTask(std::move(*s.pending));
         return firstOptionOnTheWheel(s);
     },
     "abc"},
    {"wheel's own option", 80,
     [](Session& s) {
         s.workshop = showOptionWorkshop(s.nav.root, Qt::cyan, Qt::black, 30);
         if (!s.nav.waitForDepth(2))
             return Opened{};
         auto* workshop = s.nav.navigator->currentRoute()->findChild<OptionWorkshop*>();
         return Opened{workshop->entry(), workshop->findChild<QLabel*>("workshopEntryCounter")};
     },
     [](Session& s, const Opened& o) {
         QTest::keyClick(o.field, Qt::Key_Return);
         test::processEvents();
         if (s.nav.navigator->depth() == 2)  // the text was refused: the user closes it
             s.nav.navigator->pop();
         const auto choice = runTask(std::move(*s.workshop));
         return choice ? choice->text : QString();
     },
     ""},
    {"duel name", 80,
     [](Session& s) {
         auto* screen = new DuelScreen(s.services, 1);
         auto push = s.nav.navigator->push(screen);
         test::processEvents();
         s.screen = screen;
         QLineEdit* field = screen->firstField();
         return Opened{field, field->parentWidget()->findChild<QLabel*>("duelNameCounter")};
     },
     [](Session& s, const Opened&) {
         auto* screen = static_cast<DuelScreen*>(s.screen.data());
         screen->startDuel();
         if (!screen->gameView())
             return QString();
         // The puck at the bottom goal: the first option wins at once.
         screen->gameView()->rallyForTesting().setPuck(0.5, 0.979, 0, 1.0);
         s.doubles.clock.advance(DuelGameView::kFrameMs);
         const auto entries = s.historyAfterRestart();
         return entries.empty() ? QString()
                                : QString::fromStdString(entries[0]["result"].get<std::string>());
     },
     ""},
    {"bracket choice", 80,
     [](Session& s) {
         auto* screen = new BracketScreen(s.services, 1);
         auto push = s.nav.navigator->push(screen);
         test::processEvents();
         s.screen = screen;
         return Opened{screen->choicesField(), screen->findChild<QLabel*>("bracketChoiceCounter")};
     },
     [](Session& s, const Opened& o) {
         auto* screen = static_cast<BracketScreen*>(s.screen.data());
         auto* field = static_cast<QPlainTextEdit*>(o.field);
         field->moveCursor(QTextCursor::End);
         field->insertPlainText(QStringLiteral("\nb, c, d"));
         screen->setTargetSize(4);
         screen->startBracket();
         if (screen->model().phase() != BracketPhase::battle)
             return QString();  // three choices are too few
         // The left card wins every match; the one with the field's text is recorded among the
         // options.
         for (int match = 0; match < 3; ++match) {
             s.doubles.clock.advance(1000);
             QTest::mouseClick(screen->card(false), Qt::LeftButton);
         }
         const auto entries = s.historyAfterRestart();
         if (entries.empty())
             return QString();
         for (const auto& option : entries[0]["options"]) {
             const QString name = QString::fromStdString(option.get<std::string>());
             if (name.size() > 1)
                 return name;
         }
         return QString();
     },
     ""},
    {"destination", 80,
     [](Session& s) {
         AdventureScreenSettings settings;
         settings.makeWheel = [](const AdventureWheelRequest&) { return new QWidget(); };
         settings.library = &s.library;
         settings.guestbook = &s.guestbook;
         settings.preferences = &s.preferences;
         auto* screen = new AdventureScreen(s.services, std::move(settings));
         auto push = s.nav.navigator->push(screen);
         test::processEvents();
         s.screen = screen;
         return Opened{screen->destinationField(),
                       screen->findChild<QLabel*>("destinationCounter")};
     },
     [](Session& s, const Opened& o) {
         auto* screen = static_cast<AdventureScreen*>(s.screen.data());
         QTest::keyClick(o.field, Qt::Key_Return);
         // A text taken starts a run that remembers it before the wheel; a refused one ends
         // at once. Either way the file holds the answer once no run is under way.
         EXPECT_TRUE(
             QTest::qWaitFor([&] { return !screen->controller().finding(); }, test::kHangMs));
         JsonFilePreferencesStore reopened(s.path);
         SerialQueue queue;
         AdventureLibraryService fresh(&reopened, &s.doubles.clock, &queue);
         const auto recents = runTask(fresh.recentDestinations());
         return recents.empty() ? QString() : recents.front().name;
     },
     ""},
    {"guestbook name", 32,
     [](Session& s) {
         AdventureGuestbookSheet* sheet = openGuestbook(s);
         return Opened{sheet->nameField(), sheet->findChild<QLabel*>("guestbookNameCounter")};
     },
     [](Session& s, const Opened&) {
         static_cast<AdventureGuestbookSheet*>(s.screen.data())
             ->noteField()
             ->setPlainText(QStringLiteral("Tram 28"));
         const auto entry = savedGuestbookEntry(s);
         return entry ? entry->displayName : QString();
     },
     "Guest"},
    {"guestbook memory", 240,
     [](Session& s) {
         AdventureGuestbookSheet* sheet = openGuestbook(s);
         return Opened{sheet->noteField(), sheet->findChild<QLabel*>("guestbookNoteCounter")};
     },
     [](Session& s, const Opened&) {
         const auto entry = savedGuestbookEntry(s);
         return entry ? entry->note : QString();
     },
     ""},
};

struct Input {
    const char* name;
    // Puts the input into the field; answers the text a field of `limit` must then hold.
    std::function<QString(QWidget* field, int limit)> enter;
};

const Input kInputs[] = {
    {"pasted emoji past the limit",
     [](QWidget* field, int limit) {
         paste(field, QStringLiteral("a") + kGrin.repeated(limit));
         return QStringLiteral("a") + kGrin.repeated(limit - 1);
     }},
    {"pasted flags after an emoji",
     [](QWidget* field, int limit) {
         const QString kept = QString(limit - 2, QLatin1Char('x')) + kGrin + kJapan;
         paste(field, kept + kFrance);
         return kept;
     }},
    {"flags typed at the limit",
     [](QWidget* field, int limit) {
         const QString start = QString(limit - 2, QLatin1Char('x')) + kGrin;
         paste(field, start);
         commit(field, kJapan);
         commit(field, kFrance);
         QTest::keyClicks(field, "z");
         return start + kJapan;
     }},
    {"pasted families past the limit",
     [](QWidget* field, int limit) {
         const QString kept = QString(limit - 1, QLatin1Char('x')) + kFamily;
         paste(field, kept + kFamily);
         return kept;
     }},
};

TEST(LimitedFields, ShowCountAndKeepWholeCharactersAtTheLimit) {
    for (const FieldRow& row : kFields) {
        for (const Input& input : kInputs) {
            SCOPED_TRACE(std::string(row.name) + ", " + input.name);
            Session s;
            const Opened opened = row.open(s);
            if (!opened.field || !opened.counter) {
                ADD_FAILURE() << (opened.field ? "no counter" : "no field");
                continue;
            }
            const QString expected = input.enter(opened.field, row.limit);
            EXPECT_EQ(spelled(textOf(opened.field)), spelled(expected)) << "shown";
            EXPECT_EQ(opened.counter->text(), QStringLiteral("%1/%1").arg(row.limit));
            EXPECT_EQ(spelled(row.finish(s, opened)), spelled(expected)) << "kept";
        }
    }
}

// Text that shows nothing is refused as spaces-only text is: invisible characters, accents with
// no letter, braille blanks, controls. An emoji joined of several is kept whole, its joiners
// included, an accent written as a combining mark stays on its letter, only what shows nothing
// around the text goes, and a control character is never kept.
TEST(LimitedFields, InvisibleTextIsEmptyAndJoinedEmojiStayWhole) {
    const QString rainbow = u(U"\U0001F3F3\uFE0F\u200D\U0001F308");
    const struct {
        const char* name;
        QString pasted;
        std::optional<QString> kept;  // none: refused as empty
    } inputs[] = {
        {"zero-width joiners", u(U"\u200D\u200D\u200D"), std::nullopt},
        {"zero-width spaces", u(U"\u200B\u200B\u200B"), std::nullopt},
        {"word joiners and soft hyphens between spaces", u(U" \u2060\u00AD \u2060\u00AD "),
         std::nullopt},
        {"combining accents with no letter", u(U" \u0301\u0301\u20DD "), std::nullopt},
        {"braille blanks", u(U"\u2800\u2800 \u2800"), std::nullopt},
        {"control characters", u(U"\u0001\u0002\u001B"), std::nullopt},
        {"accent written as a combining mark", u(U"Cafe\u0301"), u(U"Cafe\u0301")},
        {"stray accent and controls around a word", u(U"\u0301\u0001Te\u0007a\u2800"), u(U"Tea")},
        {"joined emoji between spaces",
         QStringLiteral("  ") + kFamily + rainbow + QStringLiteral(" "), kFamily + rainbow},
        {"joined emoji between invisibles", u(U"\u200B\u2060") + kFamily + u(U"\u200B\u00AD"),
         kFamily},
    };
    for (const FieldRow& row : kFields) {
        for (const auto& input : inputs) {
            SCOPED_TRACE(std::string(row.name) + ", " + input.name);
            Session s;
            const Opened opened = row.open(s);
            if (!opened.field) {
                ADD_FAILURE() << "no field";
                continue;
            }
            paste(opened.field, input.pasted);
            ASSERT_EQ(spelled(textOf(opened.field)), spelled(input.pasted)) << "shown as typed";
            const QString expected = input.kept.value_or(QString::fromUtf8(row.refused));
            EXPECT_EQ(spelled(row.finish(s, opened)), spelled(expected)) << "kept";
        }
    }
}

}  // namespace
}  // namespace vaylo
