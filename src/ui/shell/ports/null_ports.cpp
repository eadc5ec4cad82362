#include "shell/ports/desktop_ports.h"

#include <stdexcept>

namespace mesavo::ui {

namespace {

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
    QCoro::Task<DesktopUpdateNotice> check() override { co_return DesktopUpdateNotice{}; }
    QCoro::Task<void> showDialog(QWidget*, InstallHooks) override { co_return; }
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
        co_return std::nullopt;
    }
    QCoro::Task<void> restore(AppState&, BackupPickedFile) override
    {
        throw std::runtime_error("a restauracao de backup ainda nao esta disponivel nesta versao");
        co_return;
    }
};

} // namespace

DesktopServices DesktopServices::nulls()
{
    return {std::make_shared<NullLanHost>(), std::make_shared<NullOnlineReceiver>(), std::make_shared<OrderAlertsPort>(),
            std::make_shared<SupportPort>(), std::make_shared<NullUpdates>(), std::make_shared<NullTelemetry>(),
            std::make_shared<NullBackupRestore>()};
}

} // namespace mesavo::ui
