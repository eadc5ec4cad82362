#pragma once

#include "printing/bluetooth_printer_client.h"
#include "printing/printer_platform.h"
#include "state/store/preference_store.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>
#include <qcoro/qcorotask.h>

namespace mesavo {

// What became of one receipt handed to the printer side.
struct ReceiptPrintAttempt {
    bool printed = false;
    QString printerId; // the queue it went to; empty when none was installed
    int jobId = 0;
    QString error;
};

// The installed printers could not be read.
class PrinterListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline const QString kReceiptJobName = QStringLiteral("Comanda Mesavo");

// The printer side of every job: the store's header and footer around the body, the PDF pages, and the
// submission to a system printer. Settings are read and written on the calling thread; listing printers,
// painting and submitting run on worker threads.
class PrintRuntimeService {
public:
    PrintRuntimeService(PreferenceStore& store, std::shared_ptr<PrinterPlatform> printers,
                        std::shared_ptr<BluetoothPrinterClient> bluetooth);

    // "cupom_largura", 30 when absent; no bounds applied.
    int getPaperWidth() const;
    QCoro::Task<QStringList> availablePrinterIds();
    // The installed printers in the platform's order, read on a worker thread; throws PrinterListError.
    QCoro::Task<QList<SystemPrinter>> availablePrinters();
    QString buildHeader(int width) const;
    // Advances the stored phrase index when rotating among two or more phrases.
    QString buildFooter(int width);
    // Header, body (ended with a line break) and footer.
    QString composeReceipt(const QString& body, int width);

    // The receipt printer chosen in the settings ("desktop_windows_printer_url_v1"); none when none is stored.
    std::optional<QString> receiptPrinterId() const;

    // Prints on the named printer when it is installed, else on the receipt printer when that is, else on the
    // system default, else on the first one; false when none is installed, the queue refuses the job, or
    // anything fails on the way. A raw queue gets the receipt's text, any other one its PDF. Never throws.
    QCoro::Task<bool> imprimirCupom(QString body, std::optional<QString> printerId = std::nullopt);
    QCoro::Task<ReceiptPrintAttempt> printReceipt(QString body, std::optional<QString> printerId);

    // The Bluetooth path: the saved device only ("printer_addr"), never some other paired one.
    bool ensureConnected();
    bool conectar(const BluetoothDevice& device);
    QList<BluetoothDevice> listarDispositivos();
    std::optional<QString> getSavedAddress() const;
    void saveAddress(const QString& address);
    // After a short pause, drops a connection left open; never fails.
    QCoro::Task<> disconnectSoft();

private:
    PreferenceStore& m_store;
    std::shared_ptr<PrinterPlatform> m_printers;
    std::shared_ptr<BluetoothPrinterClient> m_bluetooth;
};

} // namespace mesavo
