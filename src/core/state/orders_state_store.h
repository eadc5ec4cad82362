#pragma once

#include "models/generic_order.h"
#include "models/generic_order_item.h"

#include <QList>

namespace mesavo {

// The orders in creation order and each order's lines by order id. The facades change these collections in
// place; screens hold the very GenericOrderPtrs found here.
struct OrdersStateStore {
    QList<GenericOrderPtr> orders;
    OrderItemsById items;

    GenericOrderPtr findOrder(const QString& id) const
    {
        for (const auto& order : orders)
            if (order && order->id == id)
                return order;
        return nullptr;
    }
};

} // namespace mesavo
