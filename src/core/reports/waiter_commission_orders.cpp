/*
 * Keeps order details behind a shared Read, filled from a reader on the first list() call or given
 * up front. Copies point to the same Read, so one fetch serves them all.
 */
#include "reports/waiter_commission_report.h"

namespace mesavo::reports {

WaiterCommissionOrders::WaiterCommissionOrders(Details details)
    : m_count(int(details.size())), m_read(std::make_shared<Read>(Read{{}, std::move(details)}))
{
}

WaiterCommissionOrders::WaiterCommissionOrders(int count, Reader reader)
    : m_count(count), m_read(std::make_shared<Read>(Read{std::move(reader), std::nullopt}))
{
}

const WaiterCommissionOrders::Details& WaiterCommissionOrders::list() const
{
    static const Details kNone;
    if (!m_read)
        return kNone;
    // If the reader throws, details stays unset and the reader is kept, so a later call tries
    // again.
    if (!m_read->details) {
        m_read->details = m_read->reader ? m_read->reader() : Details{};
        m_read->reader = nullptr; // what it holds (the report's sources) is let go of once read
    }
    return *m_read->details;
}

} // namespace mesavo::reports
