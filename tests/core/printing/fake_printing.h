#pragma once

#include "printing/bluetooth_printer_client.h"
#include "printing/print_facade.h"
#include "printing/printer_platform.h"

#include <QByteArray>
#include <QSet>
#include <mutex>
#include <stdexcept>

namespace mesavo::test {

// Printers that keep what they are sent. Called from worker threads, as the real ones are.
class FakePrinterPlatform : public PrinterPlatform {
public:
    struct Sent {
        QString printerId;
        QString jobName;
        QByteArray pdf; // the raw bytes for a raw job
        bool raw = false;
    };

    explicit FakePrinterPlatform(QList<SystemPrinter> printers = {{"front", "Front", {}, {}, {}, true, true}})
        : m_printers(std::move(printers))
    {
    }

    // A listing made to fail throws instead of returning an empty list, so callers can be tested
    // for telling "no printers" from "cannot ask".
    QList<SystemPrinter> printers() override
    {
        std::lock_guard lock(m_mutex);
        if (m_listFails)
            throw std::runtime_error("print system down");
        return m_printers;
    }

    PrintSubmission submitPdf(const QString& printerId, const QString& jobName, const QByteArray& pdf) override
    {
        std::lock_guard lock(m_mutex);
        // Recorded before the refusal is decided, so sent() also holds the jobs that were turned
        // down.
        m_sent.append({printerId, jobName, pdf});
        if (m_refusing.contains(printerId))
            return {false, 0, "not accepting jobs"};
        // The job id is the number of records so far, this one included. It starts at 1, and PDF,
        // raw and refused jobs share the count: after one refused job the next accepted one gets
        // id 2.
        return {true, int(m_sent.size()), {}};
    }

    PrintSubmission submitRaw(const QString& printerId, const QString& jobName, const QByteArray& data) override
    {
        std::lock_guard lock(m_mutex);
        m_sent.append({printerId, jobName, data, true});
        if (m_refusing.contains(printerId))
            return {false, 0, "not accepting jobs"};
        return {true, int(m_sent.size()), {}};
    }

    // Lasts for the life of the fake; the attempt is still recorded, but the answer is a refusal
    // with job id 0.
    void refuse(const QString& printerId)
    {
        std::lock_guard lock(m_mutex);
        m_refusing.insert(printerId);
    }
    void failListing()
    {
        std::lock_guard lock(m_mutex);
        m_listFails = true;
    }
    void setPrinters(QList<SystemPrinter> printers)
    {
        std::lock_guard lock(m_mutex);
        m_printers = std::move(printers);
    }
    QList<Sent> sent()
    {
        std::lock_guard lock(m_mutex);
        return m_sent;
    }
    QStringList sentTo()
    {
        QStringList ids;
        // sent() takes the lock itself. Holding m_mutex here as well would deadlock, since
        // std::mutex cannot be locked twice by one thread.
        for (const Sent& s : sent())
            ids << s.printerId;
        return ids;
    }

private:
    std::mutex m_mutex;
    QList<SystemPrinter> m_printers;
    QList<Sent> m_sent;
    QSet<QString> m_refusing;
    bool m_listFails = false;
};

// Fake printers whose queues can be followed: every job stays unfinished in its queue until the test says
// what became of it. Asked from the follower's thread.
class FollowedFakePrinters : public FakePrinterPlatform {
public:
    using FakePrinterPlatform::FakePrinterPlatform;

    bool followsJobs() const override { return true; }
    PrintQueueSnapshot queueSnapshot(const QString& printerId) override
    {
        std::lock_guard lock(m_queueMutex);
        ++m_looks;
        // A printer without a queue set by the test gets a default snapshot. The lookup yields a
        // copy, so the jobs appended below do not pile up in m_queues from one look to the next.
        PrintQueueSnapshot snapshot = m_queues.value(printerId);
        // Silence overrides whatever the test stored in the snapshot, and the look has already
        // been counted.
        snapshot.answered = !m_silent;
        for (auto it = m_jobStates.cbegin(); it != m_jobStates.cend(); ++it)
            if (it.value().first == printerId && isUnfinished(it.value().second))
                snapshot.unfinished.append({it.key(), it.value().second, 0});
        return snapshot;
    }
    // A job that was never entered reads as unknown with no reasons; while silent, the default
    // answer is returned even for a known job.
    FinishedPrintJob finishedJob(const QString&, int jobId) override
    {
        std::lock_guard lock(m_queueMutex);
        if (m_silent)
            return {};
        return {m_jobStates.contains(jobId) ? m_jobStates[jobId].second : PrintJobState::unknown, m_finishReasons.value(jobId)};
    }

