/*
 * Turns report data into CSV text or PDF bytes and passes them as one named file to the save
 * hand-off. A PDF export builds its document first, waits for renderOnWorker to draw it on another
 * thread, then calls savePdf; a CSV export makes its text directly and calls saveCsv. Both save
 * steps record the hand-off's answer in m_saved and turn failures into ExportError. The coroutines
 * use the service's members after waiting, so the service has to outlive the task it returned.
 */
#include "reports/export/export_service.h"

#include "l10n/app_localizations_lookup.h"
#include "models/clock.h"
#include "reports/export/csv_table.h"
#include "reports/export/export_documents.h"
#include "reports/export/export_formats.h"
#include "reports/fixed_decimals.h"
#include "share/share_hand_off.h"

#include <QDebug>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace mesavo::reports {

namespace {

// What the worker brings back: failure travels as data instead of an exception, so the message can
// be chosen after the wait. An unknown exception sets failed with detail left empty, which is why
// the flag, not the text, decides.
struct Rendered {
    QByteArray bytes;
    bool failed = false;
    QString detail; // for the log
};

// Paints on a worker thread; the document holds only copied values. The failure is told in the chosen
// language once back on the UI thread.
QCoro::Task<QByteArray> renderOnWorker(pdf::Document document)
{
    // The document is moved into the task, which then owns it for as long as the drawing takes,
    // whatever happens to the awaiting coroutine.
    QFuture<Rendered> future = QtConcurrent::run([document = std::move(document)]() {
        Rendered out;
        try {
            out.bytes = pdf::renderPdf(document);
        } catch (const std::exception& e) {
            out.failed = true;
            out.detail = QString::fromUtf8(e.what());
        } catch (...) {
            out.failed = true;
        }
        return out;
    });
    const Rendered rendered = co_await future;
    if (rendered.failed) {
        qWarning().noquote() << "[EXPORT] PDF not drawn:" << rendered.detail;
        throw ExportError(lookupInterfaceAppLocalizations()->exportPdfFailed().toStdString());
    }
    // Drawing can end without an exception and still give no bytes; that is reported apart, so an
    // empty file is not offered for saving.
    if (rendered.bytes.isEmpty())
        throw ExportError(lookupInterfaceAppLocalizations()->exportPdfEmpty().toStdString());
    co_return rendered.bytes;
}

// To be called only from inside a catch block: the bare throw raises the exception being handled
// again so its type can be sorted, and with none active it would end the program. An ExportError
// passes unchanged, another std::exception keeps its text, and anything else gets the catalogue's
// general message.
[[noreturn]] void rethrowAsExportError()
{
    try {
        throw;
    } catch (const ExportError&) {
        throw;
    } catch (const std::exception& e) {
        throw ExportError(e.what());
    } catch (...) {
        throw ExportError(lookupInterfaceAppLocalizations()->exportFailedGeneric().toStdString());
    }
}

// From the first opening to the last closing (or opening) of the exported sessions; none: the day of the export.
DateRange sessionsPeriod(const exports::CashSessionsModel& model)
{
    std::optional<LocalDateTime> first;
    std::optional<LocalDateTime> last;
    for (const auto& s : model.sessions) {
        // A session still open counts with its opening. With one from 1 to 2 March and another
        // opened on 3 March and not closed, the period is 1 to 3 March.
        const LocalDateTime end = s.session.closedAt.value_or(s.session.openedAt);
        if (!first || s.session.openedAt < *first)
            first = s.session.openedAt;
        if (!last || end > *last)
            last = end;
    }
    return first ? DateRange(*first, *last) : DateRange(model.now, model.now);
}

} // namespace

ExportService::ExportService(ShareHandOff& handOff, const PreferenceStore& preferences)
    : m_handOff(handOff), m_preferences(preferences)
{
}

QString ExportService::salesCsv(const DailySalesReport& r)
{
    using exports::CsvCell;
    const auto l10n = lookupInterfaceAppLocalizations();
    // Amounts go in as number cells with two decimals rather than through money(), whose result is
    // text for documents.
    const auto amount = [](double v) { return CsvCell::number(fixedDecimals(v, 2)); };
    const auto count = [](int v) { return CsvCell::number(QString::number(v)); };
    // Two tables in one sheet: the summary, a row with one empty cell as the gap, then a second
    // heading whose rows are the payment methods.
    QList<exports::CsvRow> rows{
        {l10n->uiMetric(), l10n->uiValue()},
        {l10n->uiVendas(), amount(r.totalSold)},
        {l10n->uiRecebido(), amount(r.totalReceived)},
        {l10n->uiPendencias(), amount(r.totalPending)},
        {l10n->uiPedidosPendentes(), count(r.pendingOrders)},
        {l10n->uiPedidos(), count(r.orders)},
        {l10n->uiTicketMedio(), amount(r.averageTicket)},
        {CsvCell()},
        {l10n->paymentMethod(), l10n->uiValue()},
    };
    for (const auto& [method, value] : r.receivedByMethod)
        rows.append({method, amount(value)});
    return exports::encodeCsv(rows);
}

