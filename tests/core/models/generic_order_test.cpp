/*
 * Checks how an order is written to JSON, read back from it, and changed by its lifecycle, history
 * and payment operations. The fixture pins the clock to a fixed time, so stamps taken from it can
 * be compared exactly. Reader tests merge a patch over a small valid object and look at what comes
 * out or is refused, while the round-trip test starts from a richly filled order and compares
 * dumps. Lifecycle tests work on the object in memory, moving the clock by hand and counting
 * listener calls.
 */
#include "models/clock.h"
#include "models/generic_order.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace mesavo;
using namespace std::chrono_literals;

namespace {

const LocalDateTime kNow = LocalDateTime::fromParts(2025, 3, 7, 20, 15, 30, 123);

class GenericOrderTest : public ::testing::Test {
protected:
    // gtest builds a new fixture object for each test, so a clock advanced in one test is back at
    // kNow in the next.
    ScopedManualClock clock{kNow};

    // Returned by value, so a patch merged for one case cannot reach the next. Its createdAt is
    // 19:00 and not the 20:15 of kNow, which lets a fallback to the clock show.
    static Json baseJson()
    {
        return Json::parse(R"({"id": "order_1", "type": "mesa", "label": "Mesa 4", "status": "open",
                               "createdAt": "2025-03-07T19:00:00.000"})");
    }

    // Fills the optional fields, because one left at its default could be lost by both writer and
    // reader without the round trip noticing. A newly stored field needs a value here too.
    // closedAt and deliveredAt stay unset, as the order is still on its way.
    static GenericOrder fullOrder()
    {
        GenericOrder o(QStringLiteral("order_1741378530123"), QStringLiteral("João"), GenericOrderType::delivery,
                       GenericOrderStatus::outForDelivery, DeliveryStatus::outForDelivery,
                       LocalDateTime::fromParts(2025, 3, 7, 19, 1, 2, 345, 678));
        o.orderNumber = 12;
        o.outForDeliveryAt = LocalDateTime::fromParts(2025, 3, 7, 19, 30);
        o.dispatchedAt = o.outForDeliveryAt;
        o.courierName = QStringLiteral("Zé");
        o.courierId = QStringLiteral("c1");
        o.courierNameSnapshot = QStringLiteral("Zé Entregas");
        o.courierCost = 7;
        o.courierAssignedAt = LocalDateTime::fromParts(2025, 3, 7, 19, 20);
        o.dispatchNotes = QStringLiteral("portão azul");
        o.customerId = QStringLiteral("cu1");
        o.discountValue = 5;
        o.serviceFeePercent = 10;
        o.deliveryFee = 8.5;
        o.deliveryAddress = QStringLiteral("Rua A, 10");
        o.cashSessionId = QStringLiteral("1741370000000");
        o.paymentMode = QStringLiteral("split");
        o.sourceReference = QStringLiteral("online:abc");
        o.onlineStatus = QStringLiteral("accepted");
        o.createdBy = QStringLiteral("Ana");
        o.waiterCommissionMemberId = QStringLiteral("waiter_1");
        o.waiterCommissionPercent = 10;
        o.deliveryPaymentInfo = DeliveryPaymentInfo::pending(QStringLiteral("PIX"), 30, std::nullopt);
        // The line has to pass the reader's own filter: stage collectOnDelivery and an amount
        // above 0.01. A paidNow line would be dropped on reading and the dumps would differ.
        o.deliverySettlementPlan = DeliverySettlementPlan{{{QStringLiteral("l1"), QStringLiteral("Dinheiro"), 50,
                                                            DeliverySettlementStage::collectOnDelivery, 100}}};
        o.payments.append(OrderPayment(QStringLiteral("Pix"), 30, Json::parse(R"({"deliverySettlementLineId": "p1"})")));
        o.receivedAmount = 30;
        o.syncVersion = 4;
        OrderHistoryEntry e;
        // Entries store their time as epoch milliseconds, unlike the ISO text of createdAt, so
        // this value stops at milliseconds. Microseconds would not survive the trip.
        e.timestamp = LocalDateTime::fromParts(2025, 3, 7, 19, 1, 2, 345);
        e.action = OrderHistoryAction::paymentAdded;
        e.description = QStringLiteral("Pagamento Pix");
        e.user = QStringLiteral("Ana");
        e.actorType = OrderActorType::waiter;
        e.actorName = QStringLiteral("Ana");
        e.sourceDeviceId = QStringLiteral("dev-1");
        e.actionGroup = QStringLiteral("payment");
        o.history.append(e);
        return o;
    }
};

} // namespace

