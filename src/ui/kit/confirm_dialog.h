#pragma once

#include "kit/rounded_dialog.h"

#include <qcoro/qcorotask.h>

namespace mesavo::ui {

// A small question with a cancel and a confirm button. Dismissing it (Esc, the window's close) answers no.
class ConfirmDialog : public RoundedDialog {
    Q_OBJECT
public:
    ConfirmDialog(const QString& title, const QString& body, const QString& cancelLabel, const QString& confirmLabel,
                  QWidget* parent);
};

// Opens the dialog over the parent without a nested event loop and completes with the answer.
QCoro::Task<bool> askToConfirm(QWidget* parent, QString title, QString body, QString cancelLabel, QString confirmLabel);

} // namespace mesavo::ui
