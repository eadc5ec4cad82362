/*
 * Adds, removes and clears payments on an order, sets its delivery settlement plan, and keeps the
 * older delivery payment record in step. The operations look the order up, change it in place,
 * rebuild the older record, raise the version, then notify and save. The older record is derived
 * from payments and plan, so it has to be rebuilt after both have changed. The static helpers work
 * on the order they are given and neither notify nor save.
 */
#include "state/payments/payments_state_facade.h"

#include "l10n/app_localizations.h"
#include "models/catalogue_access.h"
#include "models/delivery_settlement_summary.h"
#include "models/localization_preferences.h"
#include "models/money.h"
#include "models/order_financial_check.h"
#include "state/payments/order_payment_rules.h"
#include "state/state_error.h"
#include "state/state_trace.h"

namespace mesavo {

namespace {
bool isDelivery(const GenericOrder& order) { return order.type == GenericOrderType::delivery; }

QString formatAmount(double amount)
{
    return LocalizationPreferences::currentCurrencyFormat(AppLocale::system()).format(amount);
}
} // namespace

// The stores and services are held by reference and must outlive the facade; the callbacks are
// moved in and owned.
PaymentsStateFacade::PaymentsStateFacade(OrdersStateStore& orders, CashStateStore& cash, TablesStateStore& tables,
                                         SharedPrefsCatalogPersistence& catalogPersistence,
                                         AppStatePersistenceService& persistence, AppStateChangeCoordinator& coordinator,
                                         AppStateSyncService& sync, NotifyFunction notify,
                                         std::function<void()> invalidateCache,
                                         AppStateSyncService::SnapshotBuilder buildSnapshot,
                                         CurrentUserNameProvider currentUserName, TraceFunction trace)
    : m_orders(orders), m_cash(cash), m_tables(tables), m_catalogPersistence(catalogPersistence),
      m_persistence(persistence), m_coordinator(coordinator), m_sync(sync), m_notify(std::move(notify)),
      m_invalidateCache(std::move(invalidateCache)), m_buildSnapshot(std::move(buildSnapshot)),
      m_currentUserName(std::move(currentUserName)), m_trace(std::move(trace))
{
}

// Throws a StateError instead of returning null, so callers use the result without a check.
GenericOrderPtr PaymentsStateFacade::findOrder(const QString& orderId) const
{
    if (auto order = m_orders.orderToChange(orderId))
        return order;
    throw StateError(catalogue::interfaceLanguage()->errorOrderNotFound());
}

void PaymentsStateFacade::notifyOrderChange()
{
    m_coordinator.notifyOrderChange(m_buildSnapshot, m_invalidateCache, m_notify, m_sync);
}

void PaymentsStateFacade::persistOrders() { m_persistence.persistOrders(m_tables.orders, m_orders.orders, m_orders.items); }

void PaymentsStateFacade::persistOrdersLogged()
{
    // The callback captures this, so the facade must still exist when the save runs.
    m_sync.saveInBackground(QStringLiteral("pedidos"), [this] { persistOrders(); });
}

QCoro::Task<> PaymentsStateFacade::addGenericOrderPayment(AddPaymentArgs args)
{
    const auto order = findOrder(args.orderId);
    const auto items = m_orders.items.value(order->id);
    const double receivable = OrderFinancialCheck::evaluate(items, *order).receivableTotal;
    // Plan and receivable are taken before the payment goes in, because
    // consumeDeliverySettlementPlan compares the payment with what was open and planned at that
    // point.
    const auto plan = deliveryPlanForMutation(*order, receivable);
    const auto texts = catalogue::systemLocale();
    // Every check before the first change: a refusal leaves the order as it was.
    const auto addition = OrderPaymentRules::planOrderPaymentAddition(
        OrderFinancialCheck::evaluate(items, *order), args.metadata, args.method, *order, args.paymentModeToLock,
        args.amount, *texts);

    if (addition.paymentModeToLock)
        order->paymentMode = addition.paymentModeToLock;
    // An order keeps the cash session it already has. Otherwise it joins the last session in the
    // list that is not closed, and stays without one if none is open.
    if (!order->cashSessionId) {
        for (auto it = m_cash.sessions.crbegin(); it != m_cash.sessions.crend(); ++it) {
            if (*it && !(*it)->closedAt) {
                order->cashSessionId = (*it)->id;
                break;
            }
        }
    }
    order->addPayment(addition.payment);
    // Runs after addPayment so that the recalculation sees the new payment.
    if (addition.isCashPayment)
        OrderPaymentRules::recalculateOrderReceivedAmount(*order);
    // The plan must shrink before the older record is rebuilt from it on the next line; otherwise
    // the record would still show money to collect that has just been paid.
    consumeDeliverySettlementPlan(*order, plan, args.method, addition.appliedAmount, receivable);
    syncLegacyDeliveryPaymentInfo(*order, items);
    order->incrementVersion();

    GenericOrder::HistoryOptions options;
    // A name of only spaces counts as absent, and the current user is looked up instead. The
    // payment is already on the order while that lookup is awaited; history, notification and save
    // come afterwards.
    QString performer = args.performedBy ? args.performedBy->trimmed() : QString();
    if (!performer.isEmpty()) {
        options.actorType = OrderActorType::waiter;
    } else {
        auto name = m_currentUserName();
        performer = co_await name;
        options.actorType = OrderActorType::unknown;
    }
    options.actorName = performer;
    options.sourceDeviceId = args.sourceDeviceId;
    options.actionGroup = QStringLiteral("payment");
    order->addHistoryEntry(OrderHistoryAction::paymentAdded,
                           catalogue::interfaceLanguage()->historyDescPaymentAdded(
                               args.method, formatAmount(addition.appliedAmount)),
                           performer, options);
    notifyOrderChange();
    persistOrdersLogged();
}

// An unknown order throws, while an index outside the list ends quietly with nothing changed. Both
// parameters are taken by value so they stay valid across the await.
QCoro::Task<> PaymentsStateFacade::removeGenericOrderPayment(QString orderId, int paymentIndex)
{
    const auto order = findOrder(orderId);
    if (paymentIndex < 0 || paymentIndex >= order->payments.size())
        co_return;
    // The copy is needed later for the history text and the cash check. takeAt edits the list
    // directly, so the listeners are told by hand.
    const OrderPayment removed = order->payments.takeAt(paymentIndex);
    order->notifyListeners();

    auto name = m_currentUserName();
    const QString user = co_await name;
    order->addHistoryEntry(OrderHistoryAction::paymentRemoved,
                           catalogue::interfaceLanguage()->historyDescPaymentRemoved(removed.method,
                                                                                     formatAmount(removed.amount)),
                           user);
    if (OrderPaymentRules::isCashPaymentMethod(removed.method))
        OrderPaymentRules::recalculateOrderReceivedAmount(*order);
    syncLegacyDeliveryPaymentInfo(*order, m_orders.items.value(order->id));
    order->incrementVersion();
    notifyOrderChange();
    persistOrders();
    // With the last payment gone the order is no longer bound to "normal" or "split". The save
    // above still held the mode, so a second one stores the order without it.
    if (order->payments.isEmpty()) {
        order->paymentMode.reset();
        order->notifyListeners(); // so the save looks at a closed order too
        persistOrders();
    }
}

void PaymentsStateFacade::clearGenericOrderPayments(const QString& orderId)
{
    const auto order = findOrder(orderId);
    order->clearPayments();
    order->paymentMode.reset();
    // The plan goes before the sync below, which would otherwise build a pending record from it
    // again.
    if (isDelivery(*order)) {
        order->deliveryPaymentInfo.reset();
        order->deliverySettlementPlan.reset();
    }
    syncLegacyDeliveryPaymentInfo(*order, m_orders.items.value(order->id));
    order->incrementVersion();
    notifyOrderChange();
    persistOrdersLogged();
}

void PaymentsStateFacade::setDeliverySettlementPlan(const QString& orderId,
                                                    const std::optional<DeliverySettlementPlan>& plan)
{
    const auto order = findOrder(orderId);
    // Without plan lines, deliveryPlanForMutation falls back to a pending older record, so
    // clearing the plan alone would leave the old arrangement in force.
    order->deliveryPaymentInfo.reset();
    if (plan)
        order->deliverySettlementPlan = plan->normalizedForStorage();
    else
        order->deliverySettlementPlan.reset();
    syncLegacyDeliveryPaymentInfo(*order, m_orders.items.value(order->id));
    order->incrementVersion();
    notifyOrderChange();
    persistOrdersLogged();
}

// An own plan counts only if it has lines. A record that is not "pending", or that asks for a cent
// or less, gives no plan. A pending record without an amount stands for the whole receivable: with
// 45.00 open it becomes one collect-on-delivery line of 45.00.
std::optional<DeliverySettlementPlan> PaymentsStateFacade::deliveryPlanForMutation(const GenericOrder& order,
                                                                                   double receivable)
{
    if (!isDelivery(order))
        return std::nullopt;
    if (order.deliverySettlementPlan && !order.deliverySettlementPlan->lines.isEmpty())
        return order.deliverySettlementPlan->normalizedForStorage();
    const auto& info = order.deliveryPaymentInfo;
    if (!info || info->status != QLatin1String("pending"))
        return std::nullopt;
    const double amount = countedMoney(info->amountToCollect.value_or(receivable));
    if (!exceedsOneCent(amount))
        return std::nullopt;
    DeliverySettlementLine line;
    line.id = QStringLiteral("legacy_collect_on_delivery");
    line.method = info->method.value_or(QStringLiteral("PIX"));
    line.amount = amount;
    line.stage = DeliverySettlementStage::collectOnDelivery;
    line.cashTendered = info->cashAmount;
    DeliverySettlementPlan plan;
    plan.lines.append(line);
    return plan.normalizedForStorage();
}

void PaymentsStateFacade::consumeDeliverySettlementPlan(GenericOrder& order,
                                                        const std::optional<DeliverySettlementPlan>& plan,
                                                        const QString& method, double applied, double receivable)
{
    if (!isDelivery(order) || !plan)
        return;
    QList<DeliverySettlementLine> lines = plan->normalizedForStorage().lines;
    if (lines.isEmpty())
        return;
    double planned = 0;
    for (const auto& line : lines)
        planned += line.amount;
    // With 100.00 receivable and 60.00 planned, 40.00 is unplanned. A payment of 70.00 covers that
    // first and leaves 30.00 to take off the plan; a payment of 40.00 leaves the plan untouched.
    double toPlan = countedMoney(applied - countedMoney(receivable - planned));
    if (!exceedsOneCent(toPlan))
        return;
    order.deliveryPaymentInfo.reset();

    const QString key = method.trimmed().toLower();
    // Takes toPlan off the lines in order. The index moves on only when a line stays, because
    // removeAt shifts the next line into its place. With 30.00 paid by PIX against PIX 20.00 and
    // cash 40.00, the first pass removes the PIX line and the second cuts cash to 30.00.
    const auto pass = [&](bool sameMethodOnly) {
        for (int i = 0; i < lines.size() && exceedsOneCent(toPlan);) {
            auto& line = lines[i];
            if (sameMethodOnly && line.method.trimmed().toLower() != key) {
                ++i;
                continue;
            }
            const double amount = countedMoney(line.amount);
            if (!exceedsOneCent(amount)) {
                lines.removeAt(i);
            } else if (!exceedsOneCent(amount - toPlan)) {
                lines.removeAt(i);
                toPlan = countedMoney(toPlan - amount);
            } else {
                line.amount = countedMoney(amount - toPlan);
                // The tendered cash was noted for the larger amount, so it does not carry over to
                // the reduced line.
                line.cashTendered.reset();
                toPlan = 0;
                ++i;
            }
        }
    };
    // Methods are compared without case or outer spaces. An empty method matches nothing in
    // particular, so it goes straight to the pass over all lines.
    if (!key.isEmpty())
        pass(true);
    pass(false);

    DeliverySettlementPlan rest;
    rest.lines = lines;
    rest = rest.normalizedForStorage();
    // A used-up plan is stored as no plan at all rather than as an empty one.
    if (rest.lines.isEmpty())
        order.deliverySettlementPlan.reset();
    else
        order.deliverySettlementPlan = rest;
}

// Rebuilds the record from scratch, with three outcomes for a delivery order: pending while money
// is to be collected on delivery, paid when money was taken and nothing is left unplanned, and
// none otherwise. Other order types lose any record they hold.
void PaymentsStateFacade::syncLegacyDeliveryPaymentInfo(GenericOrder& order, const QList<GenericOrderItem>& items)
{
    if (!isDelivery(order)) {
        order.deliveryPaymentInfo.reset();
        return;
    }
    const auto summary = DeliverySettlementSummary::fromOrder(order, OrderPaymentRules::grandTotal(order, items));
    if (exceedsOneCent(summary.collectOnDeliveryTotal) && !summary.collectOnDeliveryLines.isEmpty()) {
        // The record has room for one method only. Lines of PIX 20.00 and cash 30.00 become a
        // pending PIX record of 50.00, and the cash figure is left out because it belongs to a
        // single line.
        const auto& first = summary.collectOnDeliveryLines.first();
        const std::optional<double> cash =
            summary.collectOnDeliveryLines.size() == 1 ? first.cashTendered : std::nullopt;
        order.deliveryPaymentInfo = DeliveryPaymentInfo::pending(first.method, summary.collectOnDeliveryTotal, cash);
    } else if (exceedsOneCent(summary.paidNowTotal) && !exceedsOneCent(summary.remainingUnplannedTotal)) {
        order.deliveryPaymentInfo = DeliveryPaymentInfo::paid();
    } else {
        order.deliveryPaymentInfo.reset();
    }
}

} // namespace mesavo
