#pragma once

// The queues that scripts/cups_test_setup.sh makes in the real print system: two that take PDF and whose
// backend keeps each job's file (each in its own folder), a raw one that keeps each job's bytes, one that
// refuses every job and one whose printer never answers.

#include "printing/printer_platform.h"

#include <gtest/gtest.h>

#include <cups/cups.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QThread>
#include <memory>
#include <mutex>

namespace mesavo::test {

inline const QString kCaptureQueue = QStringLiteral("mesavo-pdf");
inline const QString kSecondQueue = QStringLiteral("mesavo-second");
inline const QString kRawQueue = QStringLiteral("mesavo-raw");
inline const QString kRejectQueue = QStringLiteral("mesavo-reject");
inline const QString kDeadQueue = QStringLiteral("mesavo-dead");

inline QString captureDir()
{
    const QString dir = qEnvironmentVariable("MESAVO_CUPS_CAPTURE_DIR");
    return dir.isEmpty() ? QStringLiteral("/var/spool/mesavo-capture") : dir;
}

// Skips the test (fails it with MESAVO_REQUIRE_CUPS=1) unless every queue is installed; call from SetUp and
// return when IsSkipped() or HasFatalFailure().
inline void requireCupsQueues(const QStringList& names)
{
    QSet<QString> installed;
    for (const SystemPrinter& p : CupsPrinterPlatform().printers())
        installed.insert(p.id);
    for (const QString& name : names) {
        if (installed.contains(name))
            continue;
        if (qEnvironmentVariable("MESAVO_REQUIRE_CUPS") == "1")
            FAIL() << "The print system has no queue " << name.toStdString() << ": run scripts/cups_test_setup.sh";
        GTEST_SKIP() << "No queue " << name.toStdString() << " in the print system (scripts/cups_test_setup.sh makes it)";
    }
}

// The real platform, noting the job ids it got back so a test finds its own captured files and jobs.
class RecordingCups : public PrinterPlatform {
public:
    struct Job {
        QString queue;
        int id;
        bool accepted;
    };

    QList<SystemPrinter> printers() override { return m_cups.printers(); }
    PrintSubmission submitPdf(const QString& printerId, const QString& jobName, const QByteArray& pdf) override
    {
        PrintSubmission s = m_cups.submitPdf(printerId, jobName, pdf);
        std::lock_guard lock(m_mutex);
        m_jobs.append({printerId, s.jobId, s.accepted});
        return s;
    }
    PrintSubmission submitRaw(const QString& printerId, const QString& jobName, const QByteArray& data) override
    {
        PrintSubmission s = m_cups.submitRaw(printerId, jobName, data);
        std::lock_guard lock(m_mutex);
        m_jobs.append({printerId, s.jobId, s.accepted});
        return s;
    }
    bool followsJobs() const override { return m_cups.followsJobs(); }
    PrintQueueSnapshot queueSnapshot(const QString& printerId) override { return m_cups.queueSnapshot(printerId); }
    FinishedPrintJob finishedJob(const QString& printerId, int jobId) override { return m_cups.finishedJob(printerId, jobId); }

    QList<Job> jobs()
    {
        std::lock_guard lock(m_mutex);
        return m_jobs;
    }
    // The ids of the jobs a queue accepted, oldest first.
    QList<int> jobsOn(const QString& queue)
    {
        QList<int> ids;
        for (const Job& j : jobs())
            if (j.queue == queue && j.accepted)
                ids.append(j.id);
        return ids;
    }

private:
    CupsPrinterPlatform m_cups;
    std::mutex m_mutex;
    QList<Job> m_jobs;
};

// Cancels the jobs left waiting in the dead queue, so later tests find its printer free.
class CancelJobsAtEnd {
public:
    explicit CancelJobsAtEnd(std::shared_ptr<RecordingCups> cups) : m_cups(std::move(cups)) {}
    ~CancelJobsAtEnd()
    {
        const QByteArray queue = kDeadQueue.toUtf8();
        for (int id : m_cups->jobsOn(kDeadQueue))
            cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.constData(), id, 0);
    }
    CancelJobsAtEnd(const CancelJobsAtEnd&) = delete;
    CancelJobsAtEnd& operator=(const CancelJobsAtEnd&) = delete;

private:
    std::shared_ptr<RecordingCups> m_cups;
};

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QString& value) : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value.toUtf8());
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    QByteArray m_old;
    bool m_had;
};

// Where a capture queue keeps its jobs.
inline QString captureDirOf(const QString& queue)
{
    if (queue == kSecondQueue)
        return QDir(captureDir()).filePath(QStringLiteral("second"));
    if (queue == kRawQueue)
        return QDir(captureDir()).filePath(QStringLiteral("raw"));
    return captureDir();
}

// The captured file of a job, once the backend has written it.
inline QString waitForCapture(int jobId, int ms = 20000, const QString& queue = kCaptureQueue)
{
    const QString path = QDir(captureDirOf(queue)).filePath(QStringLiteral("job-%1.pdf").arg(jobId));
    QDeadlineTimer deadline(ms);
    while (!QFile::exists(path) && !deadline.hasExpired())
        QThread::msleep(50);
    return QFile::exists(path) ? path : QString();
}

} // namespace mesavo::test
