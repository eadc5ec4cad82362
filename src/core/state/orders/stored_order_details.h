#pragma once

#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "state/store/preference_store.h"

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QSqlQuery>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mesavo {

// An INSERT of one row ("... VALUES (?, ?)") over `count` rows at once: the driver's cost per statement is
// most of a bulk write of derived rows.
std::string repeatedRowValues(const char* single, int count);

// Values bound as one JSON array, which the SQL opens with json_each: no text of them is pasted into SQL.
QString boundJson(const QJsonArray& values);
QString boundJson(const QStringList& values);
QString boundJson(const QSet<QString>& values);

struct StoredOrderRow;

// What readers of lines and history need of a stored order without decoding its texts, kept beside its
// index row (StoredOrderIndex) in the same batches and derived from the same order and lines:
// - per product and kind of line (weighed with a weight, or counted): the quantity the product report
//   adds (kilograms or units) and what was charged for it (price × quantity and the additions, unrounded),
//   both in millionths so that sums of them are exact, the lines' amounts in cents (each line rounded once,
//   as the report adds them), the number of lines and the place of the product's first line;
// - per history entry, in history order: its action, the name that did it (actor name, else user,
//   trimmed) and its time in epoch milliseconds, so each entry is counted by its own time.
// The tables also keep, from the index row, what the reports select by, so that they group along an index
// of their own instead of sorting the period's rows: a product row the closing time of its order while
// the order is closed, and one row per order (stored_order_operators) its creation and closing times, who
// opened and who closed it as the operator report names them, its total and its minutes to close.
struct StoredProductDetail {
    QString productId;
    bool weighed = false;
    qint64 quantityMicros = 0; // millionths of a unit or kilogram
    qint64 chargedMicros = 0;  // millionths of the currency
    qint64 cents = 0;
    int lines = 0;
    int firstLine = 0;
    bool operator==(const StoredProductDetail&) const = default;
};

struct StoredEntryDetail {
    int position = 0;
    int action = 0; // OrderHistoryAction's stored number
    QString name;
    qint64 ms = 0;
    bool operator==(const StoredEntryDetail&) const = default;
};

struct StoredOrderDetails {
    std::vector<StoredProductDetail> products; // by product id, counted lines before weighed ones
    std::vector<StoredEntryDetail> entries;    // by position

    static std::vector<StoredProductDetail> productsOf(const QList<GenericOrderItem>& lines);
    // A product row as selected from stored_order_products: product_id, weighed, quantity_micros,
    // charged_micros, cents, lines, first_line, from `column` on.
    static StoredProductDetail productAt(const QSqlQuery& q, int column);
    // One line's quantity and charge in millionths.
    static qint64 quantityMicrosOf(const GenericOrderItem& line);
    static qint64 chargedMicrosOf(const GenericOrderItem& line);
    static std::vector<StoredEntryDetail> entriesOf(const GenericOrder& order);
    static StoredOrderDetails of(const GenericOrder& order, const QList<GenericOrderItem>& lines);
    bool operator==(const StoredOrderDetails&) const = default;

    // The tables, created with the index's own and dropped with it.
    static QStringList schema();
    // Their lookups, made after the tables (and again after a rebuild's rows).
    static QStringList indexes();
    static QStringList dropped();

    // Into the index's batches. The rows' details written, after what those seqs held is dropped.
    static void addWritten(PreferenceBatch& batch, const std::shared_ptr<std::vector<StoredOrderRow>>& rows,
                           bool replace);
    static void addRemoved(PreferenceBatch& batch, const std::vector<qint64>& seqs);
    // An order whose lines alone changed: its product details again.
    static void addLinesChanged(PreferenceBatch& batch, qint64 seq, const QList<GenericOrderItem>& lines);
    static void addAllRemoved(PreferenceBatch& batch);
    // Fills each row's details from the tables.
    static void readInto(const PreferenceStore& store, std::vector<StoredOrderRow>& rows);

    // Reads over the stored orders (the index must be current).
    // Whether a stored order other than those of `heldIds` has a line of the product.
    static bool storedLineOf(const PreferenceStore& store, const QString& productId, const QSet<QString>& heldIds);
    // The creators (created_by) and the names of "created" entries of the stored orders other than those of
    // `heldIds`, each in the order of its first stored order: creators first, then the entries' names.
    struct CreatorNames {
        QStringList creators;
        QStringList createdEntries;
    };
    static CreatorNames storedCreatorNames(const PreferenceStore& store, const QSet<QString>& heldIds);
    // The product figures of the stored orders a condition over the index selects (`where` with `binds`),
    // other than those of `heldIds`: per product, in the order the products are first met (by the order's
    // place, then the line's).
    struct ProductTotal {
        QString productId;
        qint64 quantityMicros = 0;
        qint64 chargedMicros = 0;
        qint64 cents = 0;
        int lines = 0;
    };
    static std::vector<ProductTotal> storedProductTotals(const PreferenceStore& store, const QString& where,
                                                         const QVariantList& binds, const QSet<QString>& heldIds);
    // The same for the closed orders whose closing time (local wall-clock microseconds) is in [fromWall,
    // toWall), over the products of `productIds` alone, grouped in SQL along the products' own index.
    static std::vector<ProductTotal> storedClosedProductTotals(const PreferenceStore& store, qint64 fromWall, qint64 toWall,
                                                               const QStringList& productIds, const QSet<QString>& heldIds);
    // What each name did on the stored orders other than those of `heldIds`, for the operator report over
    // [from, to) (local wall-clock microseconds for the orders' times, epoch milliseconds [fromMs, toMs) for
    // the entries'): orders opened (created in it; the newest non-blank "created" entry's name, else the
    // creator as stored when that is not blank), orders closed (closing time in it, whatever the
    // status, by the newest non-blank "closed" entry's name) with their totals and whole minutes to close,
    // and every entry of a non-blank name in it: a name with any entry in it is there, and the entries the
    // report counts (items served, ready, dispatched, out for delivery) are counted by action. By name (the
    // report orders its rows by revenue, then name).
    struct OperatorTotal {
        QString name;
        int opened = 0;
        int closed = 0;
        qint64 closedCents = 0;
        qint64 closeMinutes = 0;
        QHash<int, int> entriesByAction;
    };
    static std::vector<OperatorTotal> storedOperatorTotals(const PreferenceStore& store, qint64 fromWall, qint64 toWall,
                                                           qint64 fromMs, qint64 toMs, const QSet<QString>& heldIds);
};

} // namespace mesavo
