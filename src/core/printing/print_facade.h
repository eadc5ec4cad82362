#pragma once

#include "models/category.h"
#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "models/legacy_records.h"
#include "models/product.h"
#include "models/production_sector.h"
#include "printing/bluetooth_printer_client.h"
#include "printing/database_service.h"
#include "printing/pdf_cash_report_builder_service.h"
#include "printing/print_job_follower.h"
#include "printing/print_report_records.h"
#include "printing/print_runtime_service.h"
#include "printing/printer_platform.h"
#include "printing/production_print_router.h"
#include "printing/production_printer_settings_repository.h"
#include "printing/thermal_receipt_builder_service.h"
#include "state/store/preference_store.h"

#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mesavo {

// Where the printing side finds the process's shared parts. The store and the log must outlive every job.
struct PrintDependencies {
    PreferenceStore* store = nullptr;
    DatabaseService* log = nullptr;
    std::shared_ptr<PrinterPlatform> printers;
    std::shared_ptr<BluetoothPrinterClient> bluetooth;
    // This desktop prints through system printers, so its test page needs no Bluetooth connection.
    bool requiresPairedPrinter = false;
    // Follows accepted jobs until they print; none leaves an accepted job as printed.
    std::shared_ptr<PrintJobFollower> follower;
    // Where the PDF report finds fonts/ and logo/; empty: data/ beside the program.
    QString reportAssetFolder;
    // The program's store and log, the system's printers and their follow-up, no Bluetooth.
    static PrintDependencies forProgram();
};

// Told which items came out on a production ticket, so the order engine marks them as sent. Only printed
// tickets' items reach it.
class ProductionSentSink {
public:
    virtual ~ProductionSentSink() = default;
    virtual void markProductionItemsSent(const QString& orderId, const QList<GenericOrderItem>& items) = 0;
};

struct ProductionPrintRequest {
    QList<Category> categories;
    QList<GenericOrderItem> items;
    ProductionPrintMode mode = ProductionPrintMode::separated;
    std::shared_ptr<const GenericOrder> order;
    QList<Product> catalog;
    QString sectorId; // for the sector mode
    QList<ProductionSector> sectors;
    bool isReprint = false;
    std::optional<QString> logReference; // else the order's id
    bool pendingOnly = true;
    // When set, and this is not a reprint, receives the items of the tickets that printed.
    std::shared_ptr<ProductionSentSink> sentSink;
};

// Every print job of the system: lays out the body for the current width, prints it and writes one log row.
// Arguments are read before the first suspension, so callers may pass temporaries.
class PrintFacade {
public:
    explicit PrintFacade(PrintDependencies deps);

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

    QCoro::Task<QStringList> availablePrinterIds() { return m_runtime.availablePrinterIds(); }
    QCoro::Task<QList<SystemPrinter>> availablePrinters() { return m_runtime.availablePrinters(); }
    // The PDF cash-closing report; nothing is printed or logged. Throws PdfCashReportError.
    QCoro::Task<QByteArray> buildPdfReport(PdfCashReportInput input);
    QList<BluetoothDevice> listarDispositivos() { return m_runtime.listarDispositivos(); }
    std::optional<QString> getSavedAddress() const { return m_runtime.getSavedAddress(); }
    void saveAddress(const QString& address) { m_runtime.saveAddress(address); }
    bool requiresPairedPrinter() const { return m_deps.requiresPairedPrinter; }

    PrintRuntimeService& runtime() { return m_runtime; }
    const ThermalReceiptBuilderService& builder() const { return m_builder; }

private:
    // A body, or the text of the error that stopped building it.
    struct BuiltBody {
        std::optional<QString> body;
        QString error;
    };
    template <typename Build>
    static BuiltBody tryBuild(Build build);

    // Prints the body and writes the job's one row. A printed job stays printed even when its row cannot be
    // written: reporting it failed would make callers print it again. A job the queue took is then followed
    // until it prints; one that does not gets a failed row of its own later.
    QCoro::Task<bool> runLoggedPrint(BuiltBody built, std::optional<QString> reference, QString type,
                                     std::optional<QString> failureMessage, std::optional<QString> printerId = std::nullopt,
                                     PrintJobSubject subject = {});
    PrintJobSubject orderSubject(PrintJobSubject::Kind kind, const GenericOrder& order) const;
    void writeRow(const QString& type, const std::optional<QString>& reference, bool printed,
                  const std::optional<QString>& message);

    PrintDependencies m_deps;
    PrintRuntimeService m_runtime;
    ThermalReceiptBuilderService m_builder;
    ProductionPrinterSettingsRepository m_printerSettings;
};

} // namespace mesavo
