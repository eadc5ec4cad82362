#include "shell/ports/desktop_ports.h"

#include <stdexcept>

namespace mesavo::ui {

namespace {

// The host service, the broadcasts, the PIN store and the client list keep the base class's empty
// answers. The status stays stopped, in step with events() that nothing here emits.
class NullLanHost final : public LanHostPort {
public:
    LanServerStatus status() const override { return LanServerStatus::stopped; }
    int connectedClientCount() const override { return 0; }
    QCoro::Task<void> stop() override { co_return; }
    void attach(AppState&) override {}
    QCoro::Task<void> restoreState(bool) override { co_return; }
};

class NullOnlineReceiver final : public OnlineReceiverPort {
public:
    bool isResponsibleReceiver() const override { return false; }
};

class NullUpdates final : public UpdatePort {
public:
    // The default notice has hasUpdate false and an empty version, which reads as "no update
    // found".
    QCoro::Task<DesktopUpdateNotice> check() override { co_return DesktopUpdateNotice{}; }
    QCoro::Task<void> showDialog(QWidget*, const AppLocalizations&, InstallHooks) override { co_return; }
};

class NullTelemetry final : public UsageTelemetryPort {
public:
    QCoro::Task<void> initializeCloudBackend() override { co_return; }
    QCoro::Task<void> initialize() override { co_return; }
    QCoro::Task<void> logHeartbeat(bool, QString) override { co_return; }
    QCoro::Task<void> logModeChange(bool) override { co_return; }
};

class NullBackupRestore final : public BackupRestorePort {
public:
    QCoro::Task<std::optional<BackupPickedFile>> pick(QWidget*) override
    {
        throw std::runtime_error("a restauracao de backup ainda nao esta disponivel nesta versao");
        // Never reached, but its presence makes the function a coroutine: the exception is kept in
        // the task and comes out where the caller awaits it. Without it the function would throw
        // at the call and return no task.
        co_return std::nullopt;
    }
    QCoro::Task<void> restore(AppState&, BackupPickedFile) override
    {
        throw std::runtime_error("a restauracao de backup ainda nao esta disponivel nesta versao");
        co_return;
    }
};

// Completes at once: nothing to correct here until the ticket screen exists.
class NullOrderCorrection final : public OrderCorrectionPort {
public:
    QCoro::Task<void> open(QWidget*, GenericOrderPtr, ItemsProvider, std::function<void()>) override { co_return; }
};

class NullCashDocuments final : public CashDocumentsPort {
public:
    QCoro::Task<QByteArray> closingReportPdf(PdfCashReportInput) override
    {
        throw std::runtime_error("o relatorio em PDF ainda nao esta disponivel nesta versao");
        co_return QByteArray();
    }
    QCoro::Task<DocumentOutcome> exportSessionsPdf(QWidget*, QList<std::shared_ptr<CashSession>>, QList<GenericOrderPtr>,
                                                   OrderItemsById) override
    {
        throw std::runtime_error("a exportacao em PDF ainda nao esta disponivel nesta versao");
        co_return DocumentOutcome::dismissed;
    }
    QCoro::Task<DocumentOutcome> sharePdf(QWidget*, QByteArray, QString) override
    {
        throw std::runtime_error("o compartilhamento de PDF ainda nao esta disponivel nesta versao");
        // As in the functions above, this only makes the body a coroutine. No caller receives
        // dismissed, so a missing PDF service cannot be mistaken for a user who closed the dialog.
        co_return DocumentOutcome::dismissed;
    }
};

} // namespace

// Builds new objects on each call, so two sets share no state. printing, courierForm and
// waiterClient stay empty; calling an empty std::function throws std::bad_function_call, so users
// of those members must test them first.
DesktopServices DesktopServices::nulls()
{
    DesktopServices services;
    services.lanHost = std::make_shared<NullLanHost>();
    services.onlineReceiver = std::make_shared<NullOnlineReceiver>();
    // This port and SupportPort have working defaults for all their virtual methods, so the base
    // classes themselves serve as the null services.
    services.orderAlerts = std::make_shared<OrderAlertsPort>();
    services.support = std::make_shared<SupportPort>();
    services.updates = std::make_shared<NullUpdates>();
    services.telemetry = std::make_shared<NullTelemetry>();
    services.analytics = std::make_shared<NullAppAnalytics>();
    services.backup = std::make_shared<NullBackupRestore>();
    services.share = std::make_shared<NullShareHandOff>();
    services.orderCorrection = std::make_shared<NullOrderCorrection>();
    services.cashDocuments = std::make_shared<NullCashDocuments>();
    return services;
}

} // namespace mesavo::ui
