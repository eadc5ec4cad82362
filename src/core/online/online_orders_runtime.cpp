/*
 * Keeps one order receiver in step with the link state of the menu service and gives it callbacks
 * into the application state. A menu change drops a receiver that no longer fits and makes a new
 * one; local order changes start a sync, while LAN and lifecycle events call setActive. Imports
 * and prints find local orders through an index that is extended while the order list grows and
 * rebuilt otherwise. Coroutines that go on after a wait test their copy of the shared m_alive flag
 * before they touch the runtime.
 */
#include "online/online_orders_runtime.h"

#include "models/catalogue_access.h"
#include "online/online_menu_service.h"
#include "online/online_order_alert_port.h"
#include "printing/print_service.h"
#include "state/app_state.h"
#include "state/signal_wait.h"

#include <QDebug>
#include <QFile>
#include <QTimer>
#include <qcoro/qcorotimer.h>

namespace mesavo::online {

namespace onlineruntime {

using Json = nlohmann::ordered_json;

// Gives empty text for a non-object, a missing key or a value that is not a string, so a numeric
// id also reads as empty.
QString recordText(const Json& object, const char* key)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// The task and the context are parameters of the inner coroutine, not captures: the closure is
// gone once this call returns, while parameters live in the coroutine's frame. Only the context
// pointer is kept, so pass a string literal.
void runRuntimeDetached(QCoro::Task<> task, const char* context)
{
    [](QCoro::Task<> running, const char* what) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (const std::exception& error) {
            qWarning().noquote() << what << error.what();
        } catch (...) {
            qWarning().noquote() << what << "unknown error";
        }
    }(std::move(task), context);
}

} // namespace onlineruntime

using namespace onlineruntime;


OnlineOrdersRuntime::OnlineOrdersRuntime(AppState& state, OnlineOrdersRuntimeDeps deps)
    : m_state(state), m_deps(std::move(deps)), m_alerts(m_deps.alerts), m_context(std::make_unique<QObject>()),
      m_completion(std::make_unique<OnlineStartCompletion>())
{
    if (!m_alerts)
        m_alerts = std::make_shared<NullOnlineOrderAlertPort>();
    m_menu = std::make_unique<OnlineMenuService>(m_deps.config, *m_deps.account, *m_deps.secrets, *m_deps.preferences,
                                                 *m_deps.functions);
    m_closedCacheSubscription = m_state.orderChangesStream().listen([this] { m_closedCache.reset(); });
}

OnlineOrdersRuntime::~OnlineOrdersRuntime()
{
    // Runs while the members are still whole; only then is the flag cleared that suspended steps
    // test before using this object.
    dispose();
    *m_alive = false;
}

QCoro::Task<> OnlineOrdersRuntime::initialize()
{
    if (m_startBegun) {
        auto alive = m_alive;
        if (!m_startFinished)
            co_await awaitSignal(m_completion.get(), &OnlineStartCompletion::finished);
        co_return;
    }
    // Set before the first suspension, so a second call made during the start takes the waiting
    // branch above.
    m_startBegun = true;
    auto alive = m_alive;
    auto starting = start(alive);
    try {
        co_await std::move(starting);
    } catch (...) {
        // The menu service tells the user through its own status.
    }
    if (!*alive)
        co_return;
    m_startFinished = true;
    Q_EMIT m_completion->finished();
}

QCoro::Task<> OnlineOrdersRuntime::start(std::shared_ptr<bool> alive)
{
    if (m_disposed)
        co_return;
    if (m_deps.lifecycle)
        m_deps.lifecycle(m_context.get(), [this] { didChangeAppLifecycleState(); });
    // Attached before the menu starts, so a link reported during its start already makes the
    // receiver through menuChanged; the startReceiver call below then finds one and returns.
    m_menuListener = m_menu->addListener([this] { menuChanged(); });
    if (m_deps.lanStatus)
        m_deps.lanStatus(m_context.get(), [this] { syncReceiverActivity(); });
    auto menuStart = m_menu->initialize();
    co_await std::move(menuStart);
    if (!*alive || m_disposed)
        co_return;
    startReceiver();
    m_orderSubscription = m_state.orderChangesStream().listen([this] {
        if (!m_disposed && m_receiver)
            runRuntimeDetached(m_receiver->sync(), "OnlineOrdersRuntime sync");
    });
}

