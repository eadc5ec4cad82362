#pragma once

#include "models/cash_session.h"
#include "models/cash_session_summary.h"
#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "reports/daily_business_summary.h"
#include "reports/delivery_courier_report.h"
#include "reports/export/pdf/pdf_layout.h"
#include "reports/product_performance.h"
#include "reports/sales_report.h"
#include "reports/waiter_commission_report.h"

#include <QImage>
#include <memory>
#include <optional>

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::reports::exports {

// What the cash sessions document prints, copied from the state on the UI thread: no worker reads a
// session or an order of the state, which change them in place.
struct CashSessionsModel {
    struct Session {
        CashSession session; // a copy
        CashSessionFinancialSummary summary;
        int tableOrders = 0;
        int counterOrders = 0;
        int deliveryOrders = 0;
        int ordersCount = 0;
    };
    LocalDateTime now;
    QList<Session> sessions;
};
CashSessionsModel cashSessionsModel(const QList<std::shared_ptr<CashSession>>& sessions,
                                    const QList<GenericOrderPtr>& orders, const OrderItemsById& items);

// The documents, as display-ready block trees. `now` is read once by the caller.
pdf::Document salesDocument(const DailySalesReport& report, const QString& periodText, const AppLocalizations& l10n,
                            const LocalDateTime& now);
pdf::Document paymentMethodsDocument(const PaymentMethodsSummary& summary, const QString& periodText,
                                     const AppLocalizations& l10n, const LocalDateTime& now);
pdf::Document productsDocument(const QList<ProductPerformance>& rows, const QString& periodText,
                               const AppLocalizations& l10n, const LocalDateTime& now);
pdf::Document courierDocument(const DeliveryCourierReport& report, const AppLocalizations& l10n);
pdf::Document cashSessionsDocument(const CashSessionsModel& model, const AppLocalizations& l10n);
pdf::Document dailySummaryDocument(const DailyBusinessSummary& summary, const AppLocalizations& l10n);
pdf::Document waiterCommissionDocument(const WaiterCommissionReport& report, const std::optional<QImage>& companyLogo,
                                       const std::optional<QImage>& productLogo, const LocalDateTime& now,
                                       const AppLocalizations& l10n);
pdf::Document waiterCommissionMemberDocument(const std::optional<QImage>& companyLogo,
                                             const std::optional<QImage>& productLogo,
                                             const WaiterCommissionPerformance& performance, const DateRange& range,
                                             const LocalDateTime& now, const AppLocalizations& l10n);

// The products' quantity text: "1.250 kg" or "2 un" in the catalogue's words.
QString productQuantityText(const ProductPerformance& row, const AppLocalizations& l10n);
// "Mesa 5 #007", "Balcão #012", "Delivery Maria".
QString waiterOrderLabel(const WaiterCommissionOrderDetail& detail, const AppLocalizations& l10n);

} // namespace mesavo::reports::exports
