/*
 * Checks the data behind the ticket screen without any widgets: the controller that holds the
 * order lines, the snapshot and detail lines of the production preview, and the texts shared with
 * a customer or a courier. Small builders make the order lines and products, and the tests compare
 * the outcome with literal Portuguese text, numbers or JSON. The share tests draw on one fixture
 * whose order, items, customers and products fit together, so a changed price or fee there alters
 * several expected texts. Amounts in those texts go through withMoney before the comparison.
 */
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "models/currency_format.h"
#include "ticket/order_ticket_share_service.h"
#include "ticket/production_print_preview_snapshot.h"
#include "ticket/ticket_controller.h"

#include "support/task_wait.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace mesavo::ticket_screen_test {
namespace {

// Fields other than id, price and quantity keep their defaults, so a test sets just the ones it is
// about.
GenericOrderItem screenLine(const char* productId, double price, int quantity)
{
    GenericOrderItem line;
    line.productId = QString::fromLatin1(productId);
    line.unitPrice = price;
    line.quantity = quantity;
    return line;
}

// The default category is the id of the category in the snapshot test. The name is read as UTF-8,
// so it may hold accented letters.
Product screenProduct(const char* id, const char* name, const char* category = "food")
{
    Product p;
    p.id = QString::fromLatin1(id);
    p.name = QString::fromUtf8(name);
    p.categoryId = QString::fromLatin1(category);
    return p;
}

std::unique_ptr<AppLocalizations> portuguese()
{
    return lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
}

TEST(TicketControllerTest, ReloadKeepsTheListAndTheExpandedRows)
{
    QList<GenericOrderItem> source{screenLine("a", 10, 1), screenLine("b", 5, 2)};
    // The lambda captures source by reference but returns a copy, so a later append stays unseen
    // by the controller until reload() asks for the lines again.
    TicketController controller([&] { return source; });
    ASSERT_EQ(controller.items().size(), 2);
    // The address is kept, not a copy, to prove that reload refills the same list object. Code
    // that holds a reference to items() would break if the list were replaced.
    const auto* list = &controller.items();
    // Expanded rows are remembered by position: 1 is the row of "b", which the append below does
    // not move.
    controller.expandedIndexes()->insert(1);
    source.append(screenLine("c", 1, 3));
    controller.reload();
    EXPECT_EQ(&controller.items(), list);
    EXPECT_EQ(controller.items().size(), 3);
    EXPECT_TRUE(controller.expandedIndexes()->contains(1));
    // Price times quantity per line: 10 x 1, 5 x 2 and 1 x 3, so 23.
    EXPECT_DOUBLE_EQ(controller.itemsTotal(), 10 + 10 + 3);
    // Only the controller's list shrinks; source still has three lines, and another reload would
    // bring "b" back. With "b" gone, "c" moves from index 2 to 1.
    controller.removeItem(source[1]);
    EXPECT_EQ(controller.items().size(), 2);
    EXPECT_EQ(controller.items()[1].productId, QStringLiteral("c"));
}

TEST(ProductionPreviewSnapshotTest, SignatureIsTheCompactJsonOfTheTickets)
{
    // A snapshot without tickets still has a valid signature, the empty JSON array, not an empty
    // string.
    ProductionPrintPreviewSnapshot empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.signature(), QStringLiteral("[]"));

    const QList<Category> categories{Category{QStringLiteral("food"), QStringLiteral("Lanches")}};
    const QList<Product> products{screenProduct("burger", "X-Burger")};
    QList<GenericOrderItem> items{screenLine("burger", 25, 2)};
    const auto snapshot = ProductionPrintPreviewSnapshot::build(categories, items, products, {}, true,
                                                                ProductionPrintMode::separated, QString());
    ASSERT_EQ(snapshot.tickets.size(), 1);
    // The item part is taken from the item's own toJson(), so the test pins the wrapper, its key
    // order and the lack of whitespace, and does not break when an item gains a field.
    const QString expected = QStringLiteral("[{\"sectorId\":\"kitchen\",\"sectorName\":\"Cozinha\",\"items\":[")
                             + QString::fromStdString(items[0].toJson().dump()) + QStringLiteral("]}]");
    EXPECT_EQ(snapshot.signature(), expected);

