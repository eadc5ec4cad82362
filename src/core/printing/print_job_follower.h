#pragma once

#include "printing/printer_platform.h"

#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace mesavo {

class AppLocalizations;
class DatabaseService;

// How long an accepted job may stay unprinted while its queue reports the printer as unavailable before
// it counts as a failed print.
inline constexpr std::chrono::milliseconds kPrintJobFollowUpLimit{30000};

// The limit, and how often the print system is asked; tests shorten both.
struct PrintJobFollowUpSettings {
    std::chrono::milliseconds limit = kPrintJobFollowUpLimit;
    std::chrono::milliseconds pollInterval{1000};
};

// What a job printed, so that a failure can name it and the operator can print it again.
struct PrintJobSubject {
    enum class Kind { other, detailedReceipt, productionTicket };
    Kind kind = Kind::other;
    QString orderId;
    QString orderTitle; // "Pedido #007 (Mesa 5)"
    QString sectorId;   // production tickets
    QString sectorName;
    bool reprintable() const { return kind != Kind::other && !orderId.isEmpty(); }
};

// A job the queue took, and the log row it gets when it fails after all.
struct FollowedPrintJob {
    QString printerId;
    int jobId = 0;
    QString type;                     // the log row's "tipo"
    std::optional<QString> reference; // its "referencia"
    QString failureMessage;           // what the job logs when its queue refuses it
    PrintJobSubject subject;
};

// Why a followed job failed, when the print system's own words do not say it all.
enum class PrintJobFailureCause { unnamed, stoppedInQueue, printerNotResponding, canceled, aborted };

// An accepted job that did not print. The message is the one logged, as the print log keeps it; the
// operator reads the same failure in the chosen language (PrintJobFollower::failureNotice).
struct PrintJobFailure {
    FollowedPrintJob job;
    QString reason;           // what the printer said, else the log's words for the cause
    bool stillQueued = false; // the job waits in the printer's queue and prints when the printer is back
    QString message;
    PrintJobFailureCause cause = PrintJobFailureCause::unnamed;
    QString said; // the print system's own words (its message or states); may be empty
};

// What one look at the queue means for a followed job.
struct PrintJobVerdict {
    enum class Kind { following, printed, failed, lost };
    Kind kind = Kind::following;
    QString reason;
    bool stillQueued = false;
    PrintJobFailureCause cause = PrintJobFailureCause::unnamed;
    QString said;
};

// Follows accepted jobs in the background until they complete or fail. The print system is asked on a
// thread of the follower's own, so neither the caller, the UI thread nor the waiters' command queue ever
// waits for it, and the worker threads that paint and submit jobs stay free. A failed job gets a failed
// row in the print log (written on that thread) and is announced once through jobFailed, on the thread
// that made the follower; the job itself is left in its queue.
class PrintJobFollower : public QObject {
    Q_OBJECT
public:
    using Settings = PrintJobFollowUpSettings;

    explicit PrintJobFollower(Settings settings = {}, QObject* parent = nullptr);
    ~PrintJobFollower() override;
    PrintJobFollower(const PrintJobFollower&) = delete;
    PrintJobFollower& operator=(const PrintJobFollower&) = delete;

    // The program's follower: made on first use (on the UI thread), it lives for the process.
    static std::shared_ptr<PrintJobFollower> program();

    // Returns at once; safe from any thread. The log must outlive the follow-up.
    void follow(FollowedPrintJob job, std::shared_ptr<PrinterPlatform> platform, DatabaseService* log);
    // Jobs still followed.
    int followedCount() const;
    const Settings& settings() const { return m_settings; }

    // The job against what its queue says now. `followedFor` is the time since the queue took it;
    // `finished` is asked only for a job that is no longer among the queue's unfinished ones.
    static PrintJobVerdict judge(int jobId, const PrintQueueSnapshot& queue, const FinishedPrintJob& finished,
                                 std::chrono::milliseconds followedFor, std::chrono::milliseconds limit);
    // Whether the queue says its printer cannot print: stopped, offline by its reasons, or stuck on a job
    // for at least the limit.
    static bool printerUnavailable(const PrintQueueSnapshot& queue, std::chrono::milliseconds limit);
    // The failure as logged and shown: the job's failure text, the order and the printer, the printer's
    // reason, and whether the job still waits in the queue.
    static QString failureText(const FollowedPrintJob& job, const QString& reason, bool stillQueued);
    // The same failure as the operator is told it, every word from the catalogue but the order's title,
    // the printer's name and what the print system said.
    static QString failureNotice(const AppLocalizations& l10n, const PrintJobFailure& failure);

Q_SIGNALS:
    void jobFailed(const mesavo::PrintJobFailure& failure);

private:
    struct Entry {
        FollowedPrintJob job;
        std::shared_ptr<PrinterPlatform> platform;
        DatabaseService* log = nullptr;
        std::chrono::steady_clock::time_point since;
    };

    void run();
    // One look at every followed job; returns the failures and leaves only the jobs still followed.
    QList<PrintJobFailure> lookAt(QList<Entry>& entries);

    Settings m_settings;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    QList<Entry> m_entries; // guarded by m_mutex
    int m_inRound = 0;      // entries taken by the running round, guarded by m_mutex
    bool m_stopping = false;
    std::thread m_worker;
};

} // namespace mesavo

Q_DECLARE_METATYPE(mesavo::PrintJobFailure)
