#pragma once

#include "models/cash_session.h"
#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "state/orders/orders_repository.h"
#include "state/orders/stored_order_commissions.h"
#include "state/orders/stored_delivery_totals.h"
#include "state/orders/stored_order_details.h"
#include "state/orders/stored_order_index.h"
#include "state/orders/stored_order_sums.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

namespace mesavo {

struct OrdersStateStore;

// Which orders a history read wants, in two forms that must agree: a condition over the columns of the
// stored orders' index (stored_order_index, see StoredOrderIndex), for the stored orders memory does not
// hold, and the same condition over a record, for memory's orders, whose changes may not be saved yet.
//
// Times follow the index: an order's created and closed times are local wall-clock times, history entries
// epoch milliseconds. Ranges are [from, to).
struct OrderSelection {
    QString where; // SQL over stored_order_index's columns, with ? for each of `binds`
    QVariantList binds;
    std::function<bool(const GenericOrder&)> matches;
    // What the selection is, when it is no more than a closing range and a status (closedBetween,
    // withStatus, or both joined by &&): readers that keep sums per day use it; none for any other.
    struct Shape {
        std::optional<std::pair<LocalDateTime, LocalDateTime>> closed;
        std::optional<GenericOrderStatus> status;
    };
    std::optional<Shape> shape;

    static OrderSelection all();
    static OrderSelection none();
    static OrderSelection withIds(const QStringList& ids);
    // The orders whose column (for a record: `valueOf`) is one of `values`; none for no value.
    static OrderSelection inList(const QString& column, const QStringList& values,
                                 const std::function<std::optional<QString>(const GenericOrder&)>& valueOf);
    // closedAt within the range, whatever the status (a reopened order keeps its last closing time).
    static OrderSelection closedBetween(const LocalDateTime& from, const LocalDateTime& to);
    static OrderSelection createdBetween(const LocalDateTime& from, const LocalDateTime& to);
    // Orders whose history may have an entry in the range: first entry before `toMs` and last entry at or
    // after `fromMs`. The caller still looks at each entry's own time.
    static OrderSelection entriesBetween(qint64 fromMs, qint64 toMs);
    static OrderSelection withStatus(GenericOrderStatus status);
    static OrderSelection notClosed();
    static OrderSelection ofType(GenericOrderType type);
    static OrderSelection ofCashSession(const QString& sessionId);
    static OrderSelection withoutCashSession();
    static OrderSelection ofCustomer(const QString& customerId);
    static OrderSelection withSourceReference(const QString& reference);
    // Anything else: both forms given by the caller.
    static OrderSelection where_(QString where, QVariantList binds, std::function<bool(const GenericOrder&)> matches);

    OrderSelection operator&&(const OrderSelection& other) const;
    OrderSelection operator||(const OrderSelection& other) const;
};

// The one reader of order history: every reader that needs orders beyond what memory holds (reports, cash
// days and sessions, searches, duplicate checks) selects through it instead of walking the state's list.
// Memory's record answers only where it may differ from what is stored (OrdersRepository::answeredByMemory:
// not stored yet, notified or named since the last save, open then, its lines changed, removal pending);
// every other order, memory's saved and unchanged ones included, is read through the index's rows, sums
// and derived rows. orders() alone, which hands out records, gives memory's for every id it holds, and
// decodes only the stored orders the selection names. Results follow the store's order (seq) either way.
class OrderHistory {
public:
    OrderHistory(const OrdersStateStore& memory, const OrdersRepository& repository)
        : m_memory(memory), m_repository(repository)
    {
    }

    // One synchronous report's reading: what memory answers for is worked out once for every read made while
    // it lives, not once a read (a daily summary makes ten). Nothing may change memory's orders meanwhile, so
    // it never spans a co_await or an event-loop turn.
    class Reading {
    public:
        explicit Reading(const OrderHistory& history);
        ~Reading();
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;

    private:
        const OrderHistory& m_history;
    };
    [[nodiscard]] Reading reading() const { return Reading(*this); }

    // The selected orders with their lines, in creation order (the store's order; orders not stored yet
    // after those, in memory's order); only the first `limit` when given. Memory's own record for every id
    // it holds, saved or not: callers may act on the records.
    OrdersSnapshot orders(const OrderSelection& selection, std::optional<int> limit = std::nullopt) const;
    // The selected orders as orders() picks them, apart: memory's own records with their lines, and the
    // stored records of the other ids, each with where it is stored, read without their lines (for a change
    // written back in place). None when the index is not current (read orders() then).
    struct Apart {
        OrdersSnapshot held;
        std::vector<StoredOrderRecord> stored;
    };
    std::optional<Apart> ordersApart(const OrderSelection& selection) const;
    // The selected orders' index rows, in the same order: for readers that need only the columns (sums by
    // method, counts, names). Those memory answers for as their records give them now.
    std::vector<StoredOrderRow> rows(const OrderSelection& selection) const;
    // The same rows with their product rows (`details.products`): the stored ones' from the index's derived
    // rows, memory's from their lines (their entries too). None when the index is not current (read orders()
    // then).
    std::optional<std::vector<StoredOrderRow>> rowsWithProducts(const OrderSelection& selection) const;
    // Whether any order is selected, without decoding one when the index can tell.
    bool any(const OrderSelection& selection) const;
    // A cash session's orders: those filed under its id; when there are none, those created while it was
    // open (until now for an open one).
    OrdersSnapshot ofSession(const CashSession& session) const;
    // The creator names, as written, of every order without a commission percent, memory's and stored, each
    // once, without decoding an order when the index can tell.
    QStringList unratedCreators() const;

