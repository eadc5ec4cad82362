/*
 * Holds an order's life cycle, its payments and history, and its stored JSON form. Methods that
 * change the state set their fields first and call notifyListeners last, so listeners see a
 * finished change; ensureClosedAt is the exception and repairs fields without announcing it.
 * toJson, fromJson and sameContent describe the same set of fields and have to be extended
 * together. History entries that cannot be read are kept raw beside the readable ones, so that
 * saving the order again does not lose them.
 */
#include "models/generic_order.h"

#include <atomic>

#include "models/catalogue_access.h"
#include "models/order_amounts.h"
#include "models/clock.h"

#include <cmath>
#include <stdexcept>

namespace mesavo {

namespace {

// Optional stored times: null or "" give none, unparsable text gives none, any other JSON type is refused.
std::optional<LocalDateTime> readOptionalDate(const Json& json, std::string_view key)
{
    const std::optional<QString> text = json::optionalText(json, key);
    if (!text || text->isEmpty())
        return std::nullopt;
    return LocalDateTime::parse(*text);
}

// None is written as null, which readOptionalDate reads back as none.
Json writeDate(const std::optional<LocalDateTime>& value)
{
    return value ? json::text(value->toIsoString()) : Json(nullptr);
}

// Callers run this before touching the order. A NaN or infinite amount would otherwise spread into
// each sum built on it.
void requireFinite(double amount, const char* what)
{
    if (!std::isfinite(amount))
        throw std::invalid_argument(std::string(what) + ": not a finite amount");
}

} // namespace

// Inside the parentheses the names mean the parameters, not the members, so the moved-from id and
// label must not be read again there. A delivery status that is not given follows the order status
// for deliveries and is pending for other types.
GenericOrder::GenericOrder(QString id, QString label, GenericOrderType type, GenericOrderStatus status,
                           std::optional<DeliveryStatus> deliveryStatus, std::optional<LocalDateTime> createdAt)
    : id(std::move(id))
    , type(type)
    , label(std::move(label))
    , status(status)
    , createdAt(createdAt ? *createdAt : Clock::now())
    , deliveryStatus(deliveryStatus ? *deliveryStatus
                                    : (type == GenericOrderType::delivery ? deliveryStatusForStatus(status)
                                                                          : DeliveryStatus::pending))
{
}

GenericOrder GenericOrder::create(const CreateArgs& args, const AppLocalizations& l10n)
{
    // The id comes from the creation time: 1700000000000 milliseconds give "order_1700000000000".
    // The caller's createdAt therefore decides the identity, while the history entry below takes
    // the current clock.
    GenericOrder order(QStringLiteral("order_") + QString::number(args.createdAt.toEpochMilliseconds()), args.label,
                       args.type, GenericOrderStatus::open, std::nullopt, args.createdAt);
    order.orderNumber = args.orderNumber;
    order.createdBy = args.createdBy;
    order.customerId = args.customerId;
    order.deliveryAddress = args.deliveryAddress;
    order.waiterCommissionMemberId = args.waiterCommissionMemberId;
    order.waiterCommissionPercent = args.waiterCommissionPercent;
    order.syncVersion = 1;
    // Only this exact text marks the entry as the server's; any other creator is recorded as a
    // waiter.
    const bool server = args.createdBy == u"Servidor";
    // Appended directly: a new order has no listeners yet, and creation is not a change to announce.
    OrderHistoryEntry entry;
    entry.timestamp = Clock::now();
    entry.action = OrderHistoryAction::created;
    entry.description = l10n.historyDescOrderCreated();
    entry.user = args.createdBy;
    entry.actorType = server ? OrderActorType::server : OrderActorType::waiter;
    entry.actorName = args.createdBy;
    entry.actionGroup = QStringLiteral("order_lifecycle");
    order.history.append(entry);
    return order;
}

GenericOrder GenericOrder::create(const CreateArgs& args) { return create(args, *catalogue::systemLocale()); }

// Closes from any other status. A second call returns early, so closedAt keeps the first closing
// time and listeners are not told twice.
void GenericOrder::close()
{
    if (status == GenericOrderStatus::closed)
        return;
    // Read once, so that closedAt and deliveredAt of a delivery are identical.
    const LocalDateTime now = Clock::now();
    status = GenericOrderStatus::closed;
    closedAt = now;
    if (type == GenericOrderType::delivery) {
        deliveredAt = now;
        deliveryStatus = DeliveryStatus::delivered;
    }
    notifyListeners();
}

namespace {
// Counts reopenings across all orders of the process and starts again at zero with it. Relaxed
// access is enough, because no other data is published through this counter.
std::atomic<quint64> g_reopened{0};
} // namespace

quint64 GenericOrder::reopenedCount() { return g_reopened.load(std::memory_order_relaxed); }

// Brings a closed or dispatched order back to open and clears the times of the stages it went
// through. Payments, history, courier fields and syncVersion stay as they are.
void GenericOrder::reopen()
{
    if (status == GenericOrderStatus::open)
        return;
    // Counted after the early return, so a call on an order that is already open does not add to
    // it.
    g_reopened.fetch_add(1, std::memory_order_relaxed);
    status = GenericOrderStatus::open;
    outForDeliveryAt.reset();
    closedAt.reset();
    if (type == GenericOrderType::delivery) {
        dispatchedAt.reset();
        deliveredAt.reset();
        deliveryStatus = DeliveryStatus::pending;
    }
    notifyListeners();
}

// Ignored without notice unless the order is an open delivery, so a closed order has to be
// reopened first.
void GenericOrder::markOutForDelivery()
{
    if (type != GenericOrderType::delivery || status != GenericOrderStatus::open)
        return;
    const LocalDateTime now = Clock::now();
    status = GenericOrderStatus::outForDelivery;
    // Both times take the same moment.
    outForDeliveryAt = now;
    dispatchedAt = now;
    deliveryStatus = DeliveryStatus::outForDelivery;
    notifyListeners();
}

// Brings the times and delivery status of an order into line with its status. For example, a
// closed delivery created at 10:00, still pending and without times, ends up delivered with
// closedAt and deliveredAt both 10:00. Listeners are not told, and a second call changes nothing
// more.
void GenericOrder::ensureClosedAt()
{
    // Has to come first, since deliveredAt may be copied from closedAt further down.
    if (status == GenericOrderStatus::closed && !closedAt)
        closedAt = createdAt;
    if (type != GenericOrderType::delivery)
        return;
    // Only the stages before dispatch are moved forward; a delivery status already past them is
    // kept.
    if (status == GenericOrderStatus::outForDelivery
        && (deliveryStatus == DeliveryStatus::pending || deliveryStatus == DeliveryStatus::preparing
            || deliveryStatus == DeliveryStatus::ready))
        deliveryStatus = DeliveryStatus::outForDelivery;
    if (status == GenericOrderStatus::closed && deliveryStatus != DeliveryStatus::delivered) {
        deliveryStatus = DeliveryStatus::delivered;
        // A delivery time that was already recorded is kept.
        if (!deliveredAt)
            deliveredAt = closedAt;
    }
}

void GenericOrder::addHistoryEntry(OrderHistoryAction action, const QString& description, const QString& user,
                                   const HistoryOptions& options)
{
    OrderHistoryEntry entry;
    entry.timestamp = Clock::now();
    entry.action = action;
    entry.description = description;
    entry.user = user;
    entry.actorType = options.actorType;
    // Without an actor name of its own the entry shows the user's, so actorName is set either way.
    entry.actorName = options.actorName ? options.actorName : std::optional<QString>(user);
    entry.sourceDeviceId = options.sourceDeviceId;
    entry.actionGroup = options.actionGroup;
    history.append(entry);
    notifyListeners();
}

// The sum is formed in the amount type of paymentsAmount and becomes a double only here.
double GenericOrder::paymentsTotal() const { return paymentsAmount(*this).toReal(); }

void GenericOrder::addPayment(const OrderPayment& payment)
{
    // Both amounts are checked before the append, so a refused payment leaves the order unchanged
    // and announces nothing.
    requireFinite(payment.amount, "amount");
    if (const std::optional<double> cash = payment.cashReceivedAmount())
        requireFinite(*cash, "cashReceivedAmount");
    payments.append(payment);
    notifyListeners();
}

void GenericOrder::clearPayments()
{
    payments.clear();
    // The received amount goes with the payments, or it would refer to payments that are gone.
    receivedAmount = 0;
    notifyListeners();
}

void GenericOrder::setReceived(double amount)
{
    requireFinite(amount, "receivedAmount");
    receivedAmount = amount;
    notifyListeners();
}

// The other changing methods here leave syncVersion alone, so whoever makes a change that should
// count as a new version has to call this as well.
void GenericOrder::incrementVersion()
{
    ++syncVersion;
    notifyListeners();
}

namespace {

// QList copies share their data until one is edited, so comparing the pointers settles an
// untouched copy without walking its elements. The size is compared first, because a difference
// there already decides.
template <typename T>
bool sameList(const QList<T>& a, const QList<T>& b)
{
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

} // namespace

// Keep in step with toJson: a field missing here is an edit the orders store would not notice.
bool GenericOrder::sameContent(const GenericOrder& o) const
{
    // The lists stand last, so a differing plain field ends the comparison before any list is
    // walked. unreadableHistory belongs here because toJson writes it too.
    return id == o.id && orderNumber == o.orderNumber && type == o.type && label == o.label && status == o.status
           && createdAt == o.createdAt && outForDeliveryAt == o.outForDeliveryAt && closedAt == o.closedAt
           && deliveryStatus == o.deliveryStatus && dispatchedAt == o.dispatchedAt && deliveredAt == o.deliveredAt
           && courierName == o.courierName && courierId == o.courierId && courierNameSnapshot == o.courierNameSnapshot
           && courierCost == o.courierCost && courierAssignedAt == o.courierAssignedAt
           && dispatchNotes == o.dispatchNotes && customerId == o.customerId && discountValue == o.discountValue
           && serviceFeePercent == o.serviceFeePercent && deliveryFee == o.deliveryFee
           && deliveryAddress == o.deliveryAddress && cashSessionId == o.cashSessionId && paymentMode == o.paymentMode
           && sourceReference == o.sourceReference && onlineStatus == o.onlineStatus && createdBy == o.createdBy
           && waiterCommissionMemberId == o.waiterCommissionMemberId
           && waiterCommissionPercent == o.waiterCommissionPercent && deliveryPaymentInfo == o.deliveryPaymentInfo
           && deliverySettlementPlan == o.deliverySettlementPlan && receivedAmount == o.receivedAmount
           && syncVersion == o.syncVersion && sameList(payments, o.payments) && sameList(history, o.history)
           && sameList(unreadableHistory, o.unreadableHistory);
}

Json GenericOrder::toJson() const
{
    Json j = Json::object();
    j["id"] = json::text(id);
    // Left out when there is none, unlike the optional fields below, which are written as null.
    if (orderNumber)
        j["orderNumber"] = *orderNumber;
    j["type"] = json::text(toStorage(type));
    j["label"] = json::text(label);
    j["status"] = json::text(toStorage(status));
    j["createdAt"] = json::text(createdAt.toIsoString());
    j["outForDeliveryAt"] = writeDate(outForDeliveryAt);
    j["closedAt"] = writeDate(closedAt);
    j["deliveryStatus"] = json::text(toStorage(deliveryStatus));
    j["dispatchedAt"] = writeDate(dispatchedAt);
    j["deliveredAt"] = writeDate(deliveredAt);
    j["courierName"] = json::textOrNull(courierName);
    j["courierId"] = json::textOrNull(courierId);
    j["courierNameSnapshot"] = json::textOrNull(courierNameSnapshot);
    j["courierCost"] = json::real(courierCost);
    j["courierAssignedAt"] = writeDate(courierAssignedAt);
    j["dispatchNotes"] = json::textOrNull(dispatchNotes);
    j["customerId"] = json::textOrNull(customerId);
    j["discountValue"] = json::real(discountValue);
    j["serviceFeePercent"] = json::real(serviceFeePercent);
    j["deliveryFee"] = json::real(deliveryFee);
    j["deliveryAddress"] = json::textOrNull(deliveryAddress);
    j["cashSessionId"] = json::textOrNull(cashSessionId);
    j["paymentMode"] = json::textOrNull(paymentMode);
    j["sourceReference"] = json::textOrNull(sourceReference);
    j["onlineStatus"] = json::textOrNull(onlineStatus);
    j["receivedAmount"] = json::real(receivedAmount);
    Json paymentList = Json::array();
    for (const OrderPayment& p : payments)
        paymentList.push_back(p.toJson());
    j["payments"] = std::move(paymentList);
    j["syncVersion"] = syncVersion;
    j["createdBy"] = json::text(createdBy);
    j["waiterCommissionMemberId"] = json::textOrNull(waiterCommissionMemberId);
    j["waiterCommissionPercent"] = json::realOrNull(waiterCommissionPercent);
    j["deliveryPaymentInfo"] = deliveryPaymentInfo ? deliveryPaymentInfo->toJson() : Json(nullptr);
    j["deliverySettlementPlan"] = deliverySettlementPlan ? deliverySettlementPlan->toJson() : Json(nullptr);
    // Readable entries and kept unreadable ones, each in its stored place.
    Json historyList = Json::array();
    // Merges two lists by stored position: with "A, damaged, B" stored, history holds A and B and
    // the damaged entry has position 1, so the loop writes A, the raw entry, then B.
    // unreadableHistory must be in ascending position, as fromJson builds it.
    qsizetype next = 0;
    auto raw = unreadableHistory.cbegin();
    const qsizetype total = history.size() + unreadableHistory.size();
    for (qsizetype position = 0; position < total; ++position) {
        // The second condition covers a history that became shorter than the stored positions
        // suggest: the raw entries then follow at the end, and history is not indexed past its
        // size.
        if (raw != unreadableHistory.cend() && (raw->position <= position || next >= history.size())) {
            historyList.push_back(raw->raw);
            ++raw;
        } else {
            historyList.push_back(history[next++].toJson());
        }
    }
    j["history"] = std::move(historyList);
    return j;
}

// Rebuilds an order from its stored form. A bad id refuses the whole order, while many other
// fields fall back to defaults. ensureClosedAt is not called here, so the stored status and times
// come back unrepaired.
GenericOrder GenericOrder::fromJson(const Json& json)
{
    const QString id = json::requireText(json, "id");
    const GenericOrderType type = genericOrderTypeFromStorage(json::optionalTextForm(json, "type"));
    const QString label = json::textOr(json, "label", QString());
    const std::optional<QString> statusName = json::optionalTextForm(json, "status");
    const GenericOrderStatus status = genericOrderStatusFromStorage(statusName);

    // Stays empty when the text is missing or cannot be parsed, and the constructor then takes the
    // current time.
    std::optional<LocalDateTime> createdAt;
    if (const std::optional<QString> text = json::optionalText(json, "createdAt"))
        createdAt = LocalDateTime::parse(*text);

    // A stored delivery status that is unknown follows the stored status, whatever the order type.
    const std::optional<QString> deliveryName = json::optionalTextForm(json, "deliveryStatus");
    // Always set before the constructor runs, so the constructor's own rule by order type does not
    // apply to stored orders.
    std::optional<DeliveryStatus> delivery = deliveryName ? deliveryStatusByName(*deliveryName) : std::nullopt;
    if (!delivery)
        delivery = deliveryStatusForStatus(status);

    GenericOrder order(id, label, type, status, delivery, createdAt);
    // A value that gives no number leaves orderNumber empty, where GarcomOrderSummary::fromJson
    // refuses it.
    if (const std::optional<qint64> number = json::truncatedInteger(json, "orderNumber"))
        order.orderNumber = json::clampToInt(*number);
    order.outForDeliveryAt = readOptionalDate(json, "outForDeliveryAt");
    order.closedAt = readOptionalDate(json, "closedAt");
    order.dispatchedAt = readOptionalDate(json, "dispatchedAt");
    order.deliveredAt = readOptionalDate(json, "deliveredAt");
    order.courierName = json::optionalText(json, "courierName");
    order.courierId = json::optionalText(json, "courierId");
    order.courierNameSnapshot = json::optionalText(json, "courierNameSnapshot");
    // Records without a snapshot take the courier's name as it is stored with them.
    if (!order.courierNameSnapshot)
        order.courierNameSnapshot = order.courierName;
    order.courierCost = json::numberOr(json, "courierCost");
    // More lenient than readOptionalDate: a value that is not a string is ignored instead of
    // refused.
    if (const Json* assigned = json::find(json, "courierAssignedAt"); assigned != nullptr && assigned->is_string()
                                                                       && !assigned->get_ref<const std::string&>().empty())
        order.courierAssignedAt = LocalDateTime::parse(json::fromUtf8(assigned->get_ref<const std::string&>()));
    order.dispatchNotes = json::optionalText(json, "dispatchNotes");
    order.customerId = json::optionalText(json, "customerId");
    order.discountValue = json::numberOr(json, "discountValue");
    order.serviceFeePercent = json::numberOr(json, "serviceFeePercent");
    order.deliveryFee = json::numberOr(json, "deliveryFee");
    order.deliveryAddress = json::optionalText(json, "deliveryAddress");
    order.cashSessionId = json::optionalText(json, "cashSessionId");
    order.paymentMode = json::optionalText(json, "paymentMode");
    order.sourceReference = json::optionalText(json, "sourceReference");
    order.onlineStatus = json::optionalText(json, "onlineStatus");
    order.receivedAmount = json::numberOr(json, "receivedAmount");
    if (const Json* list = json::lenientArray(json, "payments")) {
        for (const Json& element : *list) {
            // Elements that are not objects are dropped and will be missing from the next save. An
            // error inside an object is not caught here, so it refuses the whole order, unlike a
            // damaged history entry.
            if (element.is_object())
                order.payments.append(OrderPayment::fromJson(element));
        }
    }
    order.syncVersion = json::toInt(json::strictOptionalInteger(json, "syncVersion").value_or(1), "syncVersion");
    order.createdBy = json::textOr(json, "createdBy", QStringLiteral("Servidor"));
    order.waiterCommissionMemberId = json::optionalText(json, "waiterCommissionMemberId");
    order.waiterCommissionPercent = json::optionalNumber(json, "waiterCommissionPercent");
    // Anything but an object, including the null toJson writes for none, leaves the field empty.
    // The same holds for the plan below.
    if (const Json* info = json::find(json, "deliveryPaymentInfo"); info != nullptr && info->is_object())
        order.deliveryPaymentInfo = DeliveryPaymentInfo::fromJson(*info);
    if (const Json* plan = json::find(json, "deliverySettlementPlan"); plan != nullptr && plan->is_object())
        order.deliverySettlementPlan = DeliverySettlementPlan::fromJson(*plan);
    if (const Json* list = json::lenientArray(json, "history")) {
        // Counts objects only, since skipped elements are not written back: in "5, A, damaged" the
        // damaged entry gets position 1, its place in the list toJson rebuilds.
        int position = 0;
        for (const Json& element : *list) {
            if (!element.is_object())
                continue;
            // Caught entry by entry, so one damaged record costs neither the order nor the rest of
            // its history. Only JsonReadError is handled; other exceptions pass through.
            try {
                order.history.append(OrderHistoryEntry::fromJson(element));
            } catch (const JsonReadError&) {
                order.unreadableHistory.append({position, element});
            }
            // Advances for readable and unreadable entries alike, which keeps the positions valid
            // for the merged list.
            ++position;
        }
    }
    return order;
}

} // namespace mesavo
