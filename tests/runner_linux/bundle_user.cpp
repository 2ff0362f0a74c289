#include "bundle_user.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

namespace vaylo::test {

namespace {

// Between two looks at the display or the stored files; only sets how often a wait looks.
constexpr unsigned long kLookMs = 100;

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

bool startBundle(QProcess& app, const QString& program, const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.remove("XDG_DATA_HOME");
    app.setProcessEnvironment(env);
    app.start(program, {});
    if (!app.waitForStarted())
        return false;
    const QDeadlineTimer shown(kHangMs);
    while (!windowShown()) {
        if (shown.hasExpired() || app.state() == QProcess::NotRunning)
            return false;
        QThread::msleep(kLookMs);
    }
    return true;
}

void stopBundle(QProcess& app) {
    app.terminate();
    if (!app.waitForFinished(kHangMs))
        app.kill();
    app.waitForFinished();
}

std::string outputSoFar(QProcess& app) {
    while (app.waitForReadyRead(int(kLookMs))) {
    }
    return app.readAll().toStdString();
}

bool windowShown() {
    return QProcess::execute(QStringLiteral("xdotool"),
                             {"search", "--onlyvisible", "--name", "^Vaylo$"}) == 0;
}

bool stillRunning(QProcess& app) {
    app.waitForFinished(0);
    return app.state() != QProcess::NotRunning;
}

WindowManager::WindowManager() {
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        return;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("openbox"), {"--sm-disable"});
    if (!m_process.waitForStarted())
        return;
    const QDeadlineTimer deadline(kHangMs);
    while (!windowManagerRunning()) {
        if (deadline.hasExpired() || !stillRunning(m_process))
            return;
        QThread::msleep(kLookMs);
    }
    m_present = true;
}

WindowManager::~WindowManager() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(kHangMs))
            m_process.kill();
        m_process.waitForFinished();
    }
}

QRect contentArea() {
    QProcess query;
    query.start(QStringLiteral("xdotool"),
                {"search", "--onlyvisible", "--name", "^Vaylo$", "getwindowgeometry", "--shell"});
    if (!query.waitForFinished(kHangMs) || query.exitCode() != 0)
        return {};
    const QString out = QString::fromUtf8(query.readAllStandardOutput());
    const auto number = [&out](const char* key) {
        const auto match =
            QRegularExpression(QStringLiteral("%1=(\\d+)").arg(QLatin1String(key))).match(out);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    const QRect area(number("X"), number("Y"), number("WIDTH"), number("HEIGHT"));
    return area.x() < 0 || area.y() < 0 || area.width() <= 0 || area.height() <= 0 ? QRect() : area;
}

bool waitUntilStill(const QRect& area, double share, int ms) {
    const QDeadlineTimer deadline(ms);
    QImage last = grabScreen(area);
    int agreeing = 0;
    while (!deadline.hasExpired()) {
        QThread::msleep(kLookMs);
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

bool waitUntilStartedUp() {
    const QDeadlineTimer deadline(kHangMs);
    QRect area;
    while ((area = contentArea()).isEmpty()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(kLookMs);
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

bool clickUntilThePageChanges(QPoint place) {
    return clickUntilThePageChanges(place, contentArea());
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
        QThread::msleep(kLookMs);
    }
    return true;
}

}  // namespace vaylo::test
