/*
 * Passes each print operation on to the shared PrintFacade and awaits its result, adding no rules
 * of its own. Inputs taken by value are moved along, so a large report is not copied again on the
 * way. Nothing is caught here, so an exception from the facade reaches whoever awaits the
 * operation.
 */
#include "printing/print_service.h"

namespace mesavo {

// Each operation holds the facade in its own frame, so a service dropped mid-job leaves the job whole.

QCoro::Task<bool> PrintService::printGenericOrderDetailed(const QList<GenericOrderItem>& items, const GenericOrder& order,
                                                          const QList<Product>& catalog,
                                                          std::optional<QString> logReference)
{
    // A member coroutine keeps only a plain this pointer, which does not keep the service alive.
    // The shared pointer therefore has to be copied before the first suspension, and no member may
    // be read after the await.
    const std::shared_ptr<PrintFacade> facade = m_facade;
    // The items, order and catalog go on as the caller's references, without a copy made here; the
    // other operations take their inputs by value.
    auto job = facade->printGenericOrderDetailed(items, order, catalog, std::move(logReference));
    co_return co_await job;
}

QCoro::Task<ProductionPrintResult> PrintService::printProductionOrderTickets(ProductionPrintRequest request)
{
    const std::shared_ptr<PrintFacade> facade = m_facade;
    auto job = facade->printProductionOrderTickets(std::move(request));
    co_return co_await job;
}

QCoro::Task<bool> PrintService::printDeliveryReceipt(DeliveryReceiptInput input)
{
    const std::shared_ptr<PrintFacade> facade = m_facade;
    auto job = facade->printDeliveryReceipt(std::move(input));
    co_return co_await job;
}

QCoro::Task<bool> PrintService::imprimirRelatorioCaixa(CashReportInput input)
{
    const std::shared_ptr<PrintFacade> facade = m_facade;
    auto job = facade->imprimirRelatorioCaixa(std::move(input));
    co_return co_await job;
}

QCoro::Task<bool> PrintService::imprimirResumoDiarioGerencial(reports::DailyBusinessSummary summary)
{
    const std::shared_ptr<PrintFacade> facade = m_facade;
    auto job = facade->imprimirResumoDiarioGerencial(std::move(summary));
    co_return co_await job;
}

QCoro::Task<bool> PrintService::imprimirRelatorioMotoboys(reports::DeliveryCourierReport report)
{
    const std::shared_ptr<PrintFacade> facade = m_facade;
    auto job = facade->imprimirRelatorioMotoboys(std::move(report));
    co_return co_await job;
}

QCoro::Task<bool> PrintService::imprimirTeste(std::optional<QString> printerId)
{
    const std::shared_ptr<PrintFacade> facade = m_facade;
    auto job = facade->imprimirTeste(std::move(printerId));
    co_return co_await job;
}

QCoro::Task<bool> PrintService::imprimirPedido(Pedido pedido)
{
    const std::shared_ptr<PrintFacade> facade = m_facade;
    auto job = facade->imprimirPedido(std::move(pedido));
    co_return co_await job;
}

QCoro::Task<QStringList> PrintService::availablePrinterIds()
{
    const std::shared_ptr<PrintFacade> facade = m_facade;
    auto job = facade->availablePrinterIds();
    co_return co_await job;
}

// PrinterListError leaves through the await below, so callers must be ready for it;
// availablePrinterIds gives an empty list in that case.
QCoro::Task<QList<SystemPrinter>> PrintService::availablePrinters()
{
    const std::shared_ptr<PrintFacade> facade = m_facade;
    auto job = facade->availablePrinters();
    co_return co_await job;
}

QCoro::Task<QByteArray> PrintService::buildPdfReport(PdfCashReportInput input)
{
    // The bytes come back only on success; a PdfCashReportError passes through to the caller.
    const std::shared_ptr<PrintFacade> facade = m_facade;
    auto job = facade->buildPdfReport(std::move(input));
    co_return co_await job;
}

} // namespace mesavo
