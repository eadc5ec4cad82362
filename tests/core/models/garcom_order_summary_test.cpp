/*
 * Checks two forms in which orders travel: the summary's JSON, written and read back, and the
 * online order's pizza, whose prices arrive in cents. The summary reader fills in missing optional
 * fields but throws when a required one is absent or a present one has the wrong type. The online
 * reader is just as strict about the shape of a pizza, yet accepts that there is none.
 */
#include "models/garcom_order_summary.h"
#include "models/online_order_snapshot.h"

#include <gtest/gtest.h>

using namespace mesavo;

TEST(GarcomOrderSummary, WireFormRoundTrips)
{
    GarcomOrderSummary s;
    s.id = QStringLiteral("order_1");
    s.label = QStringLiteral("Mesa 3");
    s.type = QStringLiteral("mesa");
    s.status = QStringLiteral("open");
    s.total = 42;
    s.syncVersion = 3;
    s.readyItems = 1;
    s.totalItems = 2;
    s.productionPendingItems = 1;
    const Json j = s.toJson();
    // An unset order number leaves its key out. Amounts are written as floating numbers and counts
    // as integers, which matters because the reader refuses a count such as 2.0.
    EXPECT_FALSE(j.contains("orderNumber"));
    EXPECT_EQ(j["total"].dump(), "42.0");
    EXPECT_EQ(j["readyItems"].dump(), "1");
    EXPECT_EQ(GarcomOrderSummary::fromJson(j), s);
    s.orderNumber = 12;
    EXPECT_EQ(GarcomOrderSummary::fromJson(s.toJson()), s);
}

TEST(GarcomOrderSummary, ReaderDefaultsAndRejections)
{
    const GarcomOrderSummary read =
        GarcomOrderSummary::fromJson(Json::parse(R"({"id": "o", "label": "", "status": "open", "total": 1, "orderNumber": 12.0})"));
    // The order number is the lenient exception: 12.0 is taken as 12.
    EXPECT_EQ(read.orderNumber, 12);
    EXPECT_EQ(read.type, QStringLiteral("balcao"));
    EXPECT_EQ(read.deliveryStatus, QStringLiteral("pending"));
    EXPECT_EQ(read.syncVersion, 1);
    EXPECT_EQ(read.paidNowTotal, 0.0);
    // Apart from the first, which lacks the id, each case is a valid summary with one field of the
    // wrong type. Optional fields may be missing but not wrong.
    const char* rejected[] = {
        R"({"label": "", "status": "open", "total": 1})",
        R"({"id": "o", "label": "", "status": "open", "total": "1"})",
        R"({"id": "o", "label": "", "status": "open", "total": 1, "readyItems": 2.0})",
        R"({"id": "o", "label": "", "status": "open", "total": 1, "type": 1})",
        R"({"id": "o", "label": "", "status": "open", "total": 1, "deliveryFee": "0"})",
    };
    for (const char* json : rejected)
        EXPECT_THROW(GarcomOrderSummary::fromJson(Json::parse(json)), JsonReadError) << json;
}

TEST(OnlineOrderSnapshot, PizzaSelectionFromCents)
{
    const Json online = Json::parse(R"({"categoryId": "c", "variationId": "grande", "pricingRule": "average_flavor",
        "basePriceCents": 4590, "flavors": [{"flavorId": "f", "name": "Calabresa", "fraction": 1, "priceCents": 4590}],
        "border": {"borderId": "b", "name": "Catupiry", "priceCents": 800}})");
    const std::optional<PizzaSelection> s = onlinePizzaSelection(&online);
    ASSERT_TRUE(s);
    // 4590 cents become 45.90, and the border's 800 become 8.
    EXPECT_DOUBLE_EQ(s->basePrice, 45.9);
    EXPECT_DOUBLE_EQ(s->flavors[0].price, 45.9);
    EXPECT_DOUBLE_EQ(s->border->price, 8);
    EXPECT_EQ(s->pricingRule, PizzaPricingRule::averageFlavor);
    // A null pointer means the item carries no pizza and is not an error.
    EXPECT_FALSE(onlinePizzaSelection(nullptr));

    // Nothing is skipped here: a missing flavour list, a price that is text or null, or a flavour
    // or border that isn't an object each throws, as does an array in place of the whole
    // selection.
    for (const char* bad : {R"({"basePriceCents": 1})", R"({"basePriceCents": "1", "flavors": []})",
                            R"({"basePriceCents": 1, "flavors": [1]})", R"({"basePriceCents": 1, "flavors": [{"priceCents": null}]})",
                            R"({"basePriceCents": 1, "flavors": [], "border": 3})", R"([])"}) {
        const Json j = Json::parse(bad);
        EXPECT_THROW(onlinePizzaSelection(&j), JsonReadError) << bad;
    }
    OnlineOrderSnapshot order;
    order.id = QStringLiteral("abc");
    EXPECT_EQ(order.sourceReference(), QStringLiteral("online:abc"));
}
