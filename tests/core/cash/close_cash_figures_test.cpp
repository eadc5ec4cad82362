/*
 * Checks the figures a cash session closes with: the money expected in the drawer, its difference
 * from the counted amount, the sold items, and the rows and reports made from them. A test fills a
 * CloseCashSource with orders and, under the same order ids, their items; computeCloseCashFigures
 * turns it into figures, which the sheet and report functions then take, often along with a
 * session. The session is no part of the source, so one set of figures can be checked against
 * different movements. The printed-report test goes through computeCashSessionDetail instead, and
 * its rows must add up to the total sold in whole cents.
 */
#include "cash/close_cash_figures.h"

#include "cash/cash_session_detail_figures.h"
#include "l10n/app_localizations_lookup.h"
#include "models/currency_format.h"
#include "models/money.h"
#include "printing/print_formatter.h"
#include "printing/thermal_receipt_builder_service.h"

#include <gtest/gtest.h>

#include <limits>

namespace mesavo {
namespace {

// Fixed so that nothing depends on the real date. Movements are dated at this moment, the orders
// of paidOrder an hour later and closings nine hours later, which keeps them all inside the
// session.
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

// Sets the payments but no items: those must go into the item map under the same id, and the
// caller sets a session id where the order has to belong to one. An open status makes the order a
// blocking check even when it is paid in full.
GenericOrderPtr paidOrder(const QString& id, QList<OrderPayment> payments,
                          GenericOrderStatus status = GenericOrderStatus::closed)
{
    auto order = std::make_shared<GenericOrder>(id, QStringLiteral("Mesa 1"), GenericOrderType::mesa, status,
                                                std::nullopt, kOpened + std::chrono::hours(1));
    order->payments = std::move(payments);
    return order;
}

// The price is per unit, or per kilogram once a caller sets the sale mode to weight and fills
// weightKg; quantity stays 1 on those lines.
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
    const auto l10n = ptBr();
    // 150.005 is half a cent over and must come out as no difference, while 150.02 is reported.
    // 140,00 shows that a decimal comma is read: 140 − 150 = −10. Empty text is no count at all:
    // the sheet still gives the expected 150, with a difference of 0.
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
        EXPECT_EQ(cashDifferenceStatusText(cashDifferenceStatus(conference.difference), *l10n), QString::fromUtf8(c.status));
        // An empty optional must not be dereferenced, and without a count there is nothing to
        // confirm.
        if (!counted)
            continue;
        const auto question = closeCashConfirmationText(*counted, closeSheetExpectedCash(figures, &session, 0), format, *l10n);
        if (c.question) {
            ASSERT_TRUE(question);
            // NFKC turns a no-break space into a plain one on both sides, so the kind of space the
            // currency format puts after R$ does not decide the result.
            EXPECT_EQ(question->normalized(QString::NormalizationForm_KC),
                      QString::fromUtf8(c.question).normalized(QString::NormalizationForm_KC));
        } else {
            EXPECT_FALSE(question);
        }
    }
}

