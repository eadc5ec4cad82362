/*
 * Compares the bodies from ThermalReceiptBuilderService with the expected texts and then checks
 * single rules of the builder and of PrintFormatter. The receipt cases run as one parameterized
 * test, joined to their texts by name through goldens(). The other tests build small orders or
 * call the formatter directly, for wrapping, centring, money, titles, change, tickets and reports.
 * Printed text depends on locale, currency and clock, so tests that rely on them create their
 * scoped guards before building anything and keep them alive to the end.
 */
#include "receipt_golden_cases.h"
#include "receipt_goldens.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QRegularExpression>
#include <vector>

namespace mesavo::test {
namespace {

// Must have an entry for each name in receiptCases(). The static map is built once, on the first
// call.
const QMap<QString, const char*>& goldens()
{
    static const QMap<QString, const char*> map{
        {"Order20", golden::kOrder20},
        {"Order30", golden::kOrder30},
        {"Order48", golden::kOrder48},
        {"PaidDeliveryOrder30", golden::kPaidDeliveryOrder30},
        {"KitchenTicket30", golden::kKitchenTicket30},
        {"BeveragesReprint20", golden::kBeveragesReprint20},
        {"CashReport48", golden::kCashReport48},
        {"CashReport30", golden::kCashReport30},
        {"DailySummary30", golden::kDailySummary30},
        {"CourierReport20", golden::kCourierReport20},
        {"DeliveryReceipt30", golden::kDeliveryReceipt30},
        {"DeliveryReceiptPaid48", golden::kDeliveryReceiptPaid48},
        {"DeliveryReceiptUnpaid20", golden::kDeliveryReceiptUnpaid20},
        {"TestPage20", golden::kTestPage20},
        {"LegacyOrder30", golden::kLegacyOrder30},
    };
    return map;
}

// Runs while the tests are registered, before any locale is pinned. That is harmless because a
// case only holds a function; no receipt is built here.
std::vector<ReceiptCase> caseVector()
{
    const QList<ReceiptCase> cases = receiptCases();
    return {cases.begin(), cases.end()};
}

class ReceiptGolden : public ::testing::TestWithParam<ReceiptCase> {};

TEST_P(ReceiptGolden, BodyMatchesByteForByte)
{
    // Must exist before build() runs: the expected texts hold Portuguese labels, amounts in reais
    // and the fixed time 14:05.
    PrintLocale pin;
    const ThermalReceiptBuilderService builder;
    // Has to stop the test: for an absent name value() returns a null pointer, which must not
    // reach the string comparison below.
    ASSERT_TRUE(goldens().contains(GetParam().name));
    EXPECT_EQ(GetParam().build(builder).toStdString(), goldens().value(GetParam().name));
}

// The lambda replaces the numeric suffix with the case name, so a failure names the receipt, as in
// BodyMatchesByteForByte/Order20.
INSTANTIATE_TEST_SUITE_P(Bodies, ReceiptGolden, ::testing::ValuesIn(caseVector()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReceiptGolden, EveryBodyButTheTestPageAndLegacyOrderEndsWithAnEmptyLine)
{
    PrintLocale pin;
    const ThermalReceiptBuilderService builder;
    for (const ReceiptCase& c : receiptCases()) {
        const QString body = c.build(builder);
        const bool bare = QString(c.name).startsWith("TestPage") || QString(c.name).startsWith("Legacy");
        // Checks both directions: a bare body must not end with an empty line, and the others must
        // have one.
        EXPECT_EQ(body.endsWith("\n\n"), !bare) << c.name;
        EXPECT_TRUE(body.endsWith('\n')) << c.name;
    }
}

// The amount texts here are "R$ 12,50" (8 characters) and wider ones built from large amounts. A label
// that leaves no space before the amount wraps, between words where it can; nothing is cut.
TEST(PrintFormatter, AmountLines)
{
    PrintLocale pin;
    // The last label line may use width - amount - 1 characters: 30 - 8 - 1 = 21, so 21 letters
    // fit and a word of 25 is split into 21 and 4. Earlier lines may use the full width. That is
    // why "com varias palavras", 19 long, is still broken at width 20: beside the amount there is
    // room for 11. When the amount leaves no room at all, the line runs over the width and nothing
    // is lost.
    struct Case {
        QString label;
        double amount;
        int width;
        QString expected;
    } cases[] = {
        {"abcdefghijklmnopqrstu", 12.5, 30, "abcdefghijklmnopqrstu R$ 12,50\n"}, // exactly the room
        {"abcdefghijklmnopqrstuvwxy", 12.5, 30, "abcdefghijklmnopqrstu\nvwxy                  R$ 12,50\n"}, // one word
        {"Total recebido (todas as formas):", 12.5, 30, "Total recebido (todas as\nformas):              R$ 12,50\n"},
        {"Valor esperado no caixa:", 12.5, 30, "Valor esperado no\ncaixa:                R$ 12,50\n"},
        {"Batata frita - 0,350 kg", 17.47, 30, "Batata frita - 0,350\nkg                    R$ 17,47\n"},
        {"  Cartão de Crédito Parcelado:", 12.5, 30, "  Cartão de Crédito\n  Parcelado:          R$ 12,50\n"}, // the indent stays
        {"2x Coca-Cola Lata", 13, 20, "2x Coca-Cola\nLata        R$ 13,00\n"}, // the last word goes down
        {"Uma descricao muito longa de um produto com varias palavras", 12.5, 20,
         "Uma descricao muito\nlonga de um produto\ncom varias\npalavras    R$ 12,50\n"},
        {"Total", 12.5, 20, "Total       R$ 12,50\n"},
        {"Total", 12.5, 8, "Total R$ 12,50\n"},          // no room: the whole label and one space
        {"Total", 123456789012.5, 20, "Total R$ 123.456.789.012,50\n"},
        {"", 12.5, 10, "  R$ 12,50\n"},
        {"Desconto:", -2, 20, "Desconto:   -R$ 2,00\n"},
    };
    for (const Case& c : cases) {
        QString out;
        // Appends the text and its line break to the string it is given, hence the fresh one for
        // each case.
        PrintFormatter::writeAmountLine(out, c.label, c.amount, c.width);
        EXPECT_EQ(out, c.expected) << c.label.toStdString() << " @" << c.width;
    }
}

TEST(PrintFormatter, CenterNeverCutsAndPutsTheOddSpaceAfter)
{
    // The space before is half the free space, rounded down: "a" in 4 has 3 free, 1 before and 2
    // after. Text longer than the width comes back unchanged, and empty text gives a full line of
    // spaces.
    struct Case {
        QString text;
        int width;
        QString expected;
    } cases[] = {
        {QString(35, 'x'), 30, QString(35, 'x')},
        {"a", 4, " a  "},
        {"ab", 4, " ab "},
        {"abcd", 4, "abcd"},
        {"", 3, "   "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrintFormatter::center(c.text, c.width), c.expected) << c.text.toStdString();
}

TEST(PrintFormatter, PaymentMethodNames)
{
    PrintLocale pin;
    const PrintFormatter f;
    // Known methods are recognised in Portuguese or English, whatever their case or outer spaces.
    // An unknown one keeps even its trailing space, and a blank or absent one becomes "Outro".
    const std::pair<std::optional<QString>, QString> cases[] = {
        {" pix ", "PIX"},           {"PIX", "PIX"},
        {"Debito", "Cartão de Débito"}, {"credit", "Cartão de Crédito"},
        {" CASH", "Dinheiro"},      {"dinheiro", "Dinheiro"},
        {"Vale Refeição ", "Vale Refeição "}, // unknown: exactly as stored
        {"  ", "Outro"},            {std::nullopt, "Outro"},
    };
    for (const auto& [method, expected] : cases)
        EXPECT_EQ(f.paymentMethodName(method), expected) << method.value_or("<none>").toStdString();
}

TEST(PrintFormatter, MoneyFollowsTheSystemLocaleWithPlainSpaces)
{
    const std::tuple<QString, QString, QString> cases[] = {
        {"pt_BR", "BRL", "R$ 1.234,50"},
        {"fr_FR", "EUR", "1 234,50 EUR"},
        {"en_US", "USD", "USD 1,234.50"},
    };
    for (const auto& [locale, currency, expected] : cases) {
        ScopedLocale pinLocale(locale);
        ScopedCurrency pinCurrency(currency);
        const QString text = PrintFormatter::formatCurrencyBr(1234.5);
        // Looks at the text before simplified(), which would itself turn a no-break space (U+00A0)
        // or a narrow one (U+202F) into a plain space and hide it. The comparison after it
        // therefore says nothing about the kind or number of spaces.
        EXPECT_FALSE(text.contains(QChar(0x00A0)) || text.contains(QChar(0x202F))) << locale.toStdString();
        EXPECT_EQ(text.simplified(), QString(expected).simplified()) << locale.toStdString();
    }
}

// Without a business currency the currency is the machine's, whatever the interface language; the layout is
// the interface language's, as on the screens.
TEST(PrintFormatter, MoneyIsInTheStoresCurrencyLaidOutTheLanguagesWay)
{
    // The first two rows share the machine's currency, so R$ stays while the language moves the
    // sign and the separators. In the last row the set currency wins over that of the French
    // machine, and Spanish leaves a four-digit number ungrouped: 1234,50.
    struct Case {
        const char* system;
        std::optional<QString> language;
        std::optional<QString> currency;
        QString expected;
    } cases[] = {
        {"pt_BR", "en", std::nullopt, "R$1,234.50"},
        {"pt_BR", "fr", std::nullopt, "1 234,50 R$"},
        {"pt_BR", std::nullopt, std::nullopt, "R$ 1.234,50"},
        {"en_US", "pt_BR", std::nullopt, "USD 1.234,50"},
        {"pt_BR", "en", "BRL", "R$1,234.50"},
        {"fr_FR", "es", "MXN", "1234,50 MXN"},
    };
    for (const Case& c : cases) {
        // Both guards live for one round of the loop, so no row inherits the settings of the one
        // before.
        ScopedLocale pinLocale(c.system, c.language);
        ScopedCurrency pinCurrency(c.currency);
        EXPECT_EQ(PrintFormatter::formatCurrencyBr(1234.5).simplified().toStdString(),
                  c.expected.simplified().toStdString())
            << c.system << " / " << c.language.value_or("auto").toStdString();
    }
}

TEST(PrintFormatter, OrderTitles)
{
    PrintLocale pin;
    const PrintFormatter f;
    const std::tuple<GenericOrderType, QString, QString> cases[] = {
        {GenericOrderType::mesa, "", "Mesa "}, // the table word keeps its space
        {GenericOrderType::mesa, "4", "Mesa 4"},
        {GenericOrderType::balcao, "", "Balcão"},
        {GenericOrderType::balcao, "Rui", "Balcão Rui"},
        {GenericOrderType::delivery, "", "Delivery"},
    };
    for (const auto& [type, label, expected] : cases)
        EXPECT_EQ(f.genericOrderTitle(GenericOrder("o", label, type)), expected);
    // An order without a number has no number title, which lets the receipt fall back to a plain
    // heading. Three digits are a minimum, not a limit: 7 prints as #007 in the expected receipts,
    // while 1234 stays whole.
    GenericOrder numbered("o", "1", GenericOrderType::mesa);
    EXPECT_EQ(f.genericOrderNumberTitle(numbered), std::nullopt);
    numbered.orderNumber = 1234;
    EXPECT_EQ(f.genericOrderNumberTitle(numbered), QString("Pedido #1234"));
}

// What the order receipt says about cash handed over, change and what is left.
TEST(OrderReceipt, CashTenderedAndChange)
{
    PrintLocale pin;
    const ThermalReceiptBuilderService builder;
    // The order costs 42 throughout. Change is the cash received less the cash payments: 50 - 42 =
    // 8, or 50 - 0 = 50 when the payment is by pix. Receiving exactly 42 prints neither line, as
    // there is nothing to give back.
    struct Case {
        const char* name;
        QList<OrderPayment> payments;
        double received;
        bool tendered;
        QString change; // empty: no change line
    } cases[] = {
        {"change from cash", {OrderPayment("Dinheiro", 42)}, 50, true, "R$ 8,00"},
        {"exact cash", {OrderPayment("Dinheiro", 42)}, 42, false, ""},
        {"cash but no cash payment", {OrderPayment("pix", 42)}, 50, true, "R$ 50,00"},
        {"nothing handed over", {OrderPayment("Dinheiro", 42)}, 0, false, ""},
    };
    for (const Case& c : cases) {
        GenericOrder order("o", "1", GenericOrderType::balcao);
        order.payments = c.payments;
        order.receivedAmount = c.received;
        const QString body = builder.buildGenericOrderReceiptBody({item("coke", 1, 42)}, order, sampleCatalog(), 30);
        EXPECT_EQ(body.contains("Dinheiro recebido:"), c.tendered) << c.name;
        EXPECT_EQ(body.contains("Troco:"), !c.change.isEmpty()) << c.name;
        // The amount is escaped because "$" has a meaning in a regular expression. " +" accepts
        // any padding before the amount, and the line break proves that nothing follows it.
        if (!c.change.isEmpty())
            EXPECT_TRUE(body.contains(QRegularExpression("Troco: +" + QRegularExpression::escape(c.change) + "\n"))) << c.name;
    }
}

TEST(OrderReceipt, WithoutItemsOrPaymentsOrCreator)
{
    PrintLocale pin;
    const ThermalReceiptBuilderService builder;
    GenericOrder order("o", "9", GenericOrderType::mesa);
    order.createdBy = "  ";
    order.createdAt = LocalDateTime::fromParts(2025, 1, 2, 3, 4);
    EXPECT_EQ(builder.buildGenericOrderReceiptBody({}, order, {}, 20).toStdString(),
              "       PEDIDO       \n"
              "       Mesa 9       \n"
              "  02/01/2025 03:04  \n"
              "--------------------\n"
              "Nenhum item no pedido.\n"
              "--------------------\n"
              "Subtotal:    R$ 0,00\n"
              "--------------------\n"
              "   TOTAL: R$ 0,00   \n"
              "    PEDIDO PAGO     \n"
              "\n");
    // An unknown product prints its id; the remaining amount is to collect.
    const QString unpaid = builder.buildGenericOrderReceiptBody({item("gone", 1, 5)}, order, {}, 20);
    // The catalog passed in is empty, so "gone" has no product name to show.
    EXPECT_TRUE(unpaid.contains("1x gone      R$ 5,00\n"));
    EXPECT_FALSE(unpaid.contains("Recebimentos:"));
    EXPECT_TRUE(unpaid.endsWith(" A COBRAR: R$ 5,00  \n\n"));
}

TEST(OrderReceipt, LabelsFollowTheInterfaceLanguage)
{
    // The machine is Brazilian and the interface English, so the amount shows which of the two
    // decides its layout. "R$5.00", without a space and with a point, is the English form;
    // Portuguese would give "R$ 5,00".
    ScopedLocale locale("pt_BR", QStringLiteral("en"));
    ScopedCurrency currency(QStringLiteral("BRL"));
    const ThermalReceiptBuilderService builder;
    GenericOrder order("o", "3", GenericOrderType::mesa);
    const QString body = builder.buildGenericOrderReceiptBody({item("coke", 1, 5)}, order, sampleCatalog(), 30);
    EXPECT_TRUE(body.contains("Table 3")) << body.toStdString();
    // Money keeps the operating system's layout.
    EXPECT_TRUE(body.contains("TO COLLECT: R$5.00")) << body.toStdString();
}

TEST(ProductionTicket, QuantityLabelOfTheSentAmount)
{
    const ScopedLocale brazil(QStringLiteral("pt_BR"), QStringLiteral("pt_BR"));
    // The amount is passed apart from the item because a ticket also names what was sent earlier:
    // an item of 3 asked about 2 answers "2x". Units drop the fraction without rounding, 2.9 to
    // "2x". Weights keep up to three decimals here and print no trailing zeros.
    const std::tuple<GenericOrderItem, double, QString> cases[] = {
        {item("x", 3, 1), 2, "2x"},
        {item("x", 3, 1), 2.9, "2x"},
        {weighedItem(0.75), 0.5, "0,5 kg"},
        {weighedItem(0.75), 1, "1 kg"},
        {weighedItem(0.75), 0.125, "0,125 kg"},
    };
    for (const auto& [it, quantity, expected] : cases)
        EXPECT_EQ(ThermalReceiptBuilderService::productionQuantityLabel(it, quantity), expected);
}

TEST(ProductionTicket, HeadingByDestinationWhenTheSectorHasNoName)
{
    PrintLocale pin;
    const ThermalReceiptBuilderService builder;
    const GenericOrder order("o", "1", GenericOrderType::balcao);
    const std::pair<ProductionPrintDestination, QString> cases[] = {
        {ProductionPrintDestination::kitchen, "VIA COZINHA"},
        {ProductionPrintDestination::beverages, "VIA BEBIDAS"},
        {ProductionPrintDestination::none, "PEDIDO"},
    };
    for (const auto& [destination, heading] : cases) {
        const QString body = builder.buildProductionOrderReceiptBody(destination, false, {}, order, {}, " ", 20);
        // Takes the first line alone and trims it, since the heading is centred in 20 columns.
        EXPECT_EQ(body.section('\n', 0, 0).trimmed(), heading);
        EXPECT_TRUE(body.contains("Nenhum item pendente.\n"));
    }
}

} // namespace
} // namespace mesavo::test

namespace mesavo::test {
namespace {

// The summary says it is partial while its day is not over, from the report engine's own record.
TEST(ReceiptReports, DailySummaryIsPartialOnlyUntilItsDayEnds)
{
    PrintLocale pin; // the clock stands on 07/03/2025 14:05
    const ThermalReceiptBuilderService builder;
    struct Case {
        LocalDateTime day;
        bool partial;
    };
    // The test is whether the day ends after the clock, not whether it is today: the 6th is over,
    // while the 8th has not begun and still counts as partial.
    const Case cases[] = {{LocalDateTime::fromParts(2025, 3, 7), true}, {LocalDateTime::fromParts(2025, 3, 6), false},
                          {LocalDateTime::fromParts(2025, 3, 8), true}};
    for (const Case& c : cases) {
        auto summary = sampleDailySummary();
        summary.date = c.day;
        EXPECT_EQ(builder.buildDailyBusinessSummaryBody(summary, 30).contains("Resumo parcial"), c.partial)
            << c.day.toIsoString().toStdString();
    }
}

// Deliveries without a courier name count as such, whatever their id.
TEST(ReceiptReports, CourierReportCountsEntriesWithoutCourier)
{
    PrintLocale pin;
    const ThermalReceiptBuilderService builder;
    auto report = sampleCourierReport();
    // Adds a delivery whose id and name are both blank, next to the sample's one with neither. The
    // summaries stay as they were, so the counts of 4 and 2 have to come from the entries.
    report.entries.append(sampleCourierEntry(10, 1, 0, QStringLiteral("  ")));
    const QString body = builder.buildDeliveryCourierReportBody(report, 30);
    EXPECT_TRUE(body.contains("Entregas: 4")) << body.toStdString();
    EXPECT_TRUE(body.contains("Sem motoboy: 2")) << body.toStdString();
}

} // namespace
} // namespace mesavo::test