// Does nothing unless the device is linked and no receiver exists, so it can be called on every
// menu change. m_starting covers the time until the new receiver is assigned and set up, and turns
// away a nested call.
void OnlineOrdersRuntime::startReceiver()
{
    if (m_disposed || m_starting || m_receiver || !m_menu->linked())
        return;
    m_starting = true;
    m_receiverDeviceId = m_menu->onlineDeviceId();
    m_receiver = std::make_unique<OnlineOrdersService>(*m_menu, callbacks());
    m_receiverListener = m_receiver->addListener([this] { changed(); });
    // Passed on before setActive and initialize, so a receiver made during a hold never starts out
    // free to change local orders.
    m_receiver->holdLocalChanges(m_held);
    m_receiver->setActive();
    m_starting = false;
    changed();
    auto alive = m_alive;
    OnlineOrdersService* made = m_receiver.get();
    runRuntimeDetached(
        [](OnlineOrdersRuntime* self, OnlineOrdersService* receiver, std::shared_ptr<bool> alive) -> QCoro::Task<> {
            try {
                auto starting = receiver->initialize();
                co_await std::move(starting);
                // The flag is read before self, because the runtime may have been destroyed while
                // the receiver was starting.
                if (*alive && !self->m_disposed) {
                    auto registering = OnlinePushService::instance().registerDevice(*self->m_menu);
                    co_await std::move(registering);
                }
            } catch (...) {
            }
            if (*alive)
                self->changed();
        }(this, made, alive),
        "OnlineOrdersRuntime receiver start");
}

void OnlineOrdersRuntime::dropReceiver()
{
    if (!m_receiver)
        return;
    // Removed first, so that nothing the receiver reports while it is disposed comes back into
    // changed().
    m_receiver->removeListener(m_receiverListener);
    m_receiver->dispose();
    // Its suspended steps see it gone and stop; it is deleted once the event loop is back.
    OnlineOrdersService* old = m_receiver.release();
    QTimer::singleShot(0, [old] { delete old; });
    m_receiverDeviceId.clear();
}

void OnlineOrdersRuntime::menuChanged()
{
    if (m_disposed)
        return;
    // A new device identity needs a new receiver: one made for device A is dropped when the menu
    // reports B, and startReceiver below makes its successor in the same call.
    if (!m_menu->linked() || (m_receiver && m_receiverDeviceId != m_menu->onlineDeviceId()))
        dropReceiver();
    startReceiver();
    notifyListeners();
}

void OnlineOrdersRuntime::changed()
{
    if (m_disposed)
        return;
    // Where a platform keeps a background service for the receiver; the desktop needs none.
    notifyListeners();
}

void OnlineOrdersRuntime::syncReceiverActivity()
{
    if (!m_disposed && m_receiver)
        m_receiver->setActive();
}

void OnlineOrdersRuntime::didChangeAppLifecycleState() { syncReceiverActivity(); }

void OnlineOrdersRuntime::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    // Goes first, which ends the LAN and lifecycle connections bound to this context before the
    // rest is taken apart.
    m_context.reset();
    if (m_orderSubscription)
        m_state.orderChangesStream().cancel(m_orderSubscription);
    m_orderSubscription = 0;
    if (m_closedCacheSubscription)
        m_state.orderChangesStream().cancel(m_closedCacheSubscription);
    m_closedCacheSubscription = 0;
    // The receiver holds a reference to the menu service, so it is disposed before the menu.
    if (m_receiver) {
        m_receiver->removeListener(m_receiverListener);
        m_receiver->dispose();
        m_receiver.reset();
    }
    m_menu->removeListener(m_menuListener);
    m_menu->dispose();
    // Frees callers of initialize() that still wait for a start that was cut short.
    if (!m_startFinished && m_startBegun) {
        m_startFinished = true;
        Q_EMIT m_completion->finished();
    }
}

QCoro::Task<> OnlineOrdersRuntime::holdLocalChanges()
{
    // Set before the receiver is looked at, so one made later, even during the wait below, takes
    // over the hold in startReceiver.
    m_held = true;
    if (!m_receiver)
        co_return;
    m_receiver->holdLocalChanges(true);
    auto alive = m_alive;
    // The sync under way may be importing; the hold begins once it has ended.
    while (*alive && m_receiver && m_receiver->syncing()) {
        // Polls every 10 ms. The loop tests the flag before any member, since the runtime can be
        // destroyed during the pause; a receiver dropped meanwhile also ends the wait.
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(10));
        co_await std::move(pause);
    }
}

void OnlineOrdersRuntime::releaseLocalChanges()
{
    m_held = false;
    if (m_receiver && !m_disposed)
        m_receiver->holdLocalChanges(false);
}

// --- the callbacks ---