// Writes, reads and writes again. Equal dumps show that the reader loses nothing the writer emits;
// the direct comparisons below catch a value that is already lost in the first write.
TEST_F(GenericOrderTest, RoundTripsEveryField)
{
    // The second order is nearly bare, so nulls, empty lists and defaults make the same trip as
    // filled values.
    for (const GenericOrder& order : {fullOrder(), GenericOrder(QStringLiteral("o2"), QString(), GenericOrderType::balcao)}) {
        const Json written = order.toJson();
        const GenericOrder read = GenericOrder::fromJson(written);
        // Text is compared because it also shows key order and number form: 10 and 10.0 are equal
        // as JSON values but not as dumps.
        EXPECT_EQ(read.toJson().dump(), written.dump());
        EXPECT_EQ(read.createdAt, order.createdAt); // microseconds survive
        EXPECT_EQ(read.orderNumber, order.orderNumber);
        EXPECT_EQ(read.payments, order.payments);
        EXPECT_EQ(read.history, order.history);
    }
}

TEST_F(GenericOrderTest, WritesKeysInOrderWithNullsAndRealMoney)
{
    GenericOrder order(QStringLiteral("o"), QStringLiteral("M"), GenericOrderType::mesa);
    // An integer assigned to a money field must still come out as a real, "10.0" and not "10".
    order.deliveryFee = 10;
    const Json j = order.toJson();
    std::vector<std::string> keys;
    // Iteration gives the keys in the order they were written, so moving a key in the writer fails
    // this test even when its value is right.
    for (auto it = j.begin(); it != j.end(); ++it)
        keys.push_back(it.key());
    const std::vector<std::string> expected{
        "id", "type", "label", "status", "createdAt", "outForDeliveryAt", "closedAt", "deliveryStatus",
        "dispatchedAt", "deliveredAt", "courierName", "courierId", "courierNameSnapshot", "courierCost",
        "courierAssignedAt", "dispatchNotes", "customerId", "discountValue", "serviceFeePercent", "deliveryFee",
        "deliveryAddress", "cashSessionId", "paymentMode", "sourceReference", "onlineStatus", "receivedAmount",
        "payments", "syncVersion", "createdBy", "waiterCommissionMemberId", "waiterCommissionPercent",
        "deliveryPaymentInfo", "deliverySettlementPlan", "history"};
    EXPECT_EQ(keys, expected); // no "orderNumber" without a number
    EXPECT_TRUE(j["closedAt"].is_null());
    EXPECT_EQ(j["deliveryFee"].dump(), "10.0");
    // The version has to stay an integer in the text: the reader throws on 3.0, as
    // ReaderRejections shows.
    EXPECT_EQ(j["syncVersion"].dump(), "1");
    EXPECT_EQ(j["createdAt"], "2025-03-07T20:15:30.123");
}

