#pragma once

#include "state/store/preference_store.h"

#include <QSet>
#include <QString>
#include <QVariantList>
#include <optional>
#include <vector>

namespace mesavo {

// What the two delivery reports read of the stored orders, from the index's columns and the derived product
// rows instead of the orders' texts (the index must be current). Every read takes a condition over the index
// (`where` with `binds`) and leaves out the orders of `heldIds`, whose records memory answers for. Times are
// the index's local wall-clock microseconds; amounts are cents.
namespace StoredDeliveryTotals {

// One closed delivery of the courier report (in no particular order).
struct CourierRow {
    qint64 seq = 0;
    QString label;
    qint64 closedAt = 0;
    std::optional<QString> courierId;
    std::optional<QString> courierName; // as shown: the snapshot, else the name, untrimmed
    qint64 totalCents = 0;              // not yet clamped at zero
    qint64 deliveryFeeCents = 0;
    qint64 courierCostCents = 0;
};
std::vector<CourierRow> courierRows(const PreferenceStore& store, const QString& where, const QVariantList& binds,
                                    const QSet<QString>& heldIds);

// What the delivery customers report reads of each selected order: its customer id (as stored, blank ones
// included), closing time and amounts as its financial check gives them (the total at least zero, what was
// paid, and what is left when it exceeds one cent), label and address; and of its lines, per product and kind
// (StoredProductDetail): the quantity, the amounts and where the product's first line is. In no particular
// order: the caller orders them by place.
struct CustomerOrder {
    qint64 seq = 0;
    QString customerId;
    qint64 closedAt = 0;
    qint64 grossCents = 0;
    qint64 receivedCents = 0;
    qint64 pendingCents = 0;
    QString label;
    std::optional<QString> deliveryAddress;
};
struct CustomerLines {
    qint64 seq = 0;
    QString productId;
    qint64 quantityMicros = 0;
    qint64 cents = 0;
    int firstLine = 0;
};
struct Customers {
    std::vector<CustomerOrder> orders;
    std::vector<CustomerLines> lines;
};
Customers customers(const PreferenceStore& store, const QString& where, const QVariantList& binds,
                    const QSet<QString>& heldIds);

} // namespace StoredDeliveryTotals

} // namespace mesavo
