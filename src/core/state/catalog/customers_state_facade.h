#pragma once

#include "models/customer.h"
#include "state/app_state_change_coordinator.h"
#include "state/app_state_providers.h"
#include "state/store/preference_store.h"

#include <qcoro/qcorotask.h>

namespace mesavo {

// Delivery customers: add and update, each ending in the customer fan-out. The stored list is the only copy;
// each operation reads, changes and writes it without yielding, so overlapping operations cannot overwrite
// each other's result.
class CustomersStateFacade {
public:
    CustomersStateFacade(AppStateChangeCoordinator& coordinator, AppStateSyncService& sync, NotifyFunction notify);
    CustomersStateFacade(PreferenceStore& store, AppStateChangeCoordinator& coordinator, AppStateSyncService& sync,
                         NotifyFunction notify);

    QCoro::Task<Customer> addCustomer(QString address, QString name, QString number, QString phone,
                                      double defaultDeliveryFee);
    QCoro::Task<Customer> updateCustomer(Customer customer);

private:
    PreferenceStore& store() const;

    PreferenceStore* m_store = nullptr;
    AppStateChangeCoordinator& m_coordinator;
    AppStateSyncService& m_sync;
    NotifyFunction m_notify;
};

} // namespace mesavo
