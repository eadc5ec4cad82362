#include "shell/desktop_quick_search.h"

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

QStringList titles(const QList<GenericOrderPtr>& orders)
{
    QStringList out;
    for (const auto& o : orders)
        out << quickSearchOrderTitle(*o) + u' ' + quickSearchOrderSubtitle(*o);
    return out;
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
        {QStringLiteral("7"), {"Mesa 3 #007", "Balcao #017", "João #070"}},
        {QStringLiteral("007"), {}}, // numbers are matched unpadded
        {QStringLiteral("DELI"), {"João #070", "Delivery #000"}},
        {QStringLiteral("balcão"), {}}, // accents are not folded
        {QStringLiteral("balcao"), {"Balcao #017"}},
        {QStringLiteral("   "), {}},
        {QStringLiteral(" mesa 4 "), {"Mesa 4 #012"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(titles(quickSearchOrders(orders, normalizeQuickSearchQuery(c.typed))), c.found) << c.typed.toStdString();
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
        {QStringLiteral("ã"), {"o7", "o17", "o70"}},
        {QStringLiteral("balcão"), {}},
        {QStringLiteral("deli"), {"o70", "o0"}},
        {QStringLiteral("0"), {"o70", "o0"}},
        {QStringLiteral("-3"), {"o-3"}},
        {QStringLiteral("kio"), {"o12"}},
        {QStringLiteral("zmir"), {"o5"}},
        {QStringLiteral("i"), {}}, // filled below from the record form: Qt's lower case of the dotted I decides
        {QStringLiteral("%"), {}},
        {QStringLiteral("_"), {}},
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