// Lists input the reader puts up with by taking a default, zero or none. ReaderRejections holds
// the counterpart, where a wrong type throws; moving a field between the two changes which stored
// orders can be loaded.
TEST_F(GenericOrderTest, ReaderFallbacks)
{
    struct Case {
        const char* name;
        const char* patch; // merged into the base order
        std::function<void(const GenericOrder&)> check;
    };
    // The base order has no deliveryStatus, so the reader derives it from status, even for type
    // mesa: closed reads as delivered. Constructing a closed mesa order gives pending instead, as
    // ConstructedDeliveryStatusFollowsTypeAndStatus checks.
    const Case cases[] = {
        {"closed table order derives delivered", R"({"status": "closed"})",
         [](const GenericOrder& o) { EXPECT_EQ(o.deliveryStatus, DeliveryStatus::delivered); }},
        {"unknown delivery status follows status", R"({"status": "outForDelivery", "deliveryStatus": "lost"})",
         [](const GenericOrder& o) { EXPECT_EQ(o.deliveryStatus, DeliveryStatus::outForDelivery); }},
        {"snapshot falls back to courier name", R"({"courierName": "Zé"})",
         [](const GenericOrder& o) { EXPECT_EQ(o.courierNameSnapshot, QStringLiteral("Zé")); }},
        {"money as text reads 0", R"({"courierCost": "12", "deliveryFee": null})",
         [](const GenericOrder& o) {
             // Text is not converted: "12" gives 0.0 and not 12, the same result as null.
             EXPECT_EQ(o.courierCost, 0.0);
             EXPECT_EQ(o.deliveryFee, 0.0);
         }},
        {"order number truncates", R"({"orderNumber": 7.9})", [](const GenericOrder& o) { EXPECT_EQ(o.orderNumber, 7); }},
        {"order number null is none", R"({"orderNumber": null})",
         [](const GenericOrder& o) { EXPECT_EQ(o.orderNumber, std::nullopt); }},
        {"unknown type and status", R"({"type": "drive", "status": "paused"})",
         [](const GenericOrder& o) {
             EXPECT_EQ(o.type, GenericOrderType::mesa);
             EXPECT_EQ(o.status, GenericOrderStatus::open);
         }},
        {"null label is empty", R"({"label": null})", [](const GenericOrder& o) { EXPECT_EQ(o.label, QString()); }},
        {"unparsable createdAt is the time of reading", R"({"createdAt": "ontem"})",
         [](const GenericOrder& o) { EXPECT_EQ(o.createdAt, kNow); }},
        {"empty or unparsable optional dates are none", R"({"closedAt": "", "deliveredAt": "x"})",
         [](const GenericOrder& o) {
             // Text that cannot be parsed leaves an optional date empty, whereas createdAt needs a
             // value and takes the clock's. A number in closedAt is a different matter and throws.
             EXPECT_FALSE(o.closedAt);
             EXPECT_FALSE(o.deliveredAt);
         }},
        {"courierAssignedAt of another type is none", R"({"courierAssignedAt": 5})",
         [](const GenericOrder& o) { EXPECT_FALSE(o.courierAssignedAt); }},
        {"missing sync version and author", R"({"syncVersion": null, "createdBy": null})",
         [](const GenericOrder& o) {
             EXPECT_EQ(o.syncVersion, 1);
             EXPECT_EQ(o.createdBy, QStringLiteral("Servidor"));
         }},
        {"payments: objects only, lenient fields",
         R"({"payments": [{"method": null, "amount": "3"}, 5, {"method": "Pix", "amount": 2, "metadata": []}]})",
         [](const GenericOrder& o) {
             // Three elements give two payments because the bare 5 is skipped. ASSERT stops here
             // on a wrong size, before the indexing below.
             ASSERT_EQ(o.payments.size(), 2);
             EXPECT_EQ(o.payments[0].method, QStringLiteral("Outro"));
             EXPECT_EQ(o.payments[0].amount, 0.0);
             EXPECT_FALSE(o.payments[1].metadata);
         }},
        {"payments not a list", R"({"payments": {}})", [](const GenericOrder& o) { EXPECT_TRUE(o.payments.isEmpty()); }},
        {"commission percent of another type", R"({"waiterCommissionPercent": "10"})",
         [](const GenericOrder& o) { EXPECT_FALSE(o.waiterCommissionPercent); }},
        {"plan keeps only collect lines above 0.01",
         R"({"deliverySettlementPlan": {"lines": [{"id": "a", "amount": 20, "stage": "paidNow"},
             {"id": "b", "amount": 0.005}, {"id": "c", "amount": 40, "stage": "collectOnDelivery"}]}})",
         [](const GenericOrder& o) {
             ASSERT_TRUE(o.deliverySettlementPlan);
             // Line "a" goes because its stage is paidNow and "b" because 0.005 is not above 0.01,
             // which leaves "c" with 40.
             ASSERT_EQ(o.deliverySettlementPlan->lines.size(), 1);
             EXPECT_EQ(o.deliverySettlementPlan->lines[0].id, QStringLiteral("c"));
         }},
        {"payment info of another type is none", R"({"deliveryPaymentInfo": "paid"})",
         [](const GenericOrder& o) { EXPECT_FALSE(o.deliveryPaymentInfo); }},
    };
    for (const Case& c : cases) {
        // Names the case in failures raised inside its lambda. An ASSERT there returns from the
        // lambda alone, so the loop still runs the remaining cases.
        SCOPED_TRACE(c.name);
        Json j = baseJson();
        // The merge is shallow: a key in the patch replaces the whole base value, and keys the
        // patch does not name stay as they were.
        j.update(Json::parse(c.patch));
        c.check(GenericOrder::fromJson(j));
    }
}

