#pragma once

#include "models/cash_session.h"
#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "reports/daily_business_summary.h"
#include "reports/delivery_courier_report.h"
#include "reports/product_performance.h"
#include "reports/sales_report.h"
#include "reports/waiter_commission_report.h"

#include <QList>
#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace mesavo::reports {

// Any failure of an export (rendering, writing, handing over); the text is the cause's.
class ExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The report exports as the screens see them. Each completes once its file has been handed over; a save
// dialog the user dismissed is no failure. Screen tests pass one that records or throws.
class ReportExports {
public:
    virtual ~ReportExports() = default;

    // The period names the saved file (report and dates), the period text is printed in the document.
    virtual QCoro::Task<void> exportSalesCsv(DailySalesReport report, DateRange period) = 0;
    virtual QCoro::Task<void> exportProductsCsv(QList<ProductPerformance> rows, DateRange period) = 0;
    virtual QCoro::Task<void> exportDailySalesPdf(DailySalesReport report, QString periodText, DateRange period) = 0;
    virtual QCoro::Task<void> exportPaymentMethodsPdf(PaymentMethodsSummary summary, QString periodText, DateRange period) = 0;
    virtual QCoro::Task<void> exportProductPerformancePdf(QList<ProductPerformance> rows, QString periodText,
                                                          DateRange period) = 0;
    virtual QCoro::Task<void> exportDeliveryCourierReportPdf(DeliveryCourierReport report) = 0;
    // Reads the sessions, orders and lines before it returns (the state changes them in place): what it
    // prints is copied then.
    virtual QCoro::Task<void> exportCashSessionsPdf(const QList<std::shared_ptr<CashSession>>& sessions,
                                                    const QList<GenericOrderPtr>& orders,
                                                    const OrderItemsById& items) = 0;
    virtual QCoro::Task<void> exportDailyBusinessSummaryPdf(DailyBusinessSummary summary) = 0;
    virtual QCoro::Task<void> exportWaiterCommissionPdf(WaiterCommissionReportPtr report) = 0;
    virtual QCoro::Task<void> exportWaiterCommissionMemberPdf(WaiterCommissionPerformance performance, DateRange range) = 0;

    // After an export completed: whether its file was saved (false when the user dismissed the dialog).
    virtual bool savedFile() const { return true; }
};

} // namespace mesavo::reports
