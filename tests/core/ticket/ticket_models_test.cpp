/*
 * Checks the models behind an order ticket: its totals, its short texts, and the edits of
 * additions, notes and delivery. Most tests run a table of cases and compare plain values such as
 * amounts, labels and edited records. The edit models for additions and notes are built from a
 * product and what the line already holds, then changed step by step, and the result is read at
 * the end. Language, current time and stock settings are handed in or set by a scoped object, so
 * the expected texts and times are known beforehand.
 */
#include "l10n/app_localizations_lookup.h"
#include "models/clock.h"
#include "models/order_labels.h"
#include "ticket/delivery_edit_model.h"
#include "ticket/line_edit_models.h"
#include "ticket/ticket_texts.h"
#include "ticket/ticket_totals.h"

#include "support/test_environment.h"

#include <gtest/gtest.h>

namespace mesavo::ticket_test {
namespace {

// Additions map an id to its count per unit, and the prices map the same ids to a price per piece.
// So 2 units at 10 with one addition of 1.50 cost 2 × 11.50 = 23.
GenericOrderItem unitLine(double price, int quantity, OrderedMap<QString, int> additions = {},
                          OrderedMap<QString, double> prices = {})
{
    GenericOrderItem line;
    line.productId = QStringLiteral("p");
    line.unitPrice = price;
    line.quantity = quantity;
    line.additions = std::move(additions);
    line.additionPrices = std::move(prices);
    return line;
}

TEST(TotalsCalculatorTest, FiguresOfThePartsExamples)
{
    GenericOrder order(QStringLiteral("o"), QStringLiteral("1"), GenericOrderType::mesa);
    {
        const TotalsCalculator totals(order, {unitLine(10, 2, {{QStringLiteral("a"), 1}}, {{QStringLiteral("a"), 1.5}}),
                                              unitLine(5, 1)});
        EXPECT_DOUBLE_EQ(totals.itemsTotal(), 28.0);
    }
    {
        auto weighed = unitLine(40, 1);
        weighed.saleMode = ProductSaleMode::weight;
        weighed.weightKg = 0.350;
        EXPECT_DOUBLE_EQ(TotalsCalculator(order, {weighed}).itemsTotal(), 14.0);
    }
    {
        // 0.350 kg and 0.250 kg at 49.90: 17.465 and 12.475 round half up, each once.
        auto first = unitLine(49.9, 1);
        first.saleMode = ProductSaleMode::weight;
        first.weightKg = 0.35;
        auto second = first;
        second.weightKg = 0.25;
        EXPECT_DOUBLE_EQ(TotalsCalculator(order, {first}).itemsTotal(), 17.47);
        EXPECT_DOUBLE_EQ(TotalsCalculator(order, {second}).itemsTotal(), 12.48);
        // Rounding line by line shows here: 17.47 + 12.48 = 29.95, while rounding the raw sum
        // 17.465 + 12.475 would give 29.94.
        EXPECT_DOUBLE_EQ(TotalsCalculator(order, {first, second}).grand(), 29.95);
    }
    // The change is the cash handed over less the cash applied, as the payments sheet and the receipt say,
    // and none while anything is owed.
    struct Case {
        const char* name;
        double discount, fee, delivery;
        QList<OrderPayment> payments;
        double received;
        // The fee is a percentage of the items before discount: 10% of 100 is 10, not the 9.50
        // that 95 would give. The total is then 100 - 5 + 10 + 8 = 113. With 63 by Pix and 50 in
        // cash that is settled, so 100 received less 50 applied leaves 50 as change; with just 70
        // paid, 43 is still owed and the change is 0.
        double serviceFee, grand, change;
    };
    const Case cases[] = {
        {"cash 113 with 120 received", 5, 10, 8, {{QStringLiteral("Dinheiro"), 113}}, 120, 10, 113, 7},
        {"exact cash", 5, 10, 8, {{QStringLiteral("Dinheiro"), 113}}, 113, 10, 113, 0},
        {"pix, then cash with a note", 5, 10, 8, {{QStringLiteral("Pix"), 63}, {QStringLiteral("Dinheiro"), 50}}, 100,
         10, 113, 50},
        {"still owed", 5, 10, 8, {{QStringLiteral("Pix"), 20}, {QStringLiteral("Dinheiro"), 50}}, 100, 10, 113, 0},
        {"no payment", 5, 10, 8, {}, 120, 10, 113, 0},
        // Nothing clamps the total; with no cash there is no change.
        {"discount above the rest", 150, 0, 0, {}, 0, 0, -50, 0},
    };
    // One order serves the whole table, so each round sets all five fields again; a field left out
    // would carry over from the row before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        order.discountValue = c.discount;
        order.serviceFeePercent = c.fee;
        order.deliveryFee = c.delivery;
        order.payments = c.payments;
        order.receivedAmount = c.received;
        const TotalsCalculator totals(order, {unitLine(100, 1)});
        EXPECT_DOUBLE_EQ(totals.serviceFeeValue(), c.serviceFee);
        EXPECT_DOUBLE_EQ(totals.grand(), c.grand);
        EXPECT_DOUBLE_EQ(totals.change(), c.change);
    }
}

TEST(TicketTextsTest, ShortMoney)
{
    const std::pair<double, const char*> cases[] = {{1234, "999+"}, {1000, "999+"}, {999.994, "999.99"},
                                                    {0.5, ".50"},   {12.3, "12.30"}, {0, ".00"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(shortMoneyText(value), QString::fromUtf8(text)) << value;
    EXPECT_EQ(shortMoneyText(34.95, u','), QStringLiteral("34,95"));
    EXPECT_EQ(shortMoneyText(0.5, u','), QStringLiteral(",50"));
}

// What is still missing is judged in cents: an order paid exactly, or one cent under at the old rounding, has
// nothing left.
TEST(TicketTextsTest, RemainingInCents)
{
    // Two cents missing count, one does not: 153.12 leaves 0.02, 153.11 leaves 0. In doubles 0.1 +
    // 0.2 lies slightly above 0.3, and overpayment gives 0 and no negative amount.
    const struct {
        double grand, paid, remaining;
    } cases[] = {{153.1, 153.1, 0}, {0.3, 0.1 + 0.2, 0}, {153.11, 153.1, 0}, {153.12, 153.1, 0.02}, {10, 20, 0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ticketRemaining(c.grand, c.paid), c.remaining) << c.grand << " - " << c.paid;
}

TEST(TicketTextsTest, LocationTitles)
{
    const auto l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
    struct Case {
        const char* label;
        GenericOrderType type;
        const char* title;
    };
    // A leading "mesa" or "table", whatever its case, is replaced by the localized word, and a
    // bare "12" gets that word added. "Mesa" on its own has no name after it, so it is taken as
    // the name itself. An empty label leaves just the name of the order type.
    const Case cases[] = {
        {"Mesa 5", GenericOrderType::mesa, "Mesa 5"},
        {"mesa varanda", GenericOrderType::mesa, "Mesa varanda"},
        {"  12 ", GenericOrderType::mesa, "Mesa 12"},
        {"TABLE 3", GenericOrderType::mesa, "Mesa 3"},
        {"", GenericOrderType::balcao, "Balcão"},
        {"Rua A", GenericOrderType::delivery, "Delivery Rua A"},
        {"Mesa", GenericOrderType::mesa, "Mesa Mesa"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ticketLocationTitle(*l10n, QString::fromUtf8(c.label), c.type), QString::fromUtf8(c.title)) << c.label;
    EXPECT_EQ(combineOrderNumber(*l10n, 7, ticketLocationTitle(*l10n, QStringLiteral("Mesa 5"), GenericOrderType::mesa)),
              QStringLiteral("Pedido #007 • Mesa 5"));
}

TEST(TicketTextsTest, ElapsedTimes)
{
    const auto created = LocalDateTime::fromParts(2026, 3, 7, 12, 0);
    const auto at = [&](int minutes, int seconds) {
        // 60LL makes the whole product 64 bits wide: 61 minutes are 3,660,000,000 microseconds,
        // above the 2,147,483,647 a 32-bit int holds.
        return LocalDateTime::fromEpochMicroseconds(created.toEpochMicroseconds() + (minutes * 60LL + seconds) * 1'000'000);
    };
    // Minutes are cut, not rounded, so 59 min 50 s stays "59 min". A creation time that lies in
    // the future, as with -5, shows "0 min".
    const std::tuple<int, int, const char*> cases[] = {
        {59, 50, "59 min"}, {61, 0, "1h 1min"}, {-5, 0, "0 min"}, {0, 0, "0 min"}, {125, 0, "2h 5min"}};
    for (const auto& [minutes, seconds, text] : cases)
        EXPECT_EQ(ticketElapsedText(created, at(minutes, seconds)), QString::fromUtf8(text)) << minutes;
    ScopedManualClock clock(at(61, 0));
    EXPECT_EQ(ticketElapsedText(created), QStringLiteral("1h 1min"));
}

TEST(TicketTextsTest, FilteredLinesKeepTheirFullListIndex)
{
    QList<GenericOrderItem> items = {unitLine(1, 1), unitLine(2, 1), unitLine(3, 1)};
    items[1].served = true;
    const auto served = ticketFilteredLines(items, TicketFilter::served);
    ASSERT_EQ(served.size(), 1);
    // The first of each pair is the position in the full list. The served line comes first in the
    // result but second in items, so an edit by its filtered position would hit the wrong line.
    EXPECT_EQ(served[0].first, 1);
    EXPECT_EQ(ticketFilteredLines(items, TicketFilter::pending).size(), 2);
    EXPECT_EQ(ticketFilteredLines(items, TicketFilter::all).size(), 3);
}

TEST(ServiceFeeTextTest, ReadsCommaAndPointAndFallsBackToZero)
{
    // Text that does not read as one plain number gives 0: an exponent, several commas, a lone
    // "-", and also the eight digits of "12345678". Numbers are not clamped here, so -3 and 150
    // pass through.
    const std::pair<const char*, double> cases[] = {
        {"10", 10}, {"12.5", 12.5}, {"12,5", 12.5}, {"", 0}, {"  ", 0}, {"-3", -3}, {"150", 150},
        {",5", 0.5}, {"abc", 0}, {"1e3", 0}, {"1,2,3", 0}, {"12345678", 0}, {"-", 0}};
    for (const auto& [text, value] : cases)
        EXPECT_DOUBLE_EQ(service_fee_text::read(QString::fromUtf8(text)), value) << text;
    EXPECT_EQ(service_fee_text::write(12.4), QStringLiteral("12"));
    EXPECT_EQ(service_fee_text::write(10), QStringLiteral("10"));
}

Product makeAddition(const char* id, double price, int stock, bool tracked = true)
{
    Product p;
    p.id = QString::fromUtf8(id);
    p.name = p.id;
    p.price = price;
    p.stock = stock;
    p.stockTracking = tracked;
    p.categoryId = QStringLiteral("adds");
    return p;
}

Product lineProduct()
{
    Product p;
    p.id = QStringLiteral("p");
    p.name = QStringLiteral("Lanche");
    p.additionalCategoryIds = {QStringLiteral("adds")};
    return p;
}

TEST(AdditionsEditModelTest, PlusStopsWhereTheStockEnds)
{
    struct Case {
        const char* name;
        // stock is what the catalog has now, and lineCount the additions per unit already on the
        // line. With quantity 2, stock 2 and lineCount 2 there are 2 + 2 × 2 = 6 to share, which
        // allows 3 per unit. With quantity 3 and stock 10, 3 per unit use 9, and a fourth would
        // need 12.
        int quantity, stock, lineCount;
        StockSettings settings;
        int reachable;
        QString label;
        // The tone follows what is left: green with 1 over, orange at exactly 0, purple below
        // zero.
        AdditionsEditModel::StockTone tone;
    };
    // The two settings differ in the second flag, which lets stock fall below zero as far as the
    // last value, -50. With strict, the floor is 0 although the same -50 is set.
    StockSettings strict{true, false, -50};
    StockSettings negative{true, true, -50};
    const Case cases[] = {
        {"quantity 3, stock 10", 3, 10, 0, strict, 3, QStringLiteral("Disp: 10 | Após: 1"), AdditionsEditModel::StockTone::green},
        {"negative to -50", 1, 0, 0, negative, 50, QStringLiteral("Disp: 0 | Após: -50 (mín: -50)"),
         AdditionsEditModel::StockTone::purple},
        // The line already took 2 × 2 of the 6 units the catalog had: 2 are left, the line's 4 count again.
        {"the line's own count added back", 2, 2, 2, strict, 3, QStringLiteral("Disp: 6 | Após: 0"),
         AdditionsEditModel::StockTone::orange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrderedMap<QString, int> counts;
        if (c.lineCount)
            counts.insert(QStringLiteral("bacon"), c.lineCount);
        AdditionsEditModel model(lineProduct(), unitLine(10, c.quantity, counts), {makeAddition("bacon", 2.5, c.stock)},
                                 c.settings);
        // The count limit ends the loop should canAdd stay true, so the test fails instead of
        // hanging.
        while (model.canAdd(QStringLiteral("bacon")) && model.count(QStringLiteral("bacon")) < 1000)
            model.add(QStringLiteral("bacon"));
        EXPECT_EQ(model.count(QStringLiteral("bacon")), c.reachable);
        const auto label = model.stockLabel(QStringLiteral("bacon"), *lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR"))));
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text, c.label);
        EXPECT_EQ(label->tone, c.tone);
    }
}

TEST(AdditionsEditModelTest, OfferedAppliedAndUntouchedIds)
{
    auto inactive = makeAddition("off", 1, 0, false);
    inactive.active = false;
    Product other = makeAddition("elsewhere", 1, 0, false);
    other.categoryId = QStringLiteral("food");
    const QList<Product> catalog = {makeAddition("cheese", 3, 0, false), inactive, other, makeAddition("bacon", 2.5, 0, false)};
    // "gone" is not in the catalog, so the model does not offer it but must still carry it through
    // to the result.
    auto line = unitLine(10, 2, {{QStringLiteral("gone"), 4}, {QStringLiteral("cheese"), 1}},
                         {{QStringLiteral("gone"), 9}, {QStringLiteral("cheese"), 2}});
    AdditionsEditModel model(lineProduct(), line, catalog, StockSettings{});
    ASSERT_EQ(model.offered().size(), 2);
    EXPECT_EQ(model.offered()[0].id, QStringLiteral("cheese"));
    EXPECT_EQ(model.offered()[1].id, QStringLiteral("bacon"));
    EXPECT_FALSE(model.stockLabel(QStringLiteral("cheese"), *lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR"))))); // stock control off
    model.remove(QStringLiteral("cheese"));
    model.add(QStringLiteral("bacon"));
    model.add(QStringLiteral("bacon"));
    EXPECT_DOUBLE_EQ(model.perUnitTotal(), 5.0);
    // Covers the additions alone: 2 bacon × 2.50 = 5 per unit, times 2 units. Neither the line's
    // own price of 10 nor "gone" is in it.
    EXPECT_DOUBLE_EQ(model.lineTotal(), 10.0);
    EXPECT_DOUBLE_EQ(model.subtotal(QStringLiteral("bacon")), 10.0);
    const auto applied = model.applied();
    // The id without a product keeps its count of 4, the removed cheese leaves no zero entry, and
    // the prices hold just bacon.
    const OrderedMap<QString, int> counts{{QStringLiteral("gone"), 4}, {QStringLiteral("bacon"), 2}};
    const OrderedMap<QString, double> prices{{QStringLiteral("bacon"), 2.5}};
    EXPECT_EQ(applied.additions, counts);
    EXPECT_EQ(applied.additionPrices, prices);
    EXPECT_EQ(applied.quantity, 2);
    EXPECT_TRUE(AdditionsEditModel(Product{}, line, catalog, StockSettings{}).isEmpty());
}

TEST(NoteEditModelTest, SplitsChoosesAndJoins)
{
    Product product;
    product.quickNotes = {QStringLiteral("Sem cebola"), QStringLiteral("Bem passado"), QStringLiteral("  Sem sal ")};
    struct Case {
        const char* name;
        std::optional<QString> note;
        std::function<void(NoteEditModel&)> edit;
        QStringList chosenAtStart;
        QString typedAtStart;
        std::optional<QString> saved;
    };
    // A note is split at a semicolon followed by a blank, so "a;b" stays one typed text. Parts
    // equal to a quick note become chosen, the rest stays typed, and saving puts the chosen ones
    // first. A typed text that repeats a chosen note in another case is dropped. Quick notes are
    // compared trimmed, so toggling "  Sem sal " switches off a stored "Sem sal"; with nothing
    // left, the result is std::nullopt and not an empty string.
    const Case cases[] = {
        {"unchanged", QStringLiteral("Sem cebola; mal cozido"), {}, {QStringLiteral("Sem cebola")}, QStringLiteral("mal cozido"),
         QStringLiteral("Sem cebola; mal cozido")},
        {"chosen first", QStringLiteral("Sem cebola; mal cozido"), [](NoteEditModel& m) { m.toggle(QStringLiteral("Bem passado")); },
         {QStringLiteral("Sem cebola")}, QStringLiteral("mal cozido"), QStringLiteral("Sem cebola; Bem passado; mal cozido")},
        {"typed copy dropped", QStringLiteral("Sem cebola"), [](NoteEditModel& m) { m.setTypedText(QStringLiteral("sem cebola")); },
         {QStringLiteral("Sem cebola")}, QString(), QStringLiteral("Sem cebola")},
        {"no blank after the semicolon", QStringLiteral("a;b"), {}, {}, QStringLiteral("a;b"), QStringLiteral("a;b")},
        {"cleared", QStringLiteral("Sem cebola; x"),
         [](NoteEditModel& m) {
             m.toggle(QStringLiteral("Sem cebola"));
             m.setTypedText(QString());
         },
         {QStringLiteral("Sem cebola")}, QStringLiteral("x"), std::nullopt},
        {"trimmed quick note", QStringLiteral("Sem sal"), [](NoteEditModel& m) { m.toggle(QStringLiteral("  Sem sal ")); },
         {QStringLiteral("Sem sal")}, QString(), std::nullopt},
        {"quick note switched on trimmed", std::nullopt, [](NoteEditModel& m) { m.toggle(QStringLiteral("  Sem sal ")); }, {},
         QString(), QStringLiteral("Sem sal")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NoteEditModel model(product, c.note);
        EXPECT_EQ(model.chosen(), c.chosenAtStart);
        EXPECT_EQ(model.typedText(), c.typedAtStart);
        // Rows without an edit hold an empty std::function, and calling one throws
        // std::bad_function_call.
        if (c.edit)
            c.edit(model);
        EXPECT_EQ(model.finalNote(), c.saved);
    }
}

class DeliveryEditModelTest : public ::testing::Test {
protected:
    mesavo::test::ScopedLocale locale{QStringLiteral("pt_BR")};
    GenericOrder order{QStringLiteral("o"), QStringLiteral("Rua A"), GenericOrderType::delivery};
    LocalDateTime now = LocalDateTime::fromParts(2026, 3, 7, 12, 0);
    const QString prefix = QStringLiteral("R$ ");
    DeliveryCourier joao{QStringLiteral("c1"), QStringLiteral("João"), QString(), 6, QString(), true};
};

TEST_F(DeliveryEditModelTest, StartValues)
{
    // An order with no fee or courier cost set gives empty fields, not "R$ 0,00".
    auto start = delivery_edit_model::startOf(order, {joao}, QStringLiteral("pt_BR"), prefix);
    EXPECT_EQ(start.fee, QString());
    EXPECT_EQ(start.courierCost, QString());
    EXPECT_FALSE(start.chosenCourier);
    order.deliveryFee = 8.5;
    order.courierCost = 3;
    order.courierId = QStringLiteral("c1");
    // Unlike the snapshot below, so the test shows which of the two names is used: the field
    // starts with "João S.".
    order.courierName = QStringLiteral("Old");
    order.courierNameSnapshot = QStringLiteral("João S.");
    order.deliveryAddress = QStringLiteral("Rua A, 1");
    start = delivery_edit_model::startOf(order, {joao}, QStringLiteral("pt_BR"), prefix);
    EXPECT_EQ(start.fee, QStringLiteral("R$ 8,50"));
    EXPECT_EQ(start.courierCost, QStringLiteral("R$ 3,00"));
    EXPECT_EQ(start.courierName, QStringLiteral("João S."));
    EXPECT_EQ(start.address, QStringLiteral("Rua A, 1"));
    EXPECT_EQ(start.chosenCourier, joao);
    // A list without the order's courier: the order's own courier stands chosen.
    start = delivery_edit_model::startOf(order, {}, QStringLiteral("pt_BR"), prefix);
    ASSERT_TRUE(start.chosenCourier);
    EXPECT_EQ(start.chosenCourier->id, QStringLiteral("c1"));
    EXPECT_EQ(start.chosenCourier->name, QStringLiteral("João S."));
    EXPECT_EQ(start.chosenCourier->defaultDeliveryCost, 3);
}

TEST_F(DeliveryEditModelTest, EditOfTrimsClampsAndResolvesTheCourier)
{
    // An hour before now, so a kept assignment time can be told from a new one.
    const auto assigned = LocalDateTime::fromParts(2026, 3, 7, 11, 0);
    struct Case {
        const char* name;
        delivery_edit_model::Fields fields;
        std::optional<LocalDateTime> assignedBefore;
        DeliveryEdit expected;
    };
    const auto fields = [&](QString address, QString fee, std::optional<DeliveryCourier> chosen, QString name, QString cost) {
        return delivery_edit_model::Fields{address, fee, QStringLiteral("cust"), chosen, name, cost};
    };
    // Amounts are read from their digits as cents, so "1234,56" is 123456 cents. The fee stops at
    // 9999 and the courier cost at 999999. The name decides on the courier: a blank one drops id
    // and assignment time even with a courier chosen, and a name without a chosen courier is kept
    // with no id. A new assignment gets now, an earlier one keeps its time.
    const Case cases[] = {
        {"digits are cents", fields(QStringLiteral("  Rua B "), QStringLiteral("1234,56"), joao, QStringLiteral(" João "),
                                    QStringLiteral("R$ 6,00")),
         std::nullopt,
         {QStringLiteral("Rua B"), 1234.56, QStringLiteral("cust"), QStringLiteral("c1"), QStringLiteral("João"), 6, now}},
        {"clamped, blank address", fields(QStringLiteral("   "), QStringLiteral("R$ 12000,00"), std::nullopt, QString(),
                                          QStringLiteral("R$ 1500000,00")),
         assigned,
         {std::nullopt, 9999, QStringLiteral("cust"), std::nullopt, std::nullopt, 999999, std::nullopt}},
        {"name erased", fields(QString(), QString(), joao, QStringLiteral("  "), QString()), assigned,
         {std::nullopt, 0, QStringLiteral("cust"), std::nullopt, std::nullopt, 0, std::nullopt}},
        {"free name", fields(QString(), QString(), std::nullopt, QStringLiteral("Zé"), QString()), std::nullopt,
         {std::nullopt, 0, QStringLiteral("cust"), std::nullopt, QStringLiteral("Zé"), 0, now}},
        {"first assignment kept", fields(QString(), QString(), joao, QStringLiteral("João"), QString()), assigned,
         {std::nullopt, 0, QStringLiteral("cust"), QStringLiteral("c1"), QStringLiteral("João"), 0, assigned}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each row, since the loop shares the fixture's order and editOf takes the
        // earlier assignment from it.
        order.courierAssignedAt = c.assignedBefore;
        EXPECT_EQ(delivery_edit_model::editOf(order, c.fields, now), c.expected);
    }
}

} // namespace
} // namespace mesavo::ticket_test
