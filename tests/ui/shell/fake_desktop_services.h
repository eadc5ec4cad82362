/*
 * In-memory fakes of the ports and the main window that the shell works with. Public fields choose
 * what a call answers or whether it fails, while counters and lists record the calls for later
 * checks. FakeServices creates one set and hands it out through shared pointers, so a test can
 * still change or read a fake after the shell has received it. The coroutines here never wait on
 * anything, so each runs to its end as soon as it is called.
 */
#pragma once

#include "shell/desktop_scope.h"
#include "shell/desktop_window_control.h"
#include "shell/ports/desktop_ports.h"

#include <QStringList>
#include <stdexcept>

namespace mesavo::ui::test {

class FakeLanHost : public LanHostPort {
public:
    LanServerStatus status() const override { return serverStatus; }
    int connectedClientCount() const override { return clients; }
    QCoro::Task<void> stop() override
    {
        ++stops;
        serverStatus = LanServerStatus::stopped;
        co_return;
    }
    // Not a coroutine, so the exception reaches the caller directly. It is thrown before the
    // count, which means attaches holds successful calls only. The server status is left alone; a
    // test that needs another one sets serverStatus itself.
    void attach(AppState&) override
    {
        if (attachError)
            throw std::runtime_error("porta em uso");
        ++attaches;
    }
    QCoro::Task<void> restoreState(bool restartHost) override
    {
        restores.append(restartHost);
        co_return;
    }

    LanServerStatus serverStatus = LanServerStatus::stopped;
    int clients = 0;
    int stops = 0;
    int attaches = 0;
    bool attachError = false;
    QList<bool> restores;
};

class FakeOnlineReceiver : public OnlineReceiverPort {
public:
    bool isResponsibleReceiver() const override { return responsible; }
    bool responsible = false;
};

class FakeSupport : public SupportPort {
public:
    int unread() const override { return unreadCount; }
    void reload() override { ++reloads; }
    QCoro::Task<bool> confirmLeave() override { co_return mayLeave; }
    // Stores the count before emitting, so a slot that calls unread() sees the new value. The
    // signal goes out even when the count is unchanged; writing unreadCount directly sends none.
    void setUnread(int count)
    {
        unreadCount = count;
        Q_EMIT changed();
    }
    int unreadCount = 0;
    int reloads = 0;
    bool mayLeave = true;
};

class FakeUpdates : public UpdatePort {
public:
    QCoro::Task<DesktopUpdateNotice> check() override { co_return notice; }
    // Only counts the call: no dialog opens and the install hooks are never run.
    QCoro::Task<void> showDialog(QWidget*, const AppLocalizations&, InstallHooks) override
    {
        ++dialogs;
        co_return;
    }
    DesktopUpdateNotice notice;
    int dialogs = 0;
};

class FakeTelemetry : public UsageTelemetryPort {
public:
    // An exception thrown in the coroutine is kept in the task and surfaces when the caller awaits
    // it. This failure and the one in initialize() have separate switches, so either step can fail
    // alone.
    QCoro::Task<void> initializeCloudBackend() override
    {
        if (cloudFails)
            throw std::runtime_error("sem rede");
        co_return;
    }
    QCoro::Task<void> initialize() override
    {
        if (telemetryFails)
            throw std::runtime_error("sem rede");
        co_return;
    }
    // Keeps the trigger only; isWaiter is not recorded here.
    QCoro::Task<void> logHeartbeat(bool isWaiter, QString trigger) override
    {
        heartbeats.append(trigger);
        co_return;
    }
    QCoro::Task<void> logModeChange(bool isWaiter) override
    {
        modeChanges.append(isWaiter);
        co_return;
    }
    bool cloudFails = false;
    bool telemetryFails = false;
    QStringList heartbeats;
    QList<bool> modeChanges;
};

class FakeBackup : public BackupRestorePort {
public:
    // Counts the attempt before it can fail, so picks includes failed calls, unlike attaches in
    // FakeLanHost. An empty pickError means no failure, and picked starts as an empty optional, so
    // by default no file comes back.
    QCoro::Task<std::optional<BackupPickedFile>> pick(QWidget*) override
    {
        ++picks;
        if (!pickError.isEmpty())
            throw std::runtime_error(pickError.toStdString());
        co_return picked;
    }
    QCoro::Task<void> restore(AppState&, BackupPickedFile) override
    {
        ++restores;
        if (!restoreError.isEmpty())
            throw std::runtime_error(restoreError.toStdString());
        co_return;
    }
    std::optional<BackupPickedFile> picked;
    QString pickError;
    QString restoreError;
    int picks = 0;
    int restores = 0;
};

// Records what the shell asked of the main window instead of doing it.
class FakeWindowControl : public DesktopWindowControl {
public:
    FakeWindowControl() : DesktopWindowControl(nullptr) {}
    bool isVisible() const override { return visible; }
    bool hasSystemTray() const override { return tray; }
    // Showing and hiding update visible as well as the log, so isVisible() follows them.
    // minimize() and destroy() are only logged and leave visible as it was.
    void showAndFocus() override
    {
        visible = true;
        calls.append(QStringLiteral("show"));
    }
    void hideToTray() override
    {
        visible = false;
        calls.append(QStringLiteral("hide"));
    }
    void minimize() override { calls.append(QStringLiteral("minimize")); }
    void destroy() override { calls.append(QStringLiteral("destroy")); }
    // Plays the user's attempt to close the window: it emits the signal and changes nothing else,
    // so what follows is up to the connected slots.
    void requestClose() { Q_EMIT closeRequested(); }

    bool visible = true;
    bool tray = true;
    QStringList calls;
};

struct FakeServices {
    std::shared_ptr<FakeLanHost> lan = std::make_shared<FakeLanHost>();
    std::shared_ptr<FakeOnlineReceiver> receiver = std::make_shared<FakeOnlineReceiver>();
    // The port class itself rather than a fake, so it records nothing for a test to read.
    std::shared_ptr<OrderAlertsPort> alerts = std::make_shared<OrderAlertsPort>();
    std::shared_ptr<FakeSupport> support = std::make_shared<FakeSupport>();
    std::shared_ptr<FakeUpdates> updates = std::make_shared<FakeUpdates>();
    std::shared_ptr<FakeTelemetry> telemetry = std::make_shared<FakeTelemetry>();
    std::shared_ptr<FakeBackup> backup = std::make_shared<FakeBackup>();

    // The values fill DesktopServices by position, so their order must match its fields. Each call
    // builds a new bundle around the same objects.
    DesktopServices services() const { return {lan, receiver, alerts, support, updates, telemetry, backup}; }
};

} // namespace mesavo::ui::test
