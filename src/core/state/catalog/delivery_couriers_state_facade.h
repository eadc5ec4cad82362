#pragma once

#include "models/delivery_courier.h"
#include "state/app_state_providers.h"
#include "state/store/preference_store.h"

#include <QList>

namespace mesavo {

// Delivery couriers ("delivery_couriers_v1"). The stored list is the only copy: a save reads it, replaces
// or appends the one courier and writes it back without yielding in between, so a courier another screen or
// a waiter stored meanwhile is never dropped by a list a form took when it opened.
class DeliveryCouriersStateFacade {
public:
    DeliveryCouriersStateFacade(PreferenceStore& store, NotifyFunction notify);

    // Every stored courier, active or not, in stored order.
    QList<DeliveryCourier> deliveryCouriers() const;
    // Replaces the courier with the same id in place, else appends it; then notifies. Returns the list as
    // written. After a failed start-up load the write is refused (CollectionWriteRefused) and nothing
    // changes.
    QList<DeliveryCourier> saveDeliveryCourier(const DeliveryCourier& courier);

private:
    PreferenceStore& m_store;
    NotifyFunction m_notify;
};

} // namespace mesavo
