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

// The text of the exception in flight, for messages shown to the user.
inline QString currentErrorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("erro desconhecido");
    }
}

} // namespace mesavo::ui
