#pragma once

#include "models/local_date_time.h"
#include "models/ordered_map.h"
#include "reports/date_range.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace mesavo::reports {

struct WaiterCommissionOrderAddition {
    QString name;
    int quantity = 0;
    double total = 0;

    bool operator==(const WaiterCommissionOrderAddition&) const = default;
};

struct WaiterCommissionOrderItem {
    QString name;
    QString quantityLabel;
    double total = 0; // line and its additions
    QList<WaiterCommissionOrderAddition> additions;

    bool operator==(const WaiterCommissionOrderItem&) const = default;
};

struct WaiterCommissionOrderPayment {
    QString method;
    double amount = 0;

    bool operator==(const WaiterCommissionOrderPayment&) const = default;
};

struct WaiterCommissionOrderDetail {
    QString orderId;
    std::optional<int> orderNumber;
    QString orderType; // "mesa", "balcao", "delivery"
    QString label;
    LocalDateTime createdAt;
    LocalDateTime closedAt;
    QString openedBy;
    QString closedBy;
    double orderTotal = 0;
    double commissionPercent = 0;
    double commission = 0;
    bool isEstimated = false;
    QList<WaiterCommissionOrderItem> items;
    QList<WaiterCommissionOrderPayment> payments;

    bool operator==(const WaiterCommissionOrderDetail&) const = default;
};

// One detail is shared by its group's list and its day's list.
using WaiterCommissionOrderDetailPtr = std::shared_ptr<const WaiterCommissionOrderDetail>;

// The details behind a group's or a day's figures, read when first asked for (a year's would cost decoding
// every order of it), then kept; copies share what was read. Read on the thread that made the report.
class WaiterCommissionOrders {
public:
    using Details = QList<WaiterCommissionOrderDetailPtr>;
    using Reader = std::function<Details()>;

    WaiterCommissionOrders() = default;
    explicit WaiterCommissionOrders(Details details);
    WaiterCommissionOrders(int count, Reader reader);

    // The number of orders the figures count, known without reading them.
    int count() const { return m_count; }
    // Store order.
    const Details& list() const;
    Details::const_iterator begin() const { return list().cbegin(); }
    Details::const_iterator end() const { return list().cend(); }

private:
    struct Read {
        Reader reader;
        std::optional<Details> details;
    };
    int m_count = 0;
    std::shared_ptr<Read> m_read;
};

struct WaiterCommissionDailyTotal {
    int ordersCount = 0;
    double revenue = 0;
    double commission = 0;
    bool hasEstimatedCommission = false;
    WaiterCommissionOrders orders;
};

struct WaiterCommissionPerformance {
    std::optional<QString> memberId; // none for the server, legacy and unidentified groups
    QString name;
    double commissionPercent = 0;
    int ordersCount = 0;
    double revenue = 0;
    double commission = 0;
    OrderedMap<QString, int> closedByCounts;
    // Local day at 00:00, in first-seen order.
    QList<std::pair<LocalDateTime, WaiterCommissionDailyTotal>> dailyTotals;
    bool hasEstimatedCommission = false;
    WaiterCommissionOrders orders;

    // The days in ascending date order, as the documents print them.
    QList<std::pair<LocalDateTime, WaiterCommissionDailyTotal>> dailyTotalsByDate() const;
};

struct WaiterCommissionReport {
    DateRange range;
    QList<WaiterCommissionPerformance> performances; // by revenue, largest first

    double revenue() const;
    int ordersCount() const;
    double commission() const;
    bool hasEstimatedCommission() const;
};

using WaiterCommissionReportPtr = std::shared_ptr<const WaiterCommissionReport>;

} // namespace mesavo::reports