// A value of the wrong type throws for these fields, even where null or bad text is accepted.
// createdAt falls back to the clock for "ontem" but refuses a number, and closedAt refuses 17
// although courierAssignedAt reads 5 as none.
TEST_F(GenericOrderTest, ReaderRejections)
{
    const char* patches[] = {
        R"({"id": 5})",
        R"({"label": 3})",
        R"({"courierName": 1})",
        R"({"paymentMode": true})",
        R"({"createdAt": 1741378530123})",
        R"({"closedAt": 17})",
        R"({"syncVersion": 3.0})",
        R"({"syncVersion": "3"})",
        R"({"deliverySettlementPlan": {"lines": "x"}})",
    };
    for (const char* patch : patches) {
        Json j = baseJson();
        j.update(Json::parse(patch));
        EXPECT_THROW(GenericOrder::fromJson(j), JsonReadError) << patch;
    }
}

// A bad history entry used to make the whole order unreadable, and the order was then dropped at the next
// save. Now the order reads, and the entry goes back to storage exactly as it was, in its place.
TEST_F(GenericOrderTest, UnreadableHistoryEntryIsKeptInPlace)
{
    Json j = baseJson();
    // The middle entry is unreadable because of action 28: HistoryEntryRejections shows that 27
    // still reads. Its "extra" member is there to prove that the raw entry is kept, not rebuilt
    // from known fields.
    j["history"] = Json::parse(R"([
        {"timestamp": 1741378000000, "action": 0, "description": "Pedido criado", "user": "Servidor",
         "actorType": "server", "actorId": null, "actorName": "Servidor", "sourceDeviceId": null, "actionGroup": "order_lifecycle"},
        {"timestamp": 1741378100000, "action": 28, "description": "from a newer version", "user": "x", "extra": [1, 2]},
        {"timestamp": 1741378200000, "action": 12, "description": "Pagamento", "user": "Ana",
         "actorType": "waiter", "actorId": null, "actorName": "Ana", "sourceDeviceId": null, "actionGroup": null}
    ])");
    GenericOrder order = GenericOrder::fromJson(j);
    // Unreadable entries are left out of history, so index 1 here is the third stored entry,
    // action 12.
    ASSERT_EQ(order.history.size(), 2);
    EXPECT_EQ(order.history[1].action, OrderHistoryAction::paymentAdded);
    ASSERT_EQ(order.unreadableHistory.size(), 1);

    Json written = order.toJson();
    // For the whole text to match, the readable entries must also be written with the same key
    // order and with their nulls present.
    EXPECT_EQ(written["history"].dump(), j["history"].dump());

    // Appending must not shift the kept entry. Two readable entries, one unreadable and the new
    // one make four; the kept one stays at index 1 and the new one lands at 3.
    order.addHistoryEntry(OrderHistoryAction::closed, QStringLiteral("Fechado"), QStringLiteral("Ana"));
    written = order.toJson();
    ASSERT_EQ(written["history"].size(), 4u);
    EXPECT_EQ(written["history"][1].dump(), j["history"][1].dump());
    // Actions are stored by number, such as 0, 12, 15 and 27 in these tests. Renumbering the
    // enumerators would change the meaning of stored histories.
    EXPECT_EQ(written["history"][3]["action"], 15);
}

