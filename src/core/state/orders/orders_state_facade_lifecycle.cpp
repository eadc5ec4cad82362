/*
 * Creates, closes, reopens, deletes and reprices orders. Each operation changes an order held in
 * the shared m_orders, then tells the screens and the storage through common notify and persist
 * helpers. Waiting for a user name lets other code run, so closing and the two fee updates look
 * the order up again after that wait. Closing is the one operation here that catches a failed save
 * and puts the order back.
 */
#include "state/orders/orders_state_facade.h"

#include "l10n/app_localizations.h"
#include "models/catalogue_access.h"
#include "models/clock.h"
#include "models/localization_preferences.h"
#include "state/app_state_sync_service.h"
#include "state/orders/order_adjustment_service.h"
#include "state/orders/order_lifecycle_service.h"
#include "state/orders/orders_repository.h"
#include "state/state_error.h"

#include <cmath>

namespace mesavo {

namespace {
CashSessionPtr currentSession(const CashStateStore& cash)
{
    // Searched from the end, so the last listed open session wins; null entries are skipped.
    for (auto it = cash.sessions.crbegin(); it != cash.sessions.crend(); ++it)
        if (*it && !(*it)->closedAt)
            return *it;
    return nullptr;
}

// Non-finite amounts are refused; negative ones count as none, as the waiters' host already does.
double adjustmentValue(double value, const AppLocalizations& l10n)
{
    // NaN needs this test because NaN < 0 is false and would pass through below. So -5 gives 0,
    // 7.5 stays 7.5, and NaN or infinity throws.
    if (!std::isfinite(value))
        throw StateError(l10n.errorInvalidAdjustmentValue());
    return value < 0 ? 0 : value;
}
} // namespace

GenericOrderPtr OrdersStateFacade::createGenericOrderFromGarcom(const CreateOrderArgs& args)
{
    auto order = appendNewOrder(args);
    notifyOrderChangeOnly();
    persistOrdersLogged();
    persistOrderNumbersLogged();
    countUsage(QStringLiteral("orders_created"));
    return order;
}

void OrdersStateFacade::persistOrderNumbersLogged()
{
    m_sync.saveInBackground(QStringLiteral("numeracao"), [this] { m_orderNumbers.persist(); });
}

// Leaves notifying and saving to the caller. Without an open cash session it throws before a
// number is taken or the list is touched.
GenericOrderPtr OrdersStateFacade::appendNewOrder(const CreateOrderArgs& args)
{
    if (!currentSession(m_cash))
        throw StateError(appLocalizations()->uiAbraCaixaAntesCriarPedido());
    const auto texts = catalogue::systemLocale();
    // This one reading serves the creation time, the order number, the id search and the session
    // test, so they cannot disagree.
    const LocalDateTime now = Clock::now();
    const int number = m_orderNumbers.nextNumber(now, m_orders.orders);

    GenericOrder::CreateArgs create;
    create.createdAt = now;
    create.createdBy = args.createdBy;
    create.customerId = args.customerId;
    create.deliveryAddress = args.deliveryAddress;
    create.label = args.label;
    create.orderNumber = number;
    create.type = args.type;
    create.waiterCommissionMemberId = args.waiterCommissionMemberId;
    create.waiterCommissionPercent = args.waiterCommissionPercent;
    auto order = std::make_shared<GenericOrder>(GenericOrder::create(create, *texts));
    // Ids come from the creation millisecond: two orders made within one millisecond must not share one,
    // nor a new order the id of a stored one memory does not hold (a clock set back), whose place it would take.
    const auto taken = [this](const QString& id) {
        return m_orders.findOrder(id) || (m_orders.saves && m_orders.saves->isStored(id));
    };
    // With now at 1000 ms and the first id taken, this tries order_1001, then order_1002, until
    // one is free. Only the id moves on; createdAt keeps the real time.
    for (qint64 ms = now.toEpochMilliseconds(); taken(order->id); ++ms)
        order->id = QStringLiteral("order_") + QString::number(ms + 1);

    // Courier and delivery fee arguments are ignored for other order types. A missing fee or cost
    // becomes 0.
    if (args.type == GenericOrderType::delivery) {
        order->deliveryFee = args.deliveryFee.value_or(0);
        order->courierId = args.courierId;
        order->courierNameSnapshot = args.courierNameSnapshot;
        order->courierName = args.courierNameSnapshot;
        order->courierCost = args.courierCost.value_or(0);
        order->courierAssignedAt = args.courierAssignedAt;
    }
    order->serviceFeePercent = m_runtime.getServiceFeeForOrderType(args.type);
    m_orders.orders.append(order);
    // An empty list is filed at once, so linesToChange finds an entry for the new order instead of
    // returning null.
    m_orders.setLines(order->id, {});
    // Searched from the front, unlike currentSession, and the session must have opened strictly
    // before now. When none matches, no session is set here.
    for (const auto& session : m_cash.sessions) {
        if (session && !session->closedAt && session->openedAt < now) {
            order->cashSessionId = session->id;
            break;
        }
    }
    order->addHistoryEntry(OrderHistoryAction::created, texts->historyDescCreatedNetwork(), args.createdBy);
    return order;
}

// The arguments are taken by value because the coroutine can be suspended while the caller's own
// strings go away.
QCoro::Task<> OrdersStateFacade::closeGenericOrder(QString orderId, std::optional<QString> performedBy,
                                                   std::optional<QString> sourceDeviceId, bool intoCurrentSession)
{
    findOrder(orderId); // an unknown order is refused at once
    GenericOrder::HistoryOptions options;
    QString performer;
    // A name of only spaces counts as not given: " Ana " closes as waiter "Ana", while "  " leads
    // to the user lookup and an unknown actor type.
    const QString given = performedBy.value_or(QString()).trimmed();
    if (!given.isEmpty()) {
        performer = given;
        options.actorType = OrderActorType::waiter;
    } else {
        auto userTask = userOrCurrent(std::nullopt);
        performer = co_await userTask;
        options.actorType = OrderActorType::unknown;
    }
    options.actorName = performer;
    options.sourceDeviceId = sourceDeviceId;
    options.actionGroup = QStringLiteral("order_lifecycle");

    // From here on nothing waits: the checks see the order as the close changes it.
    const auto order = findOrder(orderId);
    const auto lines = m_orders.items.value(orderId);
    const auto check = OrderFinancialCheck::evaluate(lines, *order);
    bool paid = false;
    for (const auto& payment : order->payments)
        paid = paid || payment.amount > 0.01;
    // Having no lines is not enough to drop the order: one with a payment of 10.00 is closed
    // normally, so the payment stays on record. Amounts up to 0.01 count as nothing.
    if (lines.isEmpty() && check.grandTotal <= 0.01 && !paid) {
        m_trace(QStringLiteral("[AppState] Removendo pedido vazio ao fechar: ") + orderId);
        // The delete does its own notifying and saving, and the order is not counted as closed.
        deleteGenericOrder(orderId);
        co_return;
    }

    const auto texts = catalogue::systemLocale();
    const auto session = currentSession(m_cash);
    const auto plan = OrderLifecycleService::planOrderClosure(session ? std::optional<QString>(session->id) : std::nullopt,
                                                              check, order->cashSessionId, *texts);
    // Copied before the first change, since the failure path below restores everything from it.
    const GenericOrder before = *order;
    // The open session wins when the caller asks for it, then the plan's choice. With neither, the
    // order keeps the session it had.
    if (intoCurrentSession && session)
        order->cashSessionId = session->id;
    else if (plan.cashSessionId)
        order->cashSessionId = plan.cashSessionId;
    order->close();
    order->addHistoryEntry(plan.action, plan.description, performer, options);

    try {
        // Saved before anyone is notified, so a close that fails to save can still be undone here.
        persistOrders();
    } catch (const std::exception& e) {
        // A close that is not stored did not happen: the order goes back to what it was, open and with its
        // session, so the next "Concluir" is the same close again.
        *order = before;
        // The restore wrote into the same object, which screens may hold, so its own listeners
        // must be told as well as the list's.
        order->notifyListeners();
        notifyOrderChangeOnly();
        warnSwallowedFailure(QStringLiteral("[AppState] Erro ao salvar o fechamento do pedido %1: %2")
                                 .arg(orderId, QString::fromUtf8(e.what())));
        throw StateError(appLocalizations()->saveFailedNothingChanged());
    }
    notifyOrderChangeOnly();
    countUsage(QStringLiteral("orders_closed"));
}

QCoro::Task<> OrdersStateFacade::reopenGenericOrder(QString orderId)
{
    const auto order = findOrder(orderId);
    const auto plan = OrderLifecycleService::planOrderReopen(*catalogue::systemLocale());
    order->reopen();
    auto userTask = userOrCurrent(std::nullopt);
    const QString user = co_await userTask;
    order->addHistoryEntry(plan.action, plan.description, user);
    notifyOrderChangeOnly();
    persistOrdersLogged();
}

// Stock goes back before removeOrder, because that call also drops the lines the loop reads.
void OrdersStateFacade::deleteGenericOrder(const QString& orderId)
{
    findOrder(orderId);
    bool stockChanged = false;
    if (m_runtime.enableStockControl)
        for (const auto& line : m_orders.items.value(orderId))
            stockChanged = returnLineStock(line) || stockChanged;
    m_orders.removeOrder(orderId);

    notifyOrderChangeOnly();
    persistOrdersLogged();
    if (stockChanged) {
        persistProductsLogged();
        notifyMenuChange();
    }
}

QCoro::Task<> OrdersStateFacade::updateGenericOrderAdjustments(QString orderId, double deliveryFee, double discountValue,
                                                               double serviceFeePercent)
{
    findOrder(orderId);
    {
        // All three amounts are checked before the wait and before any change, so one bad value
        // refuses the whole update.
        const auto l10n = appLocalizations();
        deliveryFee = adjustmentValue(deliveryFee, *l10n);
        discountValue = adjustmentValue(discountValue, *l10n);
        serviceFeePercent = adjustmentValue(serviceFeePercent, *l10n);
    }
    auto userTask = userOrCurrent(std::nullopt);
    const QString user = co_await userTask;
    // The order may have gone while the name was looked up.
    const auto order = findOrder(orderId);
    const auto texts = catalogue::systemLocale();
    const auto currency = LocalizationPreferences::currentCurrencyFormat(AppLocale::system());
    // Built while the order still holds its old values, which the history compares with the new
    // ones; it must stay above the assignments.
    for (const auto& mutation : OrderAdjustmentService::buildOrderAdjustmentHistoryMutations(
             currency, *order, deliveryFee, discountValue, serviceFeePercent, *texts))
        order->addHistoryEntry(mutation.action, mutation.description, user);
    order->discountValue = discountValue;
    order->serviceFeePercent = serviceFeePercent;
    order->deliveryFee = deliveryFee;
    // Raised even when the amounts equal the old ones.
    order->incrementVersion();
    notifyOrderChangeOnly();
    persistOrdersLogged();
}

QCoro::Task<> OrdersStateFacade::updateOrderServiceFee(QString orderId, double serviceFeePercent)
{
    auto order = findOrder(orderId);
    serviceFeePercent = adjustmentValue(serviceFeePercent, *appLocalizations());
    const auto texts = catalogue::systemLocale();
    // Without a history entry to write there is no wait, yet the fee is still set, the version
    // raised and the order saved.
    if (const auto mutation =
            OrderAdjustmentService::buildServiceFeeHistoryMutation(serviceFeePercent, order->serviceFeePercent, *texts)) {
        auto userTask = userOrCurrent(std::nullopt);
        const QString user = co_await userTask;
        // Looked up again because the order may have been removed during the wait, and the old
        // pointer would then change an object no longer in the list.
        order = findOrder(orderId);
        order->addHistoryEntry(mutation->action, mutation->description, user);
    }
    order->serviceFeePercent = serviceFeePercent;
    order->incrementVersion();
    notifyOrderChangeOnly();
    persistOrdersLogged();
}

} // namespace mesavo
