/*
 * Checks how order numbers are repaired, handed out, stored and formatted. The fixture ties one
 * service to one preference store, so a test can plant a counter in the store, call the service
 * and read back what it wrote. Counters are kept per calendar day under the ISO date and carry
 * over between calls on one service, so the order of the calls decides the numbers expected. An
 * orders repository can be plugged in as the source of a day's highest stored number, with the
 * list handed in as the fallback.
 */
#include "state/orders/order_number_service.h"
#include "state/orders/orders_repository.h"
#include "state/store/preference_keys.h"

#include "support/test_environment.h"

#include <gtest/gtest.h>

namespace mesavo {
namespace {

// The default day is 7 March 2025, which is why the counters below sit under "2025-03-07".
GenericOrderPtr orderAt(const QString& id, int hour, std::optional<int> number, int day = 7)
{
    auto order = std::make_shared<GenericOrder>(id, id, GenericOrderType::balcao, GenericOrderStatus::open, std::nullopt,
                                                LocalDateTime::fromParts(2025, 3, day, hour));
    order->orderNumber = number;
    return order;
}

class OrderNumberServiceTest : public ::testing::Test {
protected:
    // Declaration order matters: the store opens a file inside the directory, and the service
    // works on the store, so each is built after what it needs and destroyed before it.
    test::TempDataDir dir;
    PreferenceStore store{dir.filePath(QStringLiteral("prefs.sqlite"))};
    OrderNumberService service{store};
};

TEST_F(OrderNumberServiceTest, ReconcileRepairsDuplicatesAndBadNumbers)
{
    // Two orders share 3. The one created first keeps it although it comes second in the list; the
    // later one gets 4, and 0, not a valid number, becomes 5.
    auto older = orderAt(QStringLiteral("b"), 10, 3);
    auto newer = orderAt(QStringLiteral("a"), 11, 3);
    auto zero = orderAt(QStringLiteral("c"), 12, 0);
    EXPECT_TRUE(service.replaceAndReconcile({}, {newer, older, zero}));
    EXPECT_EQ(older->orderNumber, 3);
    EXPECT_EQ(newer->orderNumber, 4);
    EXPECT_EQ(zero->orderNumber, 5);
    EXPECT_EQ(service.snapshot().value(QStringLiteral("2025-03-07")), 5);
    // A second pass over repaired orders has nothing to change, which the false result reports.
    EXPECT_FALSE(service.reconcile({newer, older, zero}));
}

TEST_F(OrderNumberServiceTest, StoredCounterIsRespected)
{
    // The stored 10 outranks the highest number in use, 2, so the unnumbered order gets 11.
    store.setString(prefkeys::orderNumberSequences, QStringLiteral(R"({"2025-03-07":10})"));
    auto unnumbered = orderAt(QStringLiteral("x"), 9, std::nullopt);
    EXPECT_TRUE(service.initialize({orderAt(QStringLiteral("a"), 8, 1), orderAt(QStringLiteral("b"), 8, 2), unnumbered}));
    EXPECT_EQ(unnumbered->orderNumber, 11);
    EXPECT_EQ(store.getString(prefkeys::orderNumberSequences), QStringLiteral(R"({"2025-03-07":11})"));
    // A new day starts at 1.
    EXPECT_EQ(service.nextNumber(LocalDateTime::fromParts(2025, 3, 8, 0, 5), {}), 1);
    EXPECT_EQ(service.nextNumber(LocalDateTime::fromParts(2025, 3, 7, 23), {}), 12);
    service.clear();
    EXPECT_FALSE(store.contains(prefkeys::orderNumberSequences));
}

// A new number counts the day's stored orders, memory's or not, through the index: the list handed in is
// not looked at while the index is current.
TEST_F(OrderNumberServiceTest, NextNumberReadsTheDaysStoredOrdersThroughTheIndex)
{
    OrdersRepository repository(store);
    // The 50 and the 30 lie just outside 7 March, at 23:00 the day before and 0:00 the day after.
    // A range that leaked over either midnight would show in the next number.
    repository.replaceAll({orderAt(QStringLiteral("a"), 9, 4), orderAt(QStringLiteral("b"), 10, 9),
                           orderAt(QStringLiteral("c"), 23, 50, 6), orderAt(QStringLiteral("d"), 0, 30, 8)},
                          {});
    service.setStoredHighest([&](const LocalDateTime& from, const LocalDateTime& to) {
        return repository.highestNumberBetween(from, to);
    });
    const QList<GenericOrderPtr> memory{orderAt(QStringLiteral("m"), 11, 70)};
    // The highest stored number of the day is 9, hence 10; reading the list would have given 71.
    EXPECT_EQ(service.nextNumber(LocalDateTime::fromParts(2025, 3, 7, 14), memory), 10);
    EXPECT_EQ(service.nextNumber(LocalDateTime::fromParts(2025, 3, 7, 15), memory), 11); // the counter
    EXPECT_EQ(service.nextNumber(LocalDateTime::fromParts(2025, 3, 9, 1), memory), 1);

    // An index that is not current cannot tell: the list is looked at, as before.
    QStringList texts;
    texts << QString::fromStdString(orderAt(QStringLiteral("e"), 8, 6, 10)->toJson().dump());
    PreferenceStore older(dir.filePath(QStringLiteral("older.sqlite")));
    // The text goes straight into the store, past any repository. The answer is then no value at
    // all, which differs from a day known to have no orders.
    older.setStringList(prefkeys::genericOrders, texts);
    OrdersRepository unread(older);
    EXPECT_EQ(unread.highestNumberBetween(LocalDateTime::fromParts(2025, 3, 10), LocalDateTime::fromParts(2025, 3, 11)),
              std::nullopt);
    OrderNumberService scanning(older);
    scanning.setStoredHighest([&](const LocalDateTime& from, const LocalDateTime& to) {
        return unread.highestNumberBetween(from, to);
    });
    EXPECT_EQ(scanning.nextNumber(LocalDateTime::fromParts(2025, 3, 10, 9), {orderAt(QStringLiteral("e"), 8, 6, 10)}), 7);
}

TEST(OrderNumberDecodeTest, StoredValues)
{
    // A fraction is cut to 4, while the negative number and the one held as text are dropped.
    const auto decoded = OrderNumberService::decodeText(QStringLiteral(R"({"a":4.7,"b":-1,"c":"3","d":2})"));
    EXPECT_EQ(decoded.keys(), (QList<QString>{QStringLiteral("a"), QStringLiteral("d")}));
    EXPECT_EQ(decoded.value(QStringLiteral("a")), 4);
    EXPECT_TRUE(OrderNumberService::decodeText(QStringLiteral("not json")).isEmpty());
    EXPECT_EQ(OrderNumberService::format(5), QStringLiteral("005"));
    EXPECT_EQ(OrderNumberService::format(1000), QStringLiteral("1000"));
}

} // namespace
} // namespace mesavo