OnlineOrdersCallbacks OnlineOrdersRuntime::callbacks()
{
    OnlineOrdersCallbacks c;
    // Acceptance needs an open cash session and a mode other than garcom.
    c.canAccept = [this] {
        return m_state.currentCashSession() != nullptr && m_state.modeManager().mode() != AppMode::garcom;
    };
    // Covers only orders in the state's current list, and the set is reused until the order stream
    // clears it. closedLocally below also searches the stored history.
    c.closedOrderIds = [this] {
        if (!m_closedCache)
            m_closedCache = localOrders().closedIds();
        return *m_closedCache;
    };
    c.closedLocally = [this](const QString& id) {
        const GenericOrderPtr order = localOrders().find(id, m_state.orderHistory());
        return order && order->status == GenericOrderStatus::closed;
    };
    c.importOrder = [this](OnlineOrderSnapshot snapshot) { return importOrder(std::move(snapshot)); };
    c.printOrder = [this](Json record) { return printOnce(std::move(record)); };
    c.announceOrder = [this](Json record) -> QCoro::Task<> {
        const Json customer = record.is_object() && record.contains("customer") ? record.at("customer") : Json();
        qint64 total = 0;
        if (const auto cents = record.find("totalCents"); cents != record.end() && cents->is_number()) {
            const double value = cents->get<double>();
            // Converting a double outside the qint64 range is undefined, so NaN, infinities and
            // huge values leave the total at 0. The bound 9e15 lies just under 2^53, up to which
            // doubles hold whole numbers exactly; a value of 1250.7 is cut to 1250.
            if (std::isfinite(value) && std::abs(value) < 9e15)
                total = qint64(value);
        }
        m_alerts->announce(recordText(customer, "name"), recordText(record, "id"), total);
        co_return;
    };
    // Captured by value instead of this, so ending an alert does not depend on the runtime still
    // existing.
    std::shared_ptr<OnlineOrderAlertPort> alerts = m_alerts;
    c.endAlert = [alerts](QString id) { return alerts->end(std::move(id)); };
    return c;
}

// Brings the index up to date before each use; a lookup in m_localOrders directly could miss
// orders added since the last call.
const OnlineLocalOrders& OnlineOrdersRuntime::localOrders()
{
    m_localOrders.follow(m_state.genericOrders());
    return m_localOrders;
}

QCoro::Task<> OnlineOrdersRuntime::importOrder(OnlineOrderSnapshot snapshot)
{
    auto alive = m_alive;
    // Copied because the snapshot is moved into the import, while the id is still needed for the
    // marker afterwards.
    const QString id = snapshot.id;
    // An order already here with that status would be left as it is: the state's import, which looks for it
    // among every stored order, is spared.
    const GenericOrderPtr existing = localOrders().find(id, m_state.orderHistory());
    // Imports an unknown order, or a known one whose online status differs from the snapshot's. An
    // order closed here is left alone whatever status the service sends.
    if (!existing || (existing->status != GenericOrderStatus::closed && existing->onlineStatus != snapshot.status)) {
        auto importing = m_state.importOnlineOrder(std::move(snapshot));
        co_await std::move(importing);
    }
    if (!*alive || !m_receiver)
        co_return;
    QFile marker(m_receiver->printMarkerPath(id));
    // Both "attempted", left by a print that never reported back, and "retry-manually" bring up
    // the warning, so the operator decides about a second print.
    if (marker.exists() && marker.open(QIODevice::ReadOnly) && marker.readAll() != "printed")
        m_receiver->setPrintWarning(id, catalogue::interfaceLanguage()->onlinePrintCheckPrinterRetry());
}

void OnlineOrdersRuntime::writeMarker(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qWarning().noquote() << "OnlineOrdersRuntime: cannot write the print marker";
        return;
    }
    file.write(content);
    file.flush();
}

QCoro::Task<> OnlineOrdersRuntime::printOnce(Json record)
{
    if (!m_receiver)
        co_return;
    const QString id = recordText(record, "id");
    const QString reference = OnlineLocalOrders::kReferencePrefix + id;
    const GenericOrderPtr order = localOrders().find(id);
    if (!order)
        co_return;
    const QString path = m_receiver->printMarkerPath(id);
    // The file's existence alone blocks another print, whatever it contains, so a failed print is
    // not repeated by a later sync.
    if (QFile::exists(path))
        co_return;
    // Written before printing: if the program ends midway, the marker stays at "attempted" and the
    // order is not printed again on its own.
    writeMarker(path, "attempted");
    auto alive = m_alive;
    // Items, products and order are copied before the wait, so changes to the state during
    // printing do not reach the job.
    const QList<GenericOrderItem> items = m_state.genericOrderItems().value(order->id);
    const QList<Product> products = m_state.products();
    const GenericOrder copy = *order;
    PrintService printer(m_deps.printDependencies ? m_deps.printDependencies() : PrintDependencies::forProgram());
    bool printed = false;
    bool raised = false;
    try {
        auto printing = printer.printGenericOrderDetailed(items, copy, products, reference);
        printed = co_await std::move(printing);
    } catch (...) {
        raised = true;
    }
    if (!*alive)
        co_return;
    // The path was worked out before the wait, so the result is recorded even when the receiver
    // has been dropped meanwhile; only the warning needs it.
    writeMarker(path, printed && !raised ? QByteArray("printed") : QByteArray("retry-manually"));
    if (m_receiver && (raised || !printed)) {
        const auto texts = catalogue::interfaceLanguage();
        m_receiver->setPrintWarning(id, raised ? texts->onlinePrintError() : texts->onlinePrintFailed());
    }
}

