/*
 * Builds the question shown before a settled order is closed and turns the button pressed into an
 * answer. Two layouts, desktop and compact, are put together from the same badge and button
 * helpers and get the same wiring, so a click ends either one with the same result code.
 * askToClosePaidOrder opens the dialog, suspends until it finishes and maps that code. Nothing
 * here touches the order; acting on the answer is left to the caller.
 */
#include "payments/payments_close_dialog.h"

#include "kit/desktop_customer_dialog.h"
#include "kit/desktop_theme.h"
#include "kit/dialog_result.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace mesavo::ui {

namespace {

// These stay clear of QDialog's own codes, Rejected (0) and Accepted (1), so a dismissed dialog
// can't be mistaken for one of the two saving buttons.
constexpr int kOnlySave = 2;
constexpr int kClose = 3;

// Formats the amount as given, without testing its sign; both layouts ask for the badge only when
// the change is above zero.
QWidget* changeBadge(const AppLocalizations& l10n, const CurrencyFormat& format, double change, QWidget* parent)
{
    auto* badge = new QLabel(l10n.paymentsChangeLine(format.format(change)), parent);
    badge->setObjectName(QStringLiteral("desktop-payments-confirm-change"));
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background: #FFE8D9; color: %1; border-radius: 12px; padding: 10px 18px;"
                                        " font-size: 16px; font-weight: 700;")
                             .arg(theme::primaryDark.name()));
    return badge;
}

// The object name has to be the same in both layouts for a given button, since the names don't
// tell the desktop form from the compact one.
QPushButton* action(const QString& text, const char* kind, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setProperty(variant::property, kind);
    b->setMinimumHeight(42);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Cancel goes through reject(), so it ends with the same code as closing the dialog by Escape. The
// dialog is the context of the connections, which therefore end with it and can't call done() on a
// deleted dialog.
void wire(QDialog* dialog, QPushButton* cancel, QPushButton* save, QPushButton* close)
{
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(save, &QPushButton::clicked, dialog, [dialog] { dialog->done(kOnlySave); });
    QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->done(kClose); });
}

} // namespace

QDialog* makePaymentsCloseDialog(const AppLocalizations& l10n, const CurrencyFormat& format, double change,
                                 bool desktop, QWidget* parent)
{
    // Exact payment gives a change of 0 and so no badge, and the desktop form is then also 40
    // pixels lower.
    const bool withChange = change > 0;
    if (desktop) {
        auto* body = new QWidget();
        auto* bodyLayout = new QVBoxLayout(body);
        bodyLayout->addStretch(1);
        if (withChange)
            bodyLayout->addWidget(changeBadge(l10n, format, change, body), 0, Qt::AlignCenter);
        bodyLayout->addStretch(1);
        auto* footer = new QWidget();
        auto* row = new QHBoxLayout(footer);
        row->setContentsMargins(0, 0, 0, 0);
        // The stretch comes first and pushes the three buttons to the right end of the footer.
        row->addStretch(1);
        auto* cancel = action(l10n.cancel(), variant::text, QStringLiteral("desktop-payments-confirm-cancel"), footer);
        auto* save = action(l10n.uiSomenteSalvar(), variant::outlined, QStringLiteral("desktop-payments-confirm-save"), footer);
        auto* close = action(l10n.uiFecharPedido2(), variant::filled, QStringLiteral("desktop-payments-confirm-close"), footer);
        close->setIcon(makeIcon(MaterialIcon::check, Qt::white, 18));
        row->addWidget(cancel);
        row->addWidget(save);
        row->addWidget(close);
        DesktopCustomerDialog::Options options;
        options.title = l10n.uiFecharPedido();
        options.subtitle = l10n.uiTotalEstaQuitadoDesejaMarcarEstePedidoComoFechadoAgora();
        options.icon = MaterialIcon::lock;
        options.body = body;
        options.footer = footer;
        options.width = 620;
        options.height = withChange ? 340 : 300;
        auto* dialog = new DesktopCustomerDialog(l10n, options, parent);
        dialog->setObjectName(QStringLiteral("desktop-payments-confirm"));
        wire(dialog, cancel, save, close);
        return dialog;
    }

    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("desktop-payments-confirm"));
    dialog->setModal(true);
    // The selector names the dialog itself; a bare background rule would also cascade to the
    // labels and buttons inside it.
    dialog->setStyleSheet(QStringLiteral("#desktop-payments-confirm { background: white; border-radius: 20px; }"));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 18);
    column->setSpacing(12);
    auto* lock = new QFrame(dialog);
    lock->setFixedSize(64, 64);
    // The radius is half of the 64 pixel side, which makes the square frame a circle.
    lock->setStyleSheet(QStringLiteral("background: %1; border-radius: 32px;").arg(theme::badgeBackground.name()));
    auto* lockLayout = new QHBoxLayout(lock);
    lockLayout->addWidget(new IconLabel(MaterialIcon::lock, 30, theme::badgeIcon, lock), 0, Qt::AlignCenter);
    column->addWidget(lock, 0, Qt::AlignCenter);
    auto* title = new QLabel(l10n.uiFecharPedido(), dialog);
    title->setProperty(textRole::property, textRole::title);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* message = new QLabel(l10n.uiTotalEstaQuitadoDesejaMarcarEstePedidoComoFechadoAgora(), dialog);
    // The dialog is fixed at 360 wide and the margins take 48 of it, so the sentence has 312
    // pixels and must be able to wrap.
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignCenter);
    column->addWidget(message);
    if (withChange)
        column->addWidget(changeBadge(l10n, format, change, dialog), 0, Qt::AlignCenter);
    // Stacked from the top, closing comes first and cancelling last, the reverse of the desktop
    // row's left-to-right order.
    auto* close = action(l10n.uiFecharPedido2(), variant::filled, QStringLiteral("desktop-payments-confirm-close"), dialog);
    close->setIcon(makeIcon(MaterialIcon::check, Qt::white, 18));
    auto* save = action(l10n.uiSomenteSalvar(), variant::outlined, QStringLiteral("desktop-payments-confirm-save"), dialog);
    auto* cancel = action(l10n.cancel(), variant::text, QStringLiteral("desktop-payments-confirm-cancel"), dialog);
    column->addWidget(close);
    column->addWidget(save);
    column->addWidget(cancel);
    wire(dialog, cancel, save, close);
    dialog->setFixedWidth(360);
    return dialog;
}

// The format is taken by value, so the coroutine keeps its own copy while it waits for the user.
QCoro::Task<PaymentsCloseAnswer> askToClosePaidOrder(const AppLocalizations& l10n, CurrencyFormat format, double change,
                                                     bool desktop, QWidget* parent)
{
    QPointer<QDialog> dialog = makePaymentsCloseDialog(l10n, format, change, desktop, parent);
    // Closing the dialog also deletes it, so after the wait only the result code is used, not the
    // dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    DialogFinished finished{dialog.data()};
    const int result = co_await finished;
    // A code of 3 closes and 2 only saves. Whatever else arrives, such as the 0 from reject(),
    // counts as no answer, so a dismissal never closes the order.
    co_return result == kClose ? PaymentsCloseAnswer::close
           : result == kOnlySave ? PaymentsCloseAnswer::onlySave
                                 : PaymentsCloseAnswer::nothing;
}

} // namespace mesavo::ui