    // Whether any order, stored or in memory, has a line of the product: memory's lines for the ids it
    // holds, the index's derived rows for the others.
    bool anyLineOf(const QString& productId) const;
    // Every order's creator and the names of its "created" history entries (actor name, else user), in the
    // order of the orders (as orders() gives them); a name may come more than once, untrimmed.
    struct CreatorNames {
        QStringList creators;
        QStringList createdEntries;
        static CreatorNames of(const QList<GenericOrderPtr>& orders);
    };
    CreatorNames creatorNames() const;
    // The orders memory answers for that the selection picks, with their lines: the part of orders() memory
    // answers (memory's saved, unchanged orders are left to the store's readers).
    OrdersSnapshot inMemory(const OrderSelection& selection) const;
    // The product figures of the selected stored orders memory does not answer for, from the index's derived rows
    // (in the order products are first met); none when the index is not current (read orders() then).
    std::optional<std::vector<StoredOrderDetails::ProductTotal>> storedProductTotals(const OrderSelection& selection) const;
    // The same for the closed orders whose closing time is in the local range [from, to), over the products
    // of `productIds` alone (the products a report names), grouped in SQL along the products' index.
    std::optional<std::vector<StoredOrderDetails::ProductTotal>>
    storedProductTotals(const LocalDateTime& from, const LocalDateTime& to, const QStringList& productIds) const;
    // What each name did on the stored orders memory does not answer for, for the operator report over the local
    // range [from, to) (each history entry by its own time); none when the index is not current.
    std::optional<std::vector<StoredOrderDetails::OperatorTotal>> storedOperatorTotals(const LocalDateTime& from,
                                                                                       const LocalDateTime& to) const;
    // The commission report over the local range [from, to) of closing times, whatever the status: the stored
    // orders memory does not answer for handed to `stored` from the index (StoredOrderCommissions), and memory's
    // orders of the range with their lines and their places in the store (those not stored yet after every
    // stored one, in memory's order); none, and nothing handed, when the index is not current.
    // Memory's selected orders with their places in the store: the largest value for one not stored yet.
    struct HeldOrders {
        OrdersSnapshot memory;
        std::vector<qint64> memoryPlaces; // one per memory.orders
    };
    using CommissionReading = HeldOrders;
    std::optional<CommissionReading> commissionReading(const LocalDateTime& from, const LocalDateTime& to,
                                                       const std::function<void(const StoredOrderCommissions::Row&)>& stored) const;

    // The money of the selected orders without decoding the stored ones: those memory does not answer for summed by
    // the index, memory's own records with their places in the store (first-seen orders follow the store's
    // order, as orders() gives them); none when the index is not current (read orders() then).
    struct Sums : HeldOrders {
        StoredOrderSums stored;
    };
    // `groupsOnly`: the stored methods are not wanted (StoredOrderSums::of).
    std::optional<Sums> sums(const OrderSelection& selection, bool groupsOnly = false) const;
    // sums() of each selection (none of them a closing range the day sums answer), memory's ids looked up
    // in the store once for all of them.
    std::optional<std::vector<Sums>> sumsOfEach(const std::vector<OrderSelection>& selections) const;

    // What the delivery reports read of the selected stored orders memory does not answer for (an id named removed
    // and not saved yet left out, as orders() does): the index's columns and derived rows, no text decoded;
    // none when the index is not current (read orders() then).
    // The courier report's: those rows, and memory's selected orders with their places, what memory answers
    // for worked out once for both.
    struct CourierReading : HeldOrders {
        std::vector<StoredDeliveryTotals::CourierRow> stored;
    };
    std::optional<CourierReading> courierReading(const OrderSelection& selection) const;
    // The delivery customers report's reading for the local closing range [from, to), what memory answers for
    // asked once for all of it: memory's selected orders (`selection`, the customer deliveries) with their
    // places in the store, and the stored part (StoredDeliveryTotals::clientele): the customers of memory's
    // selected orders and those of the stored orders memory answers for read as orders, the others from their
    // kept sums, stamped with `catalogue`. None when the index is not current (read orders() then).
    struct ClienteleReading {
        OrdersSnapshot memory;
        std::vector<std::optional<qint64>> memoryPlaces; // one per memory.orders; none: not stored yet
        StoredDeliveryTotals::Clientele stored;
    };
    std::optional<ClienteleReading> clienteleReading(const OrderSelection& selection, const LocalDateTime& from,
                                                     const LocalDateTime& to, const StoredCustomerSums::Catalogue& catalogue) const;
    // Reads the kept customers' favourite categories again under another catalogue (stamping the sums with it):
    // for a catalogue changed after clienteleReading. None when the index is not current.
    using FavouriteCategories = std::function<QHash<QString, std::optional<QString>>(const StoredCustomerSums::Catalogue&)>;
    FavouriteCategories storedFavouriteCategories() const;
    // Where each of these orders is stored, the place orders() merges by; none for one not stored yet.
    std::vector<std::optional<qint64>> placesOf(const QList<GenericOrderPtr>& orders) const;

private:
    HeldOrders heldWithPlaces(const OrderSelection& selection, const QSet<QString>& answered) const;
    OrdersSnapshot inMemory(const OrderSelection& selection, const QSet<QString>& answered) const;
    // The ids whose stored orders memory answers for (or that a pending delete takes out), asked once per read
    // so every part of it agrees.
    QSet<QString> answeredByMemory() const;
    // Every id memory holds and those named removed: whose records orders() takes from memory.
    QSet<QString> everyIdHeld() const;
    // rows() through the index; the stored rows' product rows read from `products` when given.
    std::vector<StoredOrderRow> mergedRows(const OrderSelection& selection, const PreferenceStore* products) const;

    const OrdersStateStore& m_memory;
    const OrdersRepository& m_repository;
    mutable int m_readings = 0;
    mutable std::optional<QSet<QString>> m_answered; // while a Reading lives
};

} // namespace mesavo