QString ExportService::productsCsv(const QList<ProductPerformance>& products)
{
    using exports::CsvCell;
    const auto l10n = lookupInterfaceAppLocalizations();
    QList<exports::CsvRow> rows{{l10n->uiPosition(), l10n->product(), l10n->supportCategoryLabel(), l10n->quantity(),
                                 l10n->billing(), l10n->uiPercentage()}};
    for (qsizetype i = 0; i < products.size(); ++i) {
        const auto& p = products[i];
        // The position is the place in the list received, from 1, so the caller's order is the
        // ranking; nothing is sorted here.
        rows.append({CsvCell::number(QString::number(i + 1)), p.productName, p.categoryName,
                     exports::productQuantityText(p, *l10n), CsvCell::number(fixedDecimals(p.revenue, 2)),
                     CsvCell::number(fixedDecimals(p.revenueShare, 1))});
    }
    return exports::encodeCsv(rows);
}

// Parameters are taken by value because the coroutine can still be waiting when the caller's own
// variables are gone.
QCoro::Task<void> ExportService::saveCsv(QString text, QString baseName, DateRange period)
{
    // Through the hand-off like the PDFs: written where the user picks, never into a shared temporary folder.
    ShareSaveRequest request;
    request.files = {SharedFile{exports::periodFileName(baseName, period, QStringLiteral(".csv")), QStringLiteral("text/csv"),
                                text.toUtf8()}};
    request.subject = lookupInterfaceAppLocalizations()->exportShareSubject(baseName);
    request.openAfterSave = true;
    try {
        const ShareSaveResult result = co_await m_handOff.saveFiles(std::move(request));
        // Set only after the hand-off has answered; if it throws, the previous value stays.
        m_saved = result.saved;
    } catch (...) {
        rethrowAsExportError();
    }
}

QCoro::Task<void> ExportService::savePdf(QByteArray bytes, QString baseName, DateRange period)
{
    const QString fileName = exports::periodFileName(baseName, period, QStringLiteral(".pdf"));
    ShareSaveRequest request;
    request.files = {SharedFile{fileName, QStringLiteral("application/pdf"), std::move(bytes)}};
    request.subject = fileName;
    request.openAfterSave = true;
    try {
        const ShareSaveResult result = co_await m_handOff.saveFiles(std::move(request));
        m_saved = result.saved;
    } catch (...) {
        rethrowAsExportError();
    }
}

QCoro::Task<void> ExportService::exportSalesCsv(DailySalesReport report, DateRange period)
{
    co_await saveCsv(salesCsv(report), QStringLiteral("vendas"), period);
}

QCoro::Task<void> ExportService::exportProductsCsv(QList<ProductPerformance> rows, DateRange period)
{
    co_await saveCsv(productsCsv(rows), QStringLiteral("produtos"), period);
}

QCoro::Task<void> ExportService::exportDailySalesPdf(DailySalesReport report, QString periodText, DateRange period)
{
    const auto l10n = lookupInterfaceAppLocalizations();
    // The document is complete before the wait begins, so the worker needs neither the report nor
    // the catalogue. Clock::now() is read once, here, and not when drawing starts.
    const QByteArray bytes = co_await renderOnWorker(exports::salesDocument(report, periodText, *l10n, Clock::now()));
    co_await savePdf(bytes, QStringLiteral("relatorio_vendas"), period);
}

QCoro::Task<void> ExportService::exportPaymentMethodsPdf(PaymentMethodsSummary summary, QString periodText,
                                                         DateRange period)
{
    const auto l10n = lookupInterfaceAppLocalizations();
    const QByteArray bytes =
        co_await renderOnWorker(exports::paymentMethodsDocument(summary, periodText, *l10n, Clock::now()));
    co_await savePdf(bytes, QStringLiteral("relatorio_pagamentos"), period);
}

QCoro::Task<void> ExportService::exportProductPerformancePdf(QList<ProductPerformance> rows, QString periodText,
                                                             DateRange period)
{
    const auto l10n = lookupInterfaceAppLocalizations();
    const QByteArray bytes = co_await renderOnWorker(exports::productsDocument(rows, periodText, *l10n, Clock::now()));
    co_await savePdf(bytes, QStringLiteral("relatorio_produtos"), period);
}

