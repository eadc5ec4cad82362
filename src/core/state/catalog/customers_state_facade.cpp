/*
 * Adds and updates customers as a read-change-write of the whole stored list. Each operation loads
 * the list, edits it in memory, saves it and then has the coordinator announce the change. No
 * customer is cached between calls, so the next operation starts from what was last stored.
 */
#include "state/catalog/customers_state_facade.h"

#include "models/clock.h"
#include "state/app_state_sync_service.h"
#include "state/store/record_repositories.h"

namespace mesavo {

// Leaves m_store null, so an add or update on a facade built this way ends in the throw in
// store(), before anything is loaded or announced.
CustomersStateFacade::CustomersStateFacade(AppStateChangeCoordinator& coordinator, AppStateSyncService& sync,
                                           NotifyFunction notify)
    : m_coordinator(coordinator), m_sync(sync), m_notify(std::move(notify))
{
}

CustomersStateFacade::CustomersStateFacade(PreferenceStore& store, AppStateChangeCoordinator& coordinator,
                                           AppStateSyncService& sync, NotifyFunction notify)
    : m_store(&store), m_coordinator(coordinator), m_sync(sync), m_notify(std::move(notify))
{
}

PreferenceStore& CustomersStateFacade::store() const
{
    if (!m_store)
        throwNotBuiltYet("customers without a store");
    return *m_store;
}

QCoro::Task<Customer> CustomersStateFacade::addCustomer(QString address, QString name, QString number, QString phone,
                                                        double defaultDeliveryFee)
{
    CustomerPersistence persistence(store());
    auto customers = persistence.load();
    // Two customers added within one millisecond would share an id, and an update would then hit both.
    qint64 stamp = Clock::currentEpochMilliseconds();
    // Captures the loaded list by reference, so it tests against the customers just read.
    const auto taken = [&](const QString& id) {
        for (const auto& c : customers)
            if (c.id == id)
                return true;
        return false;
    };
    // With ids "1000" and "1001" stored and a clock reading of 1000, the stamp moves on to 1002.
    while (taken(QString::number(stamp)))
        ++stamp;
    Customer customer;
    customer.id = QString::number(stamp);
    customer.name = name;
    customer.address = address;
    customer.number = number;
    customer.phone = phone;
    customer.defaultDeliveryFee = defaultDeliveryFee;
    customers.append(customer);
    persistence.save(customers);
    m_coordinator.notifyCustomerChange(m_notify, m_sync);
    co_return customer;
}

// An id that is not stored is appended, so this also works as an insert. It keeps the id given and
// does not generate one, even for an empty id.
QCoro::Task<Customer> CustomersStateFacade::updateCustomer(Customer customer)
{
    CustomerPersistence persistence(store());
    auto customers = persistence.load();
    bool replaced = false;
    for (auto& stored : customers) {
        if (stored.id == customer.id) {
            stored = customer;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        customers.append(customer);
    // Saving comes before the announcement, so a save that throws announces nothing.
    persistence.save(customers);
    m_coordinator.notifyCustomerChange(m_notify, m_sync);
    co_return customer;
}

} // namespace mesavo
