#pragma once

#include "reports/export/report_exports.h"

#include <QByteArray>
#include <QImage>
#include <optional>

namespace mesavo {
class PreferenceStore;
class ShareHandOff;
} // namespace mesavo

namespace mesavo::reports {

namespace exports {
struct CashSessionsModel;
}

// Made for each export with what it needs: the hand-off and the preference store (for the store's logo).
// Documents are rendered on a worker thread from immutable models and handed over on the UI thread; labels
// come from the catalogue of the operating system's locale (pt_BR when it has none).
class ExportService final : public ReportExports {
public:
    ExportService(ShareHandOff& handOff, const PreferenceStore& preferences);

    QCoro::Task<void> exportSalesCsv(DailySalesReport report, DateRange period) override;
    QCoro::Task<void> exportProductsCsv(QList<ProductPerformance> rows, DateRange period) override;
    QCoro::Task<void> exportDailySalesPdf(DailySalesReport report, QString periodText, DateRange period) override;
    QCoro::Task<void> exportPaymentMethodsPdf(PaymentMethodsSummary summary, QString periodText, DateRange period) override;
    QCoro::Task<void> exportProductPerformancePdf(QList<ProductPerformance> rows, QString periodText, DateRange period) override;
    QCoro::Task<void> exportDeliveryCourierReportPdf(DeliveryCourierReport report) override;
    QCoro::Task<void> exportCashSessionsPdf(const QList<std::shared_ptr<CashSession>>& sessions,
                                            const QList<GenericOrderPtr>& orders, const OrderItemsById& items) override;
    QCoro::Task<void> exportDailyBusinessSummaryPdf(DailyBusinessSummary summary) override;
    QCoro::Task<void> exportWaiterCommissionPdf(WaiterCommissionReportPtr report) override;
    QCoro::Task<void> exportWaiterCommissionMemberPdf(WaiterCommissionPerformance performance, DateRange range) override;
    bool savedFile() const override { return m_saved; }

    // The documents without handing them over.
    static QCoro::Task<QByteArray> buildDailyBusinessSummaryPdf(DailyBusinessSummary summary);
    static QCoro::Task<QByteArray> buildWaiterCommissionPdf(WaiterCommissionReportPtr report,
                                                            std::optional<QImage> companyLogo,
                                                            std::optional<QImage> productLogo);
    static QCoro::Task<QByteArray> buildWaiterCommissionMemberPdf(std::optional<QImage> companyLogo,
                                                                  std::optional<QImage> productLogo,
                                                                  WaiterCommissionPerformance performance,
                                                                  DateRange range);

    // The sales and products tables as CSV text.
    static QString salesCsv(const DailySalesReport& report);
    static QString productsCsv(const QList<ProductPerformance>& rows);

private:
    QCoro::Task<void> saveCsv(QString text, QString baseName, DateRange period);
    QCoro::Task<void> savePdf(QByteArray bytes, QString baseName, DateRange period);
    QCoro::Task<void> exportCashSessionsModel(std::shared_ptr<const exports::CashSessionsModel> model);

    ShareHandOff& m_handOff;
    const PreferenceStore& m_preferences;
    bool m_saved = false;
};

} // namespace mesavo::reports
