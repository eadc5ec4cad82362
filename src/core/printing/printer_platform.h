#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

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
    // A raw queue hands the job's bytes to the device unchanged: a receipt printer on it needs text, not PDF.
    bool raw = false;
};

// What the system said to one submitted document.
struct PrintSubmission {
    bool accepted = false;
    int jobId = 0;
    QString error; // empty when accepted
};

// Where a job stands in its queue. `unknown`: the print system no longer knows the job (its history was
// purged); `unanswered`: the print system could not be asked.
enum class PrintJobState { pending, held, processing, stopped, canceled, aborted, completed, unknown, unanswered };

// A queue as the print system sees it some time after it took our jobs: the printer's state and what it
// says, and the jobs it has not finished (ours and anyone else's).
struct PrintQueueSnapshot {
    struct Job {
        int id = 0;
        PrintJobState state = PrintJobState::pending;
        qint64 processingSince = 0; // seconds on the print system's clock; 0 while not started
    };
    bool answered = false; // false: the print system could not be asked; nothing else is set
    QString error;
    bool stopped = false;  // the queue is stopped (disabled, paused, or stopped by its backend)
    QStringList reasons;   // the printer's state reasons, "none" left out
    QString message;       // the printer's state message, e.g. "The printer may not exist or is unavailable at this time."
    qint64 now = 0;        // the print system's clock, seconds
    QList<Job> unfinished;
};

// A job that is no longer among its queue's unfinished ones.
struct FinishedPrintJob {
    PrintJobState state = PrintJobState::unanswered; // completed, canceled, aborted, unknown or unanswered
    QStringList reasons; // the job's state reasons, e.g. "job-canceled-by-user"
};

// The system's printers. Implementations are called from worker threads and must be safe there.
class PrinterPlatform {
public:
    virtual ~PrinterPlatform() = default;
    virtual QList<SystemPrinter> printers() = 0;
    // Sends one PDF document as a job of its own; accepted once the queue has taken all of it.
    virtual PrintSubmission submitPdf(const QString& printerId, const QString& jobName, const QByteArray& pdf) = 0;
    // Sends bytes the device reads as they are (a raw queue's text); platforms without raw jobs refuse them.
    virtual PrintSubmission submitRaw(const QString& printerId, const QString& jobName, const QByteArray& data);

    // Whether accepted jobs can be followed to their end (the two calls below answer). Platforms that
    // cannot tell leave an accepted job as printed.
    virtual bool followsJobs() const { return false; }
    virtual PrintQueueSnapshot queueSnapshot(const QString& printerId);
    virtual FinishedPrintJob finishedJob(const QString& printerId, int jobId);
};

// The printers of the local print system, through libcups.
class CupsPrinterPlatform : public PrinterPlatform {
public:
    QList<SystemPrinter> printers() override;
    PrintSubmission submitPdf(const QString& printerId, const QString& jobName, const QByteArray& pdf) override;
    PrintSubmission submitRaw(const QString& printerId, const QString& jobName, const QByteArray& data) override;
    bool followsJobs() const override { return true; }
    PrintQueueSnapshot queueSnapshot(const QString& printerId) override;
    FinishedPrintJob finishedJob(const QString& printerId, int jobId) override;

private:
    static PrintSubmission submitDocument(const QString& printerId, const QString& jobName, const QByteArray& data,
                                          const char* format);
};

// The printer a job goes to: the one named, else the system default, else the first listed; none when the
// list is empty. A name that is no longer installed is not an error.
const SystemPrinter* choosePrinter(const QList<SystemPrinter>& printers, const std::optional<QString>& printerId);
// The same with names tried in order: the first one installed wins, then the system default, then the first.
const SystemPrinter* choosePrinter(const QList<SystemPrinter>& printers, const QList<std::optional<QString>>& wanted);

} // namespace mesavo