// --- the local orders from online ordering ---

const QString OnlineLocalOrders::kReferencePrefix = QStringLiteral("online:");

// Tells whether the indexed part of the list is unchanged, by comparing pointers: the last order
// read and each indexed one must still be the same object at its old position. The size check
// comes first and keeps those positions in range.
bool OnlineLocalOrders::stillHolds(const QList<GenericOrderPtr>& orders) const
{
    if (!m_built || orders.size() < m_read)
        return false;
    if (m_read > 0 && orders[m_read - 1] != m_lastRead)
        return false;
    for (const Entry& entry : m_entries) {
        if (orders[entry.position] != entry.order)
            return false;
    }
    return true;
}

void OnlineLocalOrders::read(const QList<GenericOrderPtr>& orders, qsizetype from)
{
    for (qsizetype i = from; i < orders.size(); ++i) {
        const GenericOrderPtr& order = orders[i];
        // Orders without the prefix are passed over; a reference of "online:abc" is indexed under
        // "abc".
        if (!order || !order->sourceReference || !order->sourceReference->startsWith(kReferencePrefix))
            continue;
        // The first of two with one reference is the one the import finds.
        const QString id = order->sourceReference->mid(kReferencePrefix.size());
        if (!m_entries.contains(id))
            m_entries.insert(id, Entry{order, i});
    }
    m_read = orders.size();
    m_lastRead = m_read > 0 ? orders[m_read - 1] : GenericOrderPtr();
}

void OnlineLocalOrders::follow(const QList<GenericOrderPtr>& orders)
{
    // After 100 orders have been read, a list of 102 with the same beginning costs only positions
    // 100 and 101. A list of 99 fails the check and is read again from 0.
    if (stillHolds(orders)) {
        if (orders.size() > m_read)
            read(orders, m_read);
        return;
    }
    m_entries.clear();
    m_built = true;
    ++m_rebuilds;
    read(orders, 0);
}

GenericOrderPtr OnlineLocalOrders::find(const QString& onlineId) const
{
    const auto it = m_entries.constFind(onlineId);
    return it == m_entries.cend() ? GenericOrderPtr() : it->order;
}

// Asks the history only when the index has no match, and then for at most one order.
GenericOrderPtr OnlineLocalOrders::find(const QString& onlineId, const OrderHistory& history) const
{
    if (GenericOrderPtr held = find(onlineId))
        return held;
    const auto stored = history.orders(OrderSelection::withSourceReference(kReferencePrefix + onlineId), 1);
    return stored.orders.isEmpty() ? GenericOrderPtr() : stored.orders.first();
}

QSet<QString> OnlineLocalOrders::closedIds() const
{
    QSet<QString> ids;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        // The status is read through the shared pointer at call time, so an order closed in place
        // counts without a new index.
        if (it->order->status == GenericOrderStatus::closed)
            ids.insert(it.key());
    }
    return ids;
}

// --- lookup and factory ---

OnlineOrdersRuntime* onlineRuntimeOf(AppState& state) { return dynamic_cast<OnlineOrdersRuntime*>(&state.onlineOrders()); }

// The dependencies are asked for when the state calls the factory, not when the factory is made,
// so each state gets its own set.
OnlineOrdersRuntimeFactory onlineOrdersRuntimeFactory(std::function<OnlineOrdersRuntimeDeps(AppState&)> deps)
{
    return [deps = std::move(deps)](AppState& state) -> std::unique_ptr<OnlineOrdersRuntimePort> {
        return std::make_unique<OnlineOrdersRuntime>(state, deps(state));
    };
}

OnlinePushService& OnlinePushService::instance()
{
    static OnlinePushService service;
    return service;
}

QCoro::Task<> OnlinePushService::registerDevice(OnlineMenuService& menu)
{
    Q_UNUSED(menu);
    co_return;
}

} // namespace mesavo::online
