#pragma once

#include "models/category.h"
#include "models/customer.h"
#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "models/product.h"
#include "reports/date_range.h"
#include "state/orders/order_history.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace mesavo::reports {

enum class DeliveryCustomerLifecycleStatus { active, atRisk, reactivate };
enum class DeliveryCustomerTimeSlot { morning, lunch, afternoon, night };

struct DeliveryCustomerRecentOrder {
    QString label;
    LocalDateTime date;
    double total = 0;
    double received = 0;
    double pending = 0;

    bool operator==(const DeliveryCustomerRecentOrder&) const = default;
};

struct DeliveryCustomerSummary {
    QString customerId;
    QString id;
    QString name;
    QString phone;
    QString address;
    QString number;
    LocalDateTime firstOrderAt;
    LocalDateTime lastOrderAt;
    int daysSinceLastOrder = 0;
    DeliveryCustomerLifecycleStatus status = DeliveryCustomerLifecycleStatus::active;
    bool isVip = false;
    int ordersInPeriod = 0;
    int totalOrders = 0;
    double grossInPeriod = 0;
    double receivedInPeriod = 0;
    double pendingInPeriod = 0;
    double grossTotal = 0;
    double receivedTotal = 0;
    double pendingTotal = 0;
    double averageTicketInPeriod = 0;
    double averageTicket = 0;
    std::optional<QString> favoriteProductName;
    std::optional<QString> favoriteCategoryName;
    std::optional<DeliveryCustomerTimeSlot> preferredTimeSlot;
    std::optional<int> preferredWeekday; // 1 Monday .. 7 Sunday
    QList<DeliveryCustomerRecentOrder> recentOrders; // the five newest

    DeliveryCustomerSummary copyWith(bool vip) const
    {
        DeliveryCustomerSummary copy = *this;
        copy.isVip = vip;
        return copy;
    }

    bool operator==(const DeliveryCustomerSummary&) const = default;
};

struct DeliveryCustomersDashboard {
    int activeCustomers = 0;
    int customersToReactivate = 0;
    double grossInPeriod = 0;
    double receivedInPeriod = 0;

    bool operator==(const DeliveryCustomersDashboard&) const = default;
};

struct DeliveryCustomersReport {
    DeliveryCustomersDashboard dashboard;
    QList<DeliveryCustomerSummary> customers;
    QList<DeliveryCustomerSummary> reactivationOpportunities; // at most three

    bool operator==(const DeliveryCustomersReport&) const = default;
};

using DeliveryCustomersReportPtr = std::shared_ptr<const DeliveryCustomersReport>;

// The orders the clientele report reads for one period, taken from the history before the customer load:
// with a current index, the stored part (StoredDeliveryTotals::Clientele: the customers' kept sums, and the
// stored orders of the customers memory has orders of, as index and product rows) and memory's records to
// walk; without one, every selected order decoded, to walk.
struct DeliveryCustomersOrders {
    std::optional<StoredDeliveryTotals::Clientele> stored;
    QList<GenericOrderPtr> orders;
    // Each walked order's place in the store, as the history merges by (none: not stored yet, or not known);
    // an empty list when none is known.
    std::vector<std::optional<qint64>> places;
    OrderItemsById items; // the walked orders' lines as selected
    // The kept favourite categories under another catalogue (one changed during the customer load).
    OrderHistory::FavouriteCategories favouriteCategoriesUnder;
    // The catalogue `of` stamped the kept sums from: a report over this very list needs no second look at it.
    QList<Product> stampedFrom;

    // The kept sums are stamped with the catalogue of `products` (written when it changed).
    static DeliveryCustomersOrders of(const OrderHistory& history, const DateRange& range, const QList<Product>& products);
};

// Builds the delivery clientele report. Its one suspension is the customer load: the orders are the caller's
// copy from before it; the lines and the catalogue are read through the accessors after it, as they are then.
class DeliveryCustomersReportService {
public:
    using CustomerLoader = std::function<QCoro::Task<QList<Customer>>()>;
    using CategoriesAccessor = std::function<QList<Category>()>;
    using ItemsAccessor = std::function<OrderItemsById()>;
    using ProductsAccessor = std::function<QList<Product>()>;

    explicit DeliveryCustomersReportService(CustomerLoader loader) : m_loader(std::move(loader)) {}

    QCoro::Task<DeliveryCustomersReportPtr> buildReport(CategoriesAccessor categories, ItemsAccessor items,
                                                        DeliveryCustomersOrders orders, ProductsAccessor products,
                                                        DateRange range) const; // `range` as the orders were read for
    // Over these orders alone, walked in list order.
    QCoro::Task<DeliveryCustomersReportPtr> buildReport(CategoriesAccessor categories, ItemsAccessor items,
                                                        QList<GenericOrderPtr> orders, ProductsAccessor products,
                                                        DateRange range) const;

    // Whole days between the calendar dates of a and b (b - a).
    static int daysBetween(const LocalDateTime& a, const LocalDateTime& b);
    static DeliveryCustomerTimeSlot timeSlotOf(int hour);

private:
    CustomerLoader m_loader;
};

} // namespace mesavo::reports
