#include "shell/desktop_quick_search.h"

#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "state/orders/orders_state_store.h"

#include "core/state/orders/orders_store_fixture.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace mesavo::ui {
namespace {

GenericOrderPtr order(std::optional<int> number, QString label, GenericOrderType type)
{
    auto made = std::make_shared<GenericOrder>(QStringLiteral("o%1").arg(number.value_or(0)), std::move(label), type);
    made->orderNumber = number;
    return made;
}

Product product(QString name, bool active)
{
    Product made;
    made.id = name;
    made.name = std::move(name);
    made.active = active;
    return made;
}

QStringList titles(const QList<GenericOrderPtr>& orders, const char* locale = "pt_BR")
{
    const auto l10n = lookupAppLocalizations(AppLocale::fromName(QString::fromLatin1(locale)));
    QStringList out;
    for (const auto& o : orders)
        out << quickSearchOrderTitle(*l10n, *o) + u' ' + quickSearchOrderSubtitle(*o);
    return out;
}

Customer customerWithPhone(QString id, QString phone)
{
    Customer made;
    made.id = std::move(id);
    made.name = made.id;
    made.phone = std::move(phone);
    return made;
}

TEST(QuickSearch, OrdersMatchByUnpaddedNumberLabelOrTypeName)
{
    const QList<GenericOrderPtr> orders = {
        order(7, QStringLiteral("Mesa 3"), GenericOrderType::mesa),
        order(17, QString(), GenericOrderType::balcao),
        order(70, QStringLiteral("  João  "), GenericOrderType::delivery),
        order(std::nullopt, QString(), GenericOrderType::delivery),
        order(12, QStringLiteral("Mesa 4"), GenericOrderType::mesa),
    };
    struct Case {
        QString typed;
        QStringList found;
    } cases[] = {
        {QStringLiteral("7"), {"Mesa 3 #007", "Balcão #017", "João #070"}},
        {QStringLiteral("007"), {}}, // numbers are matched unpadded
        {QStringLiteral("DELI"), {"João #070", "Delivery #000"}},
        {QStringLiteral("balcão"), {"Balcão #017"}}, // the query is folded as the stored type name is written
        {QStringLiteral("balcao"), {"Balcão #017"}},
        {QStringLiteral("joao"), {"João #070"}}, // and so is the label
        {QStringLiteral("JOÃO"), {"João #070"}},
        {QStringLiteral("   "), {}},
        {QStringLiteral(" mesa 4 "), {"Mesa 4 #012"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(titles(quickSearchOrders(orders, normalizeQuickSearchQuery(c.typed))), c.found) << c.typed.toStdString();
    // A blank label reads as the order type's name in the chosen language.
    EXPECT_EQ(titles(quickSearchOrders(orders, QStringLiteral("17")), "en"), QStringList{"Counter #017"});
    EXPECT_EQ(titles(quickSearchOrders(orders, QStringLiteral("17")), "fr"), QStringList{"Comptoir #017"});
}

// Product names are folded as the product picker folds them: the accents typed or not.
TEST(QuickSearch, ProductNamesMatchWithOrWithoutTheirAccents)
{
    const QList<Product> products = {product(QStringLiteral("Açaí 500 ml"), true), product(QStringLiteral("Pão de Queijo"), true),
                                     product(QStringLiteral("Coração de frango"), true), product(QStringLiteral("Acerola"), true)};
    const struct {
        QString typed;
        QStringList found;
    } cases[] = {
        {QStringLiteral("acai"), {"Açaí 500 ml"}},
        {QStringLiteral("AÇAÍ"), {"Açaí 500 ml"}},
        {QStringLiteral("pao de"), {"Pão de Queijo"}},
        {QStringLiteral("coracao"), {"Coração de frango"}},
        {QStringLiteral("ac"), {"Açaí 500 ml", "Coração de frango", "Acerola"}},
        {QStringLiteral("açu"), {}},
    };
    for (const auto& c : cases) {
        QStringList names;
        for (const auto& p : quickSearchProducts(products, normalizeQuickSearchQuery(c.typed)))
            names << p.name;
        EXPECT_EQ(names, c.found) << c.typed.toStdString();
    }
}

// A phone's digits, typed with or without its punctuation, pick the customers whose phone digits hold them;
// a short number is an order number, and a query with letters is no phone.
TEST(QuickSearch, APhonesDigitsFindItsCustomers)
{
    const QList<Customer> customers = {customerWithPhone(QStringLiteral("ana"), QStringLiteral("(11) 91234-5678")),
                                       customerWithPhone(QStringLiteral("bia"), QStringLiteral("+55 21 98123-4000")),
                                       customerWithPhone(QStringLiteral("caio"), QString())};
    const struct {
        QString typed;
        QStringList ids;
    } cases[] = {
        {QStringLiteral("91234"), {"ana"}},
        {QStringLiteral("9123-4"), {"ana"}},
        {QStringLiteral("(11) 9123"), {"ana"}},
        {QStringLiteral("1234"), {"ana", "bia"}},
        {QStringLiteral("123"), {}},   // three digits: an order number
        {QStringLiteral("ana 91234"), {}}, // letters: not a phone
        {QStringLiteral("00000"), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quickSearchCustomerIds(customers, normalizeQuickSearchQuery(c.typed)), c.ids) << c.typed.toStdString();

    auto ana = order(3, QStringLiteral("Ana Lima"), GenericOrderType::delivery);
    ana->customerId = QStringLiteral("ana");
    auto other = order(4, QStringLiteral("Mesa 2"), GenericOrderType::mesa);
    const QString query = normalizeQuickSearchQuery(QStringLiteral("91234"));
    EXPECT_EQ(titles(quickSearchOrders({other, ana}, query, quickSearchCustomerIds(customers, query))),
              QStringList{"Ana Lima #003"});
}

TEST(QuickSearch, AtMostFiveOfEachAndNeverAnInactiveProduct)
{
    QList<GenericOrderPtr> orders;
    for (int i = 1; i <= 6; ++i)
        orders << order(i, QStringLiteral("Mesa %1").arg(i), GenericOrderType::mesa);
    EXPECT_EQ(titles(quickSearchOrders(orders, QStringLiteral("mesa"))),
              (QStringList{"Mesa 1 #001", "Mesa 2 #002", "Mesa 3 #003", "Mesa 4 #004", "Mesa 5 #005"}));

    const QList<Product> products = {product(QStringLiteral("Pizza Calabresa"), false), product(QStringLiteral("Pizza 1"), true),
                                     product(QStringLiteral("Pizza 2"), true), product(QStringLiteral("Pizza 3"), true),
                                     product(QStringLiteral("Pizza 4"), true), product(QStringLiteral("Pizza 5"), true),
                                     product(QStringLiteral("Pizza 6"), true)};
    QStringList names;
    for (const auto& p : quickSearchProducts(products, QStringLiteral("pizza")))
        names << p.name;
    EXPECT_EQ(names, (QStringList{"Pizza 1", "Pizza 2", "Pizza 3", "Pizza 4", "Pizza 5"}));
    EXPECT_TRUE(quickSearchProducts(products, QStringLiteral("calabresa")).isEmpty());
}

class QuickSearchStore : public ::mesavo::test::OrdersStoreFixture {};

// The stored orders are picked in the index, the ones memory holds by their records: both forms must find the
// same orders, upper-case accented labels and characters whose lower case is another letter included.
TEST_F(QuickSearchStore, TheIndexAndTheRecordFormsMatchTheSameOrders)
{
    const QList<GenericOrderPtr> orders = {
        order(7, QStringLiteral("CONCEIÇÃO"), GenericOrderType::mesa),
        order(17, QStringLiteral("Ação"), GenericOrderType::balcao),
        order(70, QStringLiteral("  João  "), GenericOrderType::delivery),
        order(std::nullopt, QString(), GenericOrderType::delivery),
        order(12, QStringLiteral("\u212Aiosk"), GenericOrderType::mesa), // the Kelvin sign, lower-cased to k
        order(5, QStringLiteral("\u0130zmir"), GenericOrderType::mesa),   // a dotted capital I
        order(-3, QStringLiteral("Mesa 4"), GenericOrderType::mesa),
    };
    OrdersRepository(*store).saveNow(orders, {});
    reopen(); // the index is built from the texts at the load
    const struct {
        QString typed;
        QStringList expected; // ids, in stored order
    } cases[] = {
        {QStringLiteral("7"), {"o7", "o17", "o70"}},
        {QStringLiteral("007"), {}},
        {QStringLiteral("ção"), {"o7", "o17"}},
        {QStringLiteral("CONCEIÇÃO"), {"o7"}},
        {QStringLiteral("conceicao"), {"o7"}},
        {QStringLiteral("çã"), {"o7", "o17"}},
        {QStringLiteral("ã"), {"o7", "o17", "o70", "o12", "o5", "o-3"}}, // every "a", the type names' too
        {QStringLiteral("joão"), {"o70"}},
        {QStringLiteral("joao"), {"o70"}},
        {QStringLiteral("balcão"), {"o17"}},
        {QStringLiteral("deli"), {"o70", "o0"}},
        {QStringLiteral("0"), {"o70", "o0"}},
        {QStringLiteral("-3"), {"o-3"}},
        {QStringLiteral("kio"), {"o12"}},
        {QStringLiteral("zmir"), {"o5"}},
        {QStringLiteral("i"), {}}, // filled below from the record form: Qt's lower case of the dotted I decides
        {QStringLiteral("%"), {}},
        {QStringLiteral("_"), {}},
        {QStringLiteral("*"), {}}, // GLOB's own characters are plain characters here
        {QStringLiteral("?"), {}},
        {QStringLiteral("[a]"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const QString query = normalizeQuickSearchQuery(c.typed);
        const OrderSelection selection = quickSearchSelection(query);
        QStringList byRecord;
        for (const auto& o : orders)
            if (selection.matches(*o))
                byRecord << o->id;
        QStringList byIndex;
        store->select(("SELECT id FROM stored_order_index WHERE " + selection.where + " ORDER BY seq").toUtf8().constData(),
                      selection.binds, [&](const QSqlQuery& q) { byIndex << q.value(0).toString(); });
        EXPECT_EQ(byIndex, byRecord);
        if (c.typed != QStringLiteral("i"))
            EXPECT_EQ(byRecord, c.expected);
    }

    // A phone's customers: their orders by the customer id both forms hold, beside the text matches.
    const QString digits = normalizeQuickSearchQuery(QStringLiteral("91234"));
    const OrderSelection byPhone = quickSearchSelection(digits, {QStringLiteral("ana")});
    EXPECT_FALSE(byPhone.matches(*orders[1]));
    orders[1]->customerId = QStringLiteral("ana");
    OrdersRepository(*store).saveNow(orders, {});
    reopen();
    QStringList byIndex;
    store->select(("SELECT id FROM stored_order_index WHERE " + byPhone.where + " ORDER BY seq").toUtf8().constData(),
                  byPhone.binds, [&](const QSqlQuery& q) { byIndex << q.value(0).toString(); });
    EXPECT_EQ(byIndex, QStringList{"o17"});
    EXPECT_TRUE(byPhone.matches(*orders[1]));
}

// Orders memory let go of are still searched, in creation order before memory's, five at most.
TEST_F(QuickSearchStore, StoredOrdersMemoryLetGoOfAreFoundFirstInCreationOrder)
{
    QList<GenericOrderPtr> orders;
    for (int i = 1; i <= 7; ++i)
        orders << order(i, QStringLiteral("Mesa %1").arg(i), GenericOrderType::mesa);
    OrdersRepository repository(*store);
    repository.saveNow(orders, {});
    OrdersStateStore memory;
    memory.orders = orders.mid(3); // Mesa 1 to 3 let go of
    repository.saveNow(memory.orders, {});
    const OrderHistory history(memory, repository);

    EXPECT_EQ(titles(quickSearchOrders(history, QStringLiteral("mesa"))),
              (QStringList{"Mesa 1 #001", "Mesa 2 #002", "Mesa 3 #003", "Mesa 4 #004", "Mesa 5 #005"}));
    EXPECT_EQ(titles(quickSearchOrders(history, QStringLiteral("2"))), QStringList{"Mesa 2 #002"});
    EXPECT_TRUE(quickSearchOrders(history, QString()).isEmpty());
}

} // namespace
} // namespace mesavo::ui
