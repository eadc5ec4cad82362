/*
 * Translates the order enums to the texts they are stored under and back. Each name table is
 * indexed by the enum's numeric value: nameOf looks a value up and byName searches for a text. The
 * ByName functions give none for an unknown text, while the FromStorage functions that take a text
 * fall back to a fixed value. History actions are the exception, being stored as their number,
 * with the name table serving only for text.
 */
#include "models/order_enums.h"

#include <array>
#include <string_view>

namespace mesavo {

namespace {

// A value outside the table gives an empty text; a negative one becomes a huge index in the cast
// and ends the same way.
template <typename E, std::size_t N>
QString nameOf(E value, const std::array<const char*, N>& names)
{
    const auto i = static_cast<std::size_t>(value);
    return i < N ? QString::fromLatin1(names[i]) : QString();
}

// The match is exact and case-sensitive, so "Mesa" does not find "mesa". The position found
// becomes the enum value.
template <typename E, std::size_t N>
std::optional<E> byName(const QString& name, const std::array<const char*, N>& names)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (name == QLatin1String(names[i]))
            return static_cast<E>(i);
    }
    return std::nullopt;
}

// In all these tables the position is the enum value, so their order must follow the enum's.
// Changing a text makes records stored under the old one unreadable by name.
constexpr std::array<const char*, 3> kOrderTypes{"mesa", "balcao", "delivery"};
constexpr std::array<const char*, 3> kOrderStatuses{"open", "outForDelivery", "closed"};
constexpr std::array<const char*, 5> kDeliveryStatuses{"pending", "preparing", "ready", "outForDelivery", "delivered"};
constexpr std::array<const char*, 6> kActorTypes{"server", "waiter", "kitchen", "courier", "system", "unknown"};
constexpr std::array<const char*, 2> kPaymentModes{"normal", "split"};
constexpr std::array<const char*, 3> kServiceFeeModes{"none", "global", "porTipo"};
// A new action needs its name at the matching position. Too many names do not compile, but with
// too few the last entries are silently null pointers.
constexpr std::array<const char*, kOrderHistoryActionCount> kHistoryActions{
    "created",           "itemAdded",          "itemRemoved",        "itemQuantityChanged", "itemNoteChanged",
    "itemAdditionsChanged", "itemServed",      "productionQueued",   "productionStarted",   "productionReady",
    "deliveryDispatched", "deliveryDelivered", "paymentAdded",       "paymentRemoved",      "outForDelivery",
    "closed",            "reopened",           "discountApplied",    "discountChanged",     "discountRemoved",
    "serviceFeeApplied", "serviceFeeChanged",  "serviceFeeRemoved",  "deliveryFeeApplied",  "deliveryFeeChanged",
    "customerAssigned",  "customerChanged",    "deliveryAddressChanged",
};

} // namespace

QString toStorage(GenericOrderType type) { return nameOf(type, kOrderTypes); }
std::optional<GenericOrderType> genericOrderTypeByName(const QString& name)
{
    return byName<GenericOrderType>(name, kOrderTypes);
}
// A missing name and an unknown one both read as mesa; use genericOrderTypeByName where the
// difference matters.
GenericOrderType genericOrderTypeFromStorage(const std::optional<QString>& name)
{
    return name ? genericOrderTypeByName(*name).value_or(GenericOrderType::mesa) : GenericOrderType::mesa;
}

QString toStorage(GenericOrderStatus status) { return nameOf(status, kOrderStatuses); }
std::optional<GenericOrderStatus> genericOrderStatusByName(const QString& name)
{
    return byName<GenericOrderStatus>(name, kOrderStatuses);
}
// Missing or unknown reads as open, so such an order is not taken for a closed one.
GenericOrderStatus genericOrderStatusFromStorage(const std::optional<QString>& name)
{
    return name ? genericOrderStatusByName(*name).value_or(GenericOrderStatus::open) : GenericOrderStatus::open;
}

QString toStorage(DeliveryStatus status) { return nameOf(status, kDeliveryStatuses); }
std::optional<DeliveryStatus> deliveryStatusByName(const QString& name)
{
    return byName<DeliveryStatus>(name, kDeliveryStatuses);
}

QString toStorage(OrderActorType type) { return nameOf(type, kActorTypes); }
OrderActorType orderActorTypeFromStorage(const std::optional<QString>& name)
{
    return name ? byName<OrderActorType>(*name, kActorTypes).value_or(OrderActorType::unknown) : OrderActorType::unknown;
}

QString toStorage(PaymentMode mode) { return nameOf(mode, kPaymentModes); }
// There is no fallback here: the caller decides what an unknown mode means.
std::optional<PaymentMode> paymentModeByName(const QString& name) { return byName<PaymentMode>(name, kPaymentModes); }

QString toStorage(ServiceFeeMode mode) { return nameOf(mode, kServiceFeeModes); }
ServiceFeeMode serviceFeeModeFromStorage(const std::optional<QString>& name)
{
    return name ? byName<ServiceFeeMode>(*name, kServiceFeeModes).value_or(ServiceFeeMode::none) : ServiceFeeMode::none;
}

// The number itself is stored, so inserting or reordering actions would change the meaning of
// existing records; new ones belong at the end.
int toStorage(OrderHistoryAction action) { return static_cast<int>(action); }
std::optional<OrderHistoryAction> orderHistoryActionFromStorage(qint64 index)
{
    // Checked while still 64 bits wide, so an oversized number cannot be cut down to a valid
    // action by the cast.
    if (index < 0 || index >= kOrderHistoryActionCount)
        return std::nullopt;
    return static_cast<OrderHistoryAction>(index);
}
QString orderHistoryActionName(OrderHistoryAction action) { return nameOf(action, kHistoryActions); }

// Derives a delivery status from the order's status alone, so it never gives preparing or ready:
// an open order is always pending.
DeliveryStatus deliveryStatusForStatus(GenericOrderStatus status)
{
    switch (status) {
    case GenericOrderStatus::closed:
        return DeliveryStatus::delivered;
    case GenericOrderStatus::outForDelivery:
        return DeliveryStatus::outForDelivery;
    // Leaves the switch for the shared return, which also covers a value outside the enum. Having
    // no default lets compilers warn when a status is added.
    case GenericOrderStatus::open:
        break;
    }
    return DeliveryStatus::pending;
}

// Gives texts such as "GenericOrderType.mesa"; a value outside the table leaves only the prefix.
QString diagnosticText(GenericOrderType v) { return QStringLiteral("GenericOrderType.") + toStorage(v); }
QString diagnosticText(GenericOrderStatus v) { return QStringLiteral("GenericOrderStatus.") + toStorage(v); }
QString diagnosticText(DeliveryStatus v) { return QStringLiteral("DeliveryStatus.") + toStorage(v); }
QString diagnosticText(OrderActorType v) { return QStringLiteral("OrderActorType.") + toStorage(v); }
// Uses the name function, since toStorage gives a number for an action.
QString diagnosticText(OrderHistoryAction v) { return QStringLiteral("OrderHistoryAction.") + orderHistoryActionName(v); }
QString diagnosticText(PaymentMode v) { return QStringLiteral("PaymentMode.") + toStorage(v); }
QString diagnosticText(ServiceFeeMode v) { return QStringLiteral("ServiceFeeMode.") + toStorage(v); }

} // namespace mesavo