// A single entry is read strictly: timestamp and action must be JSON integers, so 1.0 fails, and
// description and user must be present as text. The order's reader catches such failures entry by
// entry and keeps the raw value.
TEST_F(GenericOrderTest, HistoryEntryRejections)
{
    const char* entries[] = {
        R"({"timestamp": "1741378000000", "action": 0, "description": "d", "user": "u"})",
        R"({"timestamp": 1741378000000.0, "action": 0, "description": "d", "user": "u"})",
        R"({"timestamp": 1741378000000, "action": -1, "description": "d", "user": "u"})",
        R"({"timestamp": 1741378000000, "action": 1.0, "description": "d", "user": "u"})",
        R"({"timestamp": 1741378000000, "action": 0, "description": null, "user": "u"})",
        R"({"timestamp": 1741378000000, "action": 0, "description": "d"})",
    };
    for (const char* entry : entries)
        EXPECT_THROW(OrderHistoryEntry::fromJson(Json::parse(entry)), JsonReadError) << entry;
    // An unknown actorType is softer than an unknown action and reads as unknown. The actor name,
    // device and group may be missing.
    const OrderHistoryEntry e = OrderHistoryEntry::fromJson(
        Json::parse(R"({"timestamp": 1741378000000, "action": 27, "description": "d", "user": "u", "actorType": "robot"})"));
    EXPECT_EQ(e.action, OrderHistoryAction::deliveryAddressChanged);
    EXPECT_EQ(e.actorType, OrderActorType::unknown);
}

// With no delivery status given, the constructor derives it from status for delivery orders, while
// a closed mesa order stays pending. A createdAt that is left out comes from the clock.
TEST_F(GenericOrderTest, ConstructedDeliveryStatusFollowsTypeAndStatus)
{
    EXPECT_EQ(GenericOrder(QStringLiteral("a"), QString(), GenericOrderType::mesa, GenericOrderStatus::closed).deliveryStatus,
              DeliveryStatus::pending);
    EXPECT_EQ(GenericOrder(QStringLiteral("a"), QString(), GenericOrderType::delivery, GenericOrderStatus::closed).deliveryStatus,
              DeliveryStatus::delivered);
    EXPECT_EQ(GenericOrder(QStringLiteral("a"), QString(), GenericOrderType::delivery).createdAt, kNow);
}

TEST_F(GenericOrderTest, LifecycleOperationsNotifyOnlyWhenTheyChangeSomething)
{
    GenericOrder order(QStringLiteral("d"), QString(), GenericOrderType::delivery);
    int notified = 0;
    order.addListener([&notified] { ++notified; });

    order.markOutForDelivery();
    EXPECT_EQ(order.status, GenericOrderStatus::outForDelivery);
    EXPECT_EQ(order.dispatchedAt, kNow);
    // Moves the clock so that the closing time differs from the dispatch time; with equal times a
    // stamp in the wrong field would pass.
    clock.clock().advance(10min);
    order.close();
    EXPECT_EQ(order.closedAt, kNow + 10min);
    EXPECT_EQ(order.deliveredAt, kNow + 10min);
    // Without this step a second close that rewrote closedAt would store the same value and go
    // unnoticed.
    clock.clock().advance(1min);
    order.close(); // already closed: nothing, not even the time
    EXPECT_EQ(order.closedAt, kNow + 10min);
    // Both effective calls set several fields yet notify once, which gives 2. The repeated close
    // adds nothing.
    EXPECT_EQ(notified, 2);

    // Set so the check below can show that reopen clears the delivery dates and closedAt but keeps
    // the courier's assignment time.
    order.courierAssignedAt = kNow;
    order.reopen();
    EXPECT_EQ(order.status, GenericOrderStatus::open);
    EXPECT_FALSE(order.closedAt || order.dispatchedAt || order.deliveredAt || order.outForDeliveryAt);
    EXPECT_EQ(order.deliveryStatus, DeliveryStatus::pending);
    EXPECT_EQ(order.courierAssignedAt, kNow);

    GenericOrder table(QStringLiteral("t"), QString(), GenericOrderType::mesa);
    // Has no effect on a mesa order, since going out for delivery applies to the delivery type.
    table.markOutForDelivery();
    EXPECT_EQ(table.status, GenericOrderStatus::open);
    order.close();
    const auto closedAt = order.closedAt;
    // A closed order is not sent out again by this call; reopen has to come first.
    order.markOutForDelivery();
    EXPECT_EQ(order.status, GenericOrderStatus::closed);
    EXPECT_EQ(order.closedAt, closedAt);

    // A copy does not carry the original's listeners.
    GenericOrder copy = order;
    // The reopen and close above also notified, so the count is compared with its current value
    // and not with a literal.
    const int before = notified;
    copy.incrementVersion();
    EXPECT_EQ(notified, before);
}

