/*
 * Builds and reads the text messages that a host and its waiter terminals exchange. An encoder
 * starts an object with frame(), adds keys one statement at a time and hands the result to dump(),
 * so the order of the statements is the order on the wire. An optional value that is absent is
 * written as null to keep the key in place; sectorId in print_order is the one that is left out
 * instead. Incoming text goes through tryDecode or tryDecodeKeeping, which turn unusable input
 * into none rather than an exception. The methods share no state and can be called in any order.
 */
#include "lan/local_net_protocol.h"

namespace mesavo::lan {

namespace {

// Puts "type" in before the caller can add anything else, which is what makes it the first key.
// Encoders must therefore start from this object and not from an empty one.
Json frame(const char* type)
{
    Json j = Json::object();
    j["type"] = type;
    return j;
}

// None becomes null and any number stays itself, so an expectedVersion of 0 goes out as 0 and is
// not mistaken for "no version given".
Json intOrNull(const std::optional<int>& value) { return value ? Json(*value) : Json(nullptr); }

// Turns the map into one object with the ids as keys, in the map's own iteration order: a1 with
// count 2 and b4 with count 1 give {"a1":2,"b4":1}. An empty map gives {}, which is not the null
// that encodeAddItem writes when there is no map at all.
Json additionsJson(const Additions& additions)
{
    Json j = Json::object();
    for (const auto& [id, count] : additions)
        j[json::utf8(id)] = count;
    return j;
}

// Works for record types that have toJson(). An empty list gives [] and never null, so a reader
// can loop over the value without a test. Customer is converted with toMap() instead, which is why
// encodeCustomersList has its own loop.
template <typename T>
Json arrayOf(const QList<T>& records)
{
    Json a = Json::array();
    for (const T& r : records)
        a.push_back(r.toJson());
    return a;
}

// Writes the four keys that find an order line, straight after "type" in the item messages that
// use it. The note is part of the search, so noteKey lets update_item_note call it "oldNote" and
// keep it apart from the new text; the other callers pass "note". A missing note or index is
// written as null.
void putItemRef(Json& j, const ItemRef& item, const char* noteKey)
{
    j["orderId"] = json::text(item.orderId);
    j["productId"] = json::text(item.productId);
    j[noteKey] = json::textOrNull(item.note);
    j["itemIndex"] = intOrNull(item.itemIndex);
}

} // namespace

// Last step of the encoders, and also how LocalNetService::logPreview renders a frame after
// masking its PIN. It accepts any JSON value and does not check that a "type" is present.
QString LocalNetProtocol::dump(const Json& frame)
{
    // Invalid UTF-8 cannot come from QString texts; replace keeps a stray byte from throwing anyway.
    return QString::fromStdString(json::compact(frame));
}

// Reads a whole text frame. The caller still has to look at "type" and at each field, since only
// the outer shape is checked here.
std::optional<Json> LocalNetProtocol::tryDecode(const QString& frame)
{
    try {
        auto parsed = json::parse(frame.toStdString());
        // Valid JSON is not enough: [1,2] and 5 both parse, but callers look up keys at once, so
        // anything other than an object counts as undecodable.
        if (!parsed || !parsed->is_object())
            return std::nullopt;
        return parsed;
    } catch (...) {
        // Frames come from the network, so every kind of exception ends as none; one that escaped
        // would surface inside a socket's signal handler.
        return std::nullopt;
    }
}

// Takes the same text as tryDecode, but the caller must name each top-level key it is going to
// read, because a key that is not listed is not built. Exceptions become none here too.
std::optional<Json> LocalNetProtocol::tryDecodeKeeping(const QString& frame,
                                                       std::initializer_list<std::string_view> keys)
{
    try {
        return json::parseKeeping(frame.toStdString(), keys);
    } catch (...) {
        return std::nullopt;
    }
}

// Overload resolution picks this one for a QByteArray, so even bytes that hold valid JSON give
// none. Text that arrives as bytes has to be converted to QString before decoding.
std::optional<Json> LocalNetProtocol::tryDecode(const QByteArray&) { return std::nullopt; }

// Plain bytes rather than a JSON frame: port 43210 gives MESAVO_HOST:43210. The port is the one
// the terminal should connect to, so pass the port really bound.
QByteArray LocalNetProtocol::buildAnnouncement(quint16 port)
{
    return QByteArray(kAnnouncementPrefix) + QByteArray::number(port);
}

// Both sides open with a "hello"; "role" tells them apart, "host" here and "garcom" in
// encodeHelloClient. Only the host's hello carries the protocol version.
QString LocalNetProtocol::encodeHelloHost()
{
    Json j = frame("hello");
    j["role"] = "host";
    j["version"] = kProtocolVersion;
    return dump(j);
}

QString LocalNetProtocol::encodePendingApproval() { return dump(frame("pending_approval")); }

// The service sends this with the text "conectado" once a terminal is admitted, before the initial
// data.
QString LocalNetProtocol::encodeAck(const QString& message)
{
    Json j = frame("ack");
    j["message"] = json::text(message);
    return dump(j);
}

// "code" is the fixed value a terminal can branch on, such as UNAUTHORIZED, while "message" is the
// text for people. Changing a code changes the protocol; changing a message does not.
QString LocalNetProtocol::encodeError(const QString& code, const QString& message)
{
    Json j = frame("error");
    j["code"] = json::text(code);
    j["message"] = json::text(message);
    return dump(j);
}

// Sends the complete list given by the caller; with no orders it is written as [] beside the cash
// session flag.
QString LocalNetProtocol::encodeOrdersSnapshot(const QList<GarcomOrderSummary>& orders, bool cashSessionOpen)
{
    Json j = frame("orders_snapshot");
    j["orders"] = arrayOf(orders);
    j["cashSessionOpen"] = cashSessionOpen;
    return dump(j);
}

QString LocalNetProtocol::encodeOrderDetail(const GenericOrder& order, const QList<GenericOrderItem>& items)
{
    Json j = frame("order_detail");
    j["order"] = order.toJson();
    j["items"] = arrayOf(items);
    return dump(j);
}

// Carries the order in full together with its summary, so the terminal can fill both its detail
// view and its list from one answer.
QString LocalNetProtocol::encodeCreateOrderAck(const GenericOrder& order, const QList<GenericOrderItem>& items,
                                               const GarcomOrderSummary& summary)
{
    Json j = frame("create_order_ack");
    j["order"] = order.toJson();
    j["items"] = arrayOf(items);
    j["summary"] = summary.toJson();
    return dump(j);
}

// The pointer is only read during the call and may be null. Items and summary are written in both
// cases, so the message keeps the same top-level keys whether or not the order still exists.
QString LocalNetProtocol::encodeOrderUpdatedAck(const QString& orderId, const GenericOrder* order,
                                                const QList<GenericOrderItem>& items,
                                                const GarcomOrderSummary& summary)
{
    Json j = frame("order_updated_ack");
    if (order) {
        j["order"] = order->toJson();
    } else {
        // With no order and an orderId of "o7" the value becomes {"id":"o7"}. It stays an object,
        // so a reader can go on treating "order" as one. The orderId argument is used in this
        // branch only.
        Json idOnly = Json::object();
        idOnly["id"] = json::text(orderId);
        j["order"] = idOnly;
    }
    j["items"] = arrayOf(items);
    j["summary"] = summary.toJson();
    return dump(j);
}

// Carries a requestId as close_order does, so that an answer can be matched with its request.
// "code" and "message" are written on success as well, with whatever text the caller passes.
QString LocalNetProtocol::encodeCloseOrderAck(const QString& requestId, const QString& orderId, bool success,
                                              const QString& code, const QString& message)
{
    Json j = frame("close_order_ack");
    j["requestId"] = json::text(requestId);
    j["orderId"] = json::text(orderId);
    j["success"] = success;
    j["code"] = json::text(code);
    j["message"] = json::text(message);
    return dump(j);
}

// Picks the product fields for a get_menu answer one by one, so a new Product field does not
// appear here until a line is added. Enums go out in their toStorage() form, and a missing pizza
// configuration or category is written as null.
Json LocalNetProtocol::compactProductJson(const Product& p)
{
    Json j = Json::object();
    j["id"] = json::text(p.id);
    j["name"] = json::text(p.name);
    j["price"] = json::real(p.price);
    j["saleMode"] = json::text(toStorage(p.saleMode));
    j["kind"] = json::text(toStorage(p.kind));
    j["pizzaConfig"] = p.pizzaConfig ? p.pizzaConfig->toJson() : Json(nullptr);
    j["categoryId"] = json::textOrNull(p.categoryId);
    j["active"] = p.active;
    j["additionalCategoryIds"] = json::textArray(p.additionalCategoryIds);
    j["stockTracking"] = p.stockTracking;
    j["stock"] = p.stock;
    j["lowStockThreshold"] = p.lowStockThreshold;
    j["sortOrder"] = p.sortOrder;
    j["quickNotes"] = json::textArray(p.quickNotes);
    return j;
}

// The form only chooses how a product is written. Products are not filtered here: each one in the
// list is sent, so the caller decides which belong in the menu. Categories and sectors have a
// single form.
QString LocalNetProtocol::encodeMenuList(const QList<Category>& categories, const QList<Product>& products,
                                         MenuProductForm form, const QList<ProductionSector>& productionSectors,
                                         const MenuConfig& config)
{
    Json j = frame("menu_list");
    j["categories"] = arrayOf(categories);
    Json list = Json::array();
    for (const Product& p : products)
        list.push_back(form == MenuProductForm::full ? p.toJson() : compactProductJson(p));
    j["products"] = std::move(list);
    j["productionSectors"] = arrayOf(productionSectors);
    // The settings go in a nested "config" object. The field names are repeated by hand, so a new
    // MenuConfig member needs its own line here to reach the terminals.
    Json c = Json::object();
    c["enableStockControl"] = config.enableStockControl;
    c["allowNegativeStock"] = config.allowNegativeStock;
    c["minNegativeStock"] = config.minNegativeStock;
    c["minNegativeWeightStock"] = config.minNegativeWeightStock;
    c["waiterPaymentsEnabled"] = config.waiterPaymentsEnabled;
    j["config"] = std::move(c);
    return dump(j);
}

QString LocalNetProtocol::encodePaymentMethodsList(const QStringList& methods)
{
    Json j = frame("payment_methods_list");
    j["methods"] = json::textArray(methods);
    return dump(j);
}

QString LocalNetProtocol::encodeCustomersList(const QList<Customer>& customers)
{
    Json j = frame("customers_list");
    Json list = Json::array();
    for (const Customer& c : customers)
        list.push_back(c.toMap());
    j["customers"] = std::move(list);
    return dump(j);
}

// An empty phone is written as null, while an empty name or address stays "". encodeCreateCustomer
// does not make this difference and sends an empty phone as "".
QString LocalNetProtocol::encodeCustomerCreated(const QString& id, const QString& name, const QString& address,
                                                const QString& phone)
{
    Json j = frame("customer_created");
    j["id"] = json::text(id);
    j["name"] = json::text(name);
    j["address"] = json::text(address);
    j["phone"] = phone.isEmpty() ? Json(nullptr) : json::text(phone);
    return dump(j);
}

QString LocalNetProtocol::encodeDeliveryCouriersList(const QList<DeliveryCourier>& couriers)
{
    Json j = frame("delivery_couriers_list");
    j["couriers"] = arrayOf(couriers);
    return dump(j);
}

QString LocalNetProtocol::encodeDeliveryCourierCreated(const DeliveryCourier& courier)
{
    Json j = frame("delivery_courier_created");
    j["courier"] = courier.toJson();
    return dump(j);
}

// A terminal without a PIN or name still sends both keys, as null. deviceId is always text, and it
// should stay the same between connections, since the host uses it to recognise a device it
// approved earlier.
QString LocalNetProtocol::encodeHelloClient(const std::optional<QString>& pin, const std::optional<QString>& name,
                                            const QString& deviceId)
{
    Json j = frame("hello");
    j["role"] = "garcom";
    j["pin"] = json::textOrNull(pin);
    j["name"] = json::textOrNull(name);
    j["deviceId"] = json::text(deviceId);
    return dump(j);
}

QString LocalNetProtocol::encodeGetMenu() { return dump(frame("get_menu")); }

QString LocalNetProtocol::encodeGetOrderDetail(const QString& orderId)
{
    Json j = frame("get_order_detail");
    j["orderId"] = json::text(orderId);
    return dump(j);
}

QString LocalNetProtocol::encodeGetCustomers() { return dump(frame("get_customers")); }

QString LocalNetProtocol::encodeGetDeliveryCouriers() { return dump(frame("get_delivery_couriers")); }

// The house number travels in its own key, apart from the address. The customer_created answer has
// neither "number" nor "deliveryFee", so a terminal that needs them must keep what it sent.
QString LocalNetProtocol::encodeCreateCustomer(const QString& name, const QString& address, const QString& number,
                                               const QString& phone, double deliveryFee)
{
    Json j = frame("create_customer");
    j["name"] = json::text(name);
    j["address"] = json::text(address);
    j["number"] = json::text(number);
    j["phone"] = json::text(phone);
    j["deliveryFee"] = json::real(deliveryFee);
    return dump(j);
}

QString LocalNetProtocol::encodeCreateDeliveryCourier(const QString& name, const QString& phone,
                                                      double defaultDeliveryCost, const QString& note, bool active)
{
    Json j = frame("create_delivery_courier");
    j["name"] = json::text(name);
    j["phone"] = json::text(phone);
    j["defaultDeliveryCost"] = json::real(defaultDeliveryCost);
    j["note"] = json::text(note);
    j["active"] = active;
    return dump(j);
}

// All nine fields are written for every order type; those that do not apply are null. A delivery
// fee of zero stays a number, so it differs from a fee that was not given.
QString LocalNetProtocol::encodeCreateOrder(const CreateOrderFields& f)
{
    Json j = frame("create_order");
    j["orderType"] = json::text(toStorage(f.orderType));
    j["label"] = json::text(f.label);
    j["customerId"] = json::textOrNull(f.customerId);
    j["deliveryAddress"] = json::textOrNull(f.deliveryAddress);
    j["deliveryFee"] = json::realOrNull(f.deliveryFee);
    j["courierId"] = json::textOrNull(f.courierId);
    j["courierNameSnapshot"] = json::textOrNull(f.courierNameSnapshot);
    j["courierCost"] = json::realOrNull(f.courierCost);
    j["deviceId"] = json::text(f.deviceId);
    return dump(j);
}

QString LocalNetProtocol::encodeAddItem(const AddItemFields& f)
{
    Json j = frame("add_item");
    j["orderId"] = json::text(f.orderId);
    j["productId"] = json::text(f.productId);
    j["quantity"] = f.quantity;
    j["weightKg"] = json::realOrNull(f.weightKg);
    j["pizzaSelection"] = f.pizzaSelection ? f.pizzaSelection->toJson() : Json(nullptr);
    j["expectedVersion"] = intOrNull(f.expectedVersion);
    // None and an empty map are different on the wire: null when the caller gave no additions, {}
    // when it gave an empty set.
    j["additions"] = f.additions ? additionsJson(*f.additions) : Json(nullptr);
    j["note"] = json::textOrNull(f.note);
    j["deviceId"] = json::text(f.deviceId);
    return dump(j);
}

// expectedVersion is the order version the terminal last saw, or null when it makes no claim. It
// is only passed on here; nothing is compared.
QString LocalNetProtocol::encodeRemoveItem(const ItemRef& item, std::optional<int> expectedVersion,
                                           const QString& deviceId)
{
    Json j = frame("remove_item");
    putItemRef(j, item, "note");
    j["expectedVersion"] = intOrNull(expectedVersion);
    j["deviceId"] = json::text(deviceId);
    return dump(j);
}

// Quantity and weight are both sent, with a null weight when none is given. newQuantity is the
// value itself and not a difference from the present one.
QString LocalNetProtocol::encodeUpdateItemQuantity(const ItemRef& item, int newQuantity,
                                                   std::optional<double> weightKg,
                                                   std::optional<int> expectedVersion, const QString& deviceId)
{
    Json j = frame("update_item_quantity");
    putItemRef(j, item, "note");
    j["newQuantity"] = newQuantity;
    j["weightKg"] = json::realOrNull(weightKg);
    j["expectedVersion"] = intOrNull(expectedVersion);
    j["deviceId"] = json::text(deviceId);
    return dump(j);
}

QString LocalNetProtocol::encodeUpdateItemNote(const ItemRef& item, const QString& newNote,
                                               std::optional<int> expectedVersion, const QString& deviceId)
{
    Json j = frame("update_item_note");
    // The old note must be the one the line has now, because it helps to find the line; the new
    // one follows under its own key.
    putItemRef(j, item, "oldNote");
    j["newNote"] = json::text(newNote);
    j["expectedVersion"] = intOrNull(expectedVersion);
    j["deviceId"] = json::text(deviceId);
    return dump(j);
}

QString LocalNetProtocol::encodeUpdateItemServed(const UpdateItemServedFields& f, std::optional<int> expectedVersion,
                                                 const QString& deviceId)
{
    Json j = frame("update_item_served");
    putItemRef(j, f.item, "note");
    j["served"] = f.served;
    j["saleMode"] = json::text(toStorage(f.saleMode));
    j["pizzaSelection"] = f.pizzaSelection ? f.pizzaSelection->toJson() : Json(nullptr);
    j["weightKg"] = json::realOrNull(f.weightKg);
    j["expectedVersion"] = intOrNull(expectedVersion);
    j["deviceId"] = json::text(deviceId);
    return dump(j);
}

// The whole map is sent rather than the changed entries. An empty map goes out as {}, and there is
// no null form here, unlike in add_item.
QString LocalNetProtocol::encodeUpdateItemAdditions(const ItemRef& item, const Additions& additions,
                                                    std::optional<int> expectedVersion, const QString& deviceId)
{
    Json j = frame("update_item_additions");
    putItemRef(j, item, "note");
    j["additions"] = additionsJson(additions);
    j["expectedVersion"] = intOrNull(expectedVersion);
    j["deviceId"] = json::text(deviceId);
    return dump(j);
}

QString LocalNetProtocol::encodeUpdateOrderAdjustments(const QString& orderId, double discountValue,
                                                       double serviceFeePercent, double deliveryFee)
{
    Json j = frame("update_order_adjustments");
    j["orderId"] = json::text(orderId);
    j["discountValue"] = json::real(discountValue);
    j["serviceFeePercent"] = json::real(serviceFeePercent);
    j["deliveryFee"] = json::real(deliveryFee);
    // This method takes no version, but the key is still written as null, so the message has the
    // same shape as the other order changes.
    j["expectedVersion"] = nullptr;
    return dump(j);
}

QString LocalNetProtocol::encodeAddPayment(const AddPaymentFields& f)
{
    Json j = frame("add_payment");
    j["orderId"] = json::text(f.orderId);
    j["method"] = json::text(f.method);
    j["amount"] = json::real(f.amount);
    // Metadata is arbitrary JSON and is embedded unchanged, not as quoted text; none gives null.
    j["metadata"] = f.metadata ? *f.metadata : Json(nullptr);
    j["expectedVersion"] = intOrNull(f.expectedVersion);
    j["paymentMode"] = json::textOrNull(f.paymentMode);
    j["deviceId"] = json::text(f.deviceId);
    return dump(j);
}

QString LocalNetProtocol::encodeClearPayments(const QString& orderId, std::optional<int> expectedVersion)
{
    Json j = frame("clear_payments");
    j["orderId"] = json::text(orderId);
    j["expectedVersion"] = intOrNull(expectedVersion);
    return dump(j);
}

// The index is written as given, with no range check. As a position shifts when an earlier payment
// is removed, expectedVersion is what ties the index to one state of the order.
QString LocalNetProtocol::encodeRemovePayment(const QString& orderId, int paymentIndex,
                                              std::optional<int> expectedVersion)
{
    Json j = frame("remove_payment");
    j["orderId"] = json::text(orderId);
    j["paymentIndex"] = paymentIndex;
    j["expectedVersion"] = intOrNull(expectedVersion);
    return dump(j);
}

// The requestId comes from the caller and should differ per attempt, as it is the key that
// close_order_ack carries too.
QString LocalNetProtocol::encodeCloseOrder(const QString& orderId, const QString& requestId, const QString& deviceId)
{
    Json j = frame("close_order");
    j["orderId"] = json::text(orderId);
    j["requestId"] = json::text(requestId);
    // A constant null, as in update_order_adjustments: closing makes no claim about the order's
    // version.
    j["expectedVersion"] = nullptr;
    j["deviceId"] = json::text(deviceId);
    return dump(j);
}

QString LocalNetProtocol::encodePrintOrder(const QString& requestId, const QString& orderId,
                                           const std::optional<QString>& deviceId, const QString& mode,
                                           const std::optional<QString>& sectorId)
{
    Json j = frame("print_order");
    j["requestId"] = json::text(requestId);
    j["orderId"] = json::text(orderId);
    j["deviceId"] = json::textOrNull(deviceId);
    j["mode"] = json::text(mode);
    // The key is left out when no sector is chosen, unlike deviceId just above, which becomes
    // null. Writing null here would change the text of a print request without a sector.
    if (sectorId)
        j["sectorId"] = json::text(*sectorId);
    return dump(j);
}

} // namespace mesavo::lan
