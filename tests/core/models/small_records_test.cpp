/*
 * Pins the stored and transmitted forms of several small records, and the rules for reading them
 * back. Most cases write a record, read it again and compare, then feed hand-written JSON to show
 * which gaps get a default and which raise JsonReadError. The exact dumps matter because key
 * names, key order and number formats are part of what is compared. Time-dependent cases fix the
 * clock and the locale first, since the texts and validity checks depend on them. The last case
 * feeds products and waiter connections into one summary and checks its filtering and order.
 */
#include "models/clock.h"
#include "models/customer.h"
#include "models/delivery_courier.h"
#include "models/garcom_update.h"
#include "models/operational_alerts_summary.h"
#include "models/price_history.h"
#include "models/production_sector.h"
#include "models/trusted_device.h"
#include "models/waiter_commission_member.h"
#include "support/test_environment.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace mesavo;
using namespace std::chrono_literals;

TEST(Customer, CompactMap)
{
    const Customer c{QStringLiteral("1"), QStringLiteral("Ana"), QStringLiteral("Rua B"), QStringLiteral("12"),
                     QStringLiteral("9999"), 6};
    // The fee is given as the integer 6 but is written as 6.0, so the field keeps its
    // floating-point form in the map.
    EXPECT_EQ(c.toMap().dump(), R"({"i":"1","n":"Ana","a":"Rua B","nu":"12","p":"9999","df":6.0})");
    EXPECT_EQ(Customer::fromMap(c.toMap()), c);
    // Optional fields are lenient in their own ways: a null name becomes empty, and a fee of the
    // wrong type becomes 0.0 instead of being parsed as 5.
    const Customer lenient = Customer::fromMap(Json::parse(R"({"i": "2", "n": null, "df": "5"})"));
    EXPECT_EQ(lenient.name, QString());
    EXPECT_EQ(lenient.defaultDeliveryFee, 0.0);
    // The id is required, and a phone that is a number is refused, unlike the fee above.
    EXPECT_THROW(Customer::fromMap(Json::parse(R"({"n": "x"})")), JsonReadError);
    EXPECT_THROW(Customer::fromMap(Json::parse(R"({"i": "2", "p": 9})")), JsonReadError);
}

TEST(DeliveryCourier, JsonForm)
{
    const DeliveryCourier c{QStringLiteral("c"), QStringLiteral("Zé"), QString(), 7, QString(), false};
    EXPECT_EQ(DeliveryCourier::fromJson(c.toJson()), c);
    // A record without the active key counts as active, so older or shorter JSON does not switch a
    // courier off.
    EXPECT_TRUE(DeliveryCourier::fromJson(Json::parse(R"({"id": "c"})")).active);
    EXPECT_THROW(DeliveryCourier::fromJson(Json::parse(R"({"active": "no"})")), JsonReadError);
    EXPECT_TRUE(c.copyWith(true).active);
}

TEST(TrustedDevice, ApprovalAge)
{
    const test::ScopedLocale locale(QStringLiteral("pt_BR"));
    const LocalDateTime now = LocalDateTime::fromParts(2025, 3, 7, 12, 0);
    // With the clock fixed, the ages below are exact and the boundary cases cannot drift while the
    // test runs.
    const ScopedManualClock clock(now);
    // Ages are cut down to whole units, not rounded: 23h 59min reads as 23h, and 60min is the
    // first value shown in hours. An approval time five minutes in the future reads the same as
    // one made just now.
    const struct {
        std::chrono::minutes age;
        QString text;
    } cases[] = {
        {0min, QStringLiteral("agora mesmo")},          {-5min, QStringLiteral("agora mesmo")},
        {59min, QString::fromUtf8("há 59min")},          {60min, QString::fromUtf8("há 1h")},
        {23h + 59min, QString::fromUtf8("há 23h")},      {24h, QString::fromUtf8("há 1d")},
    };
    for (const auto& c : cases) {
        const TrustedDevice d{QStringLiteral("d"), QStringLiteral("Tab"), now - c.age, QStringLiteral("10.0.0.5")};
        EXPECT_EQ(d.approvedAgo(), c.text) << c.age.count();
    }
    const TrustedDevice d{QStringLiteral("d"), QStringLiteral("Tab"), now - 2h, QStringLiteral("10.0.0.5")};
    EXPECT_TRUE(d.isValid(3h));
    // The limit is exclusive: an approval exactly two hours old is no longer valid for a two-hour
    // period.
    EXPECT_FALSE(d.isValid(2h));
    EXPECT_EQ(d.renew().lastApprovedAt, now);
}

