#pragma once

#include "state/signal_wait.h"

#include <QDialog>
#include <QPointer>
#include <coroutine>
#include <memory>

namespace mesavo::ui {

// Awaits an opened dialog: resumes with its result code when it finishes, or with Rejected when it is
// destroyed first (its window went away). No nested event loop.
struct DialogFinished {
    QPointer<QDialog> dialog;
    std::shared_ptr<int> result = std::make_shared<int>(QDialog::Rejected);

    bool await_ready() const { return !dialog; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto resumed = std::make_shared<bool>(false);
        auto finish = [handle, resumed, result = result](int value) {
            if (*resumed)
                return;
            *resumed = true;
            *result = value;
            handle.resume();
        };
        QObject::connect(dialog.data(), &QDialog::finished, dialog.data(), finish);
        // Resumed once the dialog is gone: while it is being destroyed a pointer to it still reads as set, and
        // the awaiting code would call into what is left of it.
        QObject::connect(dialog.data(), &QObject::destroyed, [resumed, handle] {
            if (*resumed)
                return;
            *resumed = true;
            resumeOnLaterTurn(handle);
        });
    }
    int await_resume() const { return *result; }
};

} // namespace mesavo::ui
