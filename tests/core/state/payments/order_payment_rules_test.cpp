/*
 * Tests the rules that accept or refuse a payment against what an order still owes, and the sum of
 * money received for it. Planning either returns a plan with the amount to apply or throws a
 * StateError carrying a localized message, so the main table runs both outcomes through one try
 * block. Amounts are compared in whole cents with one cent of tolerance. Payments in "Dinheiro"
 * have further rules, on the cash handed over and on how it counts towards the received total.
 */
#include "state/payments/order_payment_rules.h"

#include "l10n/app_localizations.h"
#include "models/catalogue_access.h"
#include "state/state_error.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mesavo {
namespace {

// Sets the one figure these tests vary, the balance still to be paid; the other fields keep their
// defaults.
OrderFinancialCheck owing(double receivable)
{
    OrderFinancialCheck check;
    check.receivableTotal = receivable;
    return check;
}

TEST(OrderPaymentRules, PlansOrRefusesAPayment)
{
    // The expected messages are Portuguese, so the locale has to be set before the localizations
    // are fetched.
    test::ScopedLocale locale(QStringLiteral("pt_BR"));
    const auto l10n = catalogue::systemLocale();
    struct Case {
        const char* name;
        double receivable;
        QString method;
        double amount;
        std::optional<double> cashReceived;
        const char* error; // nullptr: accepted
        // Read for accepted cases only; refused ones carry 0 as filler.
        double applied;
    };
    // With 50 owed, 50.01 is accepted and applied as it is, not cut to 50, while 50.02 is refused.
    // A payment or balance of one cent counts as nothing. The remainders matter because 100 -
    // 99.99 comes out slightly above 0.01 in binary, so a plain comparison would see a debt where
    // there is none. "Cash" with 20 received for 30 passes because the check on cash handed over
    // applies to "Dinheiro", whatever its case.
    const Case cases[] = {
        {"half a cent is nothing", 50, QStringLiteral("Pix"), 0.005, {}, "Valor do pagamento deve ser maior que zero", 0},
        {"a cent is nothing", 50, QStringLiteral("Pix"), 0.01, {}, "Valor do pagamento deve ser maior que zero", 0},
        {"not a number", 50, QStringLiteral("Pix"), std::nan(""), {}, "Valor do pagamento deve ser maior que zero", 0},
        {"negative", 50, QStringLiteral("Pix"), -5, {}, "Valor do pagamento deve ser maior que zero", 0},
        {"settled within a cent", 0.01, QStringLiteral("Pix"), 5, {}, "Este pedido já está quitado.", 0},
        {"a cent over is tolerated", 50, QStringLiteral("Cartão"), 50.01, {}, nullptr, 50.01},
        {"two cents over, other method", 50, QStringLiteral("Cartão"), 50.02, {},
         "O pagamento em Cartão não pode ultrapassar o saldo restante.", 0},
        {"two cents over, credit label", 50, QStringLiteral(" crédito "), 50.02, {},
         "O pagamento em Cartão de Crédito não pode ultrapassar o saldo restante.", 0},
        {"two cents over, pix label", 50, QStringLiteral("pix"), 50.02, {},
         "O pagamento em PIX não pode ultrapassar o saldo restante.", 0},
        {"cash over the balance", 50, QStringLiteral("Dinheiro"), 60, {},
         "O valor aplicado em dinheiro não pode ultrapassar o saldo restante.", 0},
        {"cash with change", 50, QStringLiteral("dinheiro"), 30, 50.0, nullptr, 30},
        {"cash handed over short", 50, QStringLiteral("Dinheiro"), 30, 20.0,
         "O valor recebido em dinheiro não pode ser menor que o valor aplicado.", 0},
        {"English cash is not cash", 50, QStringLiteral("Cash"), 30, 20.0, nullptr, 30},
        // Binary remainders of cent sums count as the cents they read as.
        {"a cent left over from 100 - 99.99", 100 - 99.99, QStringLiteral("Pix"), 0.02, {},
         "Este pedido já está quitado.", 0},
        {"a remainder that reads as a cent is nothing", 50, QStringLiteral("Pix"), 0.1 + 0.2 - 0.29, {},
         "Valor do pagamento deve ser maior que zero", 0},
        {"a cent over two left", 100 - 99.98, QStringLiteral("Pix"), 0.03, {}, nullptr, 0.03},
        {"cash handed over a cent short", 50, QStringLiteral("Dinheiro"), 2.02, 2.01, nullptr, 2.02},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GenericOrder order(QStringLiteral("o1"), QStringLiteral("Mesa 1"), GenericOrderType::mesa);
        // Stays unset, rather than an empty object, when no cash was handed over; the plan must
        // return it unchanged either way.
        std::optional<Json> metadata;
        if (c.cashReceived)
            metadata = Json{{"cashReceivedAmount", *c.cashReceived}};
        try {
            const auto plan = OrderPaymentRules::planOrderPaymentAddition(owing(c.receivable), metadata, c.method, order,
                                                                          QStringLiteral("normal"), c.amount, *l10n);
            // Reaching this point means the payment was accepted, so a case that expects an error
            // fails here and prints the amount.
            ASSERT_EQ(c.error, nullptr) << "accepted " << plan.appliedAmount;
            EXPECT_DOUBLE_EQ(plan.appliedAmount, c.applied);
            EXPECT_DOUBLE_EQ(plan.payment.amount, c.applied);
            EXPECT_EQ(plan.payment.metadata, metadata);
            EXPECT_EQ(plan.isCashPayment, OrderPaymentRules::isCashPaymentMethod(c.method));
        } catch (const StateError& e) {
            ASSERT_NE(c.error, nullptr) << e.message().toStdString();
            EXPECT_EQ(e.message(), QString::fromUtf8(c.error));
            // what() puts "Bad state: " before the text, while message() gives the bare text meant
            // for the user.
            EXPECT_EQ(std::string(e.what()), "Bad state: " + std::string(c.error));
        }
    }
}

TEST(OrderPaymentRules, LocksTheModeOfTheFirstPaymentOnly)
{
    test::ScopedLocale locale(QStringLiteral("pt_BR"));
    const auto l10n = catalogue::systemLocale();
    GenericOrder order(QStringLiteral("o1"), QStringLiteral("Mesa 1"), GenericOrderType::mesa);
    // The order has no mode yet, so the plan asks for the requested one to be locked.
    EXPECT_EQ(OrderPaymentRules::planOrderPaymentAddition(owing(10), {}, QStringLiteral("Pix"), order,
                                                          QStringLiteral("split"), 5, *l10n)
                  .paymentModeToLock,
              QStringLiteral("split"));
    order.paymentMode = QStringLiteral("normal");
    // The order is already in "normal", so asking for "split" neither changes the mode nor refuses
    // the payment; the plan just has nothing to lock.
    EXPECT_FALSE(OrderPaymentRules::planOrderPaymentAddition(owing(10), {}, QStringLiteral("Pix"), order,
                                                             QStringLiteral("split"), 5, *l10n)
                     .paymentModeToLock);
}

TEST(OrderPaymentRules, ReceivedCashCountsWhatWasHandedOver)
{
    GenericOrder order(QStringLiteral("o1"), QStringLiteral("Mesa 1"), GenericOrderType::mesa);
    // Adds up to 50 + 10 + 5 + 0 = 65. The first counts the 50 handed over instead of the 30
    // applied; the second has no such figure and the third has one that is not a number, so both
    // fall back to their amounts. Pix adds nothing, even with a cash figure in its metadata. Case
    // and outer spaces in the method do not matter.
    order.payments = {OrderPayment(QStringLiteral("Dinheiro"), 30, Json{{"cashReceivedAmount", 50.0}}),
                      OrderPayment(QStringLiteral(" DINHEIRO"), 10),
                      OrderPayment(QStringLiteral("Dinheiro"), 5, Json{{"cashReceivedAmount", "muito"}}),
                      OrderPayment(QStringLiteral("Pix"), 40, Json{{"cashReceivedAmount", 99.0}})};
    OrderPaymentRules::recalculateOrderReceivedAmount(order);
    EXPECT_DOUBLE_EQ(order.receivedAmount, 65);
}

} // namespace
} // namespace mesavo
