#pragma once

// The frames of the waiters' network, shared by host and terminal. Every frame is one compact JSON object
// with "type" first and the other keys in a fixed order; peers compare them as text, so the order matters.

#include "models/category.h"
#include "models/customer.h"
#include "models/delivery_courier.h"
#include "models/garcom_order_summary.h"
#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "models/json_read.h"
#include "models/order_enums.h"
#include "models/ordered_map.h"
#include "models/pizza_selection.h"
#include "models/product.h"
#include "models/production_sector.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace mesavo::lan {

inline constexpr quint16 kHostPort = 43210;
inline constexpr quint16 kAnnouncementPort = 43211;
inline constexpr const char* kAnnouncementPrefix = "MESAVO_HOST:";
inline constexpr int kProtocolVersion = 1;
// The answer to an authorised ping, exactly.
inline constexpr const char* kPongFrame = R"({"type":"pong"})";

using Additions = OrderedMap<QString, int>;

// The host's stock and payment settings as terminals read them with the menu.
struct MenuConfig {
    bool enableStockControl = false;
    bool allowNegativeStock = false;
    int minNegativeStock = 0;
    int minNegativeWeightStock = 0; // grams
    bool waiterPaymentsEnabled = true;
};

// Which product form a menu_list carries: every product in full (pushes, initial payload) or the compact
// form of the active ones (the answer to get_menu; the caller filters).
enum class MenuProductForm { full, compact };

struct CreateOrderFields {
    GenericOrderType orderType = GenericOrderType::balcao;
    QString label;
    std::optional<QString> customerId;
    std::optional<QString> deliveryAddress;
    std::optional<double> deliveryFee;
    std::optional<QString> courierId;
    std::optional<QString> courierNameSnapshot;
    std::optional<double> courierCost;
    QString deviceId;
};

struct AddItemFields {
    QString orderId;
    QString productId;
    int quantity = 1;
    std::optional<double> weightKg;
    std::optional<PizzaSelection> pizzaSelection;
    std::optional<int> expectedVersion;
    std::optional<Additions> additions; // none is written as null
    std::optional<QString> note;
    QString deviceId;
};

// The fields that find one line of an order.
struct ItemRef {
    QString orderId;
    QString productId;
    std::optional<QString> note;
    std::optional<int> itemIndex;
};

struct UpdateItemServedFields {
    ItemRef item;
    bool served = false;
    ProductSaleMode saleMode = ProductSaleMode::unit;
    std::optional<PizzaSelection> pizzaSelection;
    std::optional<double> weightKg;
};

struct AddPaymentFields {
    QString orderId;
    QString method;
    double amount = 0;
    std::optional<Json> metadata;
    std::optional<int> expectedVersion;
    std::optional<QString> paymentMode;
    QString deviceId;
};

class LocalNetProtocol {
public:
    LocalNetProtocol() = delete;

    // The compact text of a frame object: no blanks, non-ASCII characters as they are.
    static QString dump(const Json& frame);
    // The frame's JSON object; none for anything that is not a JSON object. Never throws.
    static std::optional<Json> tryDecode(const QString& frame);
    // The same, with only the named top-level members built.
    static std::optional<Json> tryDecodeKeeping(const QString& frame, std::initializer_list<std::string_view> keys);
    // Binary frames are never valid.
    static std::optional<Json> tryDecode(const QByteArray& binaryFrame);

    // "MESAVO_HOST:<port>".
    static QByteArray buildAnnouncement(quint16 port);

    // Host to terminal.
    static QString encodeHelloHost();
    static QString encodePendingApproval();
    static QString encodeAck(const QString& message);
    static QString encodeError(const QString& code, const QString& message);
    static QString encodeOrdersSnapshot(const QList<GarcomOrderSummary>& orders, bool cashSessionOpen);
    static QString encodeOrderDetail(const GenericOrder& order, const QList<GenericOrderItem>& items);
    static QString encodeCreateOrderAck(const GenericOrder& order, const QList<GenericOrderItem>& items,
                                        const GarcomOrderSummary& summary);
    // order null: the order is gone and only its id is written.
    static QString encodeOrderUpdatedAck(const QString& orderId, const GenericOrder* order,
                                         const QList<GenericOrderItem>& items, const GarcomOrderSummary& summary);
    static QString encodeCloseOrderAck(const QString& requestId, const QString& orderId, bool success,
                                       const QString& code, const QString& message);
    static QString encodeMenuList(const QList<Category>& categories, const QList<Product>& products,
                                  MenuProductForm form, const QList<ProductionSector>& productionSectors,
                                  const MenuConfig& config);
    static QString encodePaymentMethodsList(const QStringList& methods);
    static QString encodeCustomersList(const QList<Customer>& customers);
    static QString encodeCustomerCreated(const QString& id, const QString& name, const QString& address,
                                         const QString& phone);
    static QString encodeDeliveryCouriersList(const QList<DeliveryCourier>& couriers);
    static QString encodeDeliveryCourierCreated(const DeliveryCourier& courier);

    // Terminal to host.
    static QString encodeHelloClient(const std::optional<QString>& pin, const std::optional<QString>& name,
                                     const QString& deviceId);
    static QString encodeGetMenu();
    static QString encodeGetOrderDetail(const QString& orderId);
    static QString encodeGetCustomers();
    static QString encodeGetDeliveryCouriers();
    static QString encodeCreateCustomer(const QString& name, const QString& address, const QString& number,
                                        const QString& phone, double deliveryFee);
    static QString encodeCreateDeliveryCourier(const QString& name, const QString& phone,
                                               double defaultDeliveryCost, const QString& note, bool active);
    static QString encodeCreateOrder(const CreateOrderFields& fields);
    static QString encodeAddItem(const AddItemFields& fields);
    static QString encodeRemoveItem(const ItemRef& item, std::optional<int> expectedVersion, const QString& deviceId);
    static QString encodeUpdateItemQuantity(const ItemRef& item, int newQuantity, std::optional<double> weightKg,
                                            std::optional<int> expectedVersion, const QString& deviceId);
    // item.note is the line's current note ("oldNote").
    static QString encodeUpdateItemNote(const ItemRef& item, const QString& newNote,
                                        std::optional<int> expectedVersion, const QString& deviceId);
    static QString encodeUpdateItemServed(const UpdateItemServedFields& fields, std::optional<int> expectedVersion,
                                          const QString& deviceId);
    static QString encodeUpdateItemAdditions(const ItemRef& item, const Additions& additions,
                                             std::optional<int> expectedVersion, const QString& deviceId);
    static QString encodeUpdateOrderAdjustments(const QString& orderId, double discountValue,
                                                double serviceFeePercent, double deliveryFee);
    static QString encodeAddPayment(const AddPaymentFields& fields);
    static QString encodeClearPayments(const QString& orderId, std::optional<int> expectedVersion);
    static QString encodeRemovePayment(const QString& orderId, int paymentIndex, std::optional<int> expectedVersion);
    static QString encodeCloseOrder(const QString& orderId, const QString& requestId, const QString& deviceId);
    static QString encodePrintOrder(const QString& requestId, const QString& orderId,
                                    const std::optional<QString>& deviceId, const QString& mode,
                                    const std::optional<QString>& sectorId);

    // The compact product of a get_menu answer.
    static Json compactProductJson(const Product& product);
};

} // namespace mesavo::lan
