/*
 * Provides do-nothing versions of the ports the app state talks to, and fills them in where a
 * caller supplied none. completed copies the port set, keeps what is already there and puts an
 * inert object in each empty place it checks, so users of the result need no null checks for those
 * ports. The inert objects hold no state and give neutral answers: nothing known, nothing running,
 * nothing logged.
 */
#include "state/ports/app_state_ports.h"

namespace mesavo {

namespace {

// Looks like a host that was not started and has no error to show. The task ends without
// suspending, so callers can await it as they would a real one.
class InertLanHost final : public LanHostPort {
public:
    void broadcastOrdersSnapshot(const QList<GarcomOrderSummary>&) override {}
    QCoro::Task<> broadcastMenu() override { co_return; }
    GarcomHostStatus status() const override { return GarcomHostStatus::stopped; }
    std::optional<QString> lastError() const override { return std::nullopt; }
    QStringList logs() const override { return {}; }
};

class InertOnlineOrders final : public OnlineOrdersRuntimePort {
public:
    void dispose() override {}
};

// An empty optional means there is no value to report; the remote check has no such form and
// returns a default-built report instead.
class InertBackup final : public BackupStatusPort {
public:
    QCoro::Task<std::optional<qint64>> getLastBackupTime() override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> getLastIssueMessage() override { co_return std::nullopt; }
    QCoro::Task<std::optional<qint64>> getLastIssueAt() override { co_return std::nullopt; }
    QCoro::Task<RemoteBackupCheck> getLastRemoteCheck() override { co_return RemoteBackupCheck{}; }
    QCoro::Task<std::optional<QString>> getAuthedEmail() override { co_return std::nullopt; }
};

class InertPrintLog final : public PrintLogPort {
public:
    QCoro::Task<std::optional<QVariantMap>> obterUltimoErroImpressao() override { co_return std::nullopt; }
    QCoro::Task<std::optional<QVariantMap>> obterUltimoLogImpressao(bool) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> printerInUse() override { co_return std::nullopt; }
};

class InertTelemetry final : public UsageTelemetryPort {
public:
    void logAppUsageOperationalMetric(const QString&) override {}
    QCoro::Task<> recordClosedOrder() override { co_return; }
};

class InertCashReminders final : public CashReminderPort {
public:
    QCoro::Task<> syncOpenSession(CashSession) override { co_return; }
    QCoro::Task<> cancelSession(QString) override { co_return; }
};

class InertShell final : public DesktopShellPort {
public:
    void mainTrace(const QString&) override {}
};

// Nothing is known of the desktop session.
class InertDesktopEnvironment final : public DesktopEnvironmentPort {
public:
    QCoro::Task<DesktopEnvironmentReport> probe() override { co_return DesktopEnvironmentReport{}; }
};

// Answers as a host on which no PIN has been set up.
class InertHostPin final : public ProtectedPinQuery {
public:
    QCoro::Task<bool> isPinConfigured() override { co_return false; }
};

} // namespace

// Works on a copy, so the set it is called on keeps its empty places and the caller must use the
// returned one.
AppStatePorts AppStatePorts::completed() const
{
    AppStatePorts p = *this;
    if (!p.lanHost) {
        // This port is a function that returns the host. The object is made once and captured, so
        // repeated calls give the same host rather than a new one each time.
        auto host = std::make_shared<InertLanHost>();
        p.lanHost = [host] { return host; };
    }
    // Unlike the host, this is a factory: each call makes a new object that the caller owns, and
    // the app state passed in is not used.
    if (!p.onlineOrders)
        p.onlineOrders = [](AppState&) { return std::make_unique<InertOnlineOrders>(); };
    if (!p.backup)
        p.backup = std::make_shared<InertBackup>();
    // One log object is shared by all calls, in the same way as the host above.
    if (!p.printLog) {
        auto log = std::make_shared<InertPrintLog>();
        p.printLog = [log] { return log; };
    }
    if (!p.telemetry)
        p.telemetry = std::make_shared<InertTelemetry>();
    if (!p.cashReminders)
        p.cashReminders = std::make_shared<InertCashReminders>();
    if (!p.shell)
        p.shell = std::make_shared<InertShell>();
    if (!p.desktopEnvironment)
        p.desktopEnvironment = std::make_shared<InertDesktopEnvironment>();
    if (!p.hostPin)
        p.hostPin = std::make_shared<InertHostPin>();
    return p;
}

} // namespace mesavo
