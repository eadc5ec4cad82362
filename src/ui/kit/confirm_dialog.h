#pragma once

#include <QDialog>
#include <qcoro/qcorotask.h>

namespace mesavo::ui {

// A small question with a cancel and a confirm button. Dismissing it (Esc, the window's close) answers no.
class ConfirmDialog : public QDialog {
    Q_OBJECT
public:
    ConfirmDialog(const QString& title, const QString& body, const QString& cancelLabel, const QString& confirmLabel,
                  QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Opens the dialog over the parent without a nested event loop and completes with the answer.
QCoro::Task<bool> askToConfirm(QWidget* parent, QString title, QString body, QString cancelLabel, QString confirmLabel);

} // namespace mesavo::ui
