#pragma once

#include "support/test_timing.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>

namespace mesavo::test {

// Runs the event loop, deferred deletes included (a page popped resumes its awaiting code on destruction),
// until the condition holds or the budget is spent. The budget is a plain build's; the build's time factor
// scales it.
template <typename F>
bool waitUntil(F&& condition, int ms = 3000)
{
    QDeadlineTimer deadline(scaled(ms));
    while (!condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return condition();
}

} // namespace mesavo::test
