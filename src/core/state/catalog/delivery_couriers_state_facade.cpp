/*
 * Reads and writes the courier list straight from the preference store, keeping no copy in the
 * facade, and notifies once a changed list has been saved.
 */
#include "state/catalog/delivery_couriers_state_facade.h"

#include "state/store/collection_write_guard.h"
#include "state/store/preference_keys.h"
#include "state/store/record_repositories.h"

namespace mesavo {

DeliveryCouriersStateFacade::DeliveryCouriersStateFacade(PreferenceStore& store, NotifyFunction notify)
    : m_store(store), m_notify(std::move(notify))
{
}

QList<DeliveryCourier> DeliveryCouriersStateFacade::deliveryCouriers() const
{
    return DeliveryCourierPersistence(m_store).load();
}

QList<DeliveryCourier> DeliveryCouriersStateFacade::saveDeliveryCourier(const DeliveryCourier& courier)
{
    // Checked before the load, so a refusal leaves by exception with neither a save nor a
    // notification.
    collectionWriteGuard(m_store).check(prefkeys::deliveryCouriers);
    DeliveryCourierPersistence persistence(m_store);
    auto couriers = persistence.load();
    bool replaced = false;
    for (auto& stored : couriers) {
        if (stored.id == courier.id) {
            stored = courier;
            replaced = true;
            // Only the first match is replaced; the loop relies on ids being unique.
            break;
        }
    }
    if (!replaced)
        couriers.append(courier);
    persistence.save(couriers);
    // An empty callback is skipped, so a facade without a listener can still save.
    if (m_notify)
        m_notify();
    return couriers;
}

} // namespace mesavo