    PrintSubmission submitPdf(const QString& printerId, const QString& jobName, const QByteArray& pdf) override
    {
        // The base call takes and releases its own mutex before m_queueMutex is locked, so the two
        // are never held together and cannot deadlock.
        PrintSubmission s = FakePrinterPlatform::submitPdf(printerId, jobName, pdf);
        // A refused job never reaches the queue. Raw jobs are not entered either, as only
        // submitPdf is overridden.
        if (s.accepted) {
            std::lock_guard lock(m_queueMutex);
            m_jobStates.insert(s.jobId, {printerId, PrintJobState::pending});
        }
        return s;
    }

    // The printer as its queue reports it (stopped, reasons, message).
    void setQueue(const QString& printerId, PrintQueueSnapshot snapshot)
    {
        std::lock_guard lock(m_queueMutex);
        m_queues.insert(printerId, std::move(snapshot));
    }
    // Use an id from an accepted submission: an unknown one is entered under an empty printer id
    // and so shows in no real printer's queue. The reasons replace earlier ones, and leaving them
    // out clears them.
    void setJobState(int jobId, PrintJobState state, QStringList reasons = {})
    {
        std::lock_guard lock(m_queueMutex);
        m_jobStates[jobId].second = state;
        m_finishReasons.insert(jobId, std::move(reasons));
    }
    // Every later question goes unanswered.
    void setSilent(bool silent)
    {
        std::lock_guard lock(m_queueMutex);
        m_silent = silent;
    }
    // Counts queue snapshots, unanswered ones included, but not questions about finished jobs.
    int looks()
    {
        std::lock_guard lock(m_queueMutex);
        return m_looks;
    }

private:
    // Decides which jobs a snapshot lists. Any other state, unknown included, takes the job out of
    // the queue and leaves it to finishedJob.
    static bool isUnfinished(PrintJobState state)
    {
        return state == PrintJobState::pending || state == PrintJobState::held || state == PrintJobState::processing
            || state == PrintJobState::stopped;
    }

    std::mutex m_queueMutex;
    QHash<QString, PrintQueueSnapshot> m_queues;
    QHash<int, QPair<QString, PrintJobState>> m_jobStates;
    QHash<int, QStringList> m_finishReasons;
    bool m_silent = false;
    int m_looks = 0;
};

// A Bluetooth client with paired devices, recording whom it was asked to connect to.
class FakeBluetoothClient : public BluetoothPrinterClient {
public:
    QList<BluetoothDevice> devices;
    QList<BluetoothDevice> connectAttempts;
    bool connected = false;

    bool isConnected() override { return connected; }
    QList<BluetoothDevice> bondedDevices() override { return devices; }
    // Connecting always succeeds, and an attempt is recorded even when already connected.
    void connectTo(const BluetoothDevice& device) override
    {
        connectAttempts.append(device);
        connected = true;
    }
    void disconnect() override { connected = false; }
    // Empty until the test sets it, which lets a test cover the case where the Bluetooth state is
    // not known.
    std::optional<bool> on;
    int settingsOpened = 0;
    std::optional<bool> isBluetoothOn() override { return on; }
    void openBluetoothSettings() override { ++settingsOpened; }
};

// Keeps the order and items of the last call only; the counter tells whether there were more.
class RecordingSentSink : public ProductionSentSink {
public:
    QString orderId;
    QList<GenericOrderItem> items;
    int calls = 0;
    void markProductionItemsSent(const QString& id, const QList<GenericOrderItem>& sent) override
    {
        orderId = id;
        items = sent;
        ++calls;
    }
};

} // namespace mesavo::test
