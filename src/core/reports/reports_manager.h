#pragma once

#include "models/cash_session.h"
#include "models/category.h"
#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "models/product.h"
#include "models/waiter_commission_member.h"
#include "reports/daily_business_summary.h"
#include "reports/date_range.h"
#include "reports/operator_performance.h"
#include "reports/period_comparison.h"
#include "reports/product_performance.h"
#include "reports/sales_report.h"
#include "reports/waiter_commission_report.h"
#include "state/orders/order_history.h"

#include <QList>
#include <functional>
#include <memory>
#include <optional>

namespace mesavo::reports {

// The state's live collections, looked up on every call. Orders come through the one reader of order
// history, each report asking for its own selection (ReportSelections); the catalogue and the sessions are
// walked in place through const references.
struct ReportsDataSources {
    std::function<const OrderHistory&()> history;
    std::function<const QList<Product>&()> products;
    std::function<const QList<Category>&()> categories;
    std::function<const QList<std::shared_ptr<CashSession>>&()> cashSessions;
};

// Every report computed anew from the stores on every call; the engine keeps nothing between calls.
class ReportsManager {
public:
    using Trace = std::function<void(const QString&)>;

    explicit ReportsManager(ReportsDataSources sources, Trace trace = {});

    // Nothing to drop: only traced.
    void invalidateCache();

    DateRange getPreviousPeriod(const DateRange& range) const { return range.previousPeriod(); }
    static double calculatePercentChange(double oldValue, double newValue) { return percentChange(oldValue, newValue); }
    PeriodComparison comparePeriods(const DateRange& range) const;

    DailySalesReport getSalesReport(const DateRange& range) const;
    PaymentMethodsSummary getPaymentMethodsSummary(const DateRange& range) const;

    QList<ProductPerformance> getProductPerformance(const DateRange& range,
                                                    ProductPerformance::SortBy sortBy = ProductPerformance::SortBy::revenue) const;
    TrendIndicator getProductTrend(const QString& productId, const DateRange& range) const;
    static void sortProductPerformance(QList<ProductPerformance>& rows, ProductPerformance::SortBy sortBy);

    // The calendar day of d, with its comparison against the day before.
    DailyBusinessSummary getDailyBusinessSummary(const LocalDateTime& d) const;
    DailyBusinessSummary buildDailyBusinessSummary(const LocalDateTime& d) const;

    QList<OperatorPerformance> getOperatorPerformance(const DateRange& range) const;
    // The newest entry of that action with a non-blank actor name (else user, when the actor is absent).
    static std::optional<QString> operatorNameForAction(const GenericOrder& order, OrderHistoryAction action);

    WaiterCommissionReportPtr getWaiterCommissionReport(const DateRange& range,
                                                        const QList<WaiterCommissionMember>& members) const;

private:
    OrdersSnapshot select(const OrderSelection& selection) const;

    ReportsDataSources m_sources;
    Trace m_trace;
};

} // namespace mesavo::reports