// A closed order without closedAt takes its createdAt, here 2 January, and not the clock's 7
// March. The explicit ready status is overruled by closed and becomes delivered.
TEST_F(GenericOrderTest, EnsureClosedAtRepairsLoadedOrders)
{
    GenericOrder order(QStringLiteral("d"), QString(), GenericOrderType::delivery, GenericOrderStatus::closed,
                       DeliveryStatus::ready, LocalDateTime::fromParts(2025, 1, 2, 12, 0));
    order.ensureClosedAt();
    EXPECT_EQ(order.closedAt, order.createdAt);
    EXPECT_EQ(order.deliveryStatus, DeliveryStatus::delivered);
    EXPECT_EQ(order.deliveredAt, order.createdAt);

    // The repair also covers orders that are not closed: preparing contradicts outForDelivery, and
    // the order's status wins.
    GenericOrder route(QStringLiteral("r"), QString(), GenericOrderType::delivery, GenericOrderStatus::outForDelivery,
                       DeliveryStatus::preparing);
    route.ensureClosedAt();
    EXPECT_EQ(route.deliveryStatus, DeliveryStatus::outForDelivery);
}

TEST_F(GenericOrderTest, CreateRecordsTheAuthor)
{
    // The history description is compared as Portuguese text, so the test sets the locale it
    // depends on.
    const test::ScopedLocale locale(QStringLiteral("pt_BR"));
    // No createdBy is given, so the history entry names the server as actor. The id is built from
    // createdAt in epoch milliseconds, which makes it predictable here.
    const GenericOrder server = GenericOrder::create({.createdAt = kNow, .label = QStringLiteral("Mesa 1"), .orderNumber = 3});
    EXPECT_EQ(server.id, QStringLiteral("order_") + QString::number(kNow.toEpochMilliseconds()));
    EXPECT_EQ(server.orderNumber, 3);
    ASSERT_EQ(server.history.size(), 1);
    EXPECT_EQ(server.history[0].actorType, OrderActorType::server);
    EXPECT_EQ(server.history[0].description, QStringLiteral("Pedido criado"));
    EXPECT_EQ(server.history[0].actionGroup, QStringLiteral("order_lifecycle"));

    const GenericOrder waiter = GenericOrder::create({.createdAt = kNow, .createdBy = QStringLiteral("Bia")});
    EXPECT_EQ(waiter.history[0].actorType, OrderActorType::waiter);
    EXPECT_EQ(waiter.history[0].actorName, QStringLiteral("Bia"));
}

// Non-finite amounts would be written as null and read back as 0, and an infinite payment would settle any
// order: they are refused where they enter.
TEST_F(GenericOrderTest, RefusesNonFiniteAmounts)
{
    GenericOrder order(QStringLiteral("o"), QString(), GenericOrderType::balcao);
    EXPECT_THROW(order.addPayment(OrderPayment(QStringLiteral("Pix"), std::nan(""))), std::invalid_argument);
    EXPECT_THROW(order.addPayment(OrderPayment(QStringLiteral("Pix"), INFINITY)), std::invalid_argument);
    EXPECT_THROW(order.setReceived(INFINITY), std::invalid_argument);
    // The refusal comes before the payment is stored, so a throw leaves the list as it was.
    EXPECT_TRUE(order.payments.isEmpty());
    order.addPayment(OrderPayment(QStringLiteral("Pix"), 12.5));
    order.addPayment(OrderPayment(QStringLiteral("Dinheiro"), 7.5));
    EXPECT_DOUBLE_EQ(order.paymentsTotal(), 20.0);
    order.clearPayments();
    // Clearing the payments must leave no received amount behind, or the order would still count
    // money it no longer lists.
    EXPECT_EQ(order.receivedAmount, 0.0);
}
