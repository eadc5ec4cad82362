/*
 * Builds the stores, repositories, managers and facades, connects them through callbacks and
 * offers their operations from one object. Work on orders, payments, cash and customers is handed
 * to the matching facade, and changes come back through notify(), which tells the registered
 * listeners. The facades share the same in-memory stores, so an order changed through one is seen
 * by the others. initialize() loads the stored data, with sectors, team and numbering following on
 * a later event-loop turn. dispose() ends temporary data and sync, after which notify() stays
 * silent.
 */
#include "state/app_state.h"

#include "models/localization_preferences.h"
#include "state/state_trace.h"
#include "state/store/collection_write_guard.h"

#include <QTimer>

namespace mesavo {

namespace {
void stateTrace(const QString& message) { appTrace(message); }
} // namespace

// Members are initialised in the order the class declares them, not in the order written here.
// m_sync takes the LAN host from the completed m_ports, so m_ports must stay declared before it.
AppState::AppState(PreferenceStore& store, AppStatePorts ports)
    : m_store(store), m_ports(ports.completed()), m_orderNumbers(store), m_teamRepository(store),
      m_cashSessionsRepository(store), m_catalogPersistence(store), m_initialization(store), m_preferences(store),
      m_persistence(store), m_reset(store), m_sync(m_ports.lanHost), m_ordersRepository(store),
      m_sectorRepository(store), m_modeManager(store)
{
    // In-place changes of orders are named to the orders save as the orders store hands them out.
    m_orders.saves = &m_ordersRepository;
    // A new order's number looks at the day's stored orders through the index, not at every order.
    m_orderNumbers.setStoredHighest([this](const LocalDateTime& from, const LocalDateTime& to) {
        return m_ordersRepository.highestNumberBetween(from, to);
    });
    // Every facade built below gets this one callback. It goes through notify(), so the check for
    // a disposed state there covers changes from all of them.
    const NotifyFunction notifyFn = [this] { notify(); };
    const TraceFunction trace = stateTrace;
    // Built on the runtime facade, which is made last: looked up at call time.
    const CurrentUserNameProvider userName = [this] { return m_appRuntimeFacade->currentUserName(); };
    // m_appRuntimeFacade is null until the last statement of this constructor. The facades that
    // receive these two callbacks may store them, but must not call them while they are being
    // constructed.
    const LocalizationProvider localizationFn = [this] { return m_appRuntimeFacade->localization(); };

    m_updatesManager = std::make_unique<GarcomUpdatesManager>(store, notifyFn);

    // The engine reads orders through the history reader and the catalogue and sessions in place.
    reports::ReportsDataSources sources;
    // The explicit return types keep these lambdas returning references to the live collections.
    // Without them each call would return a copy of the whole collection instead.
    sources.history = [this]() -> const OrderHistory& { return m_orderHistory; };
    sources.products = [this]() -> const QList<Product>& { return m_catalog.products; };
    sources.categories = [this]() -> const QList<Category>& { return m_catalog.categories; };
    sources.cashSessions = [this]() -> const QList<CashSessionPtr>& { return m_cash.sessions; };
    m_reportsManager = std::make_unique<reports::ReportsManager>(std::move(sources), trace);
    // Given to the orders and payments facades, so that they can drop report results computed from
    // data they have since changed.
    const std::function<void()> invalidateCache = [this] { m_reportsManager->invalidateCache(); };

    m_diagnosticsManager =
        std::make_unique<DiagnosticsManager>(store, m_ports.backup, m_ports.lanHost, m_ports.printLog, m_ports.hostPin,
                                             m_ports.desktopEnvironment);

    m_ordersFacade = std::make_unique<OrdersStateFacade>(
        m_orders, m_catalog, m_cash, m_runtime, m_tables, m_catalogPersistence, m_persistence, m_coordinator, m_sync,
        notifyFn, invalidateCache, userName, localizationFn, trace, m_orderNumbers);
    m_ordersFacade->setUsageTelemetry(m_ports.telemetry);
    m_catalogFacade = std::make_unique<CatalogStateFacade>(m_catalog, m_orders, m_runtime, m_tables, m_catalogPersistence,
                                                           m_preferences, m_persistence, m_coordinator, m_sync, notifyFn,
                                                           trace);
    // The waiter snapshot comes from the orders facade. The callback looks that facade up on each
    // call, so payments hold no snapshot of their own that could grow stale.
    m_paymentsFacade = std::make_unique<PaymentsStateFacade>(
        m_orders, m_cash, m_tables, m_catalogPersistence, m_persistence, m_coordinator, m_sync, notifyFn, invalidateCache,
        [this] { return m_ordersFacade->buildGarcomSnapshot(); }, userName, trace);
    // The last callback lets cash operations announce an order change through the orders facade,
    // separately from the general notification.
    m_cashFacade = std::make_unique<CashStateFacade>(store, m_cash, m_orders, m_runtime, m_cashSessionsRepository,
                                                     m_ordersRepository, notifyFn,
                                                     [this] { m_ordersFacade->notifyOrderChangeOnly(); });
    m_cashFacade->setUsageTelemetry(m_ports.telemetry);
    m_cashFacade->setCashReminders(m_ports.cashReminders);
    m_customersFacade = std::make_unique<CustomersStateFacade>(store, m_coordinator, m_sync, notifyFn);
    m_couriersFacade = std::make_unique<DeliveryCouriersStateFacade>(store, notifyFn);
    // Stores and Services are filled by position, so the order here must match the order of their
    // declarations. They refer to members of this object, which the facade must not outlive.
    m_appRuntimeFacade = std::make_unique<AppRuntimeFacade>(
        AppRuntimeFacade::Stores{m_runtime, m_catalog, m_orders, m_cash, m_tables},
        AppRuntimeFacade::Services{store, m_catalogPersistence, m_cashSessionsRepository, m_initialization, m_preferences,
                                   m_persistence, m_reset, m_ordersRepository, m_modeManager, m_orderNumbers, m_sync},
        notifyFn, trace);
}

// Does not call dispose() itself: ending the temporary data and the sync is a separate step that
// has to come before destruction.
AppState::~AppState() = default;

// Wraps the listener so that its exception becomes a warning. Unwrapped, the exception would
// travel into the code that called notify() and keep later listeners from running. The returned id
// belongs to the wrapper, which is what the base class holds.
ChangeNotifier::ListenerId AppState::addListener(Listener listener)
{
    return ChangeNotifier::addListener([listener = std::move(listener)] {
        try {
            listener();
        } catch (const std::exception& e) {
            warnSwallowedFailure(QStringLiteral("[AppState] state listener failed: ") + QString::fromUtf8(e.what()));
        } catch (...) {
            // Covers thrown values that do not derive from std::exception and so carry no text to
            // report.
            warnSwallowedFailure(QStringLiteral("[AppState] state listener failed"));
        }
    });
}

// Work that finishes after dispose() may still call this. The call is then dropped instead of
// reaching listeners that may be going away.
void AppState::notify()
{
    if (!m_disposed)
        notifyListeners();
}

// The lambda passed down is the pending-changes loader, which the runtime facade starts on a later
// turn. If the main load throws, the exception leaves at the await and the deferred part is not
// scheduled. m_context bounds the timer: once it is destroyed with this object, a call still
// queued is dropped, so the captured pointer is not used afterwards.
QCoro::Task<> AppState::initialize()
{
    auto main = m_appRuntimeFacade->initialize([this] { m_updatesManager->loadFromPrefs(); });
    co_await main;
    // Sectors, team and numbering after the first screen: started, not waited for.
    QTimer::singleShot(0, &m_context, [this] { loadDeferredOperationalBootstrap(); });
}

// Gives the free function of the same name access to this object's state through hooks. They
// capture this and read the members when called, not when the hooks are set up.
void AppState::loadDeferredOperationalBootstrap()
{
    DeferredBootstrapHooks hooks;
    // The sector list is refilled in place, because the facades hold a reference to the same
    // catalogue store.
    hooks.installSectors = [this](const QList<ProductionSector>& sectors) {
        m_catalog.productionSectors.clear();
        m_catalog.productionSectors.append(sectors);
    };
    hooks.installTeam = [this](const QList<WaiterCommissionMember>& team) { m_team = team; };
    // Returns a reference, so the loader can edit the categories in place and then save them
    // through the next hook. The orders and items hooks return copies of their containers instead.
    hooks.categories = [this]() -> QList<Category>& { return m_catalog.categories; };
    hooks.persistCategoriesAndNotifyMenu = [this] { m_catalogFacade->persistCategoriesAndNotifyMenu(); };
    hooks.orders = [this] { return m_orders.orders; };
    hooks.items = [this] { return m_orders.items; };
    hooks.orderNumbers = &m_orderNumbers;
    hooks.notify = [this] { notify(); };
    // The namespace is needed: inside this method the plain name finds the member itself, which
    // takes no arguments, and the call would not compile.
    mesavo::loadDeferredOperationalBootstrap(m_store, hooks);
}

// The failure is kept with the store's write guard rather than in this object, so each call reads
// its current value.
std::optional<QString> AppState::loadFailure() const { return collectionWriteGuard(m_store).loadFailure; }

// Searches from the end, so among several open sessions the last one in the list wins: for closed,
// open, open, closed it returns the third. Null entries are skipped, and the result is null when
// no session is open, which callers must check.
CashSessionPtr AppState::currentCashSession() const
{
    for (auto it = m_cash.sessions.crbegin(); it != m_cash.sessions.crend(); ++it)
        if (*it && !(*it)->closedAt)
            return *it;
    return nullptr;
}

// Starts from the same code as the runtime facade's localization(), but without its fallback to
// the system's catalogue: the caller has to handle an empty result.
std::optional<AppLocale> AppState::appLocale() const
{
    return LocalizationPreferences::localeFromCode(m_runtime.appLocaleCode);
}

// The port is made on the first call and kept, so later calls return the same object. The factory
// receives this AppState, which is fully constructed by then.
OnlineOrdersRuntimePort& AppState::onlineOrders()
{
    if (!m_onlineOrders)
        m_onlineOrders = m_ports.onlineOrders(*this);
    return *m_onlineOrders;
}

// Order items.
QCoro::Task<> AppState::addItemToGenericOrderFromGarcom(OrdersStateFacade::AddItemArgs args)
{
    // The task is returned, not awaited: this method is no coroutine itself, and the caller awaits
    // the facade's own task and gets its exceptions. The other one-line forwards that return a
    // task work the same way.
    return m_ordersFacade->addItemToGenericOrderFromGarcom(std::move(args));
}
QCoro::Task<> AppState::removeItemFromGenericOrder(QString orderId, GenericOrderItem item, std::optional<QString> by)
{
    return m_ordersFacade->removeItemFromGenericOrder(std::move(orderId), std::move(item), std::move(by));
}
QCoro::Task<> AppState::updateGenericOrderItemQuantity(QString orderId, GenericOrderItem oldItem, GenericOrderItem newItem,
                                                       int itemIndex, std::optional<QString> by,
                                                       std::optional<QString> sourceDeviceId)
{
    return m_ordersFacade->updateGenericOrderItemQuantity(std::move(orderId), std::move(oldItem), std::move(newItem),
                                                          itemIndex, std::move(by), std::move(sourceDeviceId));
}
std::optional<int> AppState::quantityChangedByOthers(const QString& orderId, qsizetype position, int since,
                                                     const QString& deviceId)
{
    return m_ordersFacade->quantityChangedByOthers(orderId, position, since, deviceId);
}
QCoro::Task<> AppState::updateGenericOrderItemNote(QString orderId, GenericOrderItem oldItem, GenericOrderItem newItem,
                                                   std::optional<QString> by, std::optional<int> itemIndex)
{
    return m_ordersFacade->updateGenericOrderItemNote(std::move(orderId), std::move(oldItem), std::move(newItem),
                                                      std::move(by), itemIndex);
}
QCoro::Task<> AppState::updateGenericOrderItemServed(OrdersStateFacade::ServedArgs args)
{
    return m_ordersFacade->updateGenericOrderItemServed(std::move(args));
}
QCoro::Task<> AppState::updateGenericOrderItemAdditions(QString orderId, QList<GenericOrderItem> newItems,
                                                        QString description, std::optional<QString> user)
{
    return m_ordersFacade->updateGenericOrderItemAdditions(std::move(orderId), std::move(newItems), std::move(description),
                                                           std::move(user));
}
QCoro::Task<> AppState::markProductionItemsSent(QString orderId, QList<GenericOrderItem> sentItems)
{
    return m_ordersFacade->markProductionItemsSent(std::move(orderId), std::move(sentItems));
}

// Order lifecycle.
GenericOrderPtr AppState::createGenericOrderFromGarcom(OrdersStateFacade::CreateOrderArgs args)
{
    // The creator's name decides the commission, and whatever the caller put in the two fields is
    // overwritten. A team member with 10 percent gives that member's id and 10; a name that
    // matches nobody clears both, so the order starts without a commission.
    const auto member = waiterCommissionMemberForName(args.createdBy);
    args.waiterCommissionMemberId = member ? std::optional<QString>(member->id) : std::nullopt;
    args.waiterCommissionPercent = member ? std::optional<double>(member->commissionPercent) : std::nullopt;
    return m_ordersFacade->createGenericOrderFromGarcom(args);
}

// Unlike its neighbours this is a coroutine, because a second step follows the close. An exception
// from the close leaves at the first await, so only a close that succeeded is recorded. This
// object must stay alive until the task ends, as m_ports is read after the suspension.
QCoro::Task<> AppState::closeGenericOrder(QString orderId, std::optional<QString> performedBy,
                                          std::optional<QString> sourceDeviceId, bool intoCurrentSession)
{
    auto close = m_ordersFacade->closeGenericOrder(std::move(orderId), std::move(performedBy), std::move(sourceDeviceId),
                                                   intoCurrentSession);
    co_await close;
    auto telemetry = m_ports.telemetry;
    auto record = telemetry->recordClosedOrder();
    co_await record;
}

QCoro::Task<> AppState::reopenGenericOrder(QString orderId) { return m_ordersFacade->reopenGenericOrder(std::move(orderId)); }
// Returns no task, so an exception from the facade reaches the caller directly and not at an
// await.
void AppState::deleteGenericOrder(const QString& orderId) { m_ordersFacade->deleteGenericOrder(orderId); }
// The three amounts share one type, so swapping two of them still compiles. Keep the order of
// delivery fee, discount value and service fee percent when calling or forwarding.
QCoro::Task<> AppState::updateGenericOrderAdjustments(QString orderId, double deliveryFee, double discountValue,
                                                      double serviceFeePercent)
{
    return m_ordersFacade->updateGenericOrderAdjustments(std::move(orderId), deliveryFee, discountValue, serviceFeePercent);
}
QCoro::Task<> AppState::updateOrderServiceFee(QString orderId, double percent)
{
    return m_ordersFacade->updateOrderServiceFee(std::move(orderId), percent);
}
QCoro::Task<> AppState::updateGenericOrderDelivery(QString orderId, DeliveryEdit edit)
{
    // Loads the stored customers on each lookup and compares ids one by one, so a name edited in
    // storage is found without any cache to refresh. An unknown id gives an empty result. The
    // lambda captures this, so the AppState must outlive the returned task.
    CustomerNameLookup names = [this](const QString& id) -> std::optional<QString> {
        for (const auto& customer : CustomerPersistence(m_store).load())
            if (customer.id == id)
                return customer.name;
        return std::nullopt;
    };
    return m_ordersFacade->updateGenericOrderDelivery(std::move(orderId), std::move(edit), std::move(names));
}
void AppState::forceOrdersSync() { m_ordersFacade->forceOrdersSync(); }
OrderFinancialCheck AppState::evaluateGenericOrderFinancial(const GenericOrder& order,
                                                            const std::optional<QList<GenericOrderItem>>& items) const
{
    return m_ordersFacade->evaluateGenericOrderFinancial(order, items);
}
QCoro::Task<GenericOrderPtr> AppState::importOnlineOrder(OnlineOrderSnapshot snapshot)
{
    return m_ordersFacade->importOnlineOrder(std::move(snapshot));
}
QList<GarcomOrderSummary> AppState::buildGarcomSnapshot() const { return m_ordersFacade->buildGarcomSnapshot(); }
std::optional<GarcomOrderSummary> AppState::garcomSummaryOf(const GenericOrder& order) const
{
    return m_ordersFacade->garcomSummaryOf(order);
}

// Payments.
QCoro::Task<> AppState::addGenericOrderPayment(PaymentsStateFacade::AddPaymentArgs args)
{
    return m_paymentsFacade->addGenericOrderPayment(std::move(args));
}
QCoro::Task<> AppState::removeGenericOrderPayment(QString orderId, int index)
{
    return m_paymentsFacade->removeGenericOrderPayment(std::move(orderId), index);
}
void AppState::clearGenericOrderPayments(const QString& orderId) { m_paymentsFacade->clearGenericOrderPayments(orderId); }
void AppState::setDeliverySettlementPlan(const QString& orderId, const std::optional<DeliverySettlementPlan>& plan)
{
    m_paymentsFacade->setDeliverySettlementPlan(orderId, plan);
}

// Cash.
QCoro::Task<CashSessionPtr> AppState::openCashSession(std::optional<QString> operatorName, double initialAmount,
                                                      std::optional<QString> note)
{
    return m_cashFacade->openCashSession(std::move(operatorName), initialAmount, std::move(note));
}
QCoro::Task<bool> AppState::closeCashSession(QString sessionId, std::optional<QString> note, double closingAmount)
{
    return m_cashFacade->closeCashSession(std::move(sessionId), std::move(note), closingAmount);
}
QCoro::Task<CashMovement> AppState::addCashMovement(QString sessionId, std::optional<QString> note, CashMovementType type,
                                                    double amount)
{
    return m_cashFacade->addCashMovement(std::move(sessionId), std::move(note), type, amount);
}
QCoro::Task<> AppState::reloadCashSessions() { return m_cashFacade->reloadCashSessions(); }
// The list of orders comes from the caller and is passed on as it is; this object's own m_orders
// is not put in its place.
QList<GenericOrderPtr> AppState::getOrdersForCashSession(const QString& sessionId, const QList<GenericOrderPtr>& orders) const
{
    return m_cashFacade->getOrdersForCashSession(sessionId, orders);
}

// Customers.
QCoro::Task<Customer> AppState::addCustomer(QString address, QString name, QString number, QString phone, double fee)
{
    // All four texts have the same type, so a swapped pair would compile and land in the wrong
    // field. The order is address, name, number, phone.
    return m_customersFacade->addCustomer(std::move(address), std::move(name), std::move(number), std::move(phone), fee);
}
QCoro::Task<Customer> AppState::updateCustomer(Customer customer)
{
    return m_customersFacade->updateCustomer(std::move(customer));
}

// Production sectors and the commission team: app_state_sectors.cpp.

void AppState::dispose()
{
    // Makes a second call harmless. The flag is set only at the end, so if a step below throws, a
    // later call runs the steps again.
    if (m_disposed)
        return;
    // Tests the pointer instead of calling onlineOrders(), which would create the port merely to
    // dispose of it.
    if (m_onlineOrders)
        m_onlineOrders->dispose();
    // The temporary categories and sectors are removed before the sync is disposed, so these steps
    // still find it working.
    m_catalogFacade->clearTemporaryCategoriesQuiet();
    clearTemporaryProductionSectorsQuiet();
    m_sync.dispose();
    // Set last, so a notification raised by the steps above still reaches the listeners. From here
    // on notify() does nothing, and nothing in this code sets the flag back.
    m_disposed = true;
}

} // namespace mesavo
