// Driving the real bundle under X the way a user does: start build/bundle/vaylo with its own
// home folder, wait for its window, click through xdotool, and read the history it stores. The
// window sits at (10, 10) with its 1280 by 720 size, so places on screen are fixed.
#pragma once

#include "tests/support/hang.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstddef>

namespace vaylo::test {

inline bool xdotoolPresent() {
    return QProcess::execute(QStringLiteral("xdotool"), {"version"}) == 0;
}

inline void xdotool(const QStringList& arguments) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0)
        << arguments.join(' ').toStdString();
}

inline void click(int x, int y) {
    xdotool({"mousemove", QString::number(x), QString::number(y), "click", "1"});
}

inline void pause(int ms) {
    QThread::msleep(static_cast<unsigned long>(ms));
}

// Starts the program with `home` as its home folder; true once its window is mapped (a loaded
// machine only makes that take longer: the deadline ends a start that hangs).
inline bool startBundle(QProcess& app, const QString& program, const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.remove("XDG_DATA_HOME");
    app.setProcessEnvironment(env);
    app.start(program, {});
    if (!app.waitForStarted())
        return false;
    const QDeadlineTimer shown(kHangMs);
    while (!shown.hasExpired()) {
        if (QProcess::execute("xdotool", {"search", "--onlyvisible", "--name", "^Vaylo$"}) == 0)
            return true;
        pause(200);
    }
    return false;
}

inline void stopBundle(QProcess& app) {
    app.terminate();
    if (!app.waitForFinished(5000))
        app.kill();
}

// The stored history, newest first (empty until the first entry is written).
inline nlohmann::json historyIn(const QString& home) {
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

inline bool waitForHistory(const QString& home, std::size_t entries, int ms) {
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (historyIn(home).size() >= entries)
            return true;
        pause(100);
    }
    return false;
}

}  // namespace vaylo::test
