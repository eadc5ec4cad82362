/*
 * Prepares a state with products and an open cash session for the tests of the orders page, and
 * builds that page on demand. A test usually makes and pays orders through the state, calls
 * buildPage(), and then acts on cards, dialogs or workspace commands. Orders come back as the
 * state's shared objects, so a test can also change one directly and then ask the page to rebuild.
 * The snapshots turn memory and store into bytes, so that a refused action can be shown to have
 * changed nothing.
 */
#pragma once

#include "orders_ui_fixture.h"

#include "core/state/orders/order_engine_fixture.h"
#include "support/task_wait.h"

#include "models/clock.h"
#include "orders/desktop_order_card.h"
#include "orders/desktop_orders_layout.h"
#include "orders/orders_page.h"
#include "orders/orders_page_neighbours.h"
#include "shell/desktop_pages.h"
#include "shell/desktop_workspace_controller.h"
#include "state/app_state.h"
#include "support/wait_until.h"

#include <QDeadlineTimer>

namespace mesavo::ui::test {

// The orders page on the small catalog (burger 25.00, soda 6.00, ...), a cash session open, the clock on a
// working day and the page in a shown window.
class OrdersPageFixture : public OrdersUiFixture {
protected:
    // The manual clock is a member and so already runs when this body starts: the session opens at
    // 12:00:00 and orders start at 12:00:01. The catalog is seeded before initialize(), which
    // reads the store.
    OrdersPageFixture()
    {
        mesavo::test::seedEngineCatalog(store);
        QCoro::waitFor(state.initialize());
        session = mesavo::test::waitOrThrow(state.openCashSession(QStringLiteral("Ana"), 100));
        // Orders join the session opened before them, so the clock moves on past its opening.
        clock.clock().advance(std::chrono::seconds(1));
        settle();
    }
    // The page goes first, while the workspace and the base's state and host it refers to still
    // exist. Deleting a null page does nothing, so tests that build none need no special case.
    ~OrdersPageFixture() override
    {
        delete page;
        settle();
    }

    // Takes the neighbours by value, so a test can replace some callbacks and move the rest in.
    // The page is shown and settled on return, at 1600 by 900, wide enough for the side panel.
    OrdersPage* buildPage(OrdersPageNeighbours neighbours)
    {
        page = new OrdersPage(scope, workspace, std::move(neighbours), &host);
        host.resize(1600, 900);
        page->resize(host.size());
        page->show();
        settle();
        return page;
    }
    OrdersPage* buildPage()
    {
        DesktopPageContext context{scope, workspace, QStringLiteral("Loja"), QStringLiteral("install"), [](int) {}};
        return buildPage(ordersPageNeighbours(context));
    }

    template <typename F>
    static bool waitUntil(F condition, int ms = 3000)
    {
        return mesavo::test::waitUntil(condition, ms);
    }

    // An empty product id gives an order without lines. Otherwise one unit is added and awaited,
    // so the order already owes its price on return.
    GenericOrderPtr makeOrder(const QString& label, GenericOrderType type = GenericOrderType::mesa,
                              const QString& productId = QStringLiteral("burger"))
    {
        OrdersStateFacade::CreateOrderArgs args;
        args.type = type;
        args.label = label;
        args.createdBy = QStringLiteral("Servidor");
        auto order = state.createGenericOrderFromGarcom(args);
        if (!productId.isEmpty()) {
            OrdersStateFacade::AddItemArgs item;
            item.orderId = order->id;
            item.productId = productId;
            mesavo::test::waitOrThrow(state.addItemToGenericOrderFromGarcom(item));
        }
        return order;
    }
    // Adds a payment and leaves the order open: 25 settles one burger, less leaves it owing.
    void pay(const GenericOrderPtr& order, double amount)
    {
        PaymentsStateFacade::AddPaymentArgs payment;
        payment.orderId = order->id;
        payment.method = QStringLiteral("Dinheiro");
        payment.amount = amount;
        mesavo::test::waitOrThrow(state.addGenericOrderPayment(payment));
    }
    // Needs a built page, and looks the card up anew on each call, so a test can compare the
    // pointers from before and after a rebuild.
    DesktopOrderCard* card(const GenericOrderPtr& order) const
    {
        return page->cardOf(order->id);
    }
    QString snackbar() { return snackbarOf(&host); }
    // Answers the open confirmation.
    void answerConfirm(bool yes)
    {
        auto* d = dialog(QStringLiteral("confirm-dialog"));
        // A failed assertion here leaves this helper alone; the calling test goes on.
        ASSERT_NE(d, nullptr);
        press(d, yes ? QStringLiteral("confirm-dialog-confirm") : QStringLiteral("confirm-dialog-cancel"));
    }
    // Every stored key with its value, to compare the store before and after a refusal.
    QByteArray storeSnapshot() const
    {
        QByteArray all;
        for (const auto& key : store.keys()) {
            all += key.toUtf8() + '=';
            // Each value is read with the getter of its own type; a key whose type is not known is
            // read as text.
            switch (store.typeOf(key).value_or(PreferenceType::text)) {
            case PreferenceType::textList:
                // Joined with a control character instead of a comma, so that the list "a,b" and
                // the list "a", "b" give different bytes.
                all += store.getStringList(key).value_or(QStringList()).join(u'\x1f').toUtf8();
                break;
            case PreferenceType::integer:
                all += QByteArray::number(store.getInt(key).value_or(0));
                break;
            case PreferenceType::real:
                // Seventeen significant digits tell any two different doubles apart, so even the
                // smallest change of an amount shows.
                all += QByteArray::number(store.getDouble(key).value_or(0), 'g', 17);
                break;
            case PreferenceType::boolean:
                all += store.getBool(key).value_or(false) ? "1" : "0";
                break;
            default:
                all += store.getString(key).value_or(QString()).toUtf8();
            }
            all += '\n';
        }
        return all;
    }

    // Every order with its lines, the products and the cash sessions as the state holds them.
    QByteArray memorySnapshot() const
    {
        QByteArray all;
        for (const auto& order : state.genericOrders())
            all += QByteArray::fromStdString(order->toJson().dump()) + '\n';
        const auto items = state.genericOrderItems();
        auto ids = items.keys();
        // Sorted, so that two snapshots of equal content do not differ by the order in which the
        // container gives its keys.
        ids.sort();
        for (const auto& id : ids) {
            all += id.toUtf8() + ':';
            for (const auto& line : items.value(id))
                all += QByteArray::fromStdString(line.toJson().dump());
            all += '\n';
        }
        for (const auto& product : state.products())
            all += QByteArray::fromStdString(product.toJson().dump()) + '\n';
        for (const auto& cash : state.cashSessions())
            all += QByteArray::fromStdString(cash->toJson().dump()) + '\n';
        return all;
    }
    // What a refusal must leave as it was: memory and store.
    QByteArray refusalSnapshot() const { return memorySnapshot() + "--\n" + storeSnapshot(); }

    mesavo::ScopedManualClock clock{LocalDateTime::fromParts(2026, 3, 7, 12, 0)};
    DesktopWorkspaceController workspace;
    CashSessionPtr session;
    // A QPointer becomes null when the page is deleted by someone else, such as its parent or a
    // test's own cleanup, so the destructor cannot delete it twice.
    QPointer<OrdersPage> page;
};

} // namespace mesavo::ui::test
