#pragma once

#include <QString>
#include <optional>

namespace mesavo {

enum class GenericOrderType { mesa, balcao, delivery };
enum class GenericOrderStatus { open, outForDelivery, closed };
enum class DeliveryStatus { pending, preparing, ready, outForDelivery, delivered };
enum class OrderActorType { server, waiter, kitchen, courier, system, unknown };
// Stored by index: new values may only be appended.
enum class OrderHistoryAction {
    created,
    itemAdded,
    itemRemoved,
    itemQuantityChanged,
    itemNoteChanged,
    itemAdditionsChanged,
    itemServed,
    productionQueued,
    productionStarted,
    productionReady,
    deliveryDispatched,
    deliveryDelivered,
    paymentAdded,
    paymentRemoved,
    outForDelivery,
    closed,
    reopened,
    discountApplied,
    discountChanged,
    discountRemoved,
    serviceFeeApplied,
    serviceFeeChanged,
    serviceFeeRemoved,
    deliveryFeeApplied,
    deliveryFeeChanged,
    customerAssigned,
    customerChanged,
    deliveryAddressChanged,
};
inline constexpr int kOrderHistoryActionCount = 28;
// The order's `paymentMode` text holds these names.
enum class PaymentMode { normal, split };
enum class ServiceFeeMode { none, global, porTipo };

// Stored by name; unknown names fall back as noted.
QString toStorage(GenericOrderType type);
GenericOrderType genericOrderTypeFromStorage(const std::optional<QString>& name); // else mesa
std::optional<GenericOrderType> genericOrderTypeByName(const QString& name);     // exact, or none
QString toStorage(GenericOrderStatus status);
GenericOrderStatus genericOrderStatusFromStorage(const std::optional<QString>& name); // else open
std::optional<GenericOrderStatus> genericOrderStatusByName(const QString& name);
QString toStorage(DeliveryStatus status);
std::optional<DeliveryStatus> deliveryStatusByName(const QString& name);
QString toStorage(OrderActorType type);
OrderActorType orderActorTypeFromStorage(const std::optional<QString>& name); // else unknown
QString toStorage(PaymentMode mode);
std::optional<PaymentMode> paymentModeByName(const QString& name);
QString toStorage(ServiceFeeMode mode);
ServiceFeeMode serviceFeeModeFromStorage(const std::optional<QString>& name); // else none

int toStorage(OrderHistoryAction action);
// No fallback: none for an index outside 0..27.
std::optional<OrderHistoryAction> orderHistoryActionFromStorage(qint64 index);
QString orderHistoryActionName(OrderHistoryAction action);

// Delivery progress implied by an order status: closed → delivered, out for delivery → outForDelivery,
// otherwise pending.
DeliveryStatus deliveryStatusForStatus(GenericOrderStatus status);

// "GenericOrderType.mesa" and so on; for logs only, never stored.
QString diagnosticText(GenericOrderType value);
QString diagnosticText(GenericOrderStatus value);
QString diagnosticText(DeliveryStatus value);
QString diagnosticText(OrderActorType value);
QString diagnosticText(OrderHistoryAction value);
QString diagnosticText(PaymentMode value);
QString diagnosticText(ServiceFeeMode value);

} // namespace mesavo
