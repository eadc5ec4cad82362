/*
 * Loads the stored state at start-up in two phases. In the first, loadInto has load collect
 * everything into one snapshot, which applySnapshot then hands to the target's setters. A part
 * that cannot be read keeps its default or the list passed in, and collection saves are refused
 * from then on. In the second, loadDeferredOperationalBootstrap reads sectors and team, fills in
 * missing category sectors and repairs order numbers through the caller's hooks. Both phases log
 * failures of their reads instead of throwing them.
 */
#include "state/app_state_initialization_service.h"

#include "models/clock.h"
#include "models/localization_preferences.h"
#include "models/order_item_migration.h"
#include "state/async_support.h"
#include "state/store/collection_write_guard.h"
#include "state/store/preference_keys.h"
#include "state/store/record_repositories.h"
#include "state/state_trace.h"

#include <QElapsedTimer>

namespace mesavo {

namespace {
QString what(const std::exception& e) { return QString::fromUtf8(e.what()); }
} // namespace

// Fills only the setters that the runtime store can serve; catalog, orders, cash and notify stay
// as the caller set them. The lambdas hold the store by reference, so it must outlive the target.
void AppStateInitializationTarget::bindRuntimeStore(RuntimeStateStore& runtime)
{
    setGlobals = [&runtime](const GlobalsData& g) {
        runtime.enableStockControl = g.enableStockControl;
        runtime.allowNegativeStock = g.allowNegativeStock;
        runtime.minNegativeStock = g.minNegativeStock;
        runtime.minNegativeWeightStock = g.minNegativeWeightStock;
        runtime.allowDeleteOpenOrders = g.allowDeleteOpenOrders;
        runtime.allowDeleteClosedOrders = g.allowDeleteClosedOrders;
        runtime.hideCashScreen = g.hideCashScreen;
        runtime.closedOrdersRetentionHours = g.closedOrdersRetentionHours;
    };
    setPreferences = [&runtime](bool waiterPayments, const std::optional<Json>& fee) {
        runtime.waiterPaymentsEnabled = waiterPayments;
        runtime.applyLoadedServiceFeeConfig(fee);
    };
    setSetupWizardCompletedAt = [&runtime](const std::optional<LocalDateTime>& at) { runtime.setupWizardCompletedAt = at; };
    setLocaleAndCurrency = [&runtime](const std::optional<QString>& locale, const std::optional<QString>& currency) {
        runtime.appLocaleCode = locale;
        runtime.businessCurrencyCode = currency;
        // Locale and currency are also kept outside the runtime store, so both places must be set
        // together or they would disagree.
        LocalizationPreferences::setCurrentLocaleCode(locale);
        LocalizationPreferences::setCurrentCurrencyCode(currency);
    };
    markLoaded = [&runtime] { runtime.loaded = true; };
}

QCoro::Task<> AppStateInitializationService::initialize(AppModeManager& modeManager, AppStateInitializationTarget target,
                                                        QList<Category> categories, QList<Product> products,
                                                        QList<DiningTable> tables)
{
    // load hands control back to the event loop several times, so the mode is read first and is
    // already there for whatever runs in between.
    modeManager.loadMode();
    co_await loadInto(std::move(target), std::move(categories), std::move(products), std::move(tables));
}

// Catches what load does not handle itself, such as a failure in the globals or preferences, and
// anything a setter throws. The state is marked loaded and the listeners are told in either case,
// so a failed load still ends the start-up.
QCoro::Task<> AppStateInitializationService::loadInto(AppStateInitializationTarget target, QList<Category> categories,
                                                      QList<Product> products, QList<DiningTable> tables)
{
    try {
        // Nothing reaches the target until load has finished, so code running during its pauses
        // does not see a half-filled state.
        const auto snapshot = co_await load(std::move(categories), std::move(products), std::move(tables));
        applySnapshot(snapshot, target);
    } catch (const std::exception& e) {
        appTrace(QStringLiteral("[AppState] ERRO ao carregar persistencia: ") + what(e));
        appTrace(QStringLiteral("[AppState] StackTrace: (indisponivel)"));
        refuseCollectionSaves(what(e));
    }
    // Set before notify, so a listener that asks whether the state is loaded gets true.
    if (target.markLoaded)
        target.markLoaded();
    if (target.notify)
        target.notify();
}

// The lists are taken by value because they must live across the suspensions. They are the
// fallback when the catalog cannot be read or no tables are stored.
QCoro::Task<AppStateInitializationSnapshot> AppStateInitializationService::load(QList<Category> categoriesInMemory,
                                                                                QList<Product> productsInMemory,
                                                                                QList<DiningTable> tablesInMemory)
{
    QElapsedTimer stopwatch;
    stopwatch.start();
    AppStateInitializationSnapshot s;
    SharedPrefsCatalogPersistence catalog(m_store);
    // Globals and preferences are read outside the inner try blocks: a failure here abandons the
    // whole snapshot, while the later parts fail one by one.
    s.globals = loadGlobals(m_store);
    AppStatePreferencesService preferences(m_store);
    const auto prefs = co_await preferences.loadBootstrapSnapshot();
    try {
        auto loaded = catalog.loadCatalog(categoriesInMemory, productsInMemory);
        s.categories = std::move(loaded.categories);
        s.products = std::move(loaded.products);
    } catch (const std::exception& e) {
        appTrace(QStringLiteral("[AppState] Erro ao carregar catalogo bootstrap: ") + what(e));
        refuseCollectionSaves(what(e));
        s.categories = categoriesInMemory;
        s.products = productsInMemory;
    }
    appTrace(QStringLiteral("[AppState] Carga inicial paralela: %1ms").arg(stopwatch.elapsed()));
    co_await yieldToEventLoop();

    s.tables = tablesInMemory;
    try {
        // An empty stored list counts as none and keeps the tables passed in. If only the legacy
        // orders fail afterwards, the tables already read stay.
        if (auto stored = catalog.loadTables(); stored && !stored->isEmpty())
            s.tables = *stored;
        s.legacyOrders = catalog.loadOrders().value_or(QList<PersistedOrder>());
    } catch (const std::exception& e) {
        appTrace(QStringLiteral("[AppState] Erro ao carregar mesas/pedidos legados: ") + what(e));
        refuseCollectionSaves(what(e));
    }
    co_await yieldToEventLoop();
    // Must come after the catalog, whose products it needs, and before the orders load, which then
    // reads the lines already repaired.
    co_await runPriceMigration(s.products);
    co_await yieldToEventLoop();
    // The sessions first: the open ones' orders belong to the working set the orders load keeps.
    try {
        s.cashSessions = CashSessionsRepository(m_store).load();
    } catch (const std::exception& e) {
        appTrace(QStringLiteral("[AppState] Erro ao carregar sessoes de caixa: ") + what(e));
        refuseCollectionSaves(what(e));
    }
    co_await yieldToEventLoop();
    try {
        OrdersRepository repository(m_store);
        s.orders = co_await repository.load(OrdersWorkingSet::at(Clock::now(), s.cashSessions));
    } catch (const std::exception& e) {
        appTrace(QStringLiteral("[AppState] Erro ao carregar pedidos: ") + what(e));
        s.orders = {};
        refuseCollectionSaves(what(e));
    }
    s.waiterPaymentsEnabled = prefs.waiterPaymentsEnabled;
    s.serviceFeeConfig = prefs.serviceFeeConfig;
    s.setupWizardCompletedAt = prefs.setupWizardCompletedAt;
    s.priceHistory = prefs.priceHistory;
    s.appLocaleCode = prefs.appLocaleCode;
    s.businessCurrencyCode = prefs.businessCurrencyCode;
    co_return s;
}

// A collection in memory is then an empty default: it must never replace what is stored. The first failure
// is the one kept.
void AppStateInitializationService::refuseCollectionSaves(const QString& failure)
{
    auto& guard = collectionWriteGuard(m_store);
    if (!guard.refused())
        guard.refuse(failure);
}

// A target may leave a setter empty, and that part of the snapshot is then dropped. A setter that
// throws stops the ones after it and ends in loadInto's catch, which refuses collection saves.
void AppStateInitializationService::applySnapshot(const AppStateInitializationSnapshot& s, const AppStateInitializationTarget& t)
{
    if (t.setGlobals)
        t.setGlobals(s.globals);
    if (t.setPreferences)
        t.setPreferences(s.waiterPaymentsEnabled, s.serviceFeeConfig);
    if (t.setSetupWizardCompletedAt)
        t.setSetupWizardCompletedAt(s.setupWizardCompletedAt);
    if (t.setCatalog)
        t.setCatalog(s.categories, s.products);
    if (t.setLegacy)
        t.setLegacy(s.tables, s.legacyOrders);
    if (t.setPriceHistory)
        t.setPriceHistory(s.priceHistory);
    if (t.setOrders)
        t.setOrders(s.orders);
    if (t.setCashSessions)
        t.setCashSessions(s.cashSessions);
    if (t.setLocaleAndCurrency)
        t.setLocaleAndCurrency(s.appLocaleCode, s.businessCurrencyCode);
}

// Runs until it has succeeded once. A failure is only logged: the done flag stays unset, so the
// next start tries again.
QCoro::Task<> AppStateInitializationService::runPriceMigration(QList<Product> products)
{
    try {
        if (m_store.getBool(prefkeys::priceMigrationDone).value_or(false))
            co_return;
        // Keyed by id for the lookup per line; of two products with the same id the later one
        // wins.
        QHash<QString, Product> byId;
        for (const auto& p : products)
            byId.insert(p.id, p);
        // Every stored order's lines, a page at a time: memory holds only a working set.
        PreferenceBatch batch;
        // The migration works on a map of orders, so each order's lines are wrapped in a map of
        // one entry. Returning false reports the lines as unchanged.
        const int repaired = OrdersRepository(m_store).addLinesRepair(batch, [&byId](const QString& id, QList<GenericOrderItem>& lines) {
            OrderItemsById one;
            one.insert(id, lines);
            if (!migrateOrderItems(one, byId))
                return false;
            lines = one.value(id);
            return true;
        });
        // The flag shares the batch with the repaired lines, so it is not stored without them. It
        // is set even when nothing needed repair, which spares later starts the scan.
        batch.setBool(prefkeys::priceMigrationDone, true);
        m_store.commit(batch);
        if (repaired > 0)
            appTrace(QStringLiteral("[AppState] Migracao de preco: %1 listas de itens").arg(repaired));
    } catch (const std::exception& e) {
        appTrace(QStringLiteral("[AppState] Erro na migracao de preco: ") + what(e));
    }
}

// Every hook is optional, and a missing one skips its step. One try covers the whole run: a
// failure skips the remaining steps, including the final notify, but what was already installed
// stays.
void loadDeferredOperationalBootstrap(PreferenceStore& store, const DeferredBootstrapHooks& hooks)
{
    try {
        // Both are read before either is installed, so a failed read leaves the team and the
        // sectors as they were.
        const auto sectors = ProductionSectorRepository(store).load();
        const auto team = WaiterCommissionRepository(store).load();
        if (hooks.installTeam)
            hooks.installTeam(team);
        if (hooks.installSectors)
            hooks.installSectors(sectors);
        if (hooks.categories) {
            // Only categories without a sector id get one, derived from their production
            // destination. The flag makes the save and the menu notification happen once, after
            // the loop, and not at all when nothing changed.
            bool changed = false;
            for (auto& category : hooks.categories()) {
                if (!category.productionSectorId) {
                    category.productionSectorId = toStorage(category.productionDestination);
                    changed = true;
                }
            }
            if (changed && hooks.persistCategoriesAndNotifyMenu)
                hooks.persistCategoriesAndNotifyMenu();
        }
        if (hooks.orderNumbers && hooks.orders) {
            QList<GenericOrderPtr> orders = hooks.orders();
            OrderItemsById items = hooks.items ? hooks.items() : OrderItemsById();
            auto& numbers = *hooks.orderNumbers;
            // The stored counters come in first, so that the covering and reconciling below build
            // on them.
            numbers.load();
            QList<GenericOrderPtr> renumbered;
            OrdersRepository repository(store);
            if (auto stored = repository.numberedOrders()) {
                // Every stored order counts, memory's or not: the repair runs on what the index keeps, and
                // reaches the records only of the orders it renumbers. A day with nothing to renumber only
                // raises its counter, so a start reads a row a day, not one an order.
                for (const auto& [day, highest] : stored->highestOfDays)
                    numbers.coverNumber(day, highest);
                // reconcileNumbers puts the new numbers into this list and returns the positions
                // it changed. With rows A and B and a result of {1}, only B is fetched and given
                // plain[1].number.
                std::vector<OrderNumberService::Numbered> plain;
                plain.reserve(stored->toRepair.size());
                for (auto& row : stored->toRepair)
                    plain.push_back({std::move(row.id), row.createdAt, row.orderNumber});
                const auto changed = numbers.reconcileNumbers(plain);
                // Filled only when something was renumbered; the first order with a given id is
                // kept.
                QHash<QString, GenericOrderPtr> inMemory;
                if (!changed.empty())
                    for (const auto& order : orders)
                        if (!inMemory.contains(order->id))
                            inMemory.insert(order->id, order);
                for (size_t k : changed) {
                    GenericOrderPtr order = inMemory.value(plain[k].id);
                    if (!order) {
                        // Stored only: read back, renumbered and saved in its place.
                        auto found = repository.loadStored(plain[k].id);
                        // The index named an order whose record was not found, so there is nothing
                        // to renumber.
                        if (!found)
                            continue;
                        order = found->order;
                        // This is the local list that addToBatch saves from, so the order is
                        // written without joining the working set.
                        orders.append(order);
                        if (found->lines && !items.contains(order->id))
                            items.insert(order->id, *found->lines);
                    }
                    // The order is shared through its pointer, so one held in memory shows the new
                    // number at once.
                    order->orderNumber = plain[k].number;
                    renumbered.append(order);
                }
            } else {
                // Without the index's numbers, only the orders the hook supplied are reconciled.
                numbers.reconcile(orders, &renumbered);
            }
            // The repaired numbers land with the counters, or neither does: counters stored alone would make
            // the next start repair the same orders again above them.
            PreferenceBatch batch;
            numbers.addToBatch(batch);
            std::function<void()> saved;
            if (!renumbered.isEmpty()) {
                for (const auto& order : renumbered)
                    repository.markChanged(order); // closed ones are not looked at otherwise
                saved = repository.addToBatch(batch, orders, items);
            }
            // A commit that throws goes straight to the catch, so the saved callback runs only
            // once the batch is stored.
            store.commit(batch);
            if (saved)
                saved();
        }
        if (hooks.notify)
            hooks.notify();
    } catch (const std::exception& e) {
        appTrace(QStringLiteral("[AppState] Erro ao carregar dados operacionais: ") + what(e));
    }
}

} // namespace mesavo
