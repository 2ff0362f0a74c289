#include "bundle_user.h"

#include "look_pause.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QVariant>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace vaylo::test {

namespace {

// Between two looks at the display or the stored files; only sets how often a wait looks.
constexpr int kLookMs = 100;

// The property of an owned QProcess that keeps its process group (its pid at the start, which
// processId() no longer gives once the process has ended).
constexpr char kGroupProperty[] = "vayloProcessGroup";

// Grabs in a row, kLookMs apart, that must agree before a picture counts as holding still.
constexpr int kStillLooks = 4;

// A pixel counts as changed between two grabs when a channel moves by more than this: a fade's
// steps do, the rendering noise of a 3D room's ambient light does not.
constexpr int kStillTolerance = 16;

bool oneFlatColour(const QImage& picture) {
    const QRgb first = picture.pixel(0, 0);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) != first)
                return false;
    return true;
}

}  // namespace

void startOwned(QProcess& process, const QString& program, const QStringList& arguments) {
    const pid_t parent = ::getpid();
    // Runs in the child between fork and exec: async-signal-safe calls only.
    process.setChildProcessModifier([parent] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // This program ended before the signal was asked for: nobody would send it now.
        if (::getppid() != parent)
            ::_exit(127);
    });
    process.start(program, arguments);
    process.setProperty(kGroupProperty, qint64(process.processId()));
}

void endOwned(QProcess& process) {
    if (process.state() != QProcess::NotRunning) {
        process.terminate();
        if (!process.waitForFinished(kHangMs))
            process.kill();
        process.waitForFinished(kHangMs);
    }
    // What it started in its group goes with it. (A group with no process left is gone.)
    const auto group = static_cast<pid_t>(process.property(kGroupProperty).toLongLong());
    if (group > 0)
        ::kill(-group, SIGKILL);
}

int runXdotool(const QStringList& arguments, QString* output) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    startOwned(tool, QStringLiteral("xdotool"), arguments);
    const bool finished = tool.waitForStarted(kHangMs) && tool.waitForFinished(kHangMs);
    if (!finished)
        endOwned(tool);
    if (output != nullptr)
        *output = QString::fromUtf8(tool.readAll()) +
                  (finished ? QString()
                            : QStringLiteral("(xdotool did not end: ") + tool.errorString() +
                                  QStringLiteral(")"));
    if (!finished || tool.exitStatus() != QProcess::NormalExit)
        return -1;
    return tool.exitCode();
}

void click(int x, int y) {
    const QRect screen = screenArea();
    if (!screen.contains(x, y)) {
        ADD_FAILURE() << "the click at (" << x << ", " << y << ") lies off the " << screen.width()
                      << " by " << screen.height() << " screen";
        return;
    }
    xdotool({"mousemove", QString::number(x), QString::number(y), "click", "1"});
}

bool startBundle(QProcess& app, const QString& program, const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.remove("XDG_DATA_HOME");
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    startOwned(app, program, {});
    if (!app.waitForStarted(kHangMs))
        return false;
    const QDeadlineTimer shown(kHangMs);
    while (!windowShown(app)) {
        if (shown.hasExpired() || !stillRunning(app))
            return false;
        pauseBetweenLooks(kLookMs);
    }
    return true;
}

void stopBundle(QProcess& app) {
    endOwned(app);
}

std::string outputSoFar(QProcess& app) {
    while (app.waitForReadyRead(kLookMs)) {
    }
    return app.peek(app.bytesAvailable()).toStdString();
}

std::string runReport(QProcess& app) {
    std::string state;
    if (stillRunning(app)) {
        state = "the app is running (pid " + std::to_string(app.processId()) + ")";
    } else if (app.error() == QProcess::FailedToStart) {
        state = "the app did not start: " + app.errorString().toStdString();
    } else if (app.exitStatus() == QProcess::CrashExit) {
        state = "the app was ended by signal " + std::to_string(app.exitCode());
    } else {
        state = "the app exited with " + std::to_string(app.exitCode());
    }
    const std::string output = outputSoFar(app);
    return state + "; it wrote " + (output.empty() ? std::string("nothing") : "this:\n" + output);
}

QStringList windowSearchOf(const QProcess& app) {
    // --all: xdotool's default joins a search's conditions with "or", which would let any
    // window titled Vaylo count, whatever its process.
    return {"search", "--all",  "--onlyvisible", "--pid", QString::number(app.processId()),
            "--name", "^Vaylo$"};
}

