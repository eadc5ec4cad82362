/*
 * Asks a yes-or-no question in a modal dialog and hands the answer to a coroutine. The constructor
 * wires the cancel button to reject and the confirm button to accept. askToConfirm opens the
 * dialog, suspends until it has finished and compares the result with Accepted, so any other
 * outcome counts as no.
 */
#include "kit/confirm_dialog.h"

#include "kit/desktop_theme.h"
#include "kit/dialog_result.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace mesavo::ui {

ConfirmDialog::ConfirmDialog(const QString& title, const QString& body, const QString& cancelLabel,
                             const QString& confirmLabel, QWidget* parent)
    : RoundedDialog(Frame{14}, parent)
{
    setObjectName(QStringLiteral("confirm-dialog"));
    setModal(true);
    // Fixed before the height is computed at the end, because the wrapped texts' height depends on
    // this width.
    setFixedWidth(460);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(12);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("confirm-dialog-title"));
    heading->setProperty(textRole::property, textRole::title);
    heading->setWordWrap(true);
    column->addWidget(heading);
    auto* text = new QLabel(body, this);
    text->setObjectName(QStringLiteral("confirm-dialog-body"));
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: #4A5257; font-size: 14px;"));
    column->addWidget(text);
    column->addSpacing(8);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* cancel = new QPushButton(cancelLabel, this);
    cancel->setObjectName(QStringLiteral("confirm-dialog-cancel"));
    cancel->setProperty(variant::property, variant::text);
    auto* confirm = new QPushButton(confirmLabel, this);
    confirm->setObjectName(QStringLiteral("confirm-dialog-confirm"));
    confirm->setProperty(variant::property, variant::filled);
    // Enter confirms, unless another auto-default button has the focus.
    confirm->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    // A window's own size hint leaves out how tall its wrapped texts are at its width: a long body lost its
    // first and last lines.
    setMinimumHeight(column->totalHeightForWidth(width()));
}

// The strings are taken by value, so the coroutine's frame owns them and they outlive the caller's
// temporaries across the suspension.
QCoro::Task<bool> askToConfirm(QWidget* parent, QString title, QString body, QString cancelLabel, QString confirmLabel)
{
    QPointer<ConfirmDialog> dialog = new ConfirmDialog(title, body, cancelLabel, confirmLabel, parent);
    // The dialog deletes itself when closed, so nothing here deletes it, and the code after the
    // co_await uses only the result.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    DialogFinished answer{dialog.data()};
    const int result = co_await answer;
    co_return result == QDialog::Accepted;
}

} // namespace mesavo::ui
