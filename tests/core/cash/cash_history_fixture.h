#pragma once

#include "../reports/report_fixture.h"

#include "state/orders/order_history.h"
#include "state/orders/orders_repository.h"
#include "state/orders/orders_state_store.h"
#include "state/store/preference_store.h"

#include <functional>
#include <qcoro/qcorotask.h>

namespace mesavo::test {

// The report fixture's orders written to a store of their own, and a history over it whose memory holds only
// some of them: the others are read back from the store, as the orders of past days are.
class CashHistoryFixture : public ReportFixture {
protected:
    TempDataDir dir;
    PreferenceStore store{dir.filePath(QStringLiteral("prefs.sqlite"))};
    OrdersRepository repository{store};
    OrdersStateStore memory;

    // Stores every order, then lets memory keep those `held` picks (none unless given). The order in which
    // the history answers stored orders is not asserted: the reader's contract is the store's order.
    OrderHistory history(const std::function<bool(const GenericOrder&)>& held = {})
    {
        QList<GenericOrderPtr> all;
        for (const auto& o : orders)
            if (o)
                all.append(o);
        repository.saveNow(all, items);
        // Loaded once as a start loads it: the index of the stored orders is built then.
        (void)QCoro::waitFor(repository.load());
        memory.orders.clear();
        memory.items.clear();
        for (const auto& o : all)
            if (held && held(*o)) {
                memory.orders.append(o);
                if (items.contains(o->id))
                    memory.items.insert(o->id, items.value(o->id));
            }
        repository.saveNow(memory.orders, memory.items);
        return OrderHistory(memory, repository);
    }
};

} // namespace mesavo::test
