/*
 * Drives order payments through the app state: adding, refusing, removing, clearing, consuming a
 * delivery plan and closing a paid order. Each test seeds the store with start(), which then
 * builds and loads the state, and acts through pay() or the state's own calls. The effects are
 * read twice: from the live order that find() returns, and from stored(), which loads the orders
 * again from the store. An accepted change has to show in both places, a refused one in neither.
 * start() has to come first, since the other helpers work on the state or the rows it sets up.
 */
#include "../app_state_fixture.h"
#include "support/task_wait.h"

#include "state/orders/orders_repository.h"
#include "state/payments/payments_split_payment_service.h"
#include "state/store/record_repositories.h"
#include "state/state_error.h"
#include "models/currency_input.h"

namespace mesavo {
namespace {

// Tests keep the pointer from find() across several payments and read the changes through it, so
// they rely on the state changing its order objects in place.
class PaymentsStateFacadeTest : public test::AppStateFixture {
protected:
    // One open session, and orders seeded in the store before the state loads.
    AppState& start(const QList<GenericOrderPtr>& orders, const OrderItemsById& items)
    {
        // The session has an id and an opening time and is never closed, so it is the one a
        // payment gets tied to: the cash payment test expects "s1" on the order.
        CashSession session;
        session.id = QStringLiteral("s1");
        session.openedAt = LocalDateTime::parse(QStringLiteral("2026-03-01T08:00:00")).value();
        CashSessionsRepository(store).save({session});
        // Both saves have to come before buildAndLoad(), because the state takes its orders and
        // session from the store when it loads.
        OrdersRepository(store).saveNow(orders, items);
        return buildAndLoad();
    }
    // Gives null for an id the state does not hold, which the refusal test uses for its unknown
    // order. The returned pointer is the state's own object, not a snapshot, so values to compare
    // later must be copied out first.
    GenericOrderPtr find(const QString& id) const
    {
        for (const auto& o : state->genericOrders())
            if (o->id == id)
                return o;
        return nullptr;
    }
    // Reads through a new repository, so the result shows what was written and owes nothing to the
    // objects in memory. Null means the order is not in the store.
    GenericOrderPtr stored(const QString& id)
    {
        const auto loaded = QCoro::waitFor(OrdersRepository(store).load());
        for (const auto& o : loaded.orders)
            if (o->id == id)
                return o;
        return nullptr;
    }
    // Adds one payment and waits for it. By default it asks to lock the mode "normal" and names no
    // performer. A refusal comes out as a StateError, so drain() is reached only after an accepted
    // payment.
    void pay(const QString& orderId, const QString& method, double amount, std::optional<Json> metadata = {},
             std::optional<QString> mode = QStringLiteral("normal"), std::optional<QString> performedBy = {})
    {
        PaymentsStateFacade::AddPaymentArgs args;
        args.orderId = orderId;
        args.method = method;
        args.amount = amount;
        args.metadata = std::move(metadata);
        args.paymentModeToLock = std::move(mode);
        args.performedBy = std::move(performedBy);
        test::waitOrThrow(state->addGenericOrderPayment(args));
        drain();
    }
    // Quantity 1 at the full price makes the order total equal `total`, so the balances in the
    // tests can be worked out from this one number.
    static OrderItemsById linesOf(const QString& orderId, double total)
    {
        OrderItemsById items;
        items.insert(orderId, {line(QStringLiteral("p1"), 1, total)});
        return items;
    }
    // Passing nullopt gives a delivery without a plan, where nothing is reserved for collection at
    // the door.
    static GenericOrderPtr delivery(const QString& id, std::optional<DeliverySettlementPlan> plan)
    {
        auto o = order(id, GenericOrderType::delivery);
        o->deliverySettlementPlan = std::move(plan);
        return o;
    }
    // Without `cash` the tendered amount stays empty. That matters where whole lines are compared:
    // an expected line built without it asserts that the cash is gone.
    static DeliverySettlementLine planLine(const QString& id, const QString& method, double amount,
                                           std::optional<double> cash = {})
    {
        DeliverySettlementLine line;
        line.id = id;
        line.method = method;
        line.amount = amount;
        line.stage = DeliverySettlementStage::collectOnDelivery;
        line.cashTendered = cash;
        return line;
    }
};

// The cases share one state and run in turn. This works because a refusal changes nothing: "o1"
// still owes its full 50 in every case that uses it.
TEST_F(PaymentsStateFacadeTest, RefusalsLeaveMemoryAndStoreUnchanged)
{
    auto settled = order(QStringLiteral("paid"));
    // The seeded payment equals the order's only line, 50 of 50, so this order is settled before
    // the first call.
    settled->payments = {OrderPayment(QStringLiteral("Pix"), 50)};
    OrderItemsById items = linesOf(QStringLiteral("o1"), 50);
    items.insert(QStringLiteral("paid"), {line(QStringLiteral("p1"), 1, 50)});
    start({order(QStringLiteral("o1")), settled}, items);

    // An empty cashReceived sends no metadata at all, which is different from reporting zero cash.
    // The message is compared word for word, so it also tells which rule refused the payment.
    struct Case {
        const char* name;
        QString orderId;
        QString method;
        double amount;
        std::optional<double> cashReceived;
        const char* message;
    };
    // The amounts sit near the limits: 0.005 is above zero but less than a cent and counts as
    // nothing, and 50.02 is two cents over the balance of 50. In "short cash" the 30 fits the
    // balance, so only the 20 handed over can be the reason. The method "Débito" comes back in the
    // message under its full label.
    const Case cases[] = {
        {"nothing", QStringLiteral("o1"), QStringLiteral("Pix"), 0.005, {}, "Valor do pagamento deve ser maior que zero"},
        {"over the balance", QStringLiteral("o1"), QStringLiteral("Débito"), 50.02, {},
         "O pagamento em Cartão de Débito não pode ultrapassar o saldo restante."},
        {"short cash", QStringLiteral("o1"), QStringLiteral("Dinheiro"), 30, 20.0,
         "O valor recebido em dinheiro não pode ser menor que o valor aplicado."},
        {"settled", QStringLiteral("paid"), QStringLiteral("Pix"), 1, {}, "Este pedido já está quitado."},
        {"unknown order", QStringLiteral("nope"), QStringLiteral("Pix"), 1, {}, "Pedido não encontrado"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = find(c.orderId);
        // The version and the payment count are copied as plain values, because `before` points at
        // the live order and would otherwise be compared with itself. For the unknown order they
        // are only placeholders.
        const int version = before ? before->syncVersion : 0;
        const auto payments = before ? before->payments.size() : 0;
        std::optional<Json> metadata;
        if (c.cashReceived)
            metadata = Json{{"cashReceivedAmount", *c.cashReceived}};
        try {
            pay(c.orderId, c.method, c.amount, metadata);
            // This records a failure without throwing, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const StateError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
        // The unknown order has nothing to compare, so only its message and the missing
        // notification are checked.
        if (before) {
            EXPECT_EQ(before->syncVersion, version);
            EXPECT_EQ(before->payments.size(), payments);
            // pay() asked for the mode "normal" and a session is open, so empty fields here show
            // that the refusal came before either was set on the order.
            EXPECT_FALSE(before->paymentMode);
            EXPECT_FALSE(before->cashSessionId);
            EXPECT_EQ(stored(c.orderId)->payments.size(), payments);
        }
        // A refused payment must not announce a change to listeners either.
        EXPECT_FALSE(journal()->contains(QStringLiteral("notify")));
    }
}

// The customer hands over 50 for a payment of 30. The payment counts 30 towards the balance, while
// the order keeps the 50 as received, from which the change of 20 follows.
TEST_F(PaymentsStateFacadeTest, ACashPaymentRecordsChangeModeSessionAndHistory)
{
    start({order(QStringLiteral("o1"))}, linesOf(QStringLiteral("o1"), 50));
    const auto o1 = find(QStringLiteral("o1"));
    pay(QStringLiteral("o1"), QStringLiteral("Dinheiro"), 30, Json{{"cashReceivedAmount", 50.0}});

    // Stops the test here if the payment is missing, since the next line indexes into the list.
    ASSERT_EQ(o1->payments.size(), 1);
    EXPECT_EQ(o1->payments[0].amount, 30);
    EXPECT_EQ(o1->receivedAmount, 50);
    EXPECT_EQ(o1->paymentMode, QStringLiteral("normal"));
    EXPECT_EQ(o1->cashSessionId, QStringLiteral("s1"));
    EXPECT_EQ(o1->syncVersion, 2);
    const auto& entry = o1->history.last();
    EXPECT_EQ(entry.action, OrderHistoryAction::paymentAdded);
    // The amount is written with a decimal comma and a no-break space (U+00A0) after R$. An
    // ordinary space looks the same but would not match.
    EXPECT_EQ(entry.description, QStringLiteral("Pagamento Dinheiro: R$\u00A030,00"));
    EXPECT_EQ(entry.actionGroup, QStringLiteral("payment"));
    EXPECT_TRUE(journal()->contains(QStringLiteral("notify")));
    // The stored order must carry the received cash too, not only the payment, or the change would
    // be lost after a restart.
    const auto saved = stored(QStringLiteral("o1"));
    EXPECT_EQ(saved->payments.size(), 1);
    EXPECT_EQ(saved->receivedAmount, 50);

    // A later payment with another mode keeps the first one; a waiter's name makes a waiter actor.
    pay(QStringLiteral("o1"), QStringLiteral("Pix"), 20, {}, QStringLiteral("split"), QStringLiteral("  Ana "));
    EXPECT_EQ(o1->paymentMode, QStringLiteral("normal"));
    // The Pix payment brings no cash, so the received amount stays at the 50 of the first payment.
    // The performer's name is trimmed before it is recorded: "  Ana " becomes "Ana".
    EXPECT_EQ(o1->receivedAmount, 50);
    EXPECT_EQ(o1->history.last().actorType, OrderActorType::waiter);
    EXPECT_EQ(o1->history.last().actorName, QStringLiteral("Ana"));
}

// Payments are removed by their position in the order's list. Cash is at 0 and Pix at 1, and the
// mode has to last exactly as long as some payment remains.
TEST_F(PaymentsStateFacadeTest, RemovingAndClearingPaymentsReleaseTheMode)
{
    start({order(QStringLiteral("o1"))}, linesOf(QStringLiteral("o1"), 50));
    const auto o1 = find(QStringLiteral("o1"));
    pay(QStringLiteral("o1"), QStringLiteral("Dinheiro"), 10, Json{{"cashReceivedAmount", 20.0}});
    pay(QStringLiteral("o1"), QStringLiteral("Pix"), 10);

    // Position 5 does not exist. The call neither throws nor removes anything, so a position that
    // is out of date does no harm.
    test::waitOrThrow(state->removeGenericOrderPayment(QStringLiteral("o1"), 5));
    EXPECT_EQ(o1->payments.size(), 2);
    // Removing the cash payment takes its 20 received back to 0, but the mode stays locked because
    // the Pix payment is still there.
    test::waitOrThrow(state->removeGenericOrderPayment(QStringLiteral("o1"), 0));
    EXPECT_EQ(o1->receivedAmount, 0);
    EXPECT_EQ(o1->paymentMode, QStringLiteral("normal"));
    EXPECT_EQ(o1->history.last().action, OrderHistoryAction::paymentRemoved);
    // The list has closed up, so position 0 is now the Pix payment. With it goes the last payment,
    // and the mode is released in memory and in the store.
    test::waitOrThrow(state->removeGenericOrderPayment(QStringLiteral("o1"), 0));
    EXPECT_TRUE(o1->payments.isEmpty());
    EXPECT_FALSE(o1->paymentMode);
    EXPECT_FALSE(stored(QStringLiteral("o1"))->paymentMode);

    pay(QStringLiteral("o1"), QStringLiteral("Dinheiro"), 10);
    // Nothing is waited for here: the live order must be empty as soon as the call returns. Unlike
    // the removals above, one call drops the payments, the received amount and the mode together.
    state->clearGenericOrderPayments(QStringLiteral("o1"));
    EXPECT_TRUE(o1->payments.isEmpty());
    EXPECT_EQ(o1->receivedAmount, 0);
    EXPECT_FALSE(o1->paymentMode);
    EXPECT_TRUE(stored(QStringLiteral("o1"))->payments.isEmpty());
}

// A payment first covers the part of the balance that no plan line claims, and only the rest is
// taken from the lines. Each order totals 40 and each plan covers 30, so the first 10 paid leave
// the plan alone.
TEST_F(PaymentsStateFacadeTest, PaymentsConsumeTheDeliveryPlan)
{
    struct Step {
        QString method;
        double amount;
    };
    // The steps are paid in order on one order, and `left` is the plan expected after the last of
    // them.
    struct Case {
        const char* name;
        QList<DeliverySettlementLine> plan;
        std::vector<Step> steps;
        QList<DeliverySettlementLine> left; // empty: no plan left
    };
    // In the third case, 22 less the unplanned 10 takes 12 from the line, 30 to 18, and its
    // tendered 50 is dropped as it no longer fits. A different method does not prevent this. In
    // the fourth, 25 less 10 leaves 15 for line b, 20 to 5, although a comes first: " dinheiro"
    // matches "Dinheiro" despite the space and the capital.
    const Case cases[] = {
        {"unplanned part first, then the line", {planLine(QStringLiteral("l1"), QStringLiteral("PIX"), 30)},
         {{QStringLiteral("PIX"), 10}, {QStringLiteral("PIX"), 30}}, {}},
        {"unplanned part leaves the plan", {planLine(QStringLiteral("l1"), QStringLiteral("PIX"), 30)},
         {{QStringLiteral("PIX"), 10}}, {planLine(QStringLiteral("l1"), QStringLiteral("PIX"), 30)}},
        {"a partly consumed line loses its cash", {planLine(QStringLiteral("l1"), QStringLiteral("dinheiro"), 30, 50.0)},
         {{QStringLiteral("Cartão"), 22}}, {planLine(QStringLiteral("l1"), QStringLiteral("dinheiro"), 18)}},
        {"the same method first",
         {planLine(QStringLiteral("a"), QStringLiteral("PIX"), 10), planLine(QStringLiteral("b"), QStringLiteral("Dinheiro"), 20)},
         {{QStringLiteral(" dinheiro"), 25}},
         {planLine(QStringLiteral("a"), QStringLiteral("PIX"), 10), planLine(QStringLiteral("b"), QStringLiteral("Dinheiro"), 5)}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The store outlives the cases, so each one gets an order id of its own, d1 to d4.
        const QString id = QStringLiteral("d") + QString::number(++n);
        // The previous case's state has to go before start() writes to the store behind its back
        // and builds a new one.
        state.reset();
        DeliverySettlementPlan plan;
        plan.lines = c.plan;
        start({delivery(id, plan)}, linesOf(id, 40));
        const auto o = find(id);
        for (const auto& step : c.steps)
            pay(id, step.method, step.amount);
        // A plan whose lines are used up is removed altogether; it does not stay behind as a plan
        // with an empty list.
        if (c.left.isEmpty()) {
            EXPECT_FALSE(o->deliverySettlementPlan);
        } else {
            ASSERT_TRUE(o->deliverySettlementPlan);
            EXPECT_EQ(o->deliverySettlementPlan->lines, c.left);
        }
        // Comparing the optionals covers both outcomes: a plan dropped in memory must also be gone
        // from the store.
        EXPECT_EQ(stored(id)->deliverySettlementPlan, o->deliverySettlementPlan);
    }
}

// Clearing does not merely undo the payment: the plan seeded with the order is dropped as well.
TEST_F(PaymentsStateFacadeTest, ClearingADeliveryDropsItsPlanAndRecord)
{
    DeliverySettlementPlan plan;
    plan.lines = {planLine(QStringLiteral("l1"), QStringLiteral("PIX"), 30)};
    start({delivery(QStringLiteral("d1"), plan)}, linesOf(QStringLiteral("d1"), 40));
    const auto o = find(QStringLiteral("d1"));
    // With 40 due and 30 planned, these 5 fall within the unplanned 10. The plan is therefore
    // still whole when the order is cleared, and the delivery record says "pending" since 35 are
    // open.
    pay(QStringLiteral("d1"), QStringLiteral("PIX"), 5);
    ASSERT_TRUE(o->deliveryPaymentInfo);
    EXPECT_EQ(o->deliveryPaymentInfo->status, QStringLiteral("pending"));
    state->clearGenericOrderPayments(QStringLiteral("d1"));
    EXPECT_FALSE(o->deliverySettlementPlan);
    EXPECT_FALSE(o->deliveryPaymentInfo);
}

// 99.99 paid against 100 leaves a binary 0.0100000000000051: it is the one cent it reads as, so the order
// closes and a further payment is refused instead of overpaying.
TEST_F(PaymentsStateFacadeTest, ACentLeftOverFromBinarySumsSettles)
{
    OrderItemsById items = linesOf(QStringLiteral("o1"), 100);
    items.insert(QStringLiteral("d1"), {line(QStringLiteral("p1"), 1, 100)});
    start({order(QStringLiteral("o1")), delivery(QStringLiteral("d1"), std::nullopt)}, items);
    // Runs once for a plain order and once for a delivery, as the delivery also keeps a payment
    // record that has to agree.
    for (const QString id : {QStringLiteral("o1"), QStringLiteral("d1")}) {
        SCOPED_TRACE(id.toStdString());
        pay(id, QStringLiteral("Pix"), 99.99);
        try {
            // Two cents are more than the cent left over. The message must still be the one for a
            // settled order, not the one for exceeding the balance, so the settled check has to
            // come first.
            pay(id, QStringLiteral("Pix"), 0.02);
            ADD_FAILURE() << "accepted";
        } catch (const StateError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Este pedido já está quitado."));
        }
        EXPECT_EQ(find(id)->payments.size(), 1);
        // The order closes with 99.99 recorded against 100 and no further payment.
        test::waitOrThrow(state->closeGenericOrder(id));
        EXPECT_EQ(stored(id)->status, GenericOrderStatus::closed);
    }
    ASSERT_TRUE(find(QStringLiteral("d1"))->deliveryPaymentInfo);
    // The delivery's record follows the same rule and reads "paid" in spite of the missing cent.
    EXPECT_EQ(find(QStringLiteral("d1"))->deliveryPaymentInfo->status, QStringLiteral("paid"));
}

// Closing needs the whole balance. One order gets there with two plain payments, the other with
// split payments that take a discount into account.
TEST_F(PaymentsStateFacadeTest, AFullyPaidOrderCloses)
{
    auto o1 = order(QStringLiteral("o1"));
    auto o2 = order(QStringLiteral("o2"));
    // The discount leaves 90 of the 100 to pay, which the two rounds below cover as 50 and 40.
    o2->discountValue = 10;
    OrderItemsById items = linesOf(QStringLiteral("o1"), 50);
    items.insert(QStringLiteral("o2"), {line(QStringLiteral("p1"), 1, 100)});
    start({o1, o2}, items);

    // Partly paid: the close is refused and the order stays open.
    pay(QStringLiteral("o1"), QStringLiteral("Pix"), 20);
    EXPECT_THROW(test::waitOrThrow(state->closeGenericOrder(QStringLiteral("o1"))), StateError);
    EXPECT_EQ(find(QStringLiteral("o1"))->status, GenericOrderStatus::open);
    // The 20 before and these 30 make up the 50 due. The 50 in cash handed over is not what counts
    // towards the balance.
    pay(QStringLiteral("o1"), QStringLiteral("Dinheiro"), 30, Json{{"cashReceivedAmount", 50.0}});
    test::waitOrThrow(state->closeGenericOrder(QStringLiteral("o1")));
    EXPECT_EQ(find(QStringLiteral("o1"))->status, GenericOrderStatus::closed);
    EXPECT_EQ(stored(QStringLiteral("o1"))->status, GenericOrderStatus::closed);

    // Split payments on a discounted line: 50, then the suggestion, settle the order.
    PaymentsSplitPaymentService split;
    PaymentsSplitPaymentService::Input input;
    // The order has a single line, so both callbacks can ignore the index: no line is the delivery
    // fee entry and each totals 100.
    input.isDeliveryIndex = [](int) { return false; };
    input.totalByIndex = [](int) { return 100.0; };
    input.selectedLines = {0};
    input.discountLines = {0};
    input.discountValue = 10;
    input.amountText = QStringLiteral("50,00");
    // The first round pays the typed 50 and gets 40 suggested; the second pays that suggestion and
    // gets 0. The text written at the end of a round is the input of the next.
    for (int i = 0; i < 2; ++i) {
        const auto result = split.compute(input);
        ASSERT_FALSE(result.errorMessage);
        pay(QStringLiteral("o2"), QStringLiteral("Pix"), result.appliedAmount, result.metadata, QStringLiteral("split"));
        // The ledger is rebuilt from the payments recorded on the order, not from `result`. This
        // shows that the metadata passed to pay() is enough to recover what each line has paid and
        // which discount it was granted.
        const auto ledger = PaymentsSplitPaymentService::ledgerFromPayments(find(QStringLiteral("o2"))->payments, 1, {});
        // These three carry the payments so far into the next suggestion: 100 less the discount of
        // 10 and the 50 paid gives 40.
        input.paidAmounts = ledger.paidAmounts;
        input.paymentCounts = ledger.paymentCounts;
        input.grantedDiscounts = ledger.grantedDiscounts;
        input.amountText = formatCurrencyInputValue(split.suggestedAmount(input));
        EXPECT_EQ(input.amountText, i == 0 ? QStringLiteral("40,00") : QStringLiteral("0,00"));
    }
    test::waitOrThrow(state->closeGenericOrder(QStringLiteral("o2")));
    EXPECT_EQ(find(QStringLiteral("o2"))->status, GenericOrderStatus::closed);
}

} // namespace
} // namespace mesavo