    // Any change of an item shows, an edit in place included.
    for (const auto& change : std::vector<std::function<void(GenericOrderItem&)>>{
             [](GenericOrderItem& i) { i.quantity = 3; },
             [](GenericOrderItem& i) { i.note = QStringLiteral("x"); },
             [](GenericOrderItem& i) { i.productionSentQuantity = 1; },
         }) {
        // Each change starts from a fresh copy of the same base item, so one edit cannot hide
        // behind another.
        auto changed = items;
        change(changed[0]);
        const auto other = ProductionPrintPreviewSnapshot::build(categories, changed, products, {}, false,
                                                                 ProductionPrintMode::separated, QString());
        EXPECT_NE(other.signature(), snapshot.signature());
    }
}

TEST(ProductionPreviewSnapshotTest, DetailLinesOfAnItem)
{
    const auto l10n = portuguese();
    const QHash<QString, QString> names{{QStringLiteral("cheese"), QStringLiteral("Queijo extra")}};
    // The item is a factory, not a value, so that a row can set several fields in place; it runs
    // inside the loop, under the trace that names the row.
    struct Case {
        const char* name;
        std::function<GenericOrderItem()> item;
        bool pendingOnly;
        QStringList lines;
    };
    const std::vector<Case> cases{
        {"quantity 2 sent, 3 now",
         [] {
             auto i = screenLine("burger", 25, 3);
             i.productionSentQuantity = 2;
             return i;
         },
         true, {QStringLiteral("Atualização: antes 2x, agora 3x")}},
        {"the correction only while pending",
         [] {
             // Same item as in the row above. With pendingOnly false the difference between 2 and
             // 3 yields no line at all.
             auto i = screenLine("burger", 25, 3);
             i.productionSentQuantity = 2;
             return i;
         },
         false, {}},
        {"weighed 0.5 sent, 0.75 now",
         [] {
             // For a weighed item the sent amount is in kilograms and is compared with weightKg,
             // 0.5 against 0.75. The quantity of 1 must not show up in the line.
             auto i = screenLine("queijo", 80, 1);
             i.saleMode = ProductSaleMode::weight;
             i.weightKg = 0.75;
             i.productionSentQuantity = 0.5;
             return i;
         },
         true, {QStringLiteral("Atualização: antes 0,5 kg, agora 0,75 kg")}},
        {"additions as count times quantity, unknown by id, a trimmed note",
         [] {
             // Additions are counted per unit: 2 x 3 = 6 of cheese and 1 x 3 = 3 of "gone", which
             // is missing from the name table and so shows its id. No sent quantity is set, hence
             // no correction line although pendingOnly is true.
             auto i = screenLine("burger", 25, 3);
             i.additions.insert(QStringLiteral("cheese"), 2);
             i.additions.insert(QStringLiteral("gone"), 1);
             i.note = QStringLiteral("  sem sal ");
             return i;
         },
         true, {QStringLiteral("+ 6x Queijo extra"), QStringLiteral("+ 3x gone"), QStringLiteral("obs: sem sal")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(productionPreviewDetailLines(*l10n, c.item(), names, c.pendingOnly), c.lines);
    }
}

// The ids tie the fixture together: "c1" is the customer of deliveryOrder(), and "burger",
// "cheese" and "soda" are used by items(). The members are built anew for each test, so a test may
// edit customers freely.
class OrderShareTextsTest : public ::testing::Test {
protected:
    std::unique_ptr<AppLocalizations> l10n = portuguese();
    CurrencyFormat money = currencyFormatFor(QStringLiteral("pt_BR"), QStringLiteral("BRL"));
    QList<Product> products{screenProduct("burger", "X-Burger"), screenProduct("cheese", "Queijo extra"),
                            screenProduct("soda", "Refrigerante")};
    QList<Customer> customers{[] {
        Customer c;
        c.id = QStringLiteral("c1");
        c.name = QStringLiteral("Ana & Rui");
        c.phone = QStringLiteral("11 99999-0000");
        return c;
    }()};

    // The goldens write money as "R$ 12,50"; the format's own spacing stands in for the space.
    QString withMoney(const QString& text) const
    {
        // Matches plain digits before the comma only. An expected amount with a thousands
        // separator, such as "R$ 1.000,00", would not match and would stay as written.
        static const QRegularExpression amount(QStringLiteral("R\\$ (\\d+),(\\d{2})"));
        QString out;
        qsizetype from = 0;
        // Copies the text between matches and formats each amount anew: "R$ 31,60" is captured as
        // 31 and 60 and becomes 31 + 60 / 100 = 31.6. A minus sign before "R$" is outside the
        // match and is kept as text.
        for (auto it = amount.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            out += text.mid(from, m.capturedStart() - from);
            out += money.format(m.captured(1).toDouble() + m.captured(2).toDouble() / 100);
            from = m.capturedEnd();
        }
        // Adds what follows the last match; text without amounts comes back unchanged.
        return out + text.mid(from);
    }

    // The burger line comes to 2 x (25 + 3) = 56, as the addition is charged per unit. "removed"
    // is not among the products, so the texts have to fall back to the word "Item" for it.
    QList<GenericOrderItem> items() const
    {
        auto burger = screenLine("burger", 25, 2);
        burger.additions.insert(QStringLiteral("cheese"), 1);
        burger.additionPrices.insert(QStringLiteral("cheese"), 3);
        burger.note = QStringLiteral("sem cebola");
        return {burger, screenLine("soda", 6, 1), screenLine("removed", 4, 1)};
    }
    // 50 + 6 (cheese) + 6 + 4 = 66; discount 6, 10 % fee 6.60, delivery 5: total 71.60.
    GenericOrder deliveryOrder() const
    {
        GenericOrder order(QStringLiteral("o1"), QStringLiteral("Ana"), GenericOrderType::delivery);
        order.customerId = QStringLiteral("c1");
        order.deliveryAddress = QStringLiteral("Rua A, 10 #2");
        order.discountValue = 6;
        // The fee is taken from the subtotal before the discount: 10 % of 66 is 6.60, while 10 %
        // of 60 would be 6.00.
        order.serviceFeePercent = 10;
        order.deliveryFee = 5;
        order.receivedAmount = 100;
        return order;
    }
};

TEST_F(OrderShareTextsTest, FullAndShortTexts)
{
    // Pix 34.95 and a 100.00 note for the other 36.65: the change is the note less the cash applied.
    GenericOrder paid = deliveryOrder();
    // The two payments add up to the total, 34.95 + 36.65 = 71.60. The note handed over is kept
    // apart, in the extra data of the cash payment.
    paid.payments = {OrderPayment(QStringLiteral("Pix"), 34.95),
                     OrderPayment(QStringLiteral("Dinheiro"), 36.65, Json{{"cashReceivedAmount", 100.0}})};
    const auto texts = OrderTicketShareService(*l10n).buildShareTexts(money, customers, items(), paid, products);
    // The change is 100 - 36.65 = 63.35; taking the whole total from the note would give 28.40.
    // The price of the cheese is inside the 56,00 of its line, so the addition is listed by name
    // alone.
    EXPECT_EQ(texts.fullText, withMoney(QStringLiteral("Pedido Ana\n"
                                             "Status: Aberto\n"
                                             "Tipo: Delivery\n"
                                             "Cliente: Ana & Rui\n"
                                             "Endereço: Rua A, 10 #2\n"
                                             "Itens:\n"
                                             "- 2x X-Burger R$ 56,00\n"
                                             "  - Obs: sem cebola\n"
                                             "  - Adic: Queijo extra\n"
                                             "- 1x Refrigerante R$ 6,00\n"
                                             "- 1x Item R$ 4,00\n"
                                             "---\n"
                                             "Subtotal: R$ 66,00\n"
                                             "Desconto: - R$ 6,00\n"
                                             "Serviço (10%): R$ 6,60\n"
                                             "Entrega: R$ 5,00\n"
                                             "Total: R$ 71,60\n"
                                             "Recebido: R$ 100,00\n"
                                             "Troco: R$ 63,35\n"
                                             "Obrigado!\n")));
    // No withMoney here, because the short text carries no amounts.
    EXPECT_EQ(texts.shortText, QStringLiteral("Pedido Ana (Ana & Rui): 2x X-Burger, 1x Refrigerante, 1x Item"));

    // An order without customer, address, discount, fees or payments drops those lines, but keeps
    // the item heading, the subtotal and the total even at zero.
    auto table = GenericOrder(QStringLiteral("o2"), QStringLiteral("4"), GenericOrderType::mesa);
    table.status = GenericOrderStatus::closed;
    const auto plain = OrderTicketShareService(*l10n).buildShareTexts(money, std::nullopt, {}, table, products);
    EXPECT_EQ(plain.fullText, withMoney(QStringLiteral("Pedido 4\nStatus: Fechado\nTipo: Mesa\nItens:\n---\nSubtotal: R$ 0,00\n"
                                                       "Total: R$ 0,00\nObrigado!\n")));
    // With no items the separator after the title remains, trailing space included.
    EXPECT_EQ(plain.shortText, QStringLiteral("Pedido 4: "));
}

TEST_F(OrderShareTextsTest, CourierTextAndWhatTheCourierCollects)
{
    // The part shared by all cases, as payments only affect what follows the last heading. Unlike
    // the full text, it lists the discount after the fees and without a space behind the minus.
    const auto head = QStringLiteral("PEDIDO PARA ENTREGA\n"
                                     "Pedido: Ana\n"
                                     "\n"
                                     "CLIENTE\n"
                                     "Ana & Rui\n"
                                     "Tel: 11 99999-0000\n"
                                     "\n"
                                     "ENDEREÇO DE ENTREGA\n"
                                     "Rua A, 10 #2\n"
                                     "\n"
                                     "ITENS\n"
                                     "2x X-Burger\n"
                                     "1x Refrigerante\n"
                                     "1x Item\n"
                                     "\n"
                                     "TOTAL DO PEDIDO\n"
                                     "Subtotal: R$ 66,00\n"
                                     "Taxa de serviço (10%): R$ 6,60\n"
                                     "Taxa de entrega: R$ 5,00\n"
                                     "Desconto: -R$ 6,00\n"
                                     "TOTAL: R$ 71,60\n"
                                     "\n"
                                     "COBRANÇA NA ENTREGA\n");
    struct Case {
        const char* name;
        QList<OrderPayment> payments;
        QString summary;
    };
    // Payments are grouped by method regardless of case and outer spaces: 20 + 11.60 = 31.60 in
    // cash, plus 40 by Pix, makes 71.60. With 50 paid, 21.60 is still to be collected, but a gap
    // of 0.01 counts as settled. The first row also shows that the order's receivedAmount of 100
    // does not lower what the courier collects.
    const std::vector<Case> cases{
        {"no payments", {}, QStringLiteral("COBRAR: R$ 71,60\n\n")},
        {"cash twice and pix cover it",
         {OrderPayment(QStringLiteral("dinheiro"), 20), OrderPayment(QStringLiteral(" PIX "), 40),
          OrderPayment(QStringLiteral("Dinheiro"), 11.60)},
         QStringLiteral("PAGO: R$ 71,60\nFORMA: DINHEIRO R$ 31,60\nFORMA: PIX R$ 40,00\nNÃO COBRAR DO CLIENTE\n\n")},
        {"short by more than a cent",
         {OrderPayment(QStringLiteral("credito"), 50)},
         QStringLiteral("PAGO: R$ 50,00\nFORMA: CARTÃO DE CRÉDITO R$ 50,00\nCOBRAR DIFERENÇA: R$ 21,60\n\n")},
        {"short by a cent",
         {OrderPayment(QStringLiteral("Vale"), 71.59)},
         QStringLiteral("PAGO: R$ 71,59\nFORMA: VALE R$ 71,59\nNÃO COBRAR DO CLIENTE\n\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto order = deliveryOrder();
        order.payments = c.payments;
        OrderTicketShareService::CustomerLoader loader = [this] { return customers; };
        // The text is built asynchronously with the loader called on the way, so the result has to
        // be awaited before loader and order go out of scope.
        const QString text = mesavo::test::waitOrThrow(
            OrderTicketShareService(*l10n).buildDeliveryShareText(money, items(), loader, order, products));
        EXPECT_EQ(text, withMoney(head + c.summary)) << text.toStdString();
    }
}

TEST_F(OrderShareTextsTest, CourierTextWithoutACustomerWhenTheLoaderFailsOrHasNoPhone)
{
    auto order = deliveryOrder();
    order.deliveryAddress.reset();
    // A loader that throws must not fail the whole text: the customer block is left out, and the
    // address block follows the title directly.
    OrderTicketShareService::CustomerLoader failing = []() -> QList<Customer> { throw std::runtime_error("unreadable"); };
    const QString text =
        mesavo::test::waitOrThrow(OrderTicketShareService(*l10n).buildDeliveryShareText(money, items(), failing, order, products));
    EXPECT_TRUE(text.startsWith(QStringLiteral("PEDIDO PARA ENTREGA\nPedido: Ana\n\nENDEREÇO DE ENTREGA\nEndereço não informado\n\n")))
        << text.toStdString();

    // The loader reads customers when it is called, so it sees the cleared phone. The customer
    // block then ends after the name, without an empty "Tel:" line.
    customers[0].phone.clear();
    OrderTicketShareService::CustomerLoader loader = [this] { return customers; };
    const QString noPhone =
        mesavo::test::waitOrThrow(OrderTicketShareService(*l10n).buildDeliveryShareText(money, items(), loader, order, products));
    EXPECT_TRUE(noPhone.contains(QStringLiteral("CLIENTE\nAna & Rui\n\n"))) << noPhone.toStdString();
}

} // namespace
} // namespace mesavo::ticket_screen_test
