#include "bundle_user.h"

#include "look_pause.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QVariant>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vaylo::test {

namespace {

// Between two looks at the display or the stored files; only sets how often a wait looks.
constexpr int kLookMs = 100;

// The property of an owned QProcess that keeps the pid of the program it runs.
constexpr char kProgramPidProperty[] = "vayloProgramPid";

// The object name of an owned QProcess's child that holds this program's end of the run's channel.
constexpr char kChannelName[] = "vayloOwnedChannel";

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

// This program's end of an owned run's channel. Closing it ends the run and everything below it
// (vaylo_owned_run); it is closed once the run has finished, and with the QProcess at the latest.
class OwnedChannel : public QObject {
public:
    OwnedChannel(int fd, QObject* process) : QObject(process), m_fd(fd) {
        setObjectName(QString::fromLatin1(kChannelName));
    }
    ~OwnedChannel() override { close(); }
    OwnedChannel(const OwnedChannel&) = delete;
    OwnedChannel& operator=(const OwnedChannel&) = delete;

    void close() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

OwnedChannel* channelOf(const QProcess& process) {
    return static_cast<OwnedChannel*>(
        process.findChild<QObject*>(QString::fromLatin1(kChannelName), Qt::FindDirectChildrenOnly));
}

// The pid the run writes as a line on the channel once its program runs: 0 when it could not run
// or the run ended first.
pid_t programPidFrom(int channel) {
    std::string line;
    const QDeadlineTimer deadline(kHangMs);
    while (line.find('\n') == std::string::npos && !deadline.hasExpired()) {
        pollfd readable{channel, POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char bytes[32];
        const ssize_t got = ::read(channel, bytes, sizeof bytes);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        line.append(bytes, static_cast<std::size_t>(got));
    }
    return static_cast<pid_t>(std::atoi(line.c_str()));
}

}  // namespace

void startOwned(QProcess& process, const QString& program, const QStringList& arguments) {
    delete channelOf(process);
    process.setProperty(kProgramPidProperty, 0);
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        ADD_FAILURE() << "no channel for " << program.toStdString() << ": " << std::strerror(errno);
        return;
    }
    auto* channel = new OwnedChannel(ends[0], &process);
    QObject::connect(&process, &QProcess::finished, channel, [channel] { channel->close(); });
    const int theirs = ends[1];
    // Runs in the child between fork and exec: async-signal-safe calls only. Its own process
    // group keeps it out of what a signal to this program's group reaches, and its end of the
    // channel goes on through exec.
    process.setChildProcessModifier([theirs] {
        ::setpgid(0, 0);
        ::fcntl(theirs, F_SETFD, 0);
    });
    process.start(QStringLiteral(VAYLO_OWNED_RUN_PATH),
                  QStringList{QString::number(theirs), program} + arguments);
    ::close(theirs);
    process.setProperty(kProgramPidProperty, qint64(programPidFrom(ends[0])));
}

void endOwned(QProcess& process) {
    if (process.state() != QProcess::NotRunning) {
        process.terminate();
        if (!process.waitForFinished(kHangMs)) {
            // Closing the channel ends the program and all below it at once.
            if (OwnedChannel* channel = channelOf(process))
                channel->close();
            if (!process.waitForFinished(kHangMs))
                process.kill();
            process.waitForFinished(kHangMs);
        }
    }
    if (OwnedChannel* channel = channelOf(process))
        channel->close();
}

qint64 programPid(const QProcess& process) {
    return process.property(kProgramPidProperty).toLongLong();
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
        state = "the app is running (pid " + std::to_string(programPid(app)) + ")";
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
    return {"search", "--all",  "--onlyvisible", "--pid", QString::number(programPid(app)),
            "--name", "^Vaylo$"};
}

bool windowShown(const QProcess& app) {
    return programPid(app) > 0 && runXdotool(windowSearchOf(app)) == 0;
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
    if (programPid(app) <= 0 || runXdotool(windowSearchOf(app), &out) != 0)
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
