#pragma once

#include "state/orders/stored_customer_sums.h"
#include "state/store/preference_store.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringView>
#include <QVariantList>
#include <array>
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
// `table`: stored_order_index, or it with the lookup that serves `where` (INDEXED BY).
Customers customers(const PreferenceStore& store, const QString& where, const QVariantList& binds,
                    const QSet<QString>& heldIds, const QString& table = QStringLiteral("stored_order_index"));

// What the delivery customers report reads of the stored orders for one period (its closing range
// [fromWall, toWall)): every customer's all-time figures kept with the saves (StoredCustomerSums) for the
// customers none of whose stored orders memory answers for, with their figures of the period summed from the
// index; and for the other customers (those of memory's orders, and those of the stored orders memory answers
// for) their stored orders memory does not hold, as `customers` reads them, to be walked with memory's.
// A text of a customer's packed sums, where it is in them (escaped as packed): read only when asked for, so
// the 3,000 customers of a report cost no copy of a text the report does not show.
struct PackedText {
    qint32 from = -1; // -1: none
    qint32 size = 0;
    bool escaped = false; // holds an escape: read it unescaped (`KeptCustomer::text`)
};
struct KeptCustomer {
    QString customerId;
    QString packed; // the sums as kept, which the texts below are read from
    qint64 firstSeq = 0;
    qint64 firstAt = 0;
    qint64 lastAt = 0;
    int orders = 0;
    qint64 grossCents = 0;
    qint64 receivedCents = 0;
    qint64 pendingCents = 0;
    int weekday = 1; // 1 Monday .. 7 Sunday
    int slot = 0;    // the report's time slots, in order
    PackedText favouriteProductText;
    PackedText favouriteCategoryText; // under the catalogue the sums were stamped with
    PackedText addressText;           // the newest order's
    // The five newest, newest first.
    struct Recent {
        qint64 seq = 0;
        qint64 closedAt = 0;
        qint64 grossCents = 0;
        qint64 receivedCents = 0;
        qint64 pendingCents = 0;
        PackedText label;
    };
    std::array<Recent, 5> recent{};
    int recentCount = 0;
    // The period's orders.
    int ordersInPeriod = 0;
    qint64 grossInPeriod = 0;
    qint64 receivedInPeriod = 0;
    qint64 pendingInPeriod = 0;

    // A text as it was packed (its escapes undone); none when absent.
    std::optional<QString> text(const PackedText& t) const;
    // `find` of the text, read in place (no copy) unless it holds an escape; `find`'s empty answer when absent.
    template <typename Find>
    auto lookUp(const PackedText& t, const Find& find) const -> decltype(find(QStringView()))
    {
        if (t.from < 0)
            return {};
        if (!t.escaped)
            return find(QStringView(packed).sliced(t.from, t.size));
        const QString text = *this->text(t);
        return find(QStringView(text));
    }
    std::optional<QString> favouriteProduct() const { return text(favouriteProductText); }
    std::optional<QString> favouriteCategory() const { return text(favouriteCategoryText); }
    std::optional<QString> address() const { return text(addressText); }
    QString label(int k) const { return text(recent[size_t(k)].label).value_or(QString()); }
};
struct Clientele {
    qint64 fromWall = 0;
    qint64 toWall = 0;
    std::vector<KeptCustomer> kept; // by id
    Customers walked;               // the other customers' stored orders memory does not hold
    StoredCustomerSums::Catalogue catalogue; // what the kept favourite categories were stamped with
};
// `answeredIds`: the ids memory answers for; `memoryCustomers`: the customers of memory's selected orders.
// The sums are first stamped with `catalogue` (a batch, when it changed); when that fails every customer is
// read as walked.
Clientele clientele(PreferenceStore& store, qint64 fromWall, qint64 toWall, const QSet<QString>& answeredIds,
                    const QSet<QString>& memoryCustomers, const StoredCustomerSums::Catalogue& catalogue);
// The kept customers' favourite categories again, stamped with another catalogue (by customer id).
QHash<QString, std::optional<QString>> favouriteCategories(PreferenceStore& store, const StoredCustomerSums::Catalogue& catalogue);

} // namespace StoredDeliveryTotals

} // namespace mesavo
