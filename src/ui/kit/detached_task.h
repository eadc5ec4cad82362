#pragma once

#include <QDebug>
#include <QString>
#include <qcoro/qcorotask.h>
#include <exception>

namespace mesavo::ui {

// Starts a task that nobody waits for. Its failure is logged with the context, never lost silently and
// never let out of the event loop.
inline void startDetached(QCoro::Task<> task, const char* context)
{
    [](QCoro::Task<> running, QString what) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (const std::exception& error) {
            qWarning().noquote() << what << error.what();
        } catch (...) {
            qWarning().noquote() << what << "unknown error";
        }
    }(std::move(task), QString::fromUtf8(context));
}

// The text of a failure, for messages shown to the user: the state's own refusals are already people's texts;
// a store that could not be written says so in the interface language (the detail is logged).
QString userErrorText(const std::exception& error);

// The same for the exception in flight.
QString currentErrorText(const std::exception_ptr& error);

} // namespace mesavo::ui