QCoro::Task<void> ExportService::exportDeliveryCourierReportPdf(DeliveryCourierReport report)
{
    const auto l10n = lookupInterfaceAppLocalizations();
    const QByteArray bytes = co_await renderOnWorker(exports::courierDocument(report, *l10n));
    co_await savePdf(bytes, QStringLiteral("entregas_por_motoboy"), report.range);
}

QCoro::Task<void> ExportService::exportCashSessionsPdf(const QList<std::shared_ptr<CashSession>>& sessions,
                                                       const QList<GenericOrderPtr>& orders, const OrderItemsById& items)
{
    // Not a coroutine: the state's sessions and orders are read here, on the UI thread, before anything waits.
    auto model = std::make_shared<const exports::CashSessionsModel>(exports::cashSessionsModel(sessions, orders, items));
    return exportCashSessionsModel(std::move(model));
}

// Takes shared ownership by value, so the model stays in the coroutine's frame: it is read before
// the wait for the document and again after it for the period.
QCoro::Task<void> ExportService::exportCashSessionsModel(std::shared_ptr<const exports::CashSessionsModel> model)
{
    const auto l10n = lookupInterfaceAppLocalizations();
    const QByteArray bytes = co_await renderOnWorker(exports::cashSessionsDocument(*model, *l10n));
    co_await savePdf(bytes, QStringLiteral("relatorio_sessoes"), sessionsPeriod(*model));
}

QCoro::Task<QByteArray> ExportService::buildDailyBusinessSummaryPdf(DailyBusinessSummary summary)
{
    const auto l10n = lookupInterfaceAppLocalizations();
    co_return co_await renderOnWorker(exports::dailySummaryDocument(summary, *l10n));
}

QCoro::Task<void> ExportService::exportDailyBusinessSummaryPdf(DailyBusinessSummary summary)
{
    // The day is copied out first, because the summary is moved into the build call below; start
    // and end are equal, so the file name carries one date.
    const DateRange day(summary.date, summary.date);
    const QByteArray bytes = co_await buildDailyBusinessSummaryPdf(std::move(summary));
    co_await savePdf(bytes, QStringLiteral("resumo_diario_gerencial"), day);
}

QCoro::Task<QByteArray> ExportService::buildWaiterCommissionPdf(WaiterCommissionReportPtr report,
                                                                std::optional<QImage> companyLogo,
                                                                std::optional<QImage> productLogo)
{
    // A coroutine's exception is delivered where its task is awaited, so a null report stops
    // exportWaiterCommissionPdf before anything is saved.
    if (!report)
        throw ExportError(lookupInterfaceAppLocalizations()->exportReportEmpty().toStdString());
    const auto l10n = lookupInterfaceAppLocalizations();
    co_return co_await renderOnWorker(exports::waiterCommissionDocument(*report, companyLogo, productLogo, Clock::now(), *l10n));
}

QCoro::Task<QByteArray> ExportService::buildWaiterCommissionMemberPdf(std::optional<QImage> companyLogo,
                                                                      std::optional<QImage> productLogo,
                                                                      WaiterCommissionPerformance performance,
                                                                      DateRange range)
{
    const auto l10n = lookupInterfaceAppLocalizations();
    co_return co_await renderOnWorker(
        exports::waiterCommissionMemberDocument(companyLogo, productLogo, performance, range, Clock::now(), *l10n));
}

QCoro::Task<void> ExportService::exportWaiterCommissionPdf(WaiterCommissionReportPtr report)
{
    // Logos are read for each export, so a changed path takes effect at the next one; a missing
    // one is passed on as an empty optional.
    const std::optional<QImage> company = exports::loadCompanyLogo(m_preferences);
    const std::optional<QImage> product = exports::loadMesavoLogo();
    // Taken before the report is moved. For a null report today's range only keeps this line from
    // dereferencing it: the build below then throws, and no file gets that date.
    const DateRange period = report ? report->range : DateRange::today();
    const QByteArray bytes = co_await buildWaiterCommissionPdf(std::move(report), company, product);
    co_await savePdf(bytes, QStringLiteral("vendas_comissoes_garcom"), period);
}

QCoro::Task<void> ExportService::exportWaiterCommissionMemberPdf(WaiterCommissionPerformance performance, DateRange range)
{
    const std::optional<QImage> company = exports::loadCompanyLogo(m_preferences);
    const std::optional<QImage> product = exports::loadMesavoLogo();
    // The name is needed after performance has been moved, so it is built first: "Ana Paula" gives
    // "analitico_garcom_ana_paula", to which savePdf adds the period and ".pdf".
    const QString baseName = QStringLiteral("analitico_garcom_") + exports::safeWaiterName(performance.name);
    const QByteArray bytes = co_await buildWaiterCommissionMemberPdf(company, product, std::move(performance), range);
    co_await savePdf(bytes, baseName, range);
}

} // namespace mesavo::reports
