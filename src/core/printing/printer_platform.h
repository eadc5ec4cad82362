#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace mesavo {

// A printer as the system lists it. The id is the queue name: it is what the settings store, never a
// device address (those can carry credentials).
struct SystemPrinter {
    QString id;
    QString displayName;
    QString model;
    QString location;
    QString comment;
    bool isDefault = false;
    bool isAvailable = true;
};

// What the system said to one submitted document.
struct PrintSubmission {
    bool accepted = false;
    int jobId = 0;
    QString error; // empty when accepted
};

// The system's printers. Implementations are called from worker threads and must be safe there.
class PrinterPlatform {
public:
    virtual ~PrinterPlatform() = default;
    virtual QList<SystemPrinter> printers() = 0;
    // Sends one PDF document as a job of its own; accepted once the queue has taken all of it.
    virtual PrintSubmission submitPdf(const QString& printerId, const QString& jobName, const QByteArray& pdf) = 0;
};

// The printers of the local print system, through libcups.
class CupsPrinterPlatform : public PrinterPlatform {
public:
    QList<SystemPrinter> printers() override;
    PrintSubmission submitPdf(const QString& printerId, const QString& jobName, const QByteArray& pdf) override;
};

// The printer a job goes to: the one named, else the system default, else the first listed; none when the
// list is empty. A name that is no longer installed is not an error.
const SystemPrinter* choosePrinter(const QList<SystemPrinter>& printers, const std::optional<QString>& printerId);

} // namespace mesavo
