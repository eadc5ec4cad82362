#pragma once

#include "state/ports/app_state_ports.h"
#include "support/task_wait.h"

#include <QStringList>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace mesavo::test {

// Every double writes what it was asked into one shared journal, so a test can read the order of a fan-out.
using Journal = std::shared_ptr<QStringList>;

class FakeLanHost : public LanHostPort {
public:
    explicit FakeLanHost(Journal journal) : m_journal(std::move(journal)) {}

    void broadcastOrdersSnapshot(const QList<GarcomOrderSummary>& summaries) override
    {
        // The call is recorded before the possible throw, so a failed broadcast still shows up in
        // the journal and in snapshots as attempted.
        m_journal->append(QStringLiteral("host:snapshot"));
        snapshots.append(summaries);
        if (failSnapshot)
            throw std::runtime_error("socket closed");
    }
    QCoro::Task<> broadcastMenu() override
    {
        m_journal->append(QStringLiteral("host:menu"));
        ++menuBroadcasts;
        // Inside a coroutine the exception is kept in the task and reaches the caller when the
        // task is awaited, unlike the snapshot broadcast, which throws straight from the call.
        if (failMenu)
            throw std::runtime_error("menu send failed");
        // This keyword is what makes the function a coroutine; without it the body would have no
        // task to return.
        co_return;
    }
    GarcomHostStatus status() const override { return hostStatus; }
    std::optional<QString> lastError() const override { return error; }
    QStringList logs() const override { return logLines; }
    bool ranThisSession() const override { return ran; }

    QList<QList<GarcomOrderSummary>> snapshots;
    int menuBroadcasts = 0;
    bool failSnapshot = false;
    bool failMenu = false;
    GarcomHostStatus hostStatus = GarcomHostStatus::stopped;
    std::optional<QString> error;
    QStringList logLines;
    bool ran = false;

private:
    Journal m_journal;
};

class FakeOnlineOrders : public OnlineOrdersRuntimePort {
public:
    explicit FakeOnlineOrders(int& disposed) : m_disposed(disposed) {}
    // Each call counts, so a runtime disposed twice shows as 2 and a test expecting 1 catches it.
    void dispose() override { ++m_disposed; }

private:
    // Refers to a counter owned elsewhere, which must outlive this object. The count can thus
    // still be read after the runtime is destroyed.
    int& m_disposed;
};

class FakeBackupStatus : public BackupStatusPort {
public:
    QCoro::Task<std::optional<qint64>> getLastBackupTime() override
    {
        if (fail)
            throw std::runtime_error("backup store unreadable");
        co_return lastBackupMs;
    }
    QCoro::Task<std::optional<QString>> getLastIssueMessage() override { co_return issueMessage; }
    QCoro::Task<std::optional<qint64>> getLastIssueAt() override { co_return issueAtMs; }
    QCoro::Task<RemoteBackupCheck> getLastRemoteCheck() override { co_return RemoteBackupCheck{remoteCheckMs}; }
    QCoro::Task<std::optional<QString>> getAuthedEmail() override { co_return email; }

    std::optional<qint64> lastBackupMs;
    std::optional<QString> issueMessage;
    std::optional<qint64> issueAtMs;
    std::optional<qint64> remoteCheckMs;
    std::optional<QString> email;
    // Affects getLastBackupTime() alone; the other queries keep answering, which gives a partly
    // failing backup store.
    bool fail = false;
};

class FakePrintLog : public PrintLogPort {
public:
    QCoro::Task<std::optional<QVariantMap>> obterUltimoErroImpressao() override
    {
        if (fail)
            throw std::runtime_error("print log unreadable");
        co_return lastFailure;
    }
    // The flag is ignored, so both of its values give the same lastSuccess.
    QCoro::Task<std::optional<QVariantMap>> obterUltimoLogImpressao(bool) override
    {
        if (fail)
            throw std::runtime_error("print log unreadable");
        co_return lastSuccess;
    }

    QCoro::Task<std::optional<QString>> printerInUse() override
    {
        if (printersFail)
            throw std::runtime_error("print system down");
        co_return printer;
    }

    std::optional<QVariantMap> lastFailure;
    std::optional<QVariantMap> lastSuccess;
    bool fail = false;
    // A printer is present by default. A test for a machine without one has to reset this to
    // nullopt.
    std::optional<QString> printer = QStringLiteral("recibos");
    // Separate from fail, so the printer query and the print log can break independently.
    bool printersFail = false;
};

class FakeTelemetry : public UsageTelemetryPort {
public:
    void logAppUsageOperationalMetric(const QString& metric) override { metrics.append(metric); }
    QCoro::Task<> recordClosedOrder() override
    {
        ++closedOrders;
        co_return;
    }
    QStringList metrics;
    int closedOrders = 0;
};

class FakeHostPin : public ProtectedPinQuery {
public:
    QCoro::Task<bool> isPinConfigured() override { co_return configured; }
    bool configured = false;
};

// The doubles wired into a ports record.
// The desktop session as a test sets it.
class FakeDesktopEnvironment : public DesktopEnvironmentPort {
public:
    QCoro::Task<DesktopEnvironmentReport> probe() override
    {
        ++probes;
        co_return report;
    }
    DesktopEnvironmentReport report;
    int probes = 0;
};

struct FakePorts {
    // Must stay declared before host: members are initialised in declaration order, and host
    // copies this pointer.
    Journal journal = std::make_shared<QStringList>();
    std::shared_ptr<FakeLanHost> host = std::make_shared<FakeLanHost>(journal);
    std::shared_ptr<FakeBackupStatus> backup = std::make_shared<FakeBackupStatus>();
    std::shared_ptr<FakePrintLog> printLog = std::make_shared<FakePrintLog>();
    std::shared_ptr<FakeTelemetry> telemetry = std::make_shared<FakeTelemetry>();
    std::shared_ptr<FakeHostPin> hostPin = std::make_shared<FakeHostPin>();
    int onlineRuntimesMade = 0;
    int onlineRuntimesDisposed = 0;

    // The online orders factory captures this object by address, so it has to stay alive and in
    // place while the returned ports are in use.
    AppStatePorts ports()
    {
        AppStatePorts p;
        // The lambda holds its own shared pointer, so the state and the test see one host with one
        // set of recorded calls.
        p.lanHost = [h = host] { return h; };
        // Each call makes and counts a new runtime. Creating it just once is up to the caller, and
        // the counter reveals whether it does.
        p.onlineOrders = [this](AppState&) {
            ++onlineRuntimesMade;
            return std::make_unique<FakeOnlineOrders>(onlineRuntimesDisposed);
        };
        p.backup = backup;
        p.printLog = [l = printLog] { return l; };
        p.telemetry = telemetry;
        p.hostPin = hostPin;
        return p;
    }
};

} // namespace mesavo::test
