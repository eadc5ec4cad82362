#pragma once

#include "models/generic_order.h"
#include "models/generic_order_item.h"

#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace mesavo {

// Who changed the quantity of which line of an order, and at which version, since this program started.
// A waiter's terminal sends the quantity it shows and the order's version as it last received it; the
// presses of other hands made since that version are added to it, so the desktop and a waiter pressing "+"
// at once both count, and two quick presses on one terminal (both sent with the same version) count once
// each. Kept in memory only: after a restart the versions terminals hold are not known here.
//
// Lines carry no id, so a line is followed by its place. The orders store shows the journal an order's lines
// before every change of the order (orderToChange), so each look sees one change at most: a line keeps its
// place among the lines while lines before it are removed and lines are appended after it (a line moved to
// the end, as a waiter's additions change does, counts as removed). When a line of some product, sale mode
// and price is gone, what was kept of every line of that product, sale mode and price is dropped: any of
// those look-alikes could have been the one removed.
class OrderQuantityJournal {
public:
    // The hand of a change: none for this desktop, else the waiter terminal's device id.
    using Hand = std::optional<QString>;

    // Before a change of the order: starts following it at its current version, or follows its lines.
    void sight(const GenericOrderPtr& order, const QList<GenericOrderItem>& lines);
    // After hand changed the quantity of the line at position by delta; the order holds the version the
    // change produced and lines are the lines after it.
    void record(const GenericOrderPtr& order, const QList<GenericOrderItem>& lines, qsizetype position, int delta,
                const Hand& hand);
    // What hands other than hand changed on the line at position after the order's version `since`. None
    // when since is not older than the order's version or older than what is kept (then the terminal's
    // quantity stands as sent).
    std::optional<int> othersSince(const GenericOrderPtr& order, const QList<GenericOrderItem>& lines,
                                   qsizetype position, int since, const Hand& hand);

private:
    struct Change {
        int version = 0; // the version the change produced
        Hand hand;
        qsizetype position = 0;
        int delta = 0;
    };
    struct Followed {
        std::weak_ptr<GenericOrder> order;
        int keptFrom = 0; // every quantity change after this version is in changes
        int version = 0;  // the order's version at the last look
        QList<GenericOrderItem> lines;
        std::vector<Change> changes;
    };

    // The entry of the order brought up to its lines; none when it is not followed (or was replaced).
    Followed* follow(const GenericOrderPtr& order, const QList<GenericOrderItem>& lines);
    void dropClosed();

    QHash<QString, Followed> m_orders;
    qsizetype m_sweepAt = 64;
};

namespace order_quantities {
// Where each line of before is among after (-1: gone, or one of look-alikes of which one went), for one
// change made between the two: lines removed anywhere and lines appended at the end.
QList<qsizetype> followLines(const QList<GenericOrderItem>& before, const QList<GenericOrderItem>& after);
} // namespace order_quantities

} // namespace mesavo
