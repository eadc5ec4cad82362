#pragma once

#include "../shell/shell_fixture.h"
#include "core/state/orders/order_engine_fixture.h"
#include "support/task_wait.h"

#include "models/clock.h"
#include "state/app_state.h"
#include "support/wait_until.h"

#include <QDeadlineTimer>
#include <QDialog>

namespace mesavo::ui::test {

// The shell's state on the small catalog (burger 25.00, soda 6.00, ...), the clock on a working day, and
// helpers to make orders the way the order screens would.
class CashFixture : public ShellFixture {
protected:
    CashFixture()
    {
        mesavo::test::seedEngineCatalog(store);
        QCoro::waitFor(state.initialize());
        settle();
    }

    // Runs the event loop until the condition holds (or 3 s pass).
    template <typename F>
    static bool waitUntil(F condition, int ms = 3000)
    {
        return mesavo::test::waitUntil(condition, ms);
    }

    GenericOrderPtr makeOrder(const QString& label, const QString& productId = QStringLiteral("burger"), int quantity = 1)
    {
        OrdersStateFacade::CreateOrderArgs args;
        args.type = GenericOrderType::mesa;
        args.label = label;
        auto order = state.createGenericOrderFromGarcom(args);
        OrdersStateFacade::AddItemArgs item;
        item.orderId = order->id;
        item.productId = productId;
        item.quantity = quantity;
        mesavo::test::waitOrThrow(state.addItemToGenericOrderFromGarcom(item));
        return order;
    }

    void settleOrder(const GenericOrderPtr& order, double amount, const QString& method = QStringLiteral("Dinheiro"))
    {
        PaymentsStateFacade::AddPaymentArgs payment;
        payment.orderId = order->id;
        payment.method = method;
        payment.amount = amount;
        mesavo::test::waitOrThrow(state.addGenericOrderPayment(payment));
        mesavo::test::waitOrThrow(state.closeGenericOrder(order->id));
    }

    template <typename T>
    static T* visibleDialog(const QObject* root)
    {
        for (T* d : root->findChildren<T*>())
            if (d->isVisible())
                return d;
        return nullptr;
    }

    mesavo::ScopedManualClock clock{LocalDateTime::fromParts(2026, 3, 7, 12, 0)};
};

} // namespace mesavo::ui::test
