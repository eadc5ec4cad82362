/*
 * With an application object, queues the resume so that whoever ended the wait returns before the
 * coroutine runs.
 */
#include "state/signal_wait.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace mesavo {

void resumeOnLaterTurn(std::coroutine_handle<> handle)
{
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [handle] { handle.resume(); }, Qt::QueuedConnection);
    else
        handle.resume();
}

} // namespace mesavo