TEST(TrustedDevice, JsonFormAndIdentity)
{
    // The 250 ms are there to show that the time survives the trip through an integer without
    // losing its fraction of a second.
    const TrustedDevice d{QStringLiteral("d1"), QStringLiteral("Tab"), LocalDateTime::fromParts(2025, 3, 7, 12, 0, 0, 250),
                          QStringLiteral("10.0.0.5"), QStringLiteral("garcom")};
    const Json j = d.toJson();
    EXPECT_TRUE(j["lastApprovedAt"].is_number_integer());
    const TrustedDevice read = TrustedDevice::fromJson(j);
    EXPECT_EQ(read.lastApprovedAt, d.lastApprovedAt);
    // Zero is a legal time and an empty address is accepted; the absent role falls back to garcom.
    // A fractional time, by contrast, is refused below.
    EXPECT_EQ(TrustedDevice::fromJson(Json::parse(R"({"deviceId": "x", "name": "n", "lastApprovedAt": 0, "ipAddress": ""})")).role,
              QStringLiteral("garcom"));
    EXPECT_THROW(TrustedDevice::fromJson(Json::parse(R"({"deviceId": "x", "name": "n", "lastApprovedAt": 1.5, "ipAddress": ""})")),
                 JsonReadError);
    TrustedDevice renamed = d;
    renamed.name = QStringLiteral("Other");
    // Two devices that differ in name are still equal, and the set keeps one of them, so the hash
    // must leave the name out as well.
    EXPECT_EQ(renamed, d);
    EXPECT_EQ(QSet<TrustedDevice>({d, renamed}).size(), 1);
}

TEST(ProductionSectors, StoredListDecoding)
{
    // Absent text, broken JSON, a non-list and a list with one wrongly typed field each give the
    // complete default list, not a partial one.
    EXPECT_EQ(decodeProductionSectors(std::nullopt), defaultProductionSectors());
    EXPECT_EQ(decodeProductionSectors(QStringLiteral("{not json")), defaultProductionSectors());
    EXPECT_EQ(decodeProductionSectors(QStringLiteral("{}")), defaultProductionSectors());
    EXPECT_EQ(decodeProductionSectors(QStringLiteral("[{\"id\": \"a\", \"sortOrder\": \"x\"}]")), defaultProductionSectors());
    // A stored empty list is a valid choice and must not be replaced by the defaults.
    EXPECT_TRUE(decodeProductionSectors(QStringLiteral("[]")).isEmpty());
    // Entries with an empty id or a blank name are skipped without spoiling the rest, so two of
    // the four remain. Sector a has no sortOrder and comes out ahead of b, whose 2.7 is cut to 2.
    const QList<ProductionSector> read = decodeProductionSectors(QStringLiteral(
        R"([{"id": "b", "name": "Bar", "sortOrder": 2.7}, {"id": "", "name": "x"}, {"id": "n", "name": "  "},
            {"id": "a", "name": "Forno", "active": null}])"));
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].id, QStringLiteral("a"));
    EXPECT_TRUE(read[0].active);
    EXPECT_EQ(read[1].sortOrder, 2);
    EXPECT_EQ(decodeProductionSectors(encodeProductionSectors(read)), read);
}

TEST(ProductionSectors, PrinterMapDecoding)
{
    // Empty and null printer ids are dropped, while the number 3 is kept as text.
    const OrderedMap<QString, QString> map =
        decodeSectorPrinterIds(QStringLiteral(R"({"kitchen": "HP", "bar": "", "x": 3, "y": null})"));
    EXPECT_EQ(map.keys(), (QList<QString>{"kitchen", "x"}));
    EXPECT_EQ(map.value(QStringLiteral("x")), QStringLiteral("3"));
    EXPECT_TRUE(decodeSectorPrinterIds(QStringLiteral("[1]")).isEmpty());
    EXPECT_EQ(decodeSectorPrinterIds(encodeSectorPrinterIds(map)), map);
}

TEST(WaiterCommissionMember, NamesAndJson)
{
    // Outer blanks go, inner runs of spaces or tabs shrink to one space, and the letters become
    // lower case.
    EXPECT_EQ(WaiterCommissionMember::normalizeName(QStringLiteral("  Ana   MARIA\tSilva ")), QStringLiteral("ana maria silva"));
    const WaiterCommissionMember m = WaiterCommissionMember::fromJson(
        Json::parse(R"({"id": "waiter_1", "aliases": [" Aninha", "  ", 3], "commissionPercent": 10})"));
    // The blank alias is dropped and the number becomes text, but the leading space of the first
    // alias stays: reading does not trim.
    EXPECT_EQ(m.aliases, (QStringList{" Aninha", "3"}));
    EXPECT_EQ(m.name, QString());
    EXPECT_EQ(WaiterCommissionMember::fromJson(m.toJson()), m);
    EXPECT_THROW(WaiterCommissionMember::fromJson(Json::parse(R"({"aliases": "x"})")), JsonReadError);
    EXPECT_THROW(WaiterCommissionMember::fromJson(Json::parse(R"({"commissionPercent": "10"})")), JsonReadError);
    EXPECT_EQ(m.copyWith(5).commissionPercent, 5.0);
}

