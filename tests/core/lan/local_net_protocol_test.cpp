/*
 * Pins the text of protocol frames and what the decoder accepts. Two builder functions pair an
 * encoder's result with the expected JSON, and one parameterized test compares each pair byte for
 * byte, so a change of key order, number form or escaping fails. Flat frames are written out by
 * hand, while frames that carry records take the record's part from its own JSON form. The decoder
 * is then given broken, non-object and binary input, for which it has to return nothing and not
 * throw.
 */
#include "lan/local_net_protocol.h"

#include "models/clock.h"

#include <gtest/gtest.h>

namespace mesavo::lan {
namespace {

// Writes with the encoder's own dump, so expected and actual records follow the same rules for
// reals and non-ASCII text. A golden built from this checks where a record sits in the frame, not
// what the record contains.
QString dumped(const Json& j) { return LocalNetProtocol::dump(j); }

// Both texts are finished before a test runs. The name becomes part of the test's name, so it
// needs letters, digits and underscores only, and must be unique within its table.
struct Golden {
    const char* name;
    QString actual;
    QString expected;
};

class ProtocolGoldenTest : public ::testing::TestWithParam<Golden> {};

TEST_P(ProtocolGoldenTest, FrameMatchesByteForByte)
{
    EXPECT_EQ(GetParam().actual.toStdString(), GetParam().expected.toStdString());
}

PizzaSelection samplePizza()
{
    PizzaSelection p;
    p.categoryId = "pz";
    p.categoryName = "Pizzas";
    p.variationId = "g";
    p.variationName = "Grande";
    p.basePrice = 40;
    p.flavors = {PizzaFlavorSelection{"f1", "Calabresa", 1, 40}};
    return p;
}

// Frames built from plain values. Amounts of money are written as reals even when the argument is
// whole, 5 as 5.0 and 0 as 0.0, while quantities, versions and indexes stay integers.
std::vector<Golden> flatFrames()
{
    using P = LocalNetProtocol;
    Additions additions;
    additions.insert("bacon", 2);
    additions.insert("ovo", 1);
    // One reference with note and index, one without. In the frames the missing parts have to
    // appear as null, not be left out, so the set of keys stays the same.
    const ItemRef ref{"o1", "p1", QStringLiteral("sem sal"), 3};
    const ItemRef bareRef{"o1", "p1", std::nullopt, std::nullopt};
    // Empty and absent are told apart frame by frame. customer_created turns an empty phone into
    // null, but create_customer sends it as empty text. add_item without additions has null, while
    // update_item_additions with none has an empty object. A print order without a sector leaves
    // out sectorId altogether, although its missing deviceId is null. update_item_note calls the
    // reference's note oldNote, since newNote stands beside it.
    return {
        {"hello_host", P::encodeHelloHost(), R"({"type":"hello","role":"host","version":1})"},
        {"pending", P::encodePendingApproval(), R"({"type":"pending_approval"})"},
        {"ack_non_ascii", P::encodeAck("Item adicionado à mesa \"5\""),
         QString::fromUtf8(R"({"type":"ack","message":"Item adicionado à mesa \"5\""})")},
        {"error", P::encodeError("invalid_pin", "PIN incorreto"),
         R"({"type":"error","code":"invalid_pin","message":"PIN incorreto"})"},
        {"close_ack",
         P::encodeCloseOrderAck("close_1_2", "o1", false, "CLOSE_ORDER_FAILED", "Falha ao fechar pedido"),
         R"({"type":"close_order_ack","requestId":"close_1_2","orderId":"o1","success":false,"code":"CLOSE_ORDER_FAILED","message":"Falha ao fechar pedido"})"},
        {"payment_methods", P::encodePaymentMethodsList({"Dinheiro", "Pix", "Crédito"}),
         QString::fromUtf8(R"({"type":"payment_methods_list","methods":["Dinheiro","Pix","Crédito"]})")},
        {"customer_created_empty_phone", P::encodeCustomerCreated("c1", "Ana", "Rua A", ""),
         R"({"type":"customer_created","id":"c1","name":"Ana","address":"Rua A","phone":null})"},
        {"customer_created_phone", P::encodeCustomerCreated("c1", "Ana", "Rua A", "99"),
         R"({"type":"customer_created","id":"c1","name":"Ana","address":"Rua A","phone":"99"})"},
        {"hello_client", P::encodeHelloClient(QStringLiteral("1234"), QStringLiteral("João"), "dev-1"),
         QString::fromUtf8(R"({"type":"hello","role":"garcom","pin":"1234","name":"João","deviceId":"dev-1"})")},
        {"hello_client_no_pin", P::encodeHelloClient(std::nullopt, std::nullopt, "unknown"),
         R"({"type":"hello","role":"garcom","pin":null,"name":null,"deviceId":"unknown"})"},
        {"get_menu", P::encodeGetMenu(), R"({"type":"get_menu"})"},
        {"get_order_detail", P::encodeGetOrderDetail("o1"), R"({"type":"get_order_detail","orderId":"o1"})"},
        {"get_customers", P::encodeGetCustomers(), R"({"type":"get_customers"})"},
        {"get_couriers", P::encodeGetDeliveryCouriers(), R"({"type":"get_delivery_couriers"})"},
        {"create_customer", P::encodeCreateCustomer("Ana", "Rua A", "10", "", 5),
         R"({"type":"create_customer","name":"Ana","address":"Rua A","number":"10","phone":"","deliveryFee":5.0})"},
        {"create_courier", P::encodeCreateDeliveryCourier("Zé", "", 7.5, "", true),
         QString::fromUtf8(R"({"type":"create_delivery_courier","name":"Zé","phone":"","defaultDeliveryCost":7.5,"note":"","active":true})")},
        {"create_order_delivery",
         P::encodeCreateOrder({GenericOrderType::delivery, "Ana", QStringLiteral("c1"), QStringLiteral("Rua A"), 6.0,
                               QStringLiteral("k1"), QStringLiteral("Zé"), 4.0, "dev-1"}),
         QString::fromUtf8(R"({"type":"create_order","orderType":"delivery","label":"Ana","customerId":"c1","deliveryAddress":"Rua A","deliveryFee":6.0,"courierId":"k1","courierNameSnapshot":"Zé","courierCost":4.0,"deviceId":"dev-1"})")},
        {"create_order_table", P::encodeCreateOrder({GenericOrderType::mesa, "Mesa 4", {}, {}, {}, {}, {}, {}, "d"}),
         R"({"type":"create_order","orderType":"mesa","label":"Mesa 4","customerId":null,"deliveryAddress":null,"deliveryFee":null,"courierId":null,"courierNameSnapshot":null,"courierCost":null,"deviceId":"d"})"},
        {"add_item_plain", P::encodeAddItem({"o1", "p1", 2, {}, {}, 7, {}, {}, "d"}),
         R"({"type":"add_item","orderId":"o1","productId":"p1","quantity":2,"weightKg":null,"pizzaSelection":null,"expectedVersion":7,"additions":null,"note":null,"deviceId":"d"})"},
        {"add_item_weighed", P::encodeAddItem({"o1", "p1", 1, 0.35, {}, {}, additions, QStringLiteral("bem passado"), "d"}),
         R"({"type":"add_item","orderId":"o1","productId":"p1","quantity":1,"weightKg":0.35,"pizzaSelection":null,"expectedVersion":null,"additions":{"bacon":2,"ovo":1},"note":"bem passado","deviceId":"d"})"},
        {"remove_item", P::encodeRemoveItem(ref, 4, "d"),
         R"({"type":"remove_item","orderId":"o1","productId":"p1","note":"sem sal","itemIndex":3,"expectedVersion":4,"deviceId":"d"})"},
        {"update_quantity", P::encodeUpdateItemQuantity(bareRef, 3, 2.0, std::nullopt, "d"),
         R"({"type":"update_item_quantity","orderId":"o1","productId":"p1","note":null,"itemIndex":null,"newQuantity":3,"weightKg":2.0,"expectedVersion":null,"deviceId":"d"})"},
        {"update_note", P::encodeUpdateItemNote(ref, "com gelo", 4, "d"),
         R"({"type":"update_item_note","orderId":"o1","productId":"p1","oldNote":"sem sal","itemIndex":3,"newNote":"com gelo","expectedVersion":4,"deviceId":"d"})"},
        {"update_served",
         P::encodeUpdateItemServed({bareRef, true, ProductSaleMode::weight, std::nullopt, 1.25}, 2, "d"),
         R"({"type":"update_item_served","orderId":"o1","productId":"p1","note":null,"itemIndex":null,"served":true,"saleMode":"weight","pizzaSelection":null,"weightKg":1.25,"expectedVersion":2,"deviceId":"d"})"},
        {"update_additions", P::encodeUpdateItemAdditions(ref, additions, 4, "d"),
         R"({"type":"update_item_additions","orderId":"o1","productId":"p1","note":"sem sal","itemIndex":3,"additions":{"bacon":2,"ovo":1},"expectedVersion":4,"deviceId":"d"})"},
        {"update_additions_empty", P::encodeUpdateItemAdditions(bareRef, {}, {}, "d"),
         R"({"type":"update_item_additions","orderId":"o1","productId":"p1","note":null,"itemIndex":null,"additions":{},"expectedVersion":null,"deviceId":"d"})"},
        {"adjustments", P::encodeUpdateOrderAdjustments("o1", 0, 10, 5.5),
         R"({"type":"update_order_adjustments","orderId":"o1","discountValue":0.0,"serviceFeePercent":10.0,"deliveryFee":5.5,"expectedVersion":null})"},
        {"add_payment",
         P::encodeAddPayment({"o1", "Pix", 20, Json::parse(R"({"a":1})"), 3, QStringLiteral("split"), "d"}),
         R"({"type":"add_payment","orderId":"o1","method":"Pix","amount":20.0,"metadata":{"a":1},"expectedVersion":3,"paymentMode":"split","deviceId":"d"})"},
        {"add_payment_bare", P::encodeAddPayment({"o1", "Dinheiro", 0, {}, {}, {}, "d"}),
         R"({"type":"add_payment","orderId":"o1","method":"Dinheiro","amount":0.0,"metadata":null,"expectedVersion":null,"paymentMode":null,"deviceId":"d"})"},
        {"clear_payments", P::encodeClearPayments("o1", 5),
         R"({"type":"clear_payments","orderId":"o1","expectedVersion":5})"},
        {"remove_payment", P::encodeRemovePayment("o1", 0, std::nullopt),
         R"({"type":"remove_payment","orderId":"o1","paymentIndex":0,"expectedVersion":null})"},
        {"close_order", P::encodeCloseOrder("o1", "close_9_1", "d"),
         R"({"type":"close_order","orderId":"o1","requestId":"close_9_1","expectedVersion":null,"deviceId":"d"})"},
        {"print_order_sector", P::encodePrintOrder("print_1_1", "o1", QStringLiteral("d"), "production_sector", QStringLiteral("bar")),
         R"({"type":"print_order","requestId":"print_1_1","orderId":"o1","deviceId":"d","mode":"production_sector","sectorId":"bar"})"},
        {"print_order_no_sector", P::encodePrintOrder("print_1_2", "o1", std::nullopt, "detailed", std::nullopt),
         R"({"type":"print_order","requestId":"print_1_2","orderId":"o1","deviceId":null,"mode":"detailed"})"},
    };
}

// googletest calls flatFrames() while it registers the tests, so the encoders have run before the
// first test body starts.
INSTANTIATE_TEST_SUITE_P(Flat, ProtocolGoldenTest, ::testing::ValuesIn(flatFrames()),
                         [](const auto& info) { return std::string(info.param.name); });

// Frames that carry records: the record's own form is embedded unchanged, after the frame's own keys.
std::vector<Golden> recordFrames()
{
    using P = LocalNetProtocol;
    // Fixes the time at which the order is created. The clock goes out of scope when the table is
    // returned; by then the frames are finished texts and no longer read it.
    ScopedManualClock clock(LocalDateTime::fromParts(2026, 3, 1, 12, 0, 0));
    GenericOrder::CreateArgs args;
    args.createdAt = Clock::now();
    args.label = "Mesa 1";
    args.orderNumber = 12;
    const GenericOrder order = GenericOrder::create(args);
    GenericOrderItem item;
    item.productId = "p1";
    item.quantity = 2;
    item.unitPrice = 8;
    const GarcomOrderSummary summary = GarcomOrderSummary::fromOrder(order);
    // Taken from the same objects that the encoders receive. A new field in a record therefore
    // changes both sides, and the cases built on these three texts still pass.
    const QString o = dumped(order.toJson());
    const QString i = dumped(item.toJson());
    const QString s = dumped(summary.toJson());

    Category category;
    category.id = "c1";
    category.name = "Bebidas";
    // Fields not set here appear in menu_compact with their defaults, for instance saleMode unit,
    // active true and stock 0. That expectation is written out by hand, so changing a default in
    // Product breaks it even if the encoder stays the same.
    Product product;
    product.id = "p1";
    product.name = "Suco";
    product.price = 8;
    product.categoryId = "c1";
    product.quickNotes = {"sem gelo"};
    ProductionSector sector;
    sector.id = "bar";
    sector.name = "Bar";
    // The values are positional; configText below shows which key each one lands on, -5 on
    // minNegativeStock and -1000 on minNegativeWeightStock. Both limits are integers in the frame,
    // without the .0 that amounts get.
    const MenuConfig config{true, false, -5, -1000, true};
    const QString configText = R"({"enableStockControl":true,"allowNegativeStock":false,"minNegativeStock":-5,"minNegativeWeightStock":-1000,"waiterPaymentsEnabled":true})";

    DeliveryCourier courier{"k1", "Zé", "", 4, "", true};
    Customer customer{"c1", "Ana", "Rua A", "10", "", 5};
    PizzaSelection pizza = samplePizza();

    // The id is passed beside the order pointer because the pointer may be null: for the order
    // gone, the frame carries an order object with the id alone, no items, and the summary as
    // given. Empty lists are written as [] and not as null. The full menu embeds each product's
    // own JSON form, whereas the compact one has its own set of keys, spelled out here.
    return {
        {"orders_snapshot", P::encodeOrdersSnapshot({summary}, true),
         R"({"type":"orders_snapshot","orders":[)" + s + R"(],"cashSessionOpen":true})"},
        {"orders_snapshot_empty", P::encodeOrdersSnapshot({}, false),
         R"({"type":"orders_snapshot","orders":[],"cashSessionOpen":false})"},
        {"order_detail", P::encodeOrderDetail(order, {item}),
         R"({"type":"order_detail","order":)" + o + R"(,"items":[)" + i + "]}"},
        {"create_order_ack", P::encodeCreateOrderAck(order, {}, summary),
         R"({"type":"create_order_ack","order":)" + o + R"(,"items":[],"summary":)" + s + "}"},
        {"order_updated_ack", P::encodeOrderUpdatedAck(order.id, &order, {item}, summary),
         R"({"type":"order_updated_ack","order":)" + o + R"(,"items":[)" + i + R"(],"summary":)" + s + "}"},
        {"order_updated_ack_gone", P::encodeOrderUpdatedAck("gone", nullptr, {}, GarcomOrderSummary{.id = "gone", .status = "open"}),
         R"({"type":"order_updated_ack","order":{"id":"gone"},"items":[],"summary":)"
             + dumped(GarcomOrderSummary{.id = "gone", .status = "open"}.toJson()) + "}"},
        {"menu_full", P::encodeMenuList({category}, {product}, MenuProductForm::full, {sector}, config),
         R"({"type":"menu_list","categories":[)" + dumped(category.toJson()) + R"(],"products":[)"
             + dumped(product.toJson()) + R"(],"productionSectors":[)" + dumped(sector.toJson()) + R"(],"config":)"
             + configText + "}"},
        {"menu_compact", P::encodeMenuList({}, {product}, MenuProductForm::compact, {}, config),
         R"({"type":"menu_list","categories":[],"products":[{"id":"p1","name":"Suco","price":8.0,"saleMode":"unit","kind":"standard","pizzaConfig":null,"categoryId":"c1","active":true,"additionalCategoryIds":[],"stockTracking":false,"stock":0,"lowStockThreshold":0,"sortOrder":0,"quickNotes":["sem gelo"]}],"productionSectors":[],"config":)"
             + configText + "}"},
        {"customers_list", P::encodeCustomersList({customer}),
         R"({"type":"customers_list","customers":[)" + dumped(customer.toMap()) + "]}"},
        {"couriers_list", P::encodeDeliveryCouriersList({courier}),
         R"({"type":"delivery_couriers_list","couriers":[)" + dumped(courier.toJson()) + "]}"},
        {"courier_created", P::encodeDeliveryCourierCreated(courier),
         R"({"type":"delivery_courier_created","courier":)" + dumped(courier.toJson()) + "}"},
        {"add_item_pizza", P::encodeAddItem({"o1", "pz1", 1, {}, pizza, {}, {}, {}, "d"}),
         R"({"type":"add_item","orderId":"o1","productId":"pz1","quantity":1,"weightKg":null,"pizzaSelection":)"
             + dumped(pizza.toJson()) + R"(,"expectedVersion":null,"additions":null,"note":null,"deviceId":"d"})"},
    };
}

// The same test body runs for this table; the prefix Records keeps its test names apart from those
// of Flat.
INSTANTIATE_TEST_SUITE_P(Records, ProtocolGoldenTest, ::testing::ValuesIn(recordFrames()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LocalNetProtocol, RecordFormsKeepRealsAndNonAscii)
{
    // The embedded forms follow the frame rules too: money as reals, non-ASCII as is.
    DeliveryCourier courier{"k1", "José", "", 4, "", true};
    const QString frame = LocalNetProtocol::encodeDeliveryCourierCreated(courier);
    EXPECT_TRUE(frame.contains(QString::fromUtf8("José")));
    EXPECT_TRUE(frame.contains(QStringLiteral("4.0")));
    // An escaped é would show up as a backslash followed by u00e9.
    EXPECT_FALSE(frame.contains(QStringLiteral("\\u")));
}

TEST(LocalNetProtocol, ControlCharactersAreEscaped)
{
    // The input has a real line break and a single backslash. In the raw literal the same places
    // are a backslash followed by n, and two backslashes, as JSON requires inside a string.
    EXPECT_EQ(LocalNetProtocol::encodeAck(QStringLiteral("a\nb\\c")).toStdString(),
              R"({"type":"ack","message":"a\nb\\c"})");
}

TEST(LocalNetProtocol, AnnouncementText)
{
    // Unlike the frames, the announcement is plain bytes and not JSON: a fixed prefix, a colon and
    // the number in decimal.
    EXPECT_EQ(LocalNetProtocol::buildAnnouncement(43210), QByteArray("MESAVO_HOST:43210"));
}

struct DecodeCase {
    const char* name;
    QString frame;
    bool decodes;
};

class TryDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(TryDecodeTest, OnlyObjectsDecode)
{
    std::optional<Json> decoded;
    // The result is assigned inside the macro but declared outside it, so the checks below can use
    // it. If the call did throw, decoded would stay empty and the failure would be reported here.
    EXPECT_NO_THROW(decoded = LocalNetProtocol::tryDecode(GetParam().frame));
    EXPECT_EQ(decoded.has_value(), GetParam().decodes);
    if (decoded)
        EXPECT_TRUE(decoded->is_object());
}

// Being valid JSON is not enough: an array, a string, a number and null are refused because a
// message has to be an object. The whole text has to be consumed, so one x after the closing brace
// refuses it. A lone 0xD800 is half of a surrogate pair and has no UTF-8 form. The nested case
// opens 100000 arrays, which could exhaust the stack of a parser that recursed once per level.
INSTANTIATE_TEST_SUITE_P(
    Frames, TryDecodeTest,
    ::testing::Values(DecodeCase{"object", R"({"type":"ping"})", true},
                      DecodeCase{"object_with_blanks", " { \"type\" : \"ping\" } ", true},
                      DecodeCase{"array", R"([{"type":"ping"}])", false},
                      DecodeCase{"bare_string", R"("ping")", false},
                      DecodeCase{"number", "42", false},
                      DecodeCase{"null", "null", false},
                      DecodeCase{"empty", "", false},
                      DecodeCase{"truncated", R"({"type":"hel)", false},
                      DecodeCase{"trailing_garbage", R"({"type":"ping"}x)", false},
                      DecodeCase{"lone_surrogate", QString(QChar(0xD800)) + "{}", false},
                      DecodeCase{"deep_nesting", QString(100000, u'[') + QString(100000, u']'), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LocalNetProtocol, BinaryFramesNeverDecode)
{
    // The same text decodes when it arrives as a QString, so here the type of the frame decides
    // and not its content.
    EXPECT_FALSE(LocalNetProtocol::tryDecode(QByteArray(R"({"type":"ping"})")).has_value());
}

TEST(LocalNetProtocol, DecodedKeysKeepTheirOrder)
{
    // An object that sorted its keys would start with deviceId; type comes first only if the order
    // written by encodeHelloClient survives parsing.
    const auto decoded = LocalNetProtocol::tryDecode(LocalNetProtocol::encodeHelloClient(QStringLiteral("1"), {}, "d"));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->begin().key(), "type");
}

} // namespace
} // namespace mesavo::lan
