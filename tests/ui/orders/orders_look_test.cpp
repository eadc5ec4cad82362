/*
 * Opens one screen of the order dialogs for a person to look at, chosen by the value of an
 * environment variable, and keeps the event loop running for thirty seconds. The inputs are made
 * up in the test itself: a list of customers with gaps in their data, one courier, or an order
 * with a history. The screens that are coroutines are started and left suspended while the wait
 * runs. A name that matches no scene shows just the host window.
 */
#include "orders_ui_fixture.h"

#include "kit/desktop_theme.h"
#include "models/clock.h"
#include "orders/creation/customer_form_sheet.h"
#include "orders/creation/customer_pickers.h"
#include "orders/creation/desktop_new_order_dialog.h"
#include "orders/creation/order_type_sheets.h"
#include "orders/help/orders_help_dialog.h"
#include "orders/history/order_history_sheet.h"

#include <QApplication>

namespace mesavo::ui::test {
namespace {

// Shows one screen of order creation on a real display for a while, to be looked at (MESAVO_ORDERS_LOOK
// names it: new-order, new-order-delivery, customer-form, customer-sheet, picker, delivery-picker,
// type-picker, table-label, history, help; MESAVO_ORDERS_LOOK_WIDTH sets the window width). Skipped
// otherwise.
class OrdersLook : public OrdersUiFixture {};

// Forty customers whose gaps fall at different intervals, so that the pickers meet many mixtures:
// no name when i % 5 is 2, no address or number when i % 3 is 0, no phone when i is even. Customer
// 12 thus has none of them, and customer 1 has them all.
QList<Customer> lookCustomers()
{
    QList<Customer> customers;
    const char* names[] = {"Mariana Souza", "Bruno Lima", "", "Carla Dias de Albuquerque Menezes", "João Pedro"};
    for (int i = 0; i < 40; ++i) {
        Customer c;
        c.id = QString::number(i);
        c.name = QString::fromUtf8(names[i % 5]);
        c.address = i % 3 == 0 ? QString() : QStringLiteral("Rua das Flores");
        c.number = i % 3 == 0 ? QString() : QString::number(100 + i);
        // The index is padded to two digits, 7 becoming 07, so that the phones have the same
        // length.
        c.phone = i % 2 ? QStringLiteral("(11) 99876-54%1").arg(i, 2, 10, QLatin1Char('0')) : QString();
        customers.append(c);
    }
    return customers;
}

TEST_F(OrdersLook, Scene)
{
    const QString scene = qEnvironmentVariable("MESAVO_ORDERS_LOOK");
    if (scene.isEmpty())
        GTEST_SKIP() << "only shown on request";
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        applyDesktopTheme(*app);
    const int width = qEnvironmentVariableIsSet("MESAVO_ORDERS_LOOK_WIDTH") ? qEnvironmentVariableIntValue("MESAVO_ORDERS_LOOK_WIDTH")
                                                                             : 1400;
    host.resize(width, 900);
    host.move(10, 10);
    settle();
    const auto customers = lookCustomers();
    // Matched by prefix, so that new-order and new-order-delivery share the setup; the exact name
    // is compared again further down to switch the type.
    if (scene.startsWith(QLatin1String("new-order"))) {
        NewOrderInputs in;
        in.customers = customers;
        DeliveryCourier caio;
        caio.id = QStringLiteral("k1");
        caio.name = QStringLiteral("Caio");
        caio.defaultDeliveryCost = 7;
        in.couriers = {caio};
        in.localeName = QStringLiteral("pt_BR");
        in.prefix = prefix();
        // Stands in for the courier form and answers at once with no courier, as if the form had
        // been cancelled.
        in.courierForm = [](QWidget*) -> QCoro::Task<std::optional<DeliveryCourier>> { co_return std::nullopt; };
        // The host is the parent and owns the dialog, so it outlives this branch and is still
        // there during the wait.
        auto* d = new DesktopNewOrderDialog(*l10n, in, &host);
        d->open();
        if (scene == QLatin1String("new-order-delivery")) {
            d->setType(GenericOrderType::delivery);
        }
    } else if (scene == QLatin1String("customer-form") || scene == QLatin1String("customer-sheet")) {
        CustomerFormSheet::Args args;
        // The two customer scenes open the same sheet and differ in this flag alone.
        args.desktop = scene == QLatin1String("customer-form");
        args.localeName = QStringLiteral("pt_BR");
        args.prefix = prefix();
        // The lambda captures nothing and takes what it needs as parameters: the closure is gone
        // at the end of this statement while the coroutine is still suspended, and parameters
        // taken by value live on in its frame. The references point at the host and the texts,
        // which the fixture keeps through the wait.
        [](QWidget* parent, const AppLocalizations& texts, CustomerFormSheet::Args a) -> QCoro::Task<> {
            co_await CustomerFormSheet::open(parent, texts, std::move(a));
        }(&host, *l10n, args);
    } else if (scene == QLatin1String("picker")) {
        [](QWidget* parent, const AppLocalizations& texts, QList<Customer> list) -> QCoro::Task<> {
            co_await showOrderCustomerPickerSheet(parent, texts, std::move(list), false);
        }(&host, *l10n, customers);
    } else if (scene == QLatin1String("delivery-picker")) {
        [](QWidget* parent, const AppLocalizations& texts, QList<Customer> list) -> QCoro::Task<> {
            co_await DeliveryCustomerPickerSheet::open(parent, texts, std::move(list), false);
        }(&host, *l10n, customers);
    } else if (scene == QLatin1String("type-picker")) {
        [](QWidget* parent, const AppLocalizations& texts) -> QCoro::Task<> {
            co_await OrderTypePickerSheet::open(parent, texts, GenericOrderType::balcao);
        }(&host, *l10n);
    } else if (scene == QLatin1String("table-label")) {
        [](QWidget* parent, const AppLocalizations& texts) -> QCoro::Task<> {
            co_await TableLabelSheet::open(parent, texts, QStringLiteral("12"));
        }(&host, *l10n);
    } else if (scene == QLatin1String("history")) {
        GenericOrder order(QStringLiteral("o1"), QStringLiteral("Mesa 5"), GenericOrderType::mesa);
        order.orderNumber = 7;
        const auto now = Clock::now();
        for (int i = 0; i < 8; ++i) {
            OrderHistoryEntry e;
            // Jumps through the actions in steps of five, and the remainder keeps the cast inside
            // the enum's range.
            e.action = static_cast<OrderHistoryAction>((i * 5) % kOrderHistoryActionCount);
            // Integer division puts two entries on a day: 0 and 1 fall on today, 2 and 3 on
            // yesterday, down to 6 and 7 three days back.
            e.timestamp = now.addDays(-i / 2);
            e.description = QStringLiteral("Descrição do evento número %1, com um texto um pouco mais longo").arg(i);
            e.user = i % 2 ? QStringLiteral("Servidor") : QStringLiteral("joana");
            order.history.append(e);
        }
        OrderHistorySheet::show(&host, *l10n, order);
    } else if (scene == QLatin1String("help")) {
        OrdersHelpDialog::show(&host, *l10n, 24);
    }
    // The screens above were opened without blocking, so this wait is what lets them paint and
    // answer the mouse.
    QTest::qWait(30000);
}

} // namespace
} // namespace mesavo::ui::test
