/*
 * Binds the coordinator, sync service and callback, and defines both customer operations as
 * coroutines that end in throwNotBuiltYet.
 */
#include "state/customers_state_facade.h"

namespace mesavo {

CustomersStateFacade::CustomersStateFacade(AppStateChangeCoordinator& coordinator, AppStateSyncService& sync,
                                           NotifyFunction notify)
    : m_coordinator(coordinator), m_sync(sync), m_notify(std::move(notify))
{
}

QCoro::Task<Customer> CustomersStateFacade::addCustomer(QString, QString, QString, QString, double)
{
    throwNotBuiltYet("addCustomer");
    // The co_return makes this a coroutine, so the exception travels in the task and is raised
    // where it is awaited.
    co_return Customer{};
}

QCoro::Task<Customer> CustomersStateFacade::updateCustomer(Customer)
{
    throwNotBuiltYet("updateCustomer");
    co_return Customer{};
}

} // namespace mesavo