TEST(GarcomUpdate, JsonForm)
{
    const GarcomUpdate u{GarcomUpdateType::served, LocalDateTime::fromEpochMilliseconds(1741378530123), std::nullopt, std::nullopt};
    // The two unset optionals are left out of the JSON altogether rather than written as null.
    EXPECT_EQ(u.toJson().dump(), R"({"type":5,"ts":1741378530123})");
    GarcomUpdate full = u;
    full.productId = QStringLiteral("p");
    full.itemIndex = 2;
    EXPECT_EQ(GarcomUpdate::fromJson(full.toJson()), full);
    // Integers must be written as integers: 1.0 fails for the type and the index even though its
    // value is whole. Type 9 is refused as an unknown kind.
    for (const char* bad : {R"({"type": 9, "ts": 1})", R"({"type": 1.0, "ts": 1})", R"({"type": 1, "ts": 1.5})",
                            R"({"type": 1, "ts": 1, "idx": 1.0})"})
        EXPECT_THROW(GarcomUpdate::fromJson(Json::parse(bad)), JsonReadError) << bad;
}

TEST(PriceHistory, JsonForm)
{
    const PriceHistory h{QStringLiteral("h"), QStringLiteral("p"), 10, 12.5, LocalDateTime::fromParts(2025, 3, 7, 9, 0),
                         std::nullopt, QStringLiteral("Ana")};
    // Here the unset reason is written as null, and the whole price 10 is written as 10.0. The
    // time carries milliseconds but no zone.
    EXPECT_EQ(h.toJson().dump(),
              R"({"id":"h","productId":"p","oldPrice":10.0,"newPrice":12.5,"changedAt":"2025-03-07T09:00:00.000","reason":null,"changedBy":"Ana"})");
    EXPECT_EQ(PriceHistory::fromJson(h.toJson()), h);
    // In turn: an unreadable date, a price given as text, and a record without its id.
    for (const char* bad : {R"({"id": "h", "productId": "p", "oldPrice": 1, "newPrice": 2, "changedAt": "x"})",
                            R"({"id": "h", "productId": "p", "oldPrice": "1", "newPrice": 2, "changedAt": "2025-03-07"})",
                            R"({"productId": "p", "oldPrice": 1, "newPrice": 2, "changedAt": "2025-03-07"})"})
        EXPECT_THROW(PriceHistory::fromJson(Json::parse(bad)), JsonReadError) << bad;
}

TEST(OperationalAlerts, StockAndPendingWaiters)
{
    const auto product = [](const char* name, bool tracking, int stock, int threshold) {
        Product p;
        p.id = QString::fromLatin1(name);
        p.name = QString::fromLatin1(name);
        p.stockTracking = tracking;
        p.stock = stock;
        p.lowStockThreshold = threshold;
        return p;
    };
    // The threshold itself counts as low: beta at 3 of 3 is in, Alpha at 4 of 3 is out. Delta has
    // no stock but is not tracked, so it is out too.
    const QList<Product> products{product("beta", true, 3, 3), product("Alpha", true, 4, 3), product("gamma", true, -2, 0),
                                  product("delta", false, 0, 0), product("Epsilon", true, 1, 5)};
    const QList<GarcomClientInfo> clients{{GarcomConnectionState::pending, QStringLiteral("zeca"), QStringLiteral("10.0.0.9")},
                                          {GarcomConnectionState::approved, QStringLiteral("a"), QString()},
                                          {GarcomConnectionState::pending, QString(), QStringLiteral("192.168.0.42")}};
    const OperationalAlertsSummary s = buildOperationalAlertsSummary(clients, true, products, {SupportTicket{}});
    QStringList names;
    for (const Product& p : s.stockAlerts)
        names.append(p.name);
    // Gamma leads with its negative stock. Beta at 3 then precedes Epsilon at 1, so neither the
    // stock count nor a case-sensitive sort of names would give this order.
    EXPECT_EQ(names, (QStringList{"gamma", "beta", "Epsilon"}));
    ASSERT_EQ(s.pendingWaiterDevices.size(), 2);
    // The nameless client is labelled from the last part of its address, and comes first although
    // it was listed after zeca. The approved client is left out.
    EXPECT_EQ(s.pendingWaiterDevices[0].displayName(), QStringLiteral("Garcom 42"));
    EXPECT_TRUE(s.hasAlerts());

    // The same products raise no stock alerts once the flag is false.
    const OperationalAlertsSummary off = buildOperationalAlertsSummary({}, false, products, {});
    EXPECT_TRUE(off.stockAlerts.isEmpty());
    EXPECT_FALSE(off.hasAlerts());
}

