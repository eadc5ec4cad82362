#pragma once

// What the fake servers' programs share: whole-file writes, and running until SIGTERM or SIGINT.

#include <QByteArray>
#include <QCoreApplication>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QString>

#include <csignal>
#include <functional>
#include <unistd.h>

namespace mesavo::test {

inline bool writeWholeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// Runs the event loop until SIGTERM or SIGINT, then `atEnd`. The handler only writes to a pipe, which the loop
// reads, so nothing but that write happens inside the signal.
inline int runUntilTerminated(QCoreApplication& app, const std::function<void()>& atEnd = {})
{
    static int pipeEnds[2] = {-1, -1};
    if (::pipe(pipeEnds) != 0)
        return 2;
    const auto onSignal = [](int) {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write(pipeEnds[1], &byte, 1);
    };
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    QSocketNotifier notifier(pipeEnds[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        if (atEnd)
            atEnd();
        app.quit();
    });
    return app.exec();
}

} // namespace mesavo::test
