/*
 * Loads stored data into the shared in-memory stores at start-up, and later changes, saves, clears
 * or replaces it. The stores and services arrive as references, so a value written here is what
 * other holders of the same stores read next. A setting goes to the runtime store first and to
 * storage afterwards, with a change notification along the way; some are then announced to the
 * waiters too. persistAll() instead gathers everything into one batch and commits it once. Apart
 * from initialize(), the methods returning a task contain no co_await, so their work is finished
 * when the call returns.
 */
#include "state/app_runtime_facade.h"

#include "l10n/app_localizations_lookup.h"
#include "models/catalogue_access.h"
#include "models/clock.h"
#include "models/localization_preferences.h"
#include "settings/service_fee_input.h"
#include "state/store/preference_keys.h"

#include <QTimer>
#include <algorithm>
#include <stdexcept>

namespace mesavo {

namespace {
QString describe(const std::exception& e) { return QString::fromUtf8(e.what()); }
} // namespace

// Stores and Services are bundles of references: copying them here copies none of the data.
// Everything they refer to must outlive the facade.
AppRuntimeFacade::AppRuntimeFacade(Stores stores, Services services, NotifyFunction notify, TraceFunction trace)
    : m_stores(stores), m_services(services), m_notify(std::move(notify)), m_trace(std::move(trace))
{
}

// Collects the callbacks through which the initialization service fills the stores. They capture
// this, so the facade must stay alive until the load has finished.
AppStateInitializationTarget AppRuntimeFacade::buildTarget()
{
    AppStateInitializationTarget target;
    target.bindRuntimeStore(m_stores.runtime);
    // Lists are refilled in place: the facades hold the stores' own collections.
    target.setCatalog = [this](const QList<Category>& categories, const QList<Product>& products) {
        m_stores.catalog.categories.clear();
        m_stores.catalog.categories.append(categories);
        m_stores.catalog.products.clear();
        m_stores.catalog.products.append(products);
    };
    // Rebuilds the orders with the catalogue's products as they stand at the moment of the call,
    // so setCatalog has to run before it.
    target.setLegacy = [this](const QList<DiningTable>& tables, const QList<PersistedOrder>& orders) {
        const auto placeholder = catalogue::systemLocale()->historyItemRemoved();
        auto rebuilt = rebuildLegacyOrders(tables, orders, m_stores.catalog.products, placeholder);
        m_stores.tables.tables.clear();
        m_stores.tables.tables.append(rebuilt.tables);
        m_stores.tables.orders.clear();
        m_stores.tables.orders.insert(rebuilt.orders);
    };
    target.setPriceHistory = [this](const QList<PriceHistory>& history) {
        m_stores.catalog.priceHistory.clear();
        m_stores.catalog.priceHistory.append(history);
    };
    // The very pointers and line lists the repository loaded, so its first save has nothing to rewrite.
    target.setOrders = [this](const OrdersSnapshot& snapshot) {
        m_stores.orders.orders.clear();
        m_stores.orders.orders.append(snapshot.orders);
        m_stores.orders.items.clear();
        m_stores.orders.items.insert(snapshot.items);
    };
    // Each session is copied into a newly allocated object. A pointer taken from the store before
    // this call keeps referring to the former object and does not follow later changes.
    target.setCashSessions = [this](const QList<CashSession>& sessions) {
        m_stores.cash.sessions.clear();
        for (const auto& session : sessions)
            m_stores.cash.sessions.append(std::make_shared<CashSession>(session));
    };
    target.notify = m_notify;
    return target;
}

// An exception from the main load leaves through the returned task at the await, and the pending
// changes are then not scheduled.
QCoro::Task<> AppRuntimeFacade::initialize(std::function<void()> loadPendingChanges)
{
    if (m_stores.runtime.loaded)
        co_return;
    auto target = buildTarget();
    auto task = m_services.initialization.initialize(m_services.modeManager, std::move(target),
                                                     m_stores.catalog.categories, m_stores.catalog.products,
                                                     m_stores.tables.tables);
    co_await task;
    // The waiter marks come after the first screen: started, not waited for.
    QTimer::singleShot(0, &m_context, [loader = std::move(loadPendingChanges), notify = m_notify] {
        // No exception may escape into the Qt event loop, so a failed load ends as a warning. It
        // also skips the notification, because both calls share this try. Either function may be
        // empty.
        try {
            if (loader)
                loader();
            if (notify)
                notify();
        } catch (const std::exception& e) {
            warnSwallowedFailure(QStringLiteral("[AppRuntimeFacade] Erro ao carregar atualizacoes diferidas: ") + describe(e));
        }
    });
}

// Memory already holds the new value: the screens must show it even when the write fails, which the caller
// still hears of.
void AppRuntimeFacade::writeThenNotify(const std::function<void()>& write)
{
    // The write runs to its end before the listeners are told, so they are notified once per call,
    // whether it succeeded or not.
    try {
        write();
    } catch (...) {
        if (m_notify)
            m_notify();
        // Rethrows the original exception with its type intact. The callers are coroutines, so it
        // is kept in their returned task and surfaces when that task is awaited.
        throw;
    }
    if (m_notify)
        m_notify();
}

// The data is read from the runtime store inside the callback, so callers must set their field
// before calling this. The wizard's completion time is written along with the globals.
void AppRuntimeFacade::persistGlobals()
{
    m_services.sync.saveInBackground(QStringLiteral("configuracoes globais"), [this] {
        saveGlobals(m_services.store, GlobalsData::from(m_stores.runtime), m_stores.runtime.setupWizardCompletedAt);
    });
}

// Shared ending of the four stock setters, which change their field first. Unlike
// setWaiterPaymentsEnabled(), it does not look at the outcome of the write before telling the
// waiters.
void AppRuntimeFacade::afterStockSetting()
{
    if (m_notify)
        m_notify();
    persistGlobals();
    m_services.sync.emitMenuChange();
    m_services.sync.broadcastMenuChange();
}

// Takes the number as given, without a range check, as does the weight setter below.
void AppRuntimeFacade::setMinNegativeStock(int value)
{
    m_stores.runtime.minNegativeStock = value;
    afterStockSetting();
}

void AppRuntimeFacade::setMinNegativeWeightStock(int grams)
{
    m_stores.runtime.minNegativeWeightStock = grams;
    afterStockSetting();
}

// Assigns the given value rather than flipping the current one. Repeating a call leaves the same
// state, though it saves and broadcasts again. The other toggle methods assign in the same way.
void AppRuntimeFacade::toggleAllowNegativeStock(bool value)
{
    m_stores.runtime.allowNegativeStock = value;
    afterStockSetting();
}

void AppRuntimeFacade::toggleGlobalStockControl(bool value)
{
    m_stores.runtime.enableStockControl = value;
    afterStockSetting();
}

// Shown and saved, but not sent to the menu stream or the waiters. The same holds for the
// closed-orders, cash-screen and retention settings.
void AppRuntimeFacade::toggleAllowDeleteOpenOrders(bool value)
{
    m_stores.runtime.allowDeleteOpenOrders = value;
    if (m_notify)
        m_notify();
    persistGlobals();
}

void AppRuntimeFacade::toggleAllowDeleteClosedOrders(bool value)
{
    m_stores.runtime.allowDeleteClosedOrders = value;
    if (m_notify)
        m_notify();
    persistGlobals();
}

void AppRuntimeFacade::setHideCashScreen(bool value)
{
    m_stores.runtime.hideCashScreen = value;
    if (m_notify)
        m_notify();
    persistGlobals();
}

void AppRuntimeFacade::setClosedOrdersRetentionHours(int hours)
{
    // Zero or a negative number becomes 1 and 100 becomes 72, while 24 is kept. The clamped number
    // is also the one saved, since persistGlobals() reads it back from the store.
    m_stores.runtime.closedOrdersRetentionHours = std::clamp(hours, 1, 72);
    if (m_notify)
        m_notify();
    persistGlobals();
}

QCoro::Task<> AppRuntimeFacade::setWaiterPaymentsEnabled(bool enabled)
{
    m_stores.runtime.waiterPaymentsEnabled = enabled;
    // This relies on saveInBackground() running the callback before it returns: the callback holds
    // references to local variables, and the flag is read straight afterwards. A save that throws
    // leaves the flag false.
    bool written = false;
    m_services.sync.saveInBackground(QStringLiteral("pagamentos pelos garcons"), [&] {
        m_services.preferences.saveWaiterPaymentsEnabled(enabled);
        written = true;
    });
    // Waiters must not learn of a rule the host would forget at its next start.
    if (written)
        m_services.sync.broadcastMenuChange();
    if (m_notify)
        m_notify();
    co_return;
}

// The normalized code goes to the runtime store, the process-wide setting and the stored
// preferences. The first two change before the notification, so listeners already find the new
// currency.
QCoro::Task<> AppRuntimeFacade::setBusinessCurrencyCode(std::optional<QString> code)
{
    const auto normalized = LocalizationPreferences::normalizeCurrencyCode(code);
    m_stores.runtime.businessCurrencyCode = normalized;
    LocalizationPreferences::setCurrentCurrencyCode(normalized);
    writeThenNotify([&] { m_services.preferences.saveBusinessCurrencyCode(normalized); });
    co_return;
}

// Works like the currency setter. localization() starts from the appLocaleCode set here, so it
// must change before listeners ask for texts again.
QCoro::Task<> AppRuntimeFacade::setAppLocaleCode(std::optional<QString> code)
{
    const auto normalized = LocalizationPreferences::normalizeLocaleCode(code);
    m_stores.runtime.appLocaleCode = normalized;
    LocalizationPreferences::setCurrentLocaleCode(normalized);
    writeThenNotify([&] { m_services.preferences.saveAppLocaleCode(normalized); });
    co_return;
}

QCoro::Task<> AppRuntimeFacade::updateServiceFeeConfig(std::optional<QHash<GenericOrderType, double>> byType,
                                                       std::optional<double> globalPercent, ServiceFeeMode mode)
{
    // An impossible percent changes nothing: neither the state nor what is stored.
    if (!settings::isServiceFeeConfig(globalPercent, byType))
        throw std::invalid_argument(lookupInterfaceAppLocalizations()->serviceFeePercentOutOfRange().toStdString());
    // The mode is replaced on every accepted call, while an absent optional part keeps its value.
    // With globalPercent 10 and no byType, the general percent becomes 10 and the per-type map
    // stays. A given byType replaces the whole map: types it lacks lose their former entry.
    m_stores.runtime.serviceFeeMode = mode;
    if (globalPercent)
        m_stores.runtime.globalServiceFeePercent = *globalPercent;
    if (byType)
        m_stores.runtime.serviceFeeByType = *byType;
    // The state keeps the new values either way; a failed write reaches the caller after the notification.
    writeThenNotify([&] { m_services.persistence.persistServiceFeeConfig(m_stores.runtime, m_services.preferences, m_trace); });
    co_return;
}

QCoro::Task<> AppRuntimeFacade::markSetupWizardCompleted()
{
    // Each call overwrites an earlier completion time. It goes into the runtime store first
    // because persistGlobals() and persistAll() write it from there too.
    m_stores.runtime.setupWizardCompletedAt = Clock::now();
    writeThenNotify([&] { saveOperationalFlags(m_services.store, m_stores.runtime.setupWizardCompletedAt); });
    co_return;
}

QCoro::Task<> AppRuntimeFacade::persistAll()
{
    auto& runtime = m_stores.runtime;
    auto& catalog = m_stores.catalog;
    // One batch: everything lands, or (a refused collection, a failed commit) nothing does.
    PreferenceBatch batch;
    addGlobalsToBatch(batch, GlobalsData::from(runtime), runtime.setupWizardCompletedAt);
    m_services.catalogPersistence.addCategoryOrdersToBatch(batch, catalog.categories);
    m_services.catalogPersistence.addProductsToBatch(batch, catalog.productsToStore());
    m_services.preferences.addPriceHistoryToBatch(batch, catalog.priceHistory);
    AppStatePreferencesService::addServiceFeeConfigToBatch(batch, runtime.serviceFeeConfigJson());
    m_services.catalogPersistence.addTablesToBatch(batch, m_stores.tables.tables);
    // Covers both the order map rebuilt from legacy data and the order list with its items. The
    // function it returns has to be kept until after the commit.
    auto ordersSaved = m_services.persistence.addOrdersToBatch(batch, m_stores.tables.orders, m_stores.orders.orders,
                                                               m_stores.orders.items);
    m_services.cashSessions.addToBatch(batch, m_stores.cash.values());
    m_services.store.commit(batch);
    // Reached only when the commit did not throw. Running it earlier would treat the orders as
    // saved while the batch could still fail.
    ordersSaved();
    co_return;
}

QCoro::Task<> AppRuntimeFacade::clearMenuData()
{
    m_services.reset.clearMenuData(m_stores.catalog);
    if (m_notify)
        m_notify();
    co_return;
}

QCoro::Task<> AppRuntimeFacade::clearSalesData()
{
    m_services.reset.clearSalesData(m_stores.tables, m_stores.orders);
    if (m_notify)
        m_notify();
    // An exception from the reset skips both the notification and this step, so the numbering is
    // not cleared while the sales data may still be there.
    m_services.orderNumbers.clear();
    co_return;
}

QCoro::Task<> AppRuntimeFacade::clearCashSessionsData()
{
    m_services.reset.clearCashSessionsData(m_stores.cash);
    if (m_notify)
        m_notify();
    co_return;
}

QCoro::Task<> AppRuntimeFacade::resetAllData()
{
    m_services.reset.resetAllData(m_stores.catalog, m_stores.tables, m_stores.orders, m_stores.cash);
    // The reset is not given the runtime store, so stock control is switched off here. This method
    // touches no other runtime setting.
    m_stores.runtime.enableStockControl = false;
    if (m_notify)
        m_notify();
    m_services.orderNumbers.clear();
    co_return;
}

void AppRuntimeFacade::replaceBackupOrdersData(const OrderItemsById& items, const QList<GenericOrderPtr>& orders)
{
    // The containers are emptied before the arguments are read. The arguments must therefore not
    // be references to these same containers, or nothing would be left to append.
    m_stores.orders.orders.clear();
    m_stores.orders.orders.append(orders);
    m_stores.orders.items.clear();
    m_stores.orders.items.insert(items);
    // The caller's save replaces what is stored: orders the backup lacks go.
    m_services.ordersRepository.markReplaced();
}

// Price history and production sectors stay as they are. As with the orders, the arguments must be
// separate from the stores' own lists, which are cleared first.
void AppRuntimeFacade::replaceBackupCatalogData(const QList<Category>& categories, const QList<Product>& products,
                                                const QList<DiningTable>& tables)
{
    m_stores.catalog.categories.clear();
    m_stores.catalog.categories.append(categories);
    m_stores.catalog.products.clear();
    m_stores.catalog.products.append(products);
    m_stores.tables.tables.clear();
    m_stores.tables.tables.append(tables);
}

QCoro::Task<QString> AppRuntimeFacade::currentUserName() const
{
    if (m_services.modeManager.mode() == AppMode::servidor)
        co_return QStringLiteral("Servidor");
    // Trimming comes before the test for an empty name: "  Ana " gives "Ana", while a missing name
    // and one made only of spaces both end as the fallback.
    const auto name = m_services.store.getString(prefkeys::garcomName).value_or(QString()).trimmed();
    co_return name.isEmpty() ? QStringLiteral("Garcom") : name;
}

// Builds a catalogue on each call and gives its ownership to the caller. A missing code, a code
// that yields no locale and a lookup that throws all lead to the system's catalogue.
std::unique_ptr<AppLocalizations> AppRuntimeFacade::localization() const
{
    if (const auto locale = LocalizationPreferences::localeFromCode(m_stores.runtime.appLocaleCode)) {
        try {
            return lookupAppLocalizations(*locale);
        } catch (const std::exception&) {
            // falls back to the system's catalogue
        }
    }
    return lookupSystemAppLocalizations();
}

} // namespace mesavo
