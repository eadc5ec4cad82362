#pragma once

#include "models/product.h"
#include "state/store/preference_store.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace mesavo {

// Per-customer figures of the stored closed deliveries, kept beside the index: what the delivery customers
// report would otherwise read one order and one product row at a time over all time. Derived data, never a
// second truth: every batch that writes index rows names the customers of the rows it changes, before and
// after (`addChanging`), and its end (`addRefreshed`) sums each of them again in C++ from two reads in
// customer order of their index and product rows (through an index by customer, so the cost is those
// customers' orders). A rebuilt index, a restore and a clear name every customer; sums of another version are
// summed again when the schema is opened.
//
// Per customer (the id as stored): the first order's seq, the first and last closing times, the order count
// and the check's amounts summed (the total at least zero, paid, and what is left above one cent), the
// weekday and time slot met most often (ties to the one met latest), the newest order's address, the five
// newest orders (newest first, equal times by seq) and the favourite product (quantity, amount, then the one
// bought latest; then the first line met). The favourite category depends on the catalogue as it is, so it
// is summed under a copy of the catalogue's product → category map kept with the sums
// (`stored_customer_catalogue`): a reader hands the catalogue it reads with, and when the copy differs the
// customers who bought a product whose category changed are summed again under the new copy, in one batch
// (`stampCatalogue`), so a change costs its products' buyers.
namespace StoredCustomerSums {

// A catalogue's products with a category: product id → category id (the last product of an id counts).
using Catalogue = QHash<QString, QString>;
Catalogue catalogueOf(const QList<Product>& products);

// Its tables, for the index's schema; its lookup, made with the index's own; `dropped` when its version
// changes, then every customer named to be summed again (`everyCustomerDirty`, SQL only).
QStringList schema();
QStringList indexes();
QStringList dropped();
QStringList everyCustomerDirty();
bool isCurrentVersion(qint64 version);
qint64 version();

// Into the batches that write the index: before rows of these seqs are written, changed or removed, with the
// customers of the rows about to be written (`written`); every customer named after a rebuild's rows; the
// customers named summed again at the end (read from `store`, the one the batch is committed to, when the
// batch reaches that point).
void addChanging(PreferenceBatch& batch, const std::vector<qint64>& seqs, const QStringList& written = {});
void addRebuilt(PreferenceBatch& batch);
void addRefreshed(PreferenceBatch& batch, const PreferenceStore& store);
// The customers named summed again, in a batch of their own. Throws what the commit throws.
void sumDirty(PreferenceStore& store);

// When the kept copy differs from `catalogue`: the copy replaced and the customers who bought a product whose
// category changed summed again under it, in one batch. Throws what the commit throws.
void stampCatalogue(PreferenceStore& store, const Catalogue& catalogue);

// The closed deliveries with a customer, as SQL over stored_order_index's columns (no bound value): the
// partial lookup by customer serves it.
QString customerDeliveries(const QString& prefix = {});

} // namespace StoredCustomerSums

} // namespace mesavo
