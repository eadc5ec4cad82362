/*
 * Exercises the split of a bill by lines, where each customer ticks lines and pays a share of
 * them. The state numbers the items first, then delivery and service fee where present, and tracks
 * for a line what was paid, in how many payments, and by how many people it is divided. A payment
 * runs through ticking, prepare, appending to the order and recorded. Its stored metadata is what
 * a new state, or recalculatePaidAmounts, rebuilds the figures from. A discount follows the ticked
 * lines until the first payment and is then fixed, and shares are cut in whole cents so that they
 * add up.
 */
#include "payments_model_fixture.h"

#include "models/order_amounts.h"
#include "models/order_financial_check.h"
#include "payments/payments_split_state.h"

namespace mesavo {
namespace {

class PaymentsSplitStateTest : public test::PaymentsModelFixture {
protected:
    // Records one customer's payment as the sheet does after the owner accepted it.
    static PaymentsSplitPaymentComputationResult pay(PaymentsSplitState& split, GenericOrder& o, QList<int> lines,
                                                     const QString& typed, bool discountLocked = true,
                                                     const CurrencyFormat* format = nullptr,
                                                     std::optional<QString>* announcement = nullptr)
    {
        // Lines the caller ticked earlier stay ticked, so an empty list pays for the current
        // selection, and discountLocked then has no effect.
        for (int line : lines)
            split.setSelected(line, true, discountLocked);
        // A static helper cannot reach the fixture's l10n and brl members, so it gets its own; the
        // texts are looked up once and kept.
        static const auto texts = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
        const CurrencyFormat brl = currencyFormatFor(QStringLiteral("pt_BR"), QStringLiteral("BRL"));
        const auto recording = split.prepare(typed, format ? *format : brl, *texts);
        if (announcement)
            *announcement = recording.announcement;
        // A refused payment is neither added to the order nor recorded, so the ticks remain for
        // another try. An accepted one is in the order, metadata included, before recorded runs.
        if (!recording.result.errorMessage) {
            o.payments.append({QStringLiteral("Pix"), recording.result.appliedAmount, recording.result.metadata});
            split.recorded(recording.result);
        }
        return recording.result;
    }
};

TEST_F(PaymentsSplitStateTest, LinesAndTheirIndices)
{
    struct Case {
        const char* name;
        double delivery, serviceFee;
        QList<int> lines;
        std::optional<int> deliveryIndex, serviceIndex;
        double serviceAmount;
    };
    // Items take 0 and 1, and each charge takes the next free index, delivery before the fee. When
    // the one-cent delivery is dropped, the fee moves from 3 to 2. The fee is a percentage of the
    // items alone: 10% of 30 + 2 x 10 is 5.00, with or without a delivery, and half a percent is
    // 0.25, still enough for a line.
    const Case cases[] = {
        {"two items, delivery and fee", 5, 10, {0, 1, 2, 3}, 2, 3, 5.0},
        {"a one-cent delivery is no line", 0.01, 10, {0, 1, 2}, std::nullopt, 2, 5.0},
        {"half a percent is a fee line", 0, 0.5, {0, 1, 2}, std::nullopt, 2, 0.25},
        {"items only", 0, 0, {0, 1}, std::nullopt, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaymentsSplitState split(order(c.delivery, c.serviceFee), {line(30), line(10, 2)});
        EXPECT_EQ(split.lines(), c.lines);
        EXPECT_EQ(split.hasDelivery(), c.deliveryIndex.has_value());
        if (c.deliveryIndex) {
            EXPECT_TRUE(split.isDeliveryIndex(*c.deliveryIndex));
            EXPECT_NEAR(split.totalByIndex(*c.deliveryIndex), c.delivery, 1e-9);
        }
        EXPECT_EQ(split.hasServiceFee(), c.serviceIndex.has_value());
        if (c.serviceIndex) {
            EXPECT_EQ(split.serviceFeeIndex(), *c.serviceIndex);
            EXPECT_NEAR(split.totalByIndex(*c.serviceIndex), c.serviceAmount, 1e-9);
        }
        // The line total includes the quantity, 2 x 10.
        EXPECT_NEAR(split.totalByIndex(1), 20, 1e-9);
    }
}

TEST_F(PaymentsSplitStateTest, PeopleCountsWithinTheirBounds)
{
    struct Case {
        int line;
        const char* typed;
        bool accepted;
        int high;
    };
    const Case cases[] = {
        {0, "1", false, 20}, {0, "21", false, 20}, {0, "20", true, 20}, {0, "2,5", false, 20}, {0, "x", false, 20},
        {1, "11", false, 10}, {1, "10", true, 10}, {2, "11", false, 10}, {2, "2", true, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        PaymentsSplitState split(order(5, 10), {line(100)});
        const auto refusal = split.confirmCount(c.line, QString::fromUtf8(c.typed), *l10n);
        // An empty result means the count was accepted; otherwise it holds the message to show.
        EXPECT_EQ(!refusal, c.accepted);
        if (refusal)
            EXPECT_EQ(*refusal, l10n->uiDigiteNumeroEntre(QStringLiteral("2"), QString::number(c.high)));
        else
            EXPECT_EQ(split.peopleCount(c.line), QString::fromUtf8(c.typed).toInt());
    }
}

TEST_F(PaymentsSplitStateTest, AThirdOfAHundredSettlesInThreePayments)
{
    auto o = order();
    PaymentsSplitState split(o, {line(100)});
    ASSERT_FALSE(split.confirmCount(0, QStringLiteral("3"), *l10n));
    // Whole cents, the left-over cent to the first: the three shares add up to the hundred.
    const char* shares[] = {"33,34", "33,33", "33,33"};
    for (int customer = 1; customer <= 3; ++customer) {
        // The selection is empty after each recorded payment, so the line has to be ticked again
        // for every customer.
        split.setSelected(0, true, true);
        const QString suggestion = split.suggestionText(QStringLiteral("pt_BR"));
        EXPECT_EQ(suggestion, QString::fromUtf8(shares[customer - 1]));
        pay(split, *o, {}, suggestion);
        EXPECT_EQ(split.paymentCount(0), customer);
        // This is the number of the customer who pays next, hence one ahead of the payments made.
        EXPECT_EQ(split.customerNumber(), customer + 1);
        EXPECT_TRUE(split.selection().isEmpty());
    }
    EXPECT_TRUE(split.fullyPaid(0));
    // Compared in whole cents, where a lost one would show: 3334 + 3333 + 3333 = 10000.
    EXPECT_EQ(paymentsAmount(*o).cents(), 10000);
}

// The division captions show the share the suggestion asks of the next person, in whole cents with the left-over
// cents first, on item and fee lines alike; someone paid above their part only when less than that share is left.
TEST_F(PaymentsSplitStateTest, CaptionsShowTheWholeCentShareTheSuggestionAsks)
{
    // A fee is rounded to the cent before it is divided: 10% of 91.47 is 9.147, so 9.15, which
    // splits into 458 and 457. In the same way 17.47 splits into 874 and 873, the odd cent going
    // to whoever pays first.
    const struct {
        const char* name;
        double item;
        double feePercent;
        bool feeLine; // the line divided: the service fee, else the item
        int people;
        int paid; // people who already paid their suggestion
        qint64 share;
    } cases[] = {
        {"17,47 in two, the first", 17.47, 0, false, 2, 0, 874},
        {"17,47 in two, the second", 17.47, 0, false, 2, 1, 873},
        {"100 in three, the third", 100, 0, false, 3, 2, 3333},
        {"a fee of 9,15 in two, the first", 91.47, 10, true, 2, 0, 458},
        {"a fee of 9,15 in two, the second", 91.47, 10, true, 2, 1, 457},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = order(0, c.feePercent);
        PaymentsSplitState split(o, {line(c.item)});
        const int index = c.feeLine ? split.serviceFeeIndex() : 0;
        ASSERT_FALSE(split.confirmCount(index, QString::number(c.people), *l10n));
        // The earlier people really pay, because the next share follows from what is already
        // recorded on the line.
        for (int k = 0; k < c.paid; ++k) {
            split.setSelected(index, true, true);
            pay(split, *o, {}, split.suggestionText(QStringLiteral("pt_BR")));
        }
        split.setSelected(index, true, true);
        EXPECT_EQ(Money::fromReal(split.nextPersonShare(index)).cents(), c.share);
        EXPECT_EQ(Money::fromReal(split.suggestedAmount()).cents(), c.share);
        EXPECT_FALSE(split.overpaid(index));
    }

    // A quarter of 100 is 25.00. After 50 paid, the 50 left still holds two full shares. After 80
    // only 20 is left, so someone paid above their part. One cent left counts as settled and not
    // as an overpayment, and a line that is not divided has no share to exceed.
    const struct {
        const char* name;
        double paid;
        int payments;
        bool divided;
        bool overpaid;
    } left[] = {
        {"two shares of four paid, 50,00 left", 50, 2, true, false},
        {"20,00 left, less than a 25,00 share", 80, 1, true, true},
        {"one cent left is nothing", 99.99, 3, true, false},
        {"not divided", 80, 1, false, false},
    };
    for (const auto& c : left) {
        SCOPED_TRACE(c.name);
        auto o = order();
        PaymentsSplitState split(o, {line(100)});
        Json metadata = Json::object();
        // Written by hand in the stored form: an entry under product_ and the line's index,
        // holding amount, split and discount.
        metadata["product_0"] = {{"amount", c.paid}, {"split", 4}, {"discount", 0.0}};
        o->payments = {{QStringLiteral("Pix"), c.paid, metadata}};
        // Payments of zero raise the line's payment count to the one in the table without changing
        // the paid sum.
        for (int k = 1; k < c.payments; ++k)
            o->payments.append({QStringLiteral("Pix"), 0, Json{{"product_0", {{"amount", 0.0}, {"split", 4}, {"discount", 0.0}}}}});
        // The state was built before these payments were put into the order, so it has to be told
        // to read them.
        split.recalculatePaidAmounts();
        if (c.divided)
            ASSERT_FALSE(split.confirmCount(0, QStringLiteral("4"), *l10n));
        EXPECT_EQ(split.overpaid(0), c.overpaid);
    }
}

// A 5.00 discount on a bill of a pizza, two drinks and a dessert (109.46). Before any payment it follows the
// ticked lines; the first split payment locks it on the lines it was divided over, so the next diner pays
// the drinks in full, and the payments add up to the bill less the discount.
TEST_F(PaymentsSplitStateTest, ADiscountFollowsTheLinesTickedBeforeTheFirstPayment)
{
    auto o = order(0, 0, 5);
    PaymentsSplitState split(o, {line(80), line(6), line(6), line(17.46)});
    const auto suggestion = [&] { return split.suggestionText(QStringLiteral("pt_BR")); };
    split.setSelected(0, true, false);
    EXPECT_EQ(suggestion(), QStringLiteral("75,00"));
    // Unticking while nothing is paid frees the discount to move to the lines ticked next: 6 + 6 -
    // 5 = 7.00.
    split.setSelected(0, false, false);
    split.setSelected(1, true, false);
    split.setSelected(2, true, false);
    EXPECT_EQ(split.discountLines(), (QList<int>{1, 2}));
    EXPECT_EQ(suggestion(), QStringLiteral("7,00"));
    split.setSelected(3, true, false);
    // 5.00 over three lines: 1.67 + 1.67 + 1.66.
    EXPECT_EQ(Money::fromReal(split.lineDiscount(1)).cents(), 167);
    EXPECT_EQ(Money::fromReal(split.lineDiscount(3)).cents(), 166);
    // The three lines come to 29.46, and the whole 5.00 comes off them.
    EXPECT_EQ(suggestion(), QStringLiteral("24,46"));
    for (int index : {1, 2, 3})
        split.setSelected(index, false, false);

    // The first diner takes the whole discount, 80 - 5, and the others pay 6 + 6 and 17.46 in
    // full. Together 75.00 + 12.00 + 17.46 = 104.46, the bill of 109.46 less 5.00.
    const struct {
        QList<int> lines;
        const char* suggested;
    } diners[] = {{{0}, "75,00"}, {{1, 2}, "12,00"}, {{3}, "17,46"}};
    for (const auto& diner : diners) {
        SCOPED_TRACE(diner.suggested);
        const bool locked = !o->payments.isEmpty();
        for (int index : diner.lines)
            split.setSelected(index, true, locked);
        EXPECT_EQ(suggestion(), QString::fromUtf8(diner.suggested));
        // The lines are ticked already, so that the suggestion could be checked first; pay
        // therefore gets none.
        const auto result = pay(split, *o, {}, suggestion(), locked);
        ASSERT_FALSE(result.errorMessage);
        EXPECT_EQ(split.discountLines(), (QList<int>{0}));
    }
    EXPECT_EQ(paymentsAmount(*o).cents(), 10946 - 500);
    EXPECT_TRUE(OrderFinancialCheck::evaluate({line(80), line(6), line(6), line(17.46)}, *o).isSettled);
}

// A divided line charges at most one share and covers only what was paid: a payment below a share leaves
// the rest on the line, and the next full share asked for records just that rest.
TEST_F(PaymentsSplitStateTest, AShareAboveWhatIsLeftRecordsTheRest)
{
    auto o = order();
    PaymentsSplitState split(o, {line(100)});
    ASSERT_FALSE(split.confirmCount(0, QStringLiteral("4"), *l10n));
    struct Step {
        const char* typed;
        double applied;
        double left;
        bool adjusted;
    };
    // A typed amount is limited to one share of 25.00 and to what the line still holds, which
    // falls from 100 to 75, 50, 35, 10 and 0. Only an amount that was cut is announced.
    const Step steps[] = {
        {"25,00", 25, 75, false},
        {"40,00", 25, 50, true}, // one share at most
        {"15,00", 15, 35, false}, // below a share: 10.00 of it stays on the line
        {"25,00", 25, 10, false},
        {"25,00", 10, 0, true}, // the full share asked for, the rest recorded
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.typed);
        std::optional<QString> announcement;
        const auto result = pay(split, *o, {0}, QString::fromUtf8(step.typed), true, nullptr, &announcement);
        ASSERT_FALSE(result.errorMessage);
        EXPECT_NEAR(result.appliedAmount, step.applied, 1e-9);
        EXPECT_NEAR(split.lineRemaining(0), step.left, 1e-9);
        EXPECT_EQ(announcement.has_value(), step.adjusted);
        if (step.adjusted)
            EXPECT_EQ(*announcement, QStringLiteral("Valor ajustado para ") + brl.format(step.applied)
                                         + QStringLiteral(" (máximo restante)"));
    }
    EXPECT_TRUE(split.fullyPaid(0));
    // Five payments on a line divided by four: the part payment of 15.00 made an extra one
    // necessary, so the count may pass the number of people.
    EXPECT_EQ(split.paymentCount(0), 5);
    EXPECT_NEAR(o->paymentsTotal(), 100, 1e-9);

    auto fresh = order();
    PaymentsSplitState tenLeft(fresh, {line(100)});
    fresh->payments = {{QStringLiteral("Pix"), 90, Json{{"product_0", {{"amount", 90.0}, {"split", 1}, {"discount", 0.0}}}}}};
    // Loads the 90.00 just put into the order, which leaves 10.00 on the line.
    tenLeft.recalculatePaidAmounts();
    ASSERT_FALSE(tenLeft.confirmCount(0, QStringLiteral("4"), *l10n));
    tenLeft.setSelected(0, true, true);
    // The suggestion stays at a full share of 25.00 although only 10.00 is left; the cut is made
    // when the payment is prepared.
    EXPECT_NEAR(tenLeft.suggestedAmount(), 25.0, 1e-9);
    std::optional<QString> announcement;
    const auto result = pay(tenLeft, *fresh, {}, QStringLiteral("25,00"), true, nullptr, &announcement);
    EXPECT_NEAR(result.appliedAmount, 10.0, 1e-9);
    EXPECT_TRUE(tenLeft.fullyPaid(0));
    ASSERT_TRUE(announcement);
    EXPECT_EQ(*announcement, QStringLiteral("Valor ajustado para ") + brl.format(10) + QStringLiteral(" (máximo restante)"));
}

TEST_F(PaymentsSplitStateTest, ADiscountSharedOverTwoLines)
{
    auto o = order(0, 0, 10);
    PaymentsSplitState split(o, {line(50), line(40), line(30)});
    split.setSelected(0, false, false);
    split.setSelected(0, true, false);
    split.setSelected(1, true, false);
    EXPECT_EQ(split.discountLines(), (QList<int>{0, 1}));
    EXPECT_NEAR(split.lineDiscount(0), 5.0, 1e-9);
    ASSERT_FALSE(split.confirmCount(1, QStringLiteral("2"), *l10n));
    EXPECT_NEAR(split.lineDiscount(1), 2.5, 1e-9);
    EXPECT_NEAR(split.suggestedAmount(), (50 - 5) + (20 - 2.5), 1e-9);

    std::optional<QString> announcement;
    pay(split, *o, {}, split.suggestionText(QStringLiteral("pt_BR")), false, nullptr, &announcement);
    ASSERT_TRUE(announcement);
    // The message counts only the discount this payment uses, 5.00 + 2.50 = 7.50, over two
    // products, hence the plural "s".
    EXPECT_EQ(*announcement, l10n->uiDescontoAplicadoProduto(brl.format(7.5), QStringLiteral("2"), QStringLiteral("s")));

    // Once paid, another ticked line does not join the discount lines.
    split.setSelected(2, true, true);
    EXPECT_EQ(split.discountLines(), (QList<int>{0, 1}));
    // Unticking does not release a discount line either; the recorded payment already relied on
    // its share.
    split.setSelected(0, false, true);
    EXPECT_EQ(split.discountLines(), (QList<int>{0, 1}));
}

// The discount lines live in the sheet; a sheet opened again after a split payment must divide the discount
// over the same lines, or it suggests a line's full price, which the order's balance no longer holds.
TEST_F(PaymentsSplitStateTest, ASheetOpenedAgainDividesTheDiscountOverTheSameLines)
{
    auto o = order(0, 0, 10);
    const QList<GenericOrderItem> items{line(30), line(20)};
    {
        // Lives only inside this block, so what the next state knows comes from the items and the
        // order with its stored payment.
        PaymentsSplitState first(o, items);
        first.setSelected(0, true, false);
        first.toggleDiscountLine(1); // B takes a share without being paid now
        ASSERT_EQ(first.discountLines(), (QList<int>{0, 1}));
        EXPECT_NEAR(first.suggestedAmount(), 25, 1e-9);
        pay(first, *o, {}, first.suggestionText(QStringLiteral("pt_BR")), false);
        ASSERT_EQ(o->payments.size(), 1);
        EXPECT_EQ(o->payments[0].metadata->at("discountLines"), Json::array({0, 1}));
    }

    PaymentsSplitState again(o, items);
    EXPECT_EQ(again.discountLines(), (QList<int>{0, 1}));
    // The 25.00 paid and the discount share of 5.00 together cover the line's 30.00.
    EXPECT_TRUE(again.fullyPaid(0));
    again.setSelected(1, true, true);
    const double balance = 30 + 20 - 10 - o->paymentsTotal();
    EXPECT_NEAR(again.suggestedAmount(), balance, 1e-9);
    const auto result = pay(again, *o, {}, again.suggestionText(QStringLiteral("pt_BR")));
    EXPECT_NEAR(result.appliedAmount, 15, 1e-9);
    EXPECT_TRUE(again.fullyPaid(1));
    EXPECT_NEAR(o->paymentsTotal(), 40, 1e-9);
}

TEST_F(PaymentsSplitStateTest, TheDiscountLinesReadBackFromThePayments)
{
    const auto paid = [](Json metadata) { return OrderPayment(QStringLiteral("Pix"), 10, std::move(metadata)); };
    const Json lineZero = {{"product_0", {{"amount", 15.0}, {"split", 1}, {"discount", 5.0}}}};
    Json named = lineZero;
    named["discountLines"] = Json::array({0, 2});
    Json junk = lineZero;
    // Only 2 is usable here: 7 lies past the three items, "1" is a string, -1 is negative, and the
    // second 2 is a repeat.
    junk["discountLines"] = Json::array({7, "1", 2, 2, -1});
    struct Case {
        const char* name;
        double discount;
        QList<OrderPayment> payments;
        QList<int> lines;
    };
    const QList<Case> cases{
        {"named by the payment", 10, {paid(named)}, {0, 2}},
        {"the latest payment that names them", 10, {paid(lineZero), paid(named)}, {0, 2}},
        {"payments that do not name them: the lines granted a share", 10, {paid(lineZero)}, {0}},
        {"only item lines, once each", 10, {paid(junk)}, {2}},
        {"no discount on the order", 0, {paid(named)}, {}},
        {"no payment", 10, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = order(0, 0, c.discount);
        o->payments = c.payments;
        // The payments are in the order by now, so the constructor reads the lines back without a
        // call to recalculatePaidAmounts.
        PaymentsSplitState split(o, {line(30), line(20), line(10)});
        EXPECT_EQ(split.discountLines(), c.lines);
    }
}

TEST_F(PaymentsSplitStateTest, RebuildsLinesFromStoredMetadata)
{
    const Json good = {{"amount", 10.0}, {"split", 1}, {"discount", 0.0}};
    struct Case {
        const char* name;
        Json metadata;
        double delivery, serviceFee;
        QMap<int, double> paid;
    };
    // With three items, index 3 is the delivery, or the service fee when there is no delivery;
    // with both, the fee is 4. The delivery is stored under a key of its own, the fee under
    // product_ and its index. Entries that point at no current line, are not a map or hold an
    // amount that is not a number are passed over without failing, and the lines stay at zero.
    const Case cases[] = {
        {"stale line beyond the items", Json{{"product_7", good}}, 0, 0, {}},
        {"delivery fee the order no longer has", Json{{"delivery_fee", good}}, 0, 0, {}},
        {"delivery line while present", Json{{"delivery_fee", good}}, 12, 0, {{3, 10.0}}},
        {"service-fee line by its index", Json{{"product_3", good}}, 0, 10, {{3, 10.0}}},
        {"service-fee line after the delivery", Json{{"product_4", good}, {"product_1", good}}, 12, 10,
         {{1, 10.0}, {4, 10.0}}},
        {"not a map", Json{{"product_0", 10.0}}, 0, 0, {}},
        {"amount not a number", Json{{"product_0", {{"amount", "10"}}}}, 0, 0, {}},
        {"other keys", Json{{"cashReceivedAmount", 50.0}, {"totalDiscount", 1.0}, {"product_x", good}}, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = order(c.delivery, c.serviceFee);
        o->payments = {{QStringLiteral("Pix"), 10, c.metadata}};
        PaymentsSplitState split(o, {line(30), line(20), line(10)});
        // Going through all lines, not just the expected ones, also catches an amount credited to
        // the wrong line.
        for (int index : split.lines())
            EXPECT_NEAR(split.paidAmount(index), c.paid.value(index, 0), 1e-9) << index;
        for (auto it = c.paid.begin(); it != c.paid.end(); ++it)
            EXPECT_EQ(split.paymentCount(it.key()), 1);
    }
}

TEST_F(PaymentsSplitStateTest, ClearingAllFreesEveryLine)
{
    auto o = order(8, 10);
    PaymentsSplitState split(o, {line(100)});
    // Ticks item, delivery and fee, so that 100 + 8 + 10 = 118.00 settles all three in one
    // payment.
    pay(split, *o, {0, 1, 2}, QStringLiteral("118,00"));
    for (int index : split.lines())
        EXPECT_TRUE(split.fullyPaid(index)) << index;

    // The payments leave the order before the state is reset, so the two agree again: nothing
    // paid, no payments counted, customer 1 next.
    o->payments.clear();
    split.resetAll();
    for (int index : split.lines()) {
        EXPECT_FALSE(split.fullyPaid(index)) << index;
        EXPECT_EQ(split.paymentCount(index), 0);
    }
    EXPECT_EQ(split.customerNumber(), 1);
    // The delivery line can be ticked and charged anew, for its full 8.00.
    split.setSelected(1, true, false);
    EXPECT_NEAR(split.suggestedAmount(), 8.0, 1e-9);
}

TEST_F(PaymentsSplitStateTest, RefusalsAndTheCustomerMessage)
{
    auto o = order();
    PaymentsSplitState split(o, {line(30)});
    split.setSelected(0, true, false);
    std::optional<QString> announcement;
    const auto zero = pay(split, *o, {}, QStringLiteral("0,00"), false, nullptr, &announcement);
    EXPECT_EQ(zero.errorMessage, QStringLiteral("Digite um valor válido maior que zero"));
    EXPECT_EQ(split.customerNumber(), 1);

    pay(split, *o, {}, QStringLiteral("30,00"));
    EXPECT_EQ(split.customerNumber(), 2);
    // The message names the customer who has just paid, 1, while customerNumber has already moved
    // on to 2.
    EXPECT_EQ(split.customerAddedMessage(*l10n), l10n->uiPagamentoClienteAdicionado(QStringLiteral("1")));
    split.setSelected(0, true, true);
    const auto nothing = pay(split, *o, {}, QStringLiteral("5,00"));
    EXPECT_EQ(nothing.errorMessage, QStringLiteral("Não há saldo restante para este pagamento"));
}

} // namespace
} // namespace mesavo
