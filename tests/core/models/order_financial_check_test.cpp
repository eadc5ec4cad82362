/*
 * Pins when an order counts as paid and may be closed, and how a delivery's payments and
 * collection plan add up to its total. OrderFinancialCheck::evaluate turns lines and order into a
 * grand total, which is then handed to DeliverySettlementSummary::fromOrder, so both have to agree
 * on what is still owed. One cent of slack is allowed, two cents block, and amounts that are not
 * finite must not settle. Tests that compare messages fix the locale first, since the texts are
 * Portuguese. The last test covers the stored JSON, where unusable values are dropped or replaced
 * by defaults.
 */
#include "models/delivery_settlement_summary.h"
#include "models/localization_preferences.h"
#include "models/money.h"
#include "models/order_financial_check.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

using mesavo::test::ScopedCurrency;

#include <cmath>
#include <limits>

using namespace mesavo;

namespace {

// The quantity multiplies the unit price, so line(20, 2) adds 40 to the items total.
GenericOrderItem line(double unitPrice, int quantity = 1)
{
    GenericOrderItem item;
    item.productId = QStringLiteral("p");
    item.unitPrice = unitPrice;
    item.quantity = quantity;
    return item;
}

// Defaults to an open table order; fees, discount and payments are left for each test to set.
GenericOrder order(GenericOrderStatus status = GenericOrderStatus::open, GenericOrderType type = GenericOrderType::mesa)
{
    GenericOrder o(QStringLiteral("o1"), QStringLiteral("Mesa 1"), type, status);
    return o;
}

} // namespace

