// The pause between two looks of a test that drives a program from outside: this program's event
// loop runs meanwhile, so the processes it started have their output read off their pipes as they
// write it (a program that writes to a full pipe would stop) and their ends are noticed.
#pragma once

#include <QEventLoop>
#include <QTimer>

namespace vaylo::test {

// Only sets how often a wait looks: the wait itself is on a condition.
inline void pauseBetweenLooks(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace vaylo::test
