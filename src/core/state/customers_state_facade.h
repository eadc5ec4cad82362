/*
 * Declares a customer facade whose two operations are awaitable and yield a Customer, built on a
 * borrowed coordinator and sync service.
 */
#pragma once

#include "models/customer.h"
#include "state/app_state_change_coordinator.h"
#include "state/app_state_providers.h"

#include <qcoro/qcorotask.h>

namespace mesavo {

// Delivery customers: add and update, each ending in the customer fan-out.
class CustomersStateFacade {
public:
    CustomersStateFacade(AppStateChangeCoordinator& coordinator, AppStateSyncService& sync, NotifyFunction notify);

    QCoro::Task<Customer> addCustomer(QString address, QString name, QString number, QString phone,
                                      double defaultDeliveryFee);
    QCoro::Task<Customer> updateCustomer(Customer customer);

private:
    // Both references are borrowed, so the coordinator and the sync service must outlive the
    // facade.
    AppStateChangeCoordinator& m_coordinator;
    AppStateSyncService& m_sync;
    NotifyFunction m_notify;
};

} // namespace mesavo