TEST(NormalizeMoney, ClampsWithoutRounding)
{
    // The limit itself counts as nothing: 0.01 becomes 0, while 0.011 passes unchanged and is not
    // rounded to 0.01. Negative amounts also become 0.
    const std::pair<double, double> cases[] = {{-3, 0}, {0, 0}, {0.01, 0}, {0.011, 0.011}, {12.3456, 12.3456}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(normalizeMoney(in), out) << in;
    // NaN has to come through instead of turning into 0, which would read as nothing owed. It
    // needs its own check because NaN does not compare equal to itself.
    EXPECT_TRUE(std::isnan(normalizeMoney(std::nan(""))));
}

TEST(OrderFinancialCheck, TotalsAndSettlement)
{
    const test::ScopedLocale locale(QStringLiteral("pt_BR"));
    const ScopedCurrency currency(std::nullopt);
    GenericOrder o = order(GenericOrderStatus::closed);
    o.serviceFeePercent = 10;
    o.deliveryFee = 5;
    o.discountValue = 20;
    // Items are 60 + 2 x 20 = 100; with the 10 % fee, 5 for delivery and 20 off, the grand total
    // is 95.
    const QList<GenericOrderItem> items{line(60), line(20, 2)};

    // Leaves half a cent of the 95 open, which is within the slack, so the amount receivable is
    // exactly 0.
    o.payments = {OrderPayment(QStringLiteral("Pix"), 94.995)};
    OrderFinancialCheck check = OrderFinancialCheck::evaluate(items, o);
    EXPECT_DOUBLE_EQ(check.itemsTotal, 100);
    EXPECT_DOUBLE_EQ(check.serviceFeeValue, 10);
    EXPECT_DOUBLE_EQ(check.grandTotal, 95);
    EXPECT_EQ(check.receivableTotal, 0.0);
    EXPECT_TRUE(check.isSettled);
    EXPECT_TRUE(check.canCloseCash);
    EXPECT_FALSE(check.closeOrderBlockingReason());

    // Two cents short is beyond the slack, so the order is blocked and the message names the sum.
    o.payments = {OrderPayment(QStringLiteral("Pix"), 94.98)};
    check = OrderFinancialCheck::evaluate(items, o);
    EXPECT_FALSE(check.isSettled);
    EXPECT_EQ(check.closeOrderBlockingReason(), QString::fromUtf8("Ainda faltam R$\u00a00,02 para quitar."));
    o.payments.clear();
    o.payments.append(OrderPayment(QStringLiteral("Pix"), 85));
    check = OrderFinancialCheck::evaluate(items, o);
    // The order is already closed, so the cash check words the same kind of gap differently: 95
    // less 85 leaves 10 without a recorded payment.
    EXPECT_EQ(check.closeCashBlockingReason(), QString::fromUtf8("Pedido fechado sem baixa financeira de R$\u00a010,00."));
}

// Sums of cents leave binary remainders: 100 - 99.99 is 0.0100000000000051, which still reads as one cent.
TEST(OrderFinancialCheck, JudgesTheCentsAnAmountReadsAs)
{
    const test::ScopedLocale locale(QStringLiteral("pt_BR"));
    const ScopedCurrency currency(std::nullopt);
    struct Case {
        const char* name;
        double price;
        QList<double> payments;
        const char* reason; // nullptr: settled
    };
    // What counts is the gap as it reads in cents: 10.012 against 10 is one cent and settles,
    // 10.015 against 10 reads as two and blocks. Three payments of 33.33 also leave one cent, and
    // paying a cent too much is settled as well.
    const Case cases[] = {
        {"99.99 against 100", 100, {99.99}, nullptr},
        {"three thirds", 100, {33.33, 33.33, 33.33}, nullptr},
        {"a cent over", 49.99, {50}, nullptr},
        {"a weighed fraction under a cent and a half", 10.012, {10}, nullptr},
        {"two cents left", 100, {99.98}, "Ainda faltam R$\u00a00,02 para quitar."},
        {"a cent and a half left", 10.015, {10}, "Ainda faltam R$\u00a00,02 para quitar."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GenericOrder o = order(GenericOrderStatus::closed, GenericOrderType::delivery);
        for (double amount : c.payments)
            o.payments.append(OrderPayment(QStringLiteral("Pix"), amount));
        const OrderFinancialCheck check = OrderFinancialCheck::evaluate({line(c.price)}, o);
        EXPECT_EQ(check.isSettled, c.reason == nullptr);
        EXPECT_EQ(check.canCloseCash, c.reason == nullptr);
        // The summary gets the check's own grand total, so a different answer on the same order
        // would mean the two apply different slack.
        const DeliverySettlementSummary summary = DeliverySettlementSummary::fromOrder(o, check.grandTotal);
        EXPECT_EQ(summary.isFullyPlanned, c.reason == nullptr);
        if (c.reason) {
            EXPECT_EQ(check.closeOrderBlockingReason(), QString::fromUtf8(c.reason));
        } else {
            // Compared exactly with zero: a tolerated cent must be cleared, not merely ignored, or
            // it would still show up as an open amount.
            EXPECT_EQ(check.receivableTotal, 0.0);
            EXPECT_EQ(summary.remainingUnplannedTotal, 0.0);
            EXPECT_FALSE(check.closeOrderBlockingReason());
        }
    }
}

TEST(OrderFinancialCheck, BlockingReasons)
{
    const test::ScopedLocale locale(QStringLiteral("pt_BR"));
    GenericOrder o = order();
    o.discountValue = 500; // larger than the total: grand total 0, settled without payments
    OrderFinancialCheck check = OrderFinancialCheck::evaluate({line(30)}, o);
    EXPECT_EQ(check.grandTotal, 0.0);
    // Closing the order and closing the cash are separate gates: nothing is owed here, so the
    // order may be closed, but the cash check still waits because its status is open.
    EXPECT_TRUE(check.canCloseOrder);
    EXPECT_FALSE(check.canCloseCash);
    EXPECT_EQ(check.closeCashBlockingReason(), QString::fromUtf8("Pedido ainda está aberto."));

    // The status selects the message, so an order out for delivery gets its own wording instead of
    // the one for open orders.
    o.status = GenericOrderStatus::outForDelivery;
    EXPECT_EQ(OrderFinancialCheck::evaluate({}, o).closeCashBlockingReason(), QString::fromUtf8("Pedido ainda está em rota."));
}

// A NaN amount, or an infinite payment, used to make any order count as settled (and closable).
TEST(OrderFinancialCheck, NonFiniteAmountsNeverSettle)
{
    const test::ScopedLocale locale(QStringLiteral("pt_BR"));
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double itemPrice;
        double deliveryFee;
        double payment;
    };
    // A comparison such as "owed more than a cent" is false for NaN, and infinity minus infinity
    // is NaN, so without a finite check these rows would look as if nothing were owed.
    const Case cases[] = {
        {"NaN price", std::nan(""), 0, 0},
        {"NaN fee", 10, std::nan(""), 0},
        {"infinite payment", 10, 0, inf},
        {"infinite price and payment", inf, 0, inf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GenericOrder o = order(GenericOrderStatus::closed);
        o.deliveryFee = c.deliveryFee;
        o.payments = {OrderPayment(QStringLiteral("Pix"), c.payment)}; // assigned directly: no entry check
        const OrderFinancialCheck check = OrderFinancialCheck::evaluate({line(c.itemPrice)}, o);
        EXPECT_FALSE(check.isSettled);
        EXPECT_FALSE(check.canCloseOrder);
        EXPECT_FALSE(check.canCloseCash);
        // The general message is used because there is no meaningful remaining amount to name.
        EXPECT_EQ(check.closeOrderBlockingReason(), QString::fromUtf8("Pedido ainda não pode ser fechado."));
    }
}

TEST(DeliverySettlementSummary, MergesPaymentsPlanAndLegacyInfo)
{
    const test::ScopedLocale locale(QStringLiteral("pt_BR"));
    GenericOrder o = order(GenericOrderStatus::open, GenericOrderType::delivery);
    o.payments = {OrderPayment(QStringLiteral("Pix"), 30, Json::parse(R"({"deliverySettlementLineId": "line-7"})"))};
    // The 30 already paid and the 50 to collect cover the total of 80. The 100 of cash tendered is
    // kept apart and does not count towards the plan.
    o.deliverySettlementPlan = DeliverySettlementPlan{{{QStringLiteral("c1"), QStringLiteral("Dinheiro"), 50,
                                                        DeliverySettlementStage::collectOnDelivery, 100}}};
    DeliverySettlementSummary s = DeliverySettlementSummary::fromOrder(o, 80);
    EXPECT_DOUBLE_EQ(s.paidNowTotal, 30);
    EXPECT_DOUBLE_EQ(s.collectOnDeliveryTotal, 50);
    EXPECT_DOUBLE_EQ(s.plannedTotal, 80);
    EXPECT_EQ(s.remainingUnplannedTotal, 0.0);
    EXPECT_TRUE(s.isFullyPlanned);

    o.deliverySettlementPlan.reset();
    // Without a plan the older payment info is turned into one collection line with a fixed id. No
    // method or amount is given here, so the method falls back to PIX and the amount to what is
    // left: 80 - 30 = 50.
    o.deliveryPaymentInfo = DeliveryPaymentInfo::pending(std::nullopt, std::nullopt, 100);
    s = DeliverySettlementSummary::fromOrder(o, 80);
    ASSERT_EQ(s.collectOnDeliveryLines.size(), 1);
    EXPECT_EQ(s.collectOnDeliveryLines[0].id, QStringLiteral("legacy_collect_on_delivery"));
    EXPECT_EQ(s.collectOnDeliveryLines[0].method, QStringLiteral("PIX"));
    EXPECT_DOUBLE_EQ(s.collectOnDeliveryLines[0].amount, 50);
    EXPECT_EQ(s.collectOnDeliveryLines[0].cashTendered, 100.0);

    o.payments.clear();
    // With no payments recorded, the paid status alone makes the complete total count as paid now.
    o.deliveryPaymentInfo = DeliveryPaymentInfo::paid();
    s = DeliverySettlementSummary::fromOrder(o, 80);
    EXPECT_DOUBLE_EQ(s.paidNowTotal, 80);
    EXPECT_TRUE(s.isFullyPlanned);

    // Neither payments, plan nor payment info: all 80 stays unplanned. A NaN total must not pass
    // as fully planned either.
    o.deliveryPaymentInfo.reset();
    s = DeliverySettlementSummary::fromOrder(o, 80);
    EXPECT_DOUBLE_EQ(s.remainingUnplannedTotal, 80);
    EXPECT_FALSE(s.isFullyPlanned);
    EXPECT_FALSE(DeliverySettlementSummary::fromOrder(o, std::nan("")).isFullyPlanned);
}

TEST(DeliverySettlement, StoredFormsDropWhatNeverSurvives)
{
    // Of the three lines "c" alone survives: the one marked paidNow and the one worth half a cent
    // are left out on reading.
    const DeliverySettlementPlan plan = DeliverySettlementPlan::fromJson(Json::parse(
        R"({"lines": [{"id": "p", "amount": 20, "stage": "paidNow"}, {"id": "s", "amount": 0.005},
                      {"id": "c", "method": "Dinheiro", "amount": 40, "stage": "whatever", "cashTendered": "50"}]})"));
    ASSERT_EQ(plan.lines.size(), 1);
    // An unknown stage falls back to collection on delivery, and cash tendered given as the text
    // "50" is ignored, not converted.
    EXPECT_EQ(plan.lines[0].stage, DeliverySettlementStage::collectOnDelivery);
    EXPECT_FALSE(plan.lines[0].cashTendered);
    // The exact text is compared, so key order counts: id, method, amount, stage. The amount is
    // held as a double, so 40 comes back as 40.0, and the missing cash tendered leaves no key
    // behind.
    EXPECT_EQ(plan.toJson().dump(), R"({"lines":[{"id":"c","method":"Dinheiro","amount":40.0,"stage":"collectOnDelivery"}]})");
    EXPECT_TRUE(DeliverySettlementPlan::fromJson(Json::parse(R"({"lines": null})")).lines.isEmpty());

    EXPECT_EQ(DeliveryPaymentInfo::paid().toJson().dump(), R"({"status":"paid"})");
    // Text and numbers are treated differently: the number 3 is accepted as a method and becomes
    // "3", but the text "5" is not taken as an amount. A missing status reads as pending.
    const DeliveryPaymentInfo info = DeliveryPaymentInfo::fromJson(Json::parse(R"({"method": 3, "amountToCollect": "5"})"));
    EXPECT_EQ(info.status, QStringLiteral("pending"));
    EXPECT_EQ(info.method, QStringLiteral("3"));
    EXPECT_FALSE(info.amountToCollect);
}
