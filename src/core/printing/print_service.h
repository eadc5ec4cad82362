#pragma once

#include "printing/print_facade.h"

#include <memory>

namespace mesavo {

// What screens, the LAN host and the online-orders runtime call. Every operation runs asynchronously: the
// printer list, painting and submission happen on worker threads, the rest on the caller's event loop. A
// service may be dropped while its job runs; the job keeps what it needs.
class PrintService {
public:
    explicit PrintService(PrintDependencies deps = PrintDependencies::forProgram())
        : m_facade(std::make_shared<PrintFacade>(std::move(deps)))
    {
    }

    bool requiresPairedPrinter() const { return m_facade->requiresPairedPrinter(); }

    QCoro::Task<bool> printGenericOrderDetailed(const QList<GenericOrderItem>& items, const GenericOrder& order,
                                                const QList<Product>& catalog,
                                                std::optional<QString> logReference = std::nullopt);
    QCoro::Task<ProductionPrintResult> printProductionOrderTickets(ProductionPrintRequest request);
    QCoro::Task<bool> printDeliveryReceipt(DeliveryReceiptInput input);
    QCoro::Task<bool> imprimirRelatorioCaixa(CashReportInput input);
    QCoro::Task<bool> imprimirResumoDiarioGerencial(reports::DailyBusinessSummary summary);
    QCoro::Task<bool> imprimirRelatorioMotoboys(reports::DeliveryCourierReport report);
    // On the named printer when it is installed, else where receipts print.
    QCoro::Task<bool> imprimirTeste(std::optional<QString> printerId = std::nullopt);
    QCoro::Task<bool> imprimirPedido(Pedido pedido);
    QCoro::Task<QStringList> availablePrinterIds();
    // The installed printers, read off the UI thread; throws PrinterListError.
    QCoro::Task<QList<SystemPrinter>> availablePrinters();
    // The PDF cash-closing report's bytes; throws PdfCashReportError.
    QCoro::Task<QByteArray> buildPdfReport(PdfCashReportInput input);

    QList<BluetoothDevice> listarDispositivos() { return m_facade->listarDispositivos(); }
    std::optional<QString> getSavedAddress() const { return m_facade->getSavedAddress(); }
    void saveAddress(const QString& address) { m_facade->saveAddress(address); }

private:
    std::shared_ptr<PrintFacade> m_facade;
};

} // namespace mesavo
