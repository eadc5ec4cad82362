#pragma once

#include "state/store/preference_store.h"

#include <QString>
#include <QStringList>

namespace mesavo {

// Sums of the derived product and operator rows (StoredOrderDetails) per day and per month, beside the
// index's day rollups and kept by the same batches (StoredOrderRollups calls these): what the product and
// operator reports of a long period read instead of the rows. Derived data like them: each day a changed
// order was or now is counted on goes dirty and is summed again from the rows.
//
// - products: per closing day (and month) of the closed orders and product, the quantity, charge, cents and
//   lines, and the first place (seq, then line) the product is met; dirty with the closing days;
// - operators: the orders opened per creation day and opener, those closed per closing day and closer (with
//   their cents and minutes to close), and the history entries per day (and month), name and action. An
//   entry's time is epoch milliseconds, so its days are epoch days (UTC) with dirty days of their own; so
//   are the creation days. These sums count memory's orders too: a reading takes them back out.
namespace StoredDetailRollups {

// Their dirty days, by what they count.
inline constexpr const char* kDirtyOpenedDays = "stored_order_dirty_opened_days";
inline constexpr const char* kDirtyEntryDays = "stored_order_dirty_entry_days";
// The length of an entry day, in milliseconds.
inline constexpr qint64 kEntryDay = 86400000;

QStringList schema();
QStringList dropped();
// Everything summed again from the rows.
QStringList summedAgain();

// Before rows of these seqs (a bound JSON array) change: the days they are counted on now go dirty.
void addChanging(PreferenceBatch& batch, const QString& boundSeqs);
// At the batch's end, before stored_order_changes is emptied: the days the changed seqs are counted on now.
void addMarked(PreferenceBatch& batch);
// Then, while the closing days are still dirty: every dirty day before today summed again (`today` a
// wall-clock day, `nowMs` epoch milliseconds; the entries' days before yesterday's epoch day), and the
// months of those days.
void addRefreshed(PreferenceBatch& batch, qint64 today, qint64 nowMs);

} // namespace StoredDetailRollups

} // namespace mesavo
