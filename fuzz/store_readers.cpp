// The stores' readers of the preference store's values: the input becomes a stored value (a JSON text, or
// the elements of a list of texts), the store loads it, saves what it loaded and loads again. A load may
// skip or keep what it cannot read; it must never fail, the second load must give what the first gave,
// and the second save must write what the first wrote (kept raw entries included).
//
// Input: one byte choosing the store, then the value; list values are split at 0x1E.

#include "fuzz_support.h"

#include "lan/local_net_trusted_devices_registry.h"
#include "state/orders/orders_repository.h"
#include "state/store/preference_keys.h"
#include "state/store/preference_store.h"
#include "state/store/record_repositories.h"
#include "state/store/shared_prefs_catalog_persistence.h"

#include <QCoroTask>

using namespace mesavo;
using mesavo::fuzz::fault;

namespace {

// Flattens whatever sits under the key to one string, so that cycle can compare list and text
// values alike. Lists are joined on the same 0x1E that run splits on: the elements a and b become
// a, 0x1E, b. A missing value gives an empty string, so it compares equal to a stored empty text.
QString stored(PreferenceStore& store, const QString& key)
{
    if (store.typeOf(key) == PreferenceType::textList)
        return store.getStringList(key).value_or(QStringList()).join(QChar(0x1e));
    return store.getString(key).value_or(QString());
}

// load, save, load, save over one key.
template <typename Load, typename Save, typename Same>
void cycle(const char* name, PreferenceStore& store, const QString& key, Load load, Save save, Same same)
{
    // The first load takes the raw input, and its save may already drop or normalise parts of it.
    // That is why the checks start from the first written form and never compare with the input
    // itself.
    const auto first = load();
    save(first);
    const QString written = stored(store, key);
    const auto second = load();
    save(second);
    const QString rewritten = stored(store, key);
    // Compares the stored text, so a difference shows even where the same predicate ignores the
    // field.
    if (written != rewritten)
        fault(name, "saved twice differently:\n" + written.toStdString() + "\n" + rewritten.toStdString());
    if (!same(first, second))
        fault(name, "loaded again to another value:\n" + written.toStdString());
}

// A named template, so that a case can pass an instance such as equal<QStringList> directly as the
// comparison.
template <typename T>
bool equal(const T& a, const T& b)
{
    return a == b;
}

// Orders are held through pointers, so they are compared by content, position by position; the
// same orders in another sequence count as different. The size check comes first because the loop
// indexes b with a's positions.
bool sameOrders(const OrdersSnapshot& a, const OrdersSnapshot& b)
{
    if (a.orders.size() != b.orders.size() || a.items != b.items)
        return false;
    for (qsizetype i = 0; i < a.orders.size(); ++i)
        if (!a.orders[i]->sameContent(*b.orders[i]))
            return false;
    return true;
}

// Each case puts the raw value under its key before the reader loads it, then hands cycle a load
// and a save over that same store.
void run(int which, PreferenceStore& store, const QString& value)
{
    // Only the two list-valued cases use the split form; the others store the whole text. An empty
    // value splits into one empty element, not into an empty list, so the list readers then meet
    // an empty entry.
    const QStringList elements = value.split(QChar(0x1e));
    SharedPrefsCatalogPersistence catalog(store);
    switch (which) {
    case 0: {
        // The same elements go under both keys, so each is tried as an order and as an item. The
        // text comparison in cycle covers the orders key only; the items are compared through
        // sameOrders.
        store.setStringList(prefkeys::genericOrders, elements);
        store.setStringList(prefkeys::genericOrderItems, elements);
        OrdersRepository repository(store);
        // Loading orders is a coroutine; waitFor blocks until it has finished, so that cycle can
        // stay synchronous.
        cycle(
            "orders", store, prefkeys::genericOrders, [&] { return QCoro::waitFor(repository.load()); },
            [&](const OrdersSnapshot& s) { repository.replaceAll(s.orders, s.items); }, sameOrders);
        break;
    }
    case 1: {
        store.setStringList(prefkeys::cashSessions, elements);
        CashSessionsRepository repository(store);
        cycle(
            "cash sessions", store, prefkeys::cashSessions, [&] { return repository.load(); },
            [&](const QList<CashSession>& s) { repository.save(s); }, equal<QList<CashSession>>);
        break;
    }
    case 2: {
        store.setString(prefkeys::paymentMethods, value);
        PaymentMethodsRepository repository(store);
        // Both loads get the same argument, so a difference between them cannot come from it.
        cycle(
            "payment methods", store, prefkeys::paymentMethods,
            [&] { return repository.load(QStringLiteral("BRL")); }, [&](const QStringList& s) { repository.save(s); },
            equal<QStringList>);
        break;
    }
    case 3: {
        store.setString(prefkeys::customers, value);
        CustomerPersistence repository(store);
        cycle(
            "customers", store, prefkeys::customers, [&] { return repository.load(); },
            [&](const QList<Customer>& s) { repository.save(s); }, equal<QList<Customer>>);
        break;
    }
    case 4: {
        store.setString(prefkeys::deliveryCouriers, value);
        DeliveryCourierPersistence repository(store);
        cycle(
            "couriers", store, prefkeys::deliveryCouriers, [&] { return repository.load(); },
            [&](const QList<DeliveryCourier>& s) { repository.save(s); }, equal<QList<DeliveryCourier>>);
        break;
    }
    case 5: {
        store.setString(prefkeys::waiterCommissionMembers, value);
        WaiterCommissionRepository repository(store);
        cycle(
            "waiter team", store, prefkeys::waiterCommissionMembers, [&] { return repository.load(); },
            [&](const QList<WaiterCommissionMember>& s) { repository.save(s); }, equal<QList<WaiterCommissionMember>>);
        break;
    }
    case 6: {
        store.setString(prefkeys::productionSectors, value);
        ProductionSectorRepository repository(store);
        cycle(
            "production sectors", store, prefkeys::productionSectors, [&] { return repository.load(); },
            [&](const QList<ProductionSector>& s) { repository.save(s); }, equal<QList<ProductionSector>>);
        break;
    }
    case 7: {
        store.setString(prefkeys::productsFull, value);
        // The stock map gets the same text as the product list. The plain load below is run for
        // its reading alone and its result is dropped.
        store.setString(prefkeys::productStockMap, value);
        (void)catalog.loadProducts();
        // A load that yields no list counts as an empty one, which is then saved and loaded like
        // any other.
        cycle(
            "products", store, prefkeys::productsFull, [&] { return catalog.loadFullProducts().value_or(QList<Product>()); },
            [&](const QList<Product>& s) { catalog.saveProducts(s); }, equal<QList<Product>>);
        break;
    }
    case 8: {
        store.setString(prefkeys::categoriesFull, value);
        store.setString(prefkeys::categoryOrderMap, value);
        (void)catalog.loadCategoryOrders();
        // The stored form has no pizza configuration: compared without it.
        cycle(
            "categories", store, prefkeys::categoriesFull,
            [&] {
                // Both loads pass through this adjustment, and the save receives the adjusted list
                // too. Replacing the sector id with the effective one puts both sides in the same
                // form before they are compared.
                auto list = catalog.loadFullCategories().value_or(QList<Category>());
                for (Category& c : list) {
                    c.pizzaConfig.reset();
                    c.productionSectorId = c.effectiveProductionSectorId();
                }
                return list;
            },
            [&](const QList<Category>& s) { catalog.saveCategoryOrders(s); }, equal<QList<Category>>);
        break;
    }
    case 9: {
        store.setString(prefkeys::tables, value);
        store.setString(prefkeys::legacyOrders, value);
        // Tables are matched by id and number only; other fields count just as far as they reach
        // the saved text.
        cycle(
            "tables", store, prefkeys::tables,
            [&] { return catalog.loadTables().value_or(QList<DiningTable>()); },
            [&](const QList<DiningTable>& s) { catalog.saveTables(s); },
            [](const QList<DiningTable>& a, const QList<DiningTable>& b) {
                if (a.size() != b.size())
                    return false;
                for (qsizetype i = 0; i < a.size(); ++i)
                    if (a[i].id != b[i].id || a[i].number != b[i].number)
                        return false;
                return true;
            });
        // Runs after the cycle, so the tables read here are the saved form, no longer the raw
        // input. The rebuild needs both lists and is skipped when either load yields nothing.
        const auto orders = catalog.loadOrders();
        const auto tables = catalog.loadTables();
        if (orders && tables)
            (void)rebuildLegacyOrders(*tables, *orders, {}, QStringLiteral("?"));
        break;
    }
    // Reached with 10, the one remainder without a case of its own. Only the load is exercised
    // here, with callbacks that do nothing.
    default: {
        store.setString(QStringLiteral("trusted_devices"), value);
        lan::LocalNetTrustedDevicesRegistry registry(store, [](const QString&) {}, [](const QList<TrustedDevice>&) {});
        registry.load();
        break;
    }
    }
}

} // namespace

MESAVO_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Without a first byte there is no store to choose, and size - 1 would wrap around to a huge
    // length.
    if (size == 0)
        return 0;
    // A new store for each input, so no value carries over from one run to the next.
    PreferenceStore store(QStringLiteral(":memory:"));
    // The remainder picks the case: a first byte of 25 gives 3, the customers, and 21 gives 10,
    // the trusted devices.
    run(data[0] % 11, store, mesavo::fuzz::text(data + 1, size - 1));
    // Pending events get a turn while the store still exists; it is destroyed on return.
    mesavo::fuzz::drain(1);
    return 0;
}
