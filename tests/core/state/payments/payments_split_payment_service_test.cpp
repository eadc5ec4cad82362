/*
 * Tests how a typed amount is spread over the selected lines of a bill, some divided among several
 * people and some sharing a discount. Each computation takes an Input with what earlier payments
 * covered and returns either an error or the charge, its metadata and an updated ledger, which has
 * to go into the next Input for the following payment to be right. Ledger amounts include the
 * granted discount, so a line of 100 with 10 off ends at 100 covered for 90 charged. The same
 * ledger can be rebuilt from the metadata stored with the payments.
 */
#include "state/payments/payments_split_payment_service.h"

#include <gtest/gtest.h>

namespace mesavo {
namespace {

using Input = PaymentsSplitPaymentService::Input;

// Lines are known by index. No line is a delivery fee, divided or discounted unless a test says
// so.
Input bill(QMap<int, double> totals, QList<int> selected)
{
    Input input;
    input.isDeliveryIndex = [](int) { return false; };
    // The map is copied into the callback, which is still called after this function has returned.
    // An index without a total gives 0.
    input.totalByIndex = [totals](int index) { return totals.value(index); };
    input.selectedLines = std::move(selected);
    return input;
}

// Feeds one result back as the next payment's starting point, as the sheet does.
void carry(Input& input, const PaymentsSplitPaymentComputationResult& result)
{
    // These replace the former values instead of being added to them, because a result already
    // includes the earlier payments.
    input.paidAmounts = result.paidAmounts;
    input.paymentCounts = result.paymentCounts;
    input.grantedDiscounts = result.grantedDiscounts;
}

TEST(PaymentsSplitPaymentService, RefusesWhatCannotBeCharged)
{
    struct Case {
        const char* name;
        QString typed;
        QMap<int, double> paid;
        const char* error;
    };
    // The last case leaves 30 - 29.988 = 0.012, which is more than a cent as a number but rounds
    // to 0.01 and is therefore refused.
    const Case cases[] = {
        {"letters only", QStringLiteral("abc"), {}, "Digite um valor válido maior que zero"},
        {"zero", QStringLiteral("0,00"), {}, "Digite um valor válido maior que zero"},
        {"line already paid", QStringLiteral("10,00"), {{0, 30.0}}, "Não há saldo restante para este pagamento"},
        {"within a cent of paid", QStringLiteral("10,00"), {{0, 29.995}}, "Não há saldo restante para este pagamento"},
        // What is left reads as one cent: the payment rules would take it as nothing.
        {"a fraction that reads as a cent", QStringLiteral("10,00"), {{0, 29.988}},
         "Não há saldo restante para este pagamento"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Input input = bill({{0, 30.0}}, {0});
        input.amountText = c.typed;
        input.paidAmounts = c.paid;
        const auto result = PaymentsSplitPaymentService().compute(input);
        ASSERT_TRUE(result.errorMessage);
        EXPECT_EQ(*result.errorMessage, QString::fromUtf8(c.error));
        // A refusal must leave no trace: nothing applied, no metadata, and the paid amounts handed
        // back as they came in.
        EXPECT_EQ(result.appliedAmount, 0);
        EXPECT_TRUE(result.metadata.empty());
        EXPECT_EQ(result.paidAmounts, c.paid);
    }
}

TEST(PaymentsSplitPaymentService, SpreadsTheChargeOverTheSelectedLines)
{
    // One line's expected metadata: the part of the line covered, discount included, then the
    // number of people it is divided among and the discount granted.
    struct Entry {
        const char* key;
        double amount;
        int split;
        double discount;
    };
    struct Case {
        const char* name;
        QMap<int, double> totals;
        QList<int> selected;
        QMap<int, int> people;
        QSet<int> discountLines;
        double discount;
        QString typed;
        double applied;
        double totalDiscount;
        std::vector<Entry> entries;
    };
    const Case cases[] = {
        {"capped at what the lines owe", {{0, 30}, {1, 20}}, {0, 1}, {}, {}, 0, QStringLiteral("100,00"), 50, 0,
         {{"product_0", 30, 1, 0}, {"product_1", 20, 1, 0}}},
        {"one share of a divided line", {{0, 80}}, {0}, {{0, 4}}, {}, 0, QStringLiteral("20,00"), 20, 0,
         {{"product_0", 20, 4, 0}}},
        {"a divided line covers only what was paid", {{0, 100}}, {0}, {{0, 4}}, {}, 0, QStringLiteral("10,00"), 10, 0,
         {{"product_0", 10, 4, 0}}},
        // The discount is granted, not charged: 60 typed for two lines of 30 less 10 charges 50.
        {"discount shared by two lines", {{0, 30}, {1, 30}}, {0, 1}, {}, {0, 1}, 10, QStringLiteral("60,00"), 50, 10,
         {{"product_0", 30, 1, 5}, {"product_1", 30, 1, 5}}},
        {"a divided line's discount per person", {{0, 100}}, {0}, {{0, 2}}, {0, 1}, 10, QStringLiteral("100,00"), 47.5,
         2.5, {{"product_0", 50, 2, 2.5}}},
        {"single lines before divided ones", {{0, 40}, {1, 10}}, {0, 1}, {{0, 2}}, {}, 0, QStringLiteral("15,00"), 15, 0,
         {{"product_1", 10, 1, 0}, {"product_0", 5, 2, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Input input = bill(c.totals, c.selected);
        input.peopleCounts = c.people;
        input.discountLines = c.discountLines;
        input.discountValue = c.discount;
        input.amountText = c.typed;
        const auto result = PaymentsSplitPaymentService().compute(input);
        ASSERT_FALSE(result.errorMessage);
        EXPECT_DOUBLE_EQ(result.appliedAmount, c.applied);
        EXPECT_DOUBLE_EQ(result.totalDiscount, c.totalDiscount);
        EXPECT_DOUBLE_EQ(result.metadata.at("totalDiscount").get<double>(), c.totalDiscount);
        // The two extra keys are totalDiscount and discountPerProduct, which stand beside the
        // entries for the lines.
        ASSERT_EQ(result.metadata.size(), c.entries.size() + 2);
        for (const auto& e : c.entries) {
            SCOPED_TRACE(e.key);
            const auto& entry = result.metadata.at(e.key);
            EXPECT_DOUBLE_EQ(entry.at("amount").get<double>(), e.amount);
            EXPECT_EQ(entry.at("split").get<int>(), e.split);
            EXPECT_DOUBLE_EQ(entry.at("discount").get<double>(), e.discount);
        }
    }
}

TEST(PaymentsSplitPaymentService, KeepsTheStoredMetadataForm)
{
    Input input = bill({{0, 30}, {1, 5}}, {0, 1});
    input.isDeliveryIndex = [](int index) { return index == 1; };
    input.discountLines = {0};
    input.discountValue = 4;
    // Exactly what is owed: 30 less 4 of discount, plus 5 for delivery.
    input.amountText = QStringLiteral("31,00");
    const auto result = PaymentsSplitPaymentService().compute(input);
    // Comparing the text fixes the order of the keys, the decimals on amounts and the whole number
    // in split. The delivery line goes under its own key instead of product_1, and
    // discountPerProduct lists the discounted line alone.
    EXPECT_EQ(result.metadata.dump(), R"({"totalDiscount":4.0,"discountPerProduct":{"0":4.0},)"
                                      R"("product_0":{"amount":30.0,"split":1,"discount":4.0},)"
                                      R"("delivery_fee":{"amount":5.0,"split":1,"discount":0.0}})");
}

// Each line's discount share is granted once, whatever the number of payments it takes to settle the line.
TEST(PaymentsSplitPaymentService, GrantsEachDiscountShareOnce)
{
    struct Case {
        const char* name;
        int people;
        std::vector<QString> typed;
        std::vector<double> suggestedBefore;
    };
    // Paid whole, the line suggests 90, then 40 once 50 has been paid. For two people a share is
    // 50 less 5, so 45; for four it is 25 less 2.5, so 22.5, and typing 30 still charges 22.5.
    const Case cases[] = {
        {"a line paid in two parts", 1, {QStringLiteral("50,00"), QStringLiteral("40,00")}, {90, 40}},
        {"a line divided among two", 2, {QStringLiteral("45,00"), QStringLiteral("45,00")}, {45, 45}},
        {"a line divided among four, over-typed", 4,
         {QStringLiteral("30,00"), QStringLiteral("30,00"), QStringLiteral("30,00"), QStringLiteral("30,00")},
         {22.5, 22.5, 22.5, 22.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Line 100 with the whole order discount of 10: the order owes 90.
        Input input = bill({{0, 100}}, {0});
        input.discountLines = {0};
        input.discountValue = 10;
        if (c.people > 1)
            input.peopleCounts = {{0, c.people}};
        double charged = 0;
        double granted = 0;
        for (size_t i = 0; i < c.typed.size(); ++i) {
            // Checked before the new amount is entered, while the input still holds the previous
            // one, which must not affect the suggestion.
            EXPECT_NEAR(PaymentsSplitPaymentService().suggestedAmount(input), c.suggestedBefore[i], 1e-9) << i;
            input.amountText = c.typed[i];
            const auto result = PaymentsSplitPaymentService().compute(input);
            ASSERT_FALSE(result.errorMessage) << i;
            charged += result.appliedAmount;
            granted += result.totalDiscount;
            carry(input, result);
        }
        EXPECT_NEAR(charged, 90, 1e-9);
        EXPECT_NEAR(granted, 10, 1e-9);
        // The line counts as fully covered at 100: 90 charged and 10 granted.
        EXPECT_NEAR(input.paidAmounts.value(0), 100, 1e-9);
        // Once the line is settled there is nothing to suggest, and even a payment of 1,00 is
        // refused.
        EXPECT_EQ(PaymentsSplitPaymentService().suggestedAmount(input), 0);
        input.amountText = QStringLiteral("1,00");
        EXPECT_TRUE(PaymentsSplitPaymentService().compute(input).errorMessage);
    }
}

TEST(PaymentsSplitPaymentService, ThreeThirdsSettleALine)
{
    // Three equal payments of 33.33 would come to 99.99 and leave a cent open. Giving the first
    // person 33.34 closes the line at 100, so a fourth payment finds no balance.
    Input input = bill({{0, 100}}, {0});
    input.peopleCounts = {{0, 3}};
    // Shares of whole cents, the left-over cent to the first: they add up to the line.
    const std::pair<const char*, double> shares[] = {{"33,34", 33.34}, {"33,33", 33.33}, {"33,33", 33.33}};
    for (const auto& [typed, share] : shares) {
        EXPECT_DOUBLE_EQ(PaymentsSplitPaymentService().suggestedAmount(input), share);
        input.amountText = QString::fromUtf8(typed);
        const auto result = PaymentsSplitPaymentService().compute(input);
        ASSERT_FALSE(result.errorMessage);
        EXPECT_DOUBLE_EQ(result.appliedAmount, share);
        carry(input, result);
    }
    EXPECT_NEAR(input.paidAmounts.value(0), 100, 1e-9);
    EXPECT_EQ(input.paymentCounts.value(0), 3);
    input.amountText = QStringLiteral("33,33");
    EXPECT_EQ(*PaymentsSplitPaymentService().compute(input).errorMessage,
              QStringLiteral("Não há saldo restante para este pagamento"));
}

TEST(PaymentsSplitPaymentService, SuggestsAFullShareAndChargesWhatIsLeft)
{
    Input input = bill({{0, 100}}, {0});
    input.peopleCounts = {{0, 4}};
    // Ninety is covered but no payments are counted, so the suggestion is still a quarter of the
    // line, 25, although 10 is left.
    input.paidAmounts = {{0, 90}};
    EXPECT_DOUBLE_EQ(PaymentsSplitPaymentService().suggestedAmount(input), 25);
    input.amountText = QStringLiteral("25,00");
    const auto result = PaymentsSplitPaymentService().compute(input);
    // The result keeps the amount asked for apart from the amount charged, which is cut to the
    // balance.
    EXPECT_DOUBLE_EQ(result.requestedAmount, 25);
    EXPECT_DOUBLE_EQ(result.appliedAmount, 10);
}

TEST(PaymentsSplitPaymentService, RebuildsTheLedgerFromPayments)
{
    Input input = bill({{0, 100}, {1, 20}, {2, 8}}, {0, 1, 2});
    input.isDeliveryIndex = [](int index) { return index == 2; };
    input.discountLines = {0};
    input.discountValue = 10;
    // Settles the three lines at once: 100 less 10, plus 20, plus 8 for delivery.
    input.amountText = QStringLiteral("118,00");
    const auto first = PaymentsSplitPaymentService().compute(input);
    // Entries the rebuild has to pass over: an index beyond the two product lines, a key without a
    // number, and a cash figure that is not a line. The last payment below has no metadata at all.
    Json stray = Json::object();
    stray["product_7"] = Json{{"amount", 5.0}, {"split", 1}, {"discount", 0.0}};
    stray["product_x"] = Json{{"amount", 5.0}};
    stray["cashReceivedAmount"] = 50.0;
    const QList<OrderPayment> payments{OrderPayment(QStringLiteral("Pix"), first.appliedAmount, first.metadata),
                                       OrderPayment(QStringLiteral("Dinheiro"), 5, stray),
                                       OrderPayment(QStringLiteral("Pix"), 1)};

    // Equal to the first payment's own ledger, so the other two payments add nothing to it.
    const auto withDelivery = PaymentsSplitPaymentService::ledgerFromPayments(payments, 2, 2);
    EXPECT_EQ(withDelivery.paidAmounts, first.paidAmounts);
    EXPECT_EQ(withDelivery.paymentCounts, first.paymentCounts);
    EXPECT_EQ(withDelivery.grantedDiscounts, first.grantedDiscounts);

    // With no delivery line in the bill, the stored delivery_fee entry has no index to go to and
    // is left out.
    const auto withoutDelivery = PaymentsSplitPaymentService::ledgerFromPayments(payments, 2, std::nullopt);
    EXPECT_DOUBLE_EQ(withDelivery.paidAmounts.value(2), 8);
    EXPECT_FALSE(withoutDelivery.paidAmounts.contains(2));
}

} // namespace
} // namespace mesavo