// Float 100, cash 50 + card 50, counted 100: a session this program closed stays short by 50 on every view
// that reads it back (detail, thermal report, closing PDF, sessions PDF); only an old closing, stored without
// the mark, still reads the total of all methods as the expected cash.
TEST(CloseCashConferenceTest, AShortClosingStaysShortAfterClosing)
{
    const auto l10n = ptBr();
    CloseCashSource source;
    source.orders = {paidOrder(QStringLiteral("o1"), {OrderPayment(QStringLiteral("Dinheiro"), 50),
                                                      OrderPayment(QStringLiteral("Cartão"), 50)})};
    source.items.insert(QStringLiteral("o1"), {line(QStringLiteral("p1"), 1, 100)});
    const auto figures = computeCloseCashFigures(source, {});
    // Shared by both cases: 100 counted against 100 + 50 = 150 in cash is −50, while the old
    // reading sets the same 100 against the 50 + 50 received by all methods and gets 0.
    CashSession closed = sessionWith(100);
    closed.closedAt = kOpened + std::chrono::hours(9);
    closed.closingAmount = 100;
    const struct {
        const char* name;
        bool counted;
        double difference;
    } cases[] = {{"closed here, counted", true, -50}, {"old closing, total of all methods", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        closed.closingCounted = c.counted;
        // A mark lost in saving or loading would turn a counted closing into an old one, which
        // testing the closed object directly would not show.
        const CashSession session = CashSession::fromJson(closed.toJson()); // as stored and read back
        EXPECT_EQ(session.readsAsOldClosing(), !c.counted);
        const auto conference = buildCashConferenceData(session.closingAmount, 50, 100, 100, 0, 0,
                                                        session.readsAsOldClosing());
        EXPECT_NEAR(conference.difference, c.difference, 1e-9);
        EXPECT_EQ(conference.legacyClosingAdjusted, !c.counted);
        const CashReportInput thermal = closeCashReportInput(figures, &session, session.id, *l10n);
        const PdfCashReportInput pdf = closeCashPdfReportInput(figures, &session, session.id, {}, *l10n);
        EXPECT_EQ(thermal.oldClosing, !c.counted);
        EXPECT_EQ(pdf.oldClosing, !c.counted);
        const QString body = ThermalReceiptBuilderService(PrintFormatter(std::shared_ptr<const AppLocalizations>(ptBr()))).buildCashReportBody(thermal, 40);
        EXPECT_EQ(body.contains(QStringLiteral("sessao antiga")), !c.counted) << body.toStdString();
    }
    // The sheet's own count is never an old closing.
    EXPECT_NEAR(closeSheetConference(100.0, figures, &closed).difference, -50, 1e-9);
    EXPECT_FALSE(CashSession().toJson().contains("closingCounted")); // the stored form of others is unchanged
    // The last case left the mark false. Once true it must be written out, since a closing read
    // back without it counts as old.
    closed.closingCounted = true;
    EXPECT_EQ(closed.toJson()["closingCounted"], true);
}

// Opening 100, 116.87 received in cash and a 20.00 sangria: 196.87 expected, on the cash line and on the
// all-methods line, which shows only when card or Pix receipts make it differ.
TEST(CloseCashConferenceTest, ExpectedCashCountsSuppliesAndWithdrawals)
{
    CloseCashSource source;
    source.orders = {paidOrder(QStringLiteral("o1"), {OrderPayment(QStringLiteral("Dinheiro"), 116.87)})};
    source.items.insert(QStringLiteral("o1"), {line(QStringLiteral("p1"), 1, 116.87)});
    const auto cashOnly = computeCloseCashFigures(source, {});
    // Each expected value is 100 + 116.87 + supplies − withdrawals: with 30 and 20 that is 226.87.
    const struct {
        const char* name;
        double supplies;
        double withdrawals;
        double expected;
    } cases[] = {{"a sangria", 0, 20, 196.87}, {"a supply and a sangria", 30, 20, 226.87}, {"no movement", 0, 0, 216.87}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CashSession session = sessionWith(100, c.supplies, c.withdrawals);
        const auto review = closeSheetReviewExpected(cashOnly, session, cashOnly.cashPaymentsTotal());
        EXPECT_DOUBLE_EQ(review.cash, c.expected);
        EXPECT_DOUBLE_EQ(review.allMethods, c.expected);
        EXPECT_FALSE(review.showsAllMethods());
        EXPECT_DOUBLE_EQ(closeSheetConference(std::nullopt, cashOnly, &session).expectedCashAmount, c.expected);
    }
    // Pix money does not reach the drawer: the cash line stays at 196.87 and the all-methods line
    // becomes 196.87 + 10 = 206.87. The figures are computed afresh, as cashOnly was taken before
    // this order was added.
    source.orders.append(paidOrder(QStringLiteral("o2"), {OrderPayment(QStringLiteral("Pix"), 10)}));
    source.items.insert(QStringLiteral("o2"), {line(QStringLiteral("p1"), 1, 10)});
    const auto mixed = computeCloseCashFigures(source, {});
    const auto review = closeSheetReviewExpected(mixed, sessionWith(100, 0, 20), mixed.cashPaymentsTotal());
    EXPECT_DOUBLE_EQ(review.cash, 196.87);
    EXPECT_DOUBLE_EQ(review.allMethods, 206.87);
    EXPECT_TRUE(review.showsAllMethods());
}

// Two pizzas at 60.00 with a 2.00 bacon each and a 10.60 soda, a 10 % fee and a 5.00 discount: the pizzas sold for
// 124.00, and products + fee − discount meet what was sold.
TEST(CloseCashFiguresTest, TheBreakdownMeetsTheSoldTotal)
{
    const auto l10n = ptBr();
    // Additions are counted per unit of the line, so one bacon on two pizzas is charged twice: 2 ×
    // (60 + 2) = 124.
    auto pizza = line(QStringLiteral("pizza"), 2, 60);
    pizza.additions.insert(QStringLiteral("bacon"), 1);
    pizza.additionPrices.insert(QStringLiteral("bacon"), 2);
    auto order = paidOrder(QStringLiteral("o1"), {OrderPayment(QStringLiteral("Pix"), 143.06)});
    // The fee is taken on the products before the discount: 10 % of 124 + 10.60 = 134.60 is 13.46,
    // and 134.60 + 13.46 − 5 = 143.06.
    order->serviceFeePercent = 10;
    order->discountValue = 5;
    CloseCashSource source;
    source.orders = {order};
    source.items.insert(QStringLiteral("o1"), {pizza, line(QStringLiteral("soda"), 1, 10.6)});
    const auto figures = computeCloseCashFigures(source, {});
    ASSERT_EQ(figures.soldItems.size(), 2);
    EXPECT_DOUBLE_EQ(figures.soldItems[0].total, 124);
    EXPECT_DOUBLE_EQ(figures.serviceFeesTotal, 13.46);
    EXPECT_DOUBLE_EQ(figures.discountsTotal, 5);
    EXPECT_DOUBLE_EQ(figures.soldTotal, 143.06);
    EXPECT_TRUE(figures.blockingChecks.isEmpty());

    const auto rows = closeCashBreakdownPayload(figures, *l10n);
    // Pizza, soda, fee and discount; a delivery fee of zero gets no row. The discount row holds a
    // negative value, so plain addition works: 12400 + 1060 + 1346 − 500 = 14306 cents.
    ASSERT_EQ(rows.size(), 4);
    qint64 cents = 0;
    for (const auto& row : rows)
        cents += Money::fromReal(row.value(QStringLiteral("total")).toDouble()).cents();
    EXPECT_EQ(cents, 14306);
    EXPECT_EQ(rows[3].value(QStringLiteral("name")).toString(), l10n->discount());
    EXPECT_TRUE(rows[3].value(QStringLiteral("adjustment")).toBool());
    const QString body = ThermalReceiptBuilderService(PrintFormatter(std::shared_ptr<const AppLocalizations>(ptBr())))
                             .buildCashReportBody(closeCashReportInput(figures, nullptr, QStringLiteral("s1"), *l10n), 40);
    EXPECT_TRUE(body.contains(l10n->discount())) << body.toStdString();
}

// With both separators present the dot groups thousands and the comma marks decimals; a dot alone
// is the decimal mark. Text that gives no finite number yields no value, 1e400 included, since it
// overflows a double. A negative amount is passed through, so callers can receive one.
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
// the product; each line counts with its additions, as it was charged.
TEST(CloseCashFiguresTest, SoldItemsAndPayloads)
{
    const auto l10n = ptBr();
    CloseCashSource source;
    source.orders = {paidOrder(QStringLiteral("o1"), {OrderPayment(QStringLiteral("Dinheiro"), 22)}),
                     paidOrder(QStringLiteral("o2"), {OrderPayment(QStringLiteral("Pix"), 5)}, GenericOrderStatus::open)};
    // With its fee o2 comes to 2 × 1 + 3 = 5, which its Pix payment covers, but it is still open
    // and therefore becomes the one blocking check.
    source.orders[1]->deliveryFee = 3;
    auto withAddition = line(QStringLiteral("p1"), 1, 10);
    withAddition.additions.insert(QStringLiteral("a1"), 1);
    withAddition.additionPrices.insert(QStringLiteral("a1"), 2);
    // Same product as the line before, now sold by weight: 1.25 kg × 8 = 10. Both lines must merge
    // into one entry, whose quantity 1 + 1.25 = 2.25 mixes units and kilograms.
    auto weighed = line(QStringLiteral("p1"), 1, 8);
    weighed.saleMode = ProductSaleMode::weight;
    weighed.weightKg = 1.25;
    source.items.insert(QStringLiteral("o1"), {withAddition, weighed});
    // This product is not in the catalog passed below, so its id has to serve as the name.
    source.items.insert(QStringLiteral("o2"), {line(QStringLiteral("gone"), 2, 1)});
    Product product;
    product.id = QStringLiteral("p1");
    product.name = QStringLiteral("Suco");

    const auto figures = computeCloseCashFigures(source, {product});
    ASSERT_EQ(figures.soldItems.size(), 2);
    EXPECT_EQ(figures.soldItems[0].name, QStringLiteral("Suco"));
    EXPECT_DOUBLE_EQ(figures.soldItems[0].quantity, 2.25);
    EXPECT_DOUBLE_EQ(figures.soldItems[0].total, 22); // 10 + 2 + 1.25 × 8, the addition counted
    EXPECT_EQ(figures.soldItems[1].name, QStringLiteral("gone"));
    EXPECT_DOUBLE_EQ(figures.soldTotal, 22 + 5);
    EXPECT_DOUBLE_EQ(figures.receivedTotal, 27);
    EXPECT_DOUBLE_EQ(figures.deliveryFeesTotal, 3);
    EXPECT_DOUBLE_EQ(figures.cashPaymentsTotal(), 22);
    ASSERT_EQ(figures.blockingChecks.size(), 1);
    EXPECT_EQ(figures.blockingChecks[0].orderId, QStringLiteral("o2"));

    const auto sold = closeCashSoldItemsPayload(figures.soldItems, *l10n);
    EXPECT_EQ(sold[0].value(QStringLiteral("total")).toDouble(), 22);
    EXPECT_EQ(sold[1].value(QStringLiteral("name")).toString(), QStringLiteral("gone"));
    EXPECT_EQ(sold[1].value(QStringLiteral("quantityLabel")).toString(), QStringLiteral("2 un"));

    // Unlike the sold items, this payload keeps an order's lines apart, so p1 appears twice: 12
    // with its addition, then the weighed line.
    const auto detailed = closeCashDetailedOrdersPayload(source, {product}, *l10n);
    ASSERT_EQ(detailed.size(), 2);
    const auto items = detailed[0].value(QStringLiteral("items")).toList();
    EXPECT_EQ(items[0].toMap().value(QStringLiteral("total")).toDouble(), 12); // with its addition
    EXPECT_EQ(items[1].toMap().value(QStringLiteral("quantityLabel")).toString(), QStringLiteral("1,25 kg"));
    EXPECT_EQ(detailed[1].value(QStringLiteral("items")).toList()[0].toMap().value(QStringLiteral("name")).toString(),
              QStringLiteral("gone"));
    EXPECT_EQ(detailed[1].value(QStringLiteral("grandTotal")).toDouble(), 5);
    // No number was set on the order, and the payload must leave the value invalid instead of
    // giving 0, which would read as a real order number.
    EXPECT_FALSE(detailed[1].value(QStringLiteral("orderNumber")).isValid());
}

// The report printed from a closed session's detail lists what the close sheet listed: every product, not the
// screen's ten, then the fee, delivery and discount rows, so it meets the session's "Vendido".
TEST(CashSessionDetailFiguresTest, ThePrintedReportMeetsTheSoldTotal)
{
    const auto l10n = ptBr();
    CashSession session = sessionWith(100);
    session.closedAt = kOpened + std::chrono::hours(9);
    session.closingAmount = 100;
    session.closingCounted = true;
    // Zero amounts get no adjustment row, and those present come in a fixed order: delivery, fee,
    // discount. A weighed line need not come to whole cents, as 0.35 × 49.90 = 17.465 shows, so
    // the rounding of the rows must still agree with that of the total.
    const struct {
        const char* name;
        int products;       // one line each, 5.00 apiece
        double weightKg;    // a weighed line of 49.90/kg; 0 for none
        double feePercent;
        double discount;
        double delivery;
        int productRows;
        QStringList adjustments;
    } cases[] = {
        {"a weighed line and the fee", 2, 0.35, 10, 0, 0, 3, {l10n->serviceFee()}},
        {"twelve products", 12, 0, 0, 0, 0, 12, {}},
        {"fee, delivery and a discount", 11, 0.25, 10, 5, 7, 12, {l10n->deliveryFee(), l10n->serviceFee(), l10n->discount()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<GenericOrderItem> lines;
        QList<Product> products;
        for (int i = 0; i < c.products; ++i) {
            lines.append(line(QStringLiteral("p%1").arg(i), 1, 5));
            Product product;
            product.id = QStringLiteral("p%1").arg(i);
            product.name = QStringLiteral("Produto %1").arg(i);
            products.append(product);
        }
        if (c.weightKg > 0) {
            auto weighed = line(QStringLiteral("batata"), 1, 49.9);
            weighed.saleMode = ProductSaleMode::weight;
            weighed.weightKg = c.weightKg;
            lines.append(weighed);
        }
        // No payments are given: the total sold comes from items, fee, delivery and discount, not
        // from the money received.
        auto order = paidOrder(QStringLiteral("o1"), {});
        order->cashSessionId = session.id;
        order->serviceFeePercent = c.feePercent;
        order->discountValue = c.discount;
        order->deliveryFee = c.delivery;
        OrderItemsById items;
        items.insert(order->id, lines);
        const auto detail = computeCashSessionDetail(items, {order}, products, session);
        // The screen's list stops at ten, so with twelve products the report cannot be built from
        // it; the count of product rows below would show the loss.
        EXPECT_LE(detail.topProducts.size(), 10);

        const CashReportInput input = cashSessionDetailReportInput(detail, session, *l10n);
        // Each row is rounded to cents before it is added, as a reader would add up the printed
        // rows, so a total that matches only before rounding would fail.
        qint64 cents = 0;
        int productRows = 0;
        QStringList adjustments;
        for (const auto& row : input.soldItems) {
            cents += Money::fromReal(row.value(QStringLiteral("total")).toDouble()).cents();
            if (row.value(QStringLiteral("adjustment")).toBool())
                adjustments.append(row.value(QStringLiteral("name")).toString());
            else
                ++productRows;
        }
        EXPECT_EQ(productRows, c.productRows);
        EXPECT_EQ(adjustments, c.adjustments);
        EXPECT_EQ(cents, Money::fromReal(detail.salesTotal).cents());
        EXPECT_EQ(cents, Money::fromReal(input.totalSold).cents());
    }
}

// Shares are rounded to one decimal: 50.32 / 100.62 is about 50.01 %, shown as 50,0%, and 2 / 3
// goes up to 66,7%. Nothing received gives 0,0% instead of a division by zero.
TEST(CashSessionDetailFiguresTest, MethodSharesFollowTheLanguageSeparator)
{
    const struct {
        double amount;
        double received;
        char separator;
        const char* text;
    } cases[] = {{50.32, 100.62, ',', "50,0%"}, {1, 3, '.', "33.3%"}, {2, 3, ',', "66,7%"}, {5, 0, ',', "0,0%"}};
    for (const auto& c : cases)
        EXPECT_EQ(cashMethodShareText(c.amount, c.received, QLatin1Char(c.separator)), QString::fromLatin1(c.text)) << c.text;
}

TEST(CloseCashFiguresTest, NoOrdersReadsAsNotFound)
{
    const auto figures = computeCloseCashFigures({}, {});
    EXPECT_TRUE(figures.ordersNotFound());
    // The drawer would come to 100 + 20 − 200 = −80, which is raised to 0.
    const CashSession session = sessionWith(100, 20, 200);
    // Withdrawals above the drawer: the sheet expects nothing, never a negative count.
    EXPECT_EQ(closeSheetExpectedCash(figures, &session, 7), 0);
    // Without a session the result is 0 whatever number comes third, and a NaN there must not pass
    // into it either.
    EXPECT_EQ(closeSheetExpectedCash(figures, nullptr, 7), 0);
    EXPECT_EQ(closeSheetExpectedCash(figures, nullptr, std::numeric_limits<double>::quiet_NaN()), 0);
}

} // namespace
} // namespace mesavo
