#pragma once

#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "state/orders/order_quantity_journal.h"

#include <QHash>
#include <QList>

namespace mesavo {

class OrdersRepository;

// The orders in creation order and each order's lines by order id. Screens hold the very GenericOrderPtrs
// found here and read them.
//
// The state's operations change an order or its lines in place only through orderToChange, linesToChange,
// linesToFill and setLines. Each names what it hands out for the next orders save, which looks at a closed
// order only when something named it: a change made around them is lost at the next start. Take the order
// or the lines after the operation's last wait and change them at once (a save in between uses the name
// up). Orders added to the list need no name: the save compares the list. An order taken out of the list
// only leaves memory and stays stored; a delete goes through removeOrder, which names it removed.
struct OrdersStateStore {
    QList<GenericOrderPtr> orders;
    OrderItemsById items;
    // Where the names go: the state's orders repository. A store without one names nothing.
    OrdersRepository* saves = nullptr;
    // The quantity changes of each hand since this run began; shown every order handed out for a change.
    OrderQuantityJournal quantities;

    // For reading: memory's order of that id, or none.
    GenericOrderPtr findOrder(const QString& id) const;
    // The same, and an order memory does not hold is brought in from the store (with its lines, appended):
    // memory holds a working set, and an order asked for by id joins it.
    GenericOrderPtr findOrHold(const QString& id);

    // The order with that id (brought in from the store when memory does not hold it), named with its lines
    // (and shown to the quantities journal as it is before the change); none when there is no such order.
    GenericOrderPtr orderToChange(const QString& id);
    // The lines filed under the id, named; none when the id has none.
    QList<GenericOrderItem>* linesToChange(const QString& orderId);
    // The same, made empty when missing.
    QList<GenericOrderItem>& linesToFill(const QString& orderId);
    // Files the lines under the id in place of what was there, named.
    void setLines(const QString& orderId, const QList<GenericOrderItem>& lines);
    // A delete: the order(s) of that id and their lines leave memory, and the next save drops them from the
    // store.
    void removeOrder(const QString& id);

private:
    qsizetype indexOf(const QString& id) const;

    // Where an id was last found: the orders being worked on are looked up again and again among every order
    // kept. Checked against the list at each use, so a changed list costs one scan.
    mutable QHash<QString, qsizetype> m_indexHint;
};

} // namespace mesavo