bool windowShown(const QProcess& app) {
    return app.processId() > 0 && runXdotool(windowSearchOf(app)) == 0;
}

bool stillRunning(QProcess& app) {
    app.waitForFinished(0);
    return app.state() != QProcess::NotRunning;
}

WindowManager::WindowManager() {
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        return;
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    startOwned(m_process, QStringLiteral("openbox"), {"--sm-disable"});
    if (!m_process.waitForStarted(kHangMs))
        return;
    const QDeadlineTimer deadline(kHangMs);
    while (!windowManagerRunning()) {
        if (deadline.hasExpired() || !stillRunning(m_process)) {
            ADD_FAILURE() << "openbox did not take the display: "
                          << m_process.readAll().toStdString();
            return;
        }
        pauseBetweenLooks(kLookMs);
    }
    m_present = true;
}

WindowManager::~WindowManager() {
    endOwned(m_process);
}

QRect contentArea(const QProcess& app) {
    QString out;
    if (app.processId() <= 0 || runXdotool(windowSearchOf(app), &out) != 0)
        return {};
    // The window's own place, read from the X server: xdotool's getwindowgeometry counts a
    // reparenting window manager's frame twice (openbox: (12, 50) for a content at (11, 30)).
    bool number = false;
    const unsigned long window = out.split('\n').value(0).trimmed().toULong(&number);
    return number ? windowArea(window) : QRect();
}

QPoint placeIn(const QRect& content, QPoint place) {
    return content.topLeft() +
           QPoint(qRound(place.x() * double(content.width()) / kPlacesContent.width()),
                  qRound(place.y() * double(content.height()) / kPlacesContent.height()));
}

QRect placeIn(const QRect& content, const QRect& area) {
    return QRect(
        placeIn(content, area.topLeft()),
        placeIn(content, area.topLeft() + QPoint(area.width(), area.height())) - QPoint(1, 1));
}

bool waitUntilStill(const QRect& area, double share, int ms) {
    const QDeadlineTimer deadline(ms);
    QImage last = grabScreen(area);
    int agreeing = 0;
    while (!deadline.hasExpired()) {
        pauseBetweenLooks(kLookMs);
        QImage now = grabScreen(area);
        if (now.isNull())
            return false;
        const bool same = !oneFlatColour(now) && changedShare(last, now, kStillTolerance) < share;
        agreeing = same ? agreeing + 1 : 0;
        if (agreeing >= kStillLooks)
            return true;
        last = std::move(now);
    }
    return false;
}

bool waitUntilStartedUp(const QProcess& app) {
    const QDeadlineTimer deadline(kHangMs);
    QRect area;
    while ((area = contentArea(app)).isEmpty()) {
        if (deadline.hasExpired())
            return false;
        pauseBetweenLooks(kLookMs);
    }
    return waitUntilStill(area, kPageStillShare, static_cast<int>(deadline.remainingTime()));
}

bool clickUntilThePageChanges(QPoint place, const QRect& area, double share) {
    const QDeadlineTimer deadline(kHangMs);
    while (!deadline.hasExpired()) {
        if (!waitUntilStill(area, kPageStillShare, static_cast<int>(deadline.remainingTime())))
            return false;
        const QImage before = grabScreen(area);
        if (before.isNull())
            return false;
        click(place);
        if (changesWithin(before, area, share, kClickAnswerMs))
            return true;
    }
    return false;
}

bool clickUntilThePageChanges(QPoint place, const QProcess& app) {
    return clickUntilThePageChanges(place, contentArea(app));
}

nlohmann::json historyIn(const QString& home) {
    QFile file(home + "/.local/share/vaylo/preferences.json");
    if (!file.open(QIODevice::ReadOnly))
        return nlohmann::json::array();
    const auto document = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    if (!document.is_object() || !document.contains("history_entries") ||
        !document["history_entries"].is_string())
        return nlohmann::json::array();
    auto entries =
        nlohmann::json::parse(document["history_entries"].get<std::string>(), nullptr, false);
    return entries.is_array() ? entries : nlohmann::json::array();
}

bool waitForHistory(const QString& home, std::size_t entries, int ms) {
    const QDeadlineTimer deadline(ms);
    while (historyIn(home).size() < entries) {
        if (deadline.hasExpired())
            return false;
        pauseBetweenLooks(kLookMs);
    }
    return true;
}

}  // namespace vaylo::test
