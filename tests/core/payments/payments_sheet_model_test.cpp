/*
 * Checks the arithmetic and the rules of the payment sheet's model. Each test builds an order and
 * its lines, wraps them in a model and compares amounts, refusals and localized texts. The order
 * is held through a shared pointer, so a test can change it from outside and then tell the model.
 * Planning a payment and accepting it are separate steps: planPayment decides what may be applied,
 * and paymentAccepted then locks the discount and gives the change message, if there is one. A
 * tolerance of one cent applies to the limit on non-cash payments and to closing.
 */
#include "payments_model_fixture.h"

#include "models/currency_input.h"

namespace mesavo {
namespace {

class PaymentsSheetModelTest : public test::PaymentsModelFixture {
protected:
    // A test that keeps its own copy of the order pointer can go on changing the model's order.
    // The method is picked before the model is returned; std::nullopt leaves none chosen, which
    // planPayment refuses.
    PaymentsSheetModel model(GenericOrderPtr o, QList<GenericOrderItem> items,
                             std::optional<QString> method = QStringLiteral("Dinheiro"))
    {
        PaymentsSheetModel m(std::move(o), std::move(items), *l10n, money());
        m.selectMethod(std::move(method));
        return m;
    }
};

TEST_F(PaymentsSheetModelTest, TotalsRemainingAndChange)
{
    struct Case {
        const char* name;
        double item, serviceFee, delivery, discount;
        QList<OrderPayment> payments;
        double received;
        double total, remaining, change;
    };
    // The first row adds 10% of 100 and the delivery of 8, then takes 5 off: 113.00. The remaining
    // balance stops at zero, while the total may go negative, as with 10 - 15 = -5. Change is the
    // received amount less the cash paid, 50 - 30 = 20, and stays zero when nothing was paid in
    // cash, whatever was received.
    const Case cases[] = {
        {"fee, delivery and discount", 100, 10, 8, 5, {}, 0, 113.00, 113.00, 0},
        {"113.01 paid on 113.00", 100, 10, 8, 5, {{QStringLiteral("Pix"), 113.01}}, 0, 113.00, 0, 0},
        {"cash 30 with 50 received", 30, 0, 0, 0, {{QStringLiteral("Dinheiro"), 30}}, 50, 30, 0, 20},
        {"cash under a trailing blank", 30, 0, 0, 0, {{QStringLiteral("Dinheiro "), 30}}, 50, 30, 0, 20},
        {"no cash payment", 30, 0, 0, 0, {{QStringLiteral("Pix"), 30}}, 50, 30, 0, 0},
        {"discount above the bill", 10, 0, 0, 15, {}, 0, -5, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = order(c.delivery, c.serviceFee, c.discount);
        // Payments and received amount are set before the model is built, so it starts from an
        // order that is already paid in part or in full.
        o->payments = c.payments;
        o->receivedAmount = c.received;
        const auto m = model(o, {line(c.item)});
        EXPECT_NEAR(m.totalWithDiscount(), c.total, 1e-9);
        EXPECT_NEAR(m.remaining(), c.remaining, 1e-9);
        EXPECT_NEAR(m.change(), c.change, 1e-9);
    }
}

TEST_F(PaymentsSheetModelTest, PlansNormalPayments)
{
    using Refusal = PaymentsSheetModel::PaymentPlan::Refusal;
    struct Case {
        const char* name;
        std::optional<QString> method;
        QString typed;
        // Price of the single line in an order without charges, so it is also the balance to pay.
        double due;
        Refusal refusal;
        QString message;
        double applied;
        std::optional<double> cashReceived;
        // Set for one row only, whose change is 50.00 - 30.00; that is why the check below can
        // compare with a fixed 20.
        bool changeMessage;
    };
    const auto& t = *l10n;
    // Cash may exceed the balance, since the excess is change: 50.00 on 30.00 applies 30.00 and
    // keeps 50.00 as received. With another method one cent over is accepted and applied as typed,
    // and two cents are refused. The cash rule hangs on the method text "Dinheiro", so "Cash" is
    // held to the balance like "Pix". One cent too much in cash is recorded but gives no change
    // message.
    const Case cases[] = {
        {"cash above the balance", QStringLiteral("Dinheiro"), QStringLiteral("R$ 50,00"), 30, Refusal::none, {}, 30, 50,
         true},
        {"cash one cent above", QStringLiteral("Dinheiro"), QStringLiteral("R$ 30,01"), 30, Refusal::none, {}, 30,
         30.01, false},
        {"other method one cent above", QStringLiteral("Pix"), QStringLiteral("30,01"), 30, Refusal::none, {}, 30.01,
         std::nullopt, false},
        {"other method two cents above", QStringLiteral("Pix"), QStringLiteral("30,02"), 30, Refusal::message,
         t.uiPagamentoNaoPodeUltrapassarSaldo(QStringLiteral("Pix"), brl.format(30)), 0, std::nullopt, false},
        {"Cash is no cash", QStringLiteral("Cash"), QStringLiteral("50,00"), 30, Refusal::message,
         t.uiPagamentoNaoPodeUltrapassarSaldo(QStringLiteral("Cash"), brl.format(30)), 0, std::nullopt, false},
        {"a cent passes the sheet", QStringLiteral("Pix"), QStringLiteral("0,01"), 30, Refusal::none, {}, 0.01,
         std::nullopt, false},
        {"two cents when settled", QStringLiteral("Pix"), QStringLiteral("0,02"), 0, Refusal::message,
         t.uiPagamentoNaoPodeUltrapassarSaldo(QStringLiteral("Pix"), brl.format(0)), 0, std::nullopt, false},
        {"cash when settled", QStringLiteral("Dinheiro"), QStringLiteral("10,00"), 0, Refusal::message,
         t.uiEstePedidoJaEstaQuitado(), 0, std::nullopt, false},
        {"no method", std::nullopt, QStringLiteral("10,00"), 30, Refusal::noMethod, t.uiSelecioneMetodoPagamento(), 0,
         std::nullopt, false},
        {"blank method", QStringLiteral("  "), QStringLiteral("10,00"), 30, Refusal::noMethod,
         t.uiSelecioneMetodoPagamento(), 0, std::nullopt, false},
        {"no amount", QStringLiteral("Pix"), QString(), 30, Refusal::noAmount, t.uiDigiteValorPagamento(), 0,
         std::nullopt, false},
        {"digits beyond 64 bits", QStringLiteral("Pix"), QStringLiteral("99999999999999999999999"), 30,
         Refusal::noAmount, t.uiDigiteValorPagamento(), 0, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = model(order(), {line(c.due)}, c.method);
        const auto plan = m.planPayment(c.typed);
        EXPECT_EQ(plan.refusal, c.refusal);
        // An accepted plan must carry an empty message, which is what {} in the table means.
        EXPECT_EQ(plan.message, c.message);
        // The remaining columns apply to accepted plans only.
        if (c.refusal != Refusal::none)
            continue;
        EXPECT_NEAR(plan.applied, c.applied, 1e-9);
        if (c.cashReceived) {
            // Must stop here on failure, because the next line dereferences the metadata.
            ASSERT_TRUE(plan.metadata);
            EXPECT_NEAR((*plan.metadata)["cashReceivedAmount"].get<double>(), *c.cashReceived, 1e-9);
        } else {
            EXPECT_FALSE(plan.metadata);
        }
        // The test adds no payment to the order, so the lock must come from paymentAccepted itself
        // and not from a longer payment list.
        const auto message = m.paymentAccepted(plan);
        EXPECT_TRUE(m.discountLocked());
        EXPECT_EQ(message.has_value(), c.changeMessage);
        if (c.changeMessage)
            EXPECT_EQ(*message, t.paymentsChangeLine(brl.format(20)));
    }
}

// Splitting 115.41 in two, the first person pays 57.71 with a 100.00 note: the share is recorded as cash, the
// note as what was received, and the change is the difference.
TEST_F(PaymentsSheetModelTest, AShareOfTheBillPaidWithALargerNote)
{
    using Refusal = PaymentsSheetModel::PaymentPlan::Refusal;
    const auto& t = *l10n;
    // The applied sum is the amount capped at the balance of 115.41, and change is the note less
    // that sum: 100 - 57.71 = 42.29, and 200 - 115.41 = 84.59. With no note typed the amount is
    // taken as the note, so no change is due. A note below the share is refused, as it could not
    // cover it. For Pix the note is ignored: no metadata and no change.
    const struct {
        const char* name;
        QString method;
        QString amount;
        QString received;
        Refusal refusal;
        double applied;
        std::optional<double> cashReceived;
        double change;
    } cases[] = {
        {"share with a larger note", QStringLiteral("Dinheiro"), QStringLiteral("57,71"), QStringLiteral("100,00"),
         Refusal::none, 57.71, 100, 42.29},
        {"no note typed: the amount", QStringLiteral("Dinheiro"), QStringLiteral("57,71"), QString(), Refusal::none,
         57.71, 57.71, 0},
        {"note above the whole bill", QStringLiteral("Dinheiro"), QStringLiteral("200,00"), QStringLiteral("200,00"),
         Refusal::none, 115.41, 200, 84.59},
        {"note below the share", QStringLiteral("Dinheiro"), QStringLiteral("57,71"), QStringLiteral("50,00"),
         Refusal::message, 0, std::nullopt, 0},
        {"not cash: no note", QStringLiteral("Pix"), QStringLiteral("57,71"), QStringLiteral("100,00"), Refusal::none,
         57.71, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = model(order(), {line(115.41)}, c.method);
        const auto plan = m.planPayment(c.amount, c.received);
        // A mismatch ends the test, because the checks below depend on which kind of plan came
        // back.
        ASSERT_EQ(plan.refusal, c.refusal);
        // Worked out from the two typed texts before anything is accepted, and it has to agree
        // with the plan made from the same texts. A refused pair, or one without change, gives an
        // empty text.
        const QString changeText = m.changeText(c.amount, c.received);
        if (c.refusal != Refusal::none) {
            EXPECT_EQ(plan.message, t.uiValorRecebidoDinheiroNaoPodeSerMenorValorAplicado());
            EXPECT_TRUE(changeText.isEmpty());
            continue;
        }
        EXPECT_NEAR(plan.applied, c.applied, 1e-9);
        EXPECT_NEAR(plan.changeDue, c.change, 1e-9);
        EXPECT_EQ(plan.metadata.has_value(), c.cashReceived.has_value());
        if (c.cashReceived)
            EXPECT_NEAR((*plan.metadata)["cashReceivedAmount"].get<double>(), *c.cashReceived, 1e-9);
        EXPECT_EQ(changeText, c.change > 0 ? t.paymentsChangeLine(brl.format(c.change)) : QString());
    }
}

TEST_F(PaymentsSheetModelTest, ComputesTheTypedDiscount)
{
    struct Case {
        const char* name;
        QString amount, percent;
        double itemsTotal, discount;
    };
    // A percent applies to the items and is rounded to the cent: 10% of 33.33 is 3.333, kept as
    // 3.33, and 10% of 109.45 is 10.945, raised to 10.95. A typed amount is not capped, so 500,00
    // stays 500 on items of 100. Digits that overflow count as 0 instead of wrapping to some other
    // sum.
    const Case cases[] = {
        {"amount digits are cents", QStringLiteral("R$ 1,50"), {}, 100, 1.5},
        {"amount wins even at zero", QStringLiteral("R$ 0,00"), QStringLiteral("10"), 100, 0},
        {"percent of the items, rounded once to the cent", {}, QStringLiteral("10"), 33.33, 3.33},
        {"a half cent of a percent rounds up", {}, QStringLiteral("10"), 109.45, 10.95},
        {"both empty removes", {}, {}, 100, 0},
        {"above the bill stays", QStringLiteral("500,00"), {}, 100, 500},
        {"overflowing digits count as nothing", QStringLiteral("123456789012345678901234"), {}, 100, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = model(order(), {line(c.itemsTotal)});
        // Set both directly: typing would let one field empty the other.
        m.setDiscountPercentText(c.percent);
        // The percent went in first, so in the row with both texts it is the amount that empties
        // the percent. Rows without an amount skip the call, so nothing touches their percent.
        if (!c.amount.isEmpty())
            m.setDiscountAmountText(c.amount);
        if (!c.amount.isEmpty() && !c.percent.isEmpty()) {
            EXPECT_TRUE(m.discountPercentText().isEmpty()); // typing an amount empties the percent
            m.setDiscountPercentText(QString());
        }
        EXPECT_NEAR(m.typedDiscount(), c.discount, 1e-9);
    }
}

TEST_F(PaymentsSheetModelTest, PercentFilterAndTagPercent)
{
    // The filter keeps the valid start of the text: digits, one point and at most two decimals,
    // cut and not rounded, so 12.345 gives 12.34. The first character that does not fit ends it,
    // and a comma is such a character: "5,5" gives "5".
    const std::pair<const char*, const char*> filtered[] = {
        {"12.345", "12.34"}, {"5,5", "5"}, {"10", "10"}, {"1.2.3", "1.2"}, {"abc", ""}, {".5", ".5"}, {"7%", "7"},
    };
    for (const auto& [typed, kept] : filtered)
        EXPECT_EQ(PaymentsSheetModel::filterPercent(QString::fromUtf8(typed)), QString::fromUtf8(kept)) << typed;

    struct Tag {
        double itemsTotal, discount;
        std::optional<int> percent;
    };
    // The tag shows the discount as a whole percent of the items, with halves rounded up: 12.5
    // becomes 13 and 12.49 becomes 12. It may pass 100, as 150 on 100 does. Items of zero give no
    // percent at all, since there is nothing to divide by.
    const Tag tags[] = {{33.33, 3.333, 10}, {100, 12.5, 13}, {100, 12.49, 12}, {100, 150, 150}, {0, 5, std::nullopt}};
    for (const auto& tag : tags) {
        const auto m = model(order(0, 0, tag.discount), {line(tag.itemsTotal)});
        EXPECT_EQ(m.discountTagPercent(), tag.percent) << tag.discount;
    }
}

TEST_F(PaymentsSheetModelTest, TakesAnUpdateOfTheOrder)
{
    // The test and the model share this order, so what takeUpdate writes can be read back through
    // own.
    auto own = order(0, 0, 0);
    auto m = model(own, {line(100)});
    m.setShowDiscount(true);
    m.setDiscountAmountText(QStringLiteral("R$ 10,00"));

    // A separate copy, so the edits below reach own only through takeUpdate.
    GenericOrder updated = *own;
    updated.payments = {{QStringLiteral("Pix"), 20}};
    updated.paymentMode = QStringLiteral("split");
    updated.discountValue = 10;
    updated.receivedAmount = 3;
    m.takeUpdate(updated);
    EXPECT_EQ(own->payments, updated.payments);
    EXPECT_EQ(own->receivedAmount, 3);
    EXPECT_EQ(m.mode(), PaymentMode::split);
    EXPECT_EQ(m.discountAmountText(), QStringLiteral("R$ 10,00")); // same cents: untouched

    // The digits count as cents, so "10,0" reads as 1.00 and no longer matches the stored 10.00;
    // the update then replaces the text with the formatted 10.00.
    m.setDiscountAmountText(QStringLiteral("10,0"));
    m.takeUpdate(updated);
    EXPECT_EQ(m.discountAmountText(), formatCurrencyInputValueForLocale(10, QStringLiteral("pt_BR"), QStringLiteral("R$ ")));

    // The sheet's own order as the update: its payments survive the copy.
    m.takeUpdate(*own);
    // Source and target are the same list here; clearing the target before copying would have left
    // it empty.
    EXPECT_EQ(own->payments.size(), 1);

    // A discount of zero empties the text and also hides the discount part that was opened at the
    // start.
    updated.discountValue = 0;
    updated.paymentMode.reset();
    m.takeUpdate(updated);
    EXPECT_TRUE(m.discountAmountText().isEmpty());
    EXPECT_FALSE(m.showDiscount());
    EXPECT_EQ(m.mode(), PaymentMode::split); // no stored mode leaves the shown one
}

TEST_F(PaymentsSheetModelTest, ModesLocksAndRemovals)
{
    auto o = order();
    o->paymentMode = QStringLiteral("normal");
    // Once a payment exists, the discount is locked and the mode other than the stored one is
    // disabled.
    o->payments = {{QStringLiteral("Pix"), 10}};
    auto m = model(o, {line(30)});
    EXPECT_TRUE(m.discountLocked());
    EXPECT_TRUE(m.modeEnabled(PaymentMode::normal));
    EXPECT_FALSE(m.modeEnabled(PaymentMode::split));
    // Both position and content have to match: 11 in place of 10 fails at index 0, and index 1
    // lies past the end of the list and gives false.
    EXPECT_TRUE(m.stillShown(0, {QStringLiteral("Pix"), 10}));
    EXPECT_FALSE(m.stillShown(0, {QStringLiteral("Pix"), 11}));
    EXPECT_FALSE(m.stillShown(1, {QStringLiteral("Pix"), 10}));

    o->payments.clear(); // the owner removed the only payment
    // The payment has left the order before the model is told, so the model finds an empty list
    // and can lift the locks.
    m.paymentRemoved();
    EXPECT_FALSE(m.discountLocked());
    EXPECT_TRUE(m.modeEnabled(PaymentMode::split));
    EXPECT_TRUE(m.modeEnabled(PaymentMode::normal));

    // Each operation has a guard of its own: a second close is refused until the first one ends,
    // while add may begin in between.
    EXPECT_TRUE(m.beginOperation(PaymentsOperation::close));
    EXPECT_FALSE(m.beginOperation(PaymentsOperation::close));
    EXPECT_TRUE(m.beginOperation(PaymentsOperation::add));
    m.endOperation(PaymentsOperation::close);
    EXPECT_TRUE(m.beginOperation(PaymentsOperation::close));
}

TEST_F(PaymentsSheetModelTest, CloseNeedsTheBillWithinACent)
{
    // With 0.01 missing the order may still be closed; with 0.02 missing it is refused, and the
    // message names the missing sum.
    for (const auto& [paid, refused] : {std::pair{99.99, false}, std::pair{99.98, true}}) {
        auto o = order();
        o->payments = {{QStringLiteral("Pix"), paid}};
        const auto m = model(o, {line(100)});
        const auto refusal = m.closeRefusal();
        EXPECT_EQ(refusal.has_value(), refused) << paid;
        if (refused)
            EXPECT_EQ(*refusal, l10n->uiAindaFaltamQuitar(brl.format(100 - paid)));
    }
}

} // namespace
} // namespace mesavo
