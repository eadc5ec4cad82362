#include "cash/close_cash_figures.h"

#include "l10n/app_localizations_lookup.h"
#include "models/currency_format.h"

#include <gtest/gtest.h>

#include <limits>

namespace mesavo {
namespace {

const LocalDateTime kOpened = LocalDateTime::fromParts(2026, 3, 7, 8, 0);

std::unique_ptr<AppLocalizations> ptBr() { return lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR"))); }

CashSession sessionWith(double initial, double supplies = 0, double withdrawals = 0)
{
    CashSession session;
    session.id = QStringLiteral("s1");
    session.openedAt = kOpened;
    session.initialAmount = initial;
    if (supplies > 0)
        session.movements.append({QStringLiteral("m1"), CashMovementType::supply, supplies, kOpened, std::nullopt});
    if (withdrawals > 0)
        session.movements.append({QStringLiteral("m2"), CashMovementType::withdrawal, withdrawals, kOpened, std::nullopt});
    return session;
}

GenericOrderPtr paidOrder(const QString& id, QList<OrderPayment> payments,
                          GenericOrderStatus status = GenericOrderStatus::closed)
{
    auto order = std::make_shared<GenericOrder>(id, QStringLiteral("Mesa 1"), GenericOrderType::mesa, status,
                                                std::nullopt, kOpened + std::chrono::hours(1));
    order->payments = std::move(payments);
    return order;
}

GenericOrderItem line(const QString& productId, int quantity, double price)
{
    GenericOrderItem item;
    item.productId = productId;
    item.quantity = quantity;
    item.unitPrice = price;
    return item;
}

// The sheet's card shows what closing confirms: the count typed against the expected cash, with no
// adjustment for old saved closings.
TEST(CloseCashConferenceTest, CardAndConfirmationAgree)
{
    const auto format = CurrencyFormat(QStringLiteral("pt_BR"), QStringLiteral("BRL"), QStringLiteral("R$"));
    // Float 100, cash 50, card 50: 150 expected in the drawer.
    CloseCashSource source;
    source.orders = {paidOrder(QStringLiteral("o1"), {OrderPayment(QStringLiteral("Dinheiro"), 50),
                                                      OrderPayment(QStringLiteral("Cartão"), 50)})};
    source.items.insert(QStringLiteral("o1"), {line(QStringLiteral("p1"), 1, 100)});
    const auto figures = computeCloseCashFigures(source, {});
    const CashSession session = sessionWith(100);
    const struct {
        const char* typed;
        double difference;
        const char* status;
        const char* question; // nullptr: closes without asking
    } cases[] = {
        {"150.00", 0, "Caixa equilibrado", nullptr},
        {"150.005", 0, "Caixa equilibrado", nullptr},
        {"150.02", 0.02, "Sobra no caixa", "Foi informada uma sobra de R$\u00a00,02."},
        {"160", 10, "Sobra no caixa", "Foi informada uma sobra de R$\u00a010,00."},
        {"140,00", -10, "Falta no caixa", "Foi informada uma falta de R$\u00a010,00."},
        {"", 0, "Caixa equilibrado", nullptr},
        // The total of all methods: a shortage of 50, not "balanced" as the rule for old closings reads it.
        {"100", -50, "Falta no caixa", "Foi informada uma falta de R$\u00a050,00."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto counted = parseCountedCash(QString::fromUtf8(c.typed));
        const auto conference = closeSheetConference(counted, figures, &session);
        EXPECT_DOUBLE_EQ(conference.expectedCashAmount, 150);
        EXPECT_NEAR(conference.difference, c.difference, 1e-9);
        EXPECT_FALSE(conference.legacyClosingAdjusted);
        EXPECT_EQ(cashDifferenceStatusText(cashDifferenceStatus(conference.difference)), QString::fromUtf8(c.status));
        if (!counted)
            continue;
        const auto question = closeCashConfirmationText(*counted, closeSheetExpectedCash(figures, &session, 0), format);
        if (c.question) {
            ASSERT_TRUE(question);
            EXPECT_EQ(question->normalized(QString::NormalizationForm_KC),
                      QString::fromUtf8(c.question).normalized(QString::NormalizationForm_KC));
        } else {
            EXPECT_FALSE(question);
        }
    }
    // Stored sessions keep the rule: the detail still reads such a closing as balanced.
    EXPECT_TRUE(buildCashConferenceData(100, 50, 100, 100, 0, 0).legacyClosingAdjusted);
}

TEST(CloseCashConferenceTest, CountedCashParser)
{
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"1.234,56", 1234.56}, {"1234.56", 1234.56}, {" 150.00 ", 150}, {"", std::nullopt},
        {"inf", std::nullopt}, {"-inf", std::nullopt}, {"nan", std::nullopt}, {"1e400", std::nullopt},
        {"abc", std::nullopt}, {"-5", -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseCountedCash(QString::fromUtf8(c.text)), c.value);
    }
}

// One entry per product: kilograms and units added, the first line's sale mode unless the catalog knows
// the product; additions stay out of the sold items but not out of the detailed orders.
TEST(CloseCashFiguresTest, SoldItemsAndPayloads)
{
    const auto l10n = ptBr();
    CloseCashSource source;
    source.orders = {paidOrder(QStringLiteral("o1"), {OrderPayment(QStringLiteral("Dinheiro"), 22)}),
                     paidOrder(QStringLiteral("o2"), {OrderPayment(QStringLiteral("Pix"), 5)}, GenericOrderStatus::open)};
    source.orders[1]->deliveryFee = 3;
    auto withAddition = line(QStringLiteral("p1"), 1, 10);
    withAddition.additions.insert(QStringLiteral("a1"), 1);
    withAddition.additionPrices.insert(QStringLiteral("a1"), 2);
    auto weighed = line(QStringLiteral("p1"), 1, 8);
    weighed.saleMode = ProductSaleMode::weight;
    weighed.weightKg = 1.25;
    source.items.insert(QStringLiteral("o1"), {withAddition, weighed});
    source.items.insert(QStringLiteral("o2"), {line(QStringLiteral("gone"), 2, 1)});
    Product product;
    product.id = QStringLiteral("p1");
    product.name = QStringLiteral("Suco");

    const auto figures = computeCloseCashFigures(source, {product});
    ASSERT_EQ(figures.soldItems.size(), 2);
    EXPECT_EQ(figures.soldItems[0].name, QStringLiteral("Suco"));
    EXPECT_DOUBLE_EQ(figures.soldItems[0].quantity, 2.25);
    EXPECT_DOUBLE_EQ(figures.soldItems[0].total, 20); // 10 + 1.25 × 8, the addition left out
    EXPECT_EQ(figures.soldItems[1].name, QStringLiteral("gone"));
    EXPECT_DOUBLE_EQ(figures.soldTotal, 22 + 5);
    EXPECT_DOUBLE_EQ(figures.receivedTotal, 27);
    EXPECT_DOUBLE_EQ(figures.deliveryFeesTotal, 3);
    EXPECT_DOUBLE_EQ(figures.cashPaymentsTotal(), 22);
    ASSERT_EQ(figures.blockingChecks.size(), 1);
    EXPECT_EQ(figures.blockingChecks[0].orderId, QStringLiteral("o2"));

    const auto sold = closeCashSoldItemsPayload(figures.soldItems, *l10n);
    EXPECT_EQ(sold[0].value(QStringLiteral("total")).toDouble(), 20);
    EXPECT_EQ(sold[1].value(QStringLiteral("name")).toString(), QStringLiteral("gone"));
    EXPECT_EQ(sold[1].value(QStringLiteral("quantityLabel")).toString(), QStringLiteral("2 un"));

    const auto detailed = closeCashDetailedOrdersPayload(source, {product}, *l10n);
    ASSERT_EQ(detailed.size(), 2);
    const auto items = detailed[0].value(QStringLiteral("items")).toList();
    EXPECT_EQ(items[0].toMap().value(QStringLiteral("total")).toDouble(), 12); // with its addition
    EXPECT_EQ(items[1].toMap().value(QStringLiteral("quantityLabel")).toString(), QStringLiteral("1,25 kg"));
    EXPECT_EQ(detailed[1].value(QStringLiteral("items")).toList()[0].toMap().value(QStringLiteral("name")).toString(),
              QStringLiteral("gone"));
    EXPECT_EQ(detailed[1].value(QStringLiteral("grandTotal")).toDouble(), 5);
    EXPECT_FALSE(detailed[1].value(QStringLiteral("orderNumber")).isValid());
}

TEST(CloseCashFiguresTest, NoOrdersReadsAsNotFound)
{
    const auto figures = computeCloseCashFigures({}, {});
    EXPECT_TRUE(figures.ordersNotFound());
    const CashSession session = sessionWith(100, 20, 200);
    // Withdrawals above the drawer: the sheet expects nothing, never a negative count.
    EXPECT_EQ(closeSheetExpectedCash(figures, &session, 7), 0);
    EXPECT_EQ(closeSheetExpectedCash(figures, nullptr, 7), 0);
    EXPECT_EQ(closeSheetExpectedCash(figures, nullptr, std::numeric_limits<double>::quiet_NaN()), 0);
}

} // namespace
} // namespace mesavo
