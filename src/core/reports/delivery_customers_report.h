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

// The orders the clientele report reads, taken from the history before the customer load: the stored ones
// memory does not hold as their index rows and product rows (no text decoded), memory's records to walk;
// without a current index, every selected order decoded, to walk.
struct DeliveryCustomersOrders {
    std::optional<StoredDeliveryTotals::Customers> stored;
    QList<GenericOrderPtr> orders;
    // Each walked order's place in the store, as the history merges by (none: not stored yet, or not known);
    // an empty list when none is known.
    std::vector<std::optional<qint64>> places;
    OrderItemsById items; // the walked orders' lines as selected

    static DeliveryCustomersOrders of(const OrderHistory& history);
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
                                                        DateRange range) const;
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
