#include "backup/backup_file_dialogs_qt.h"
#include "backup/backup_service.h"
#include "backup/desktop_backup_restore.h"
#include "backup/lan_restore_quiesce.h"
#include "online/online_orders_runtime.h"
#include "online/online_program_binding.h"
#include "online/online_restore_quiesce.h"
#include "cash/cash_reminder_service.h"
#include "engine/app_entry.h"
#include "engine/application_messenger.h"
#include "kit/brand_mark.h"
#include "lan/client/local_net_client.h"
#include "lan/client/waiter_pin_store.h"
#include "lan/local_net_interfaces.h"
#include "kit/desktop_fonts.h"
#include "kit/desktop_theme.h"
#include "kit/desktop_url_launcher.h"
#include "kit/detached_task.h"
#include "notifications/notification_cash_reminder_notifier.h"
#include "notifications/notification_service.h"
#include "notifications/toast_event_router.h"
#include "notifications/toast_local_notifications.h"
#include "notifications/windows_notification.h"
#include "printing/desktop_cash_documents.h"
#include "printing/printing_diagnostics.h"
#include "settings/sections/courier_screens.h"
#include "shell/desktop_app.h"
#include "shell/desktop_lan_host.h"
#include "shell/desktop_order_alerts_bridge.h"
#include "shell/desktop_window_control.h"
#include "shell/qt_alert_sound_player.h"
#include "shell/updates/desktop_updater.h"
#include "share/desktop_share_hand_off.h"
#include "state/app_state.h"
#include "support/desktop/desktop_support_service.h"
#include "state/store/preference_store.h"
#include "ticket/ticket_order_correction.h"
#include "updates/desktop_download_telemetry.h"
#include "updates/update_version.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCursor>
#include <QDebug>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace {

using namespace mesavo;

// Registers the application's identity with the notification plug-in; without it toasts may be missing,
// which never stops the program.
QCoro::Task<> registerToastIdentity()
{
    try {
        notifications::WindowsNotification notifier(QString::fromLatin1(notifications::kDesktopAppUserModelId));
        co_await notifier.registerAumid(QString::fromLatin1(notifications::kDesktopAppUserModelId),
                                        QString::fromUtf8(notifications::kDesktopAppDisplayName));
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("[DESKTOP] Notificações da área de trabalho indisponíveis: ") + QString::fromUtf8(error.what());
    }
}

// Title, size, minimum and position of the main window: centred on the screen under the mouse cursor
// where the window system tells us where that is, else on the primary screen.
void prepareMainWindow(QWidget* window)
{
    window->setWindowState(window->windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
    window->setWindowTitle(QStringLiteral("Mesavo Desktop"));
    window->setWindowIcon(QIcon(ui::BrandMark::pixmap(256)));
    window->setMinimumSize(1024, 720);
    window->resize(1440, 900);
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame(QPoint(0, 0), window->size());
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    window->show();
    window->raise();
    window->activateWindow();
}

// The local notifications as toasts, the cash reminders over them, and the one handler of the toasts'
// responses: local notifications to the notification service, the waiters' host buttons to the host.
void bindLocalNotifications(std::shared_ptr<ui::LanHostPort> lanHost)
{
    auto facility = std::make_shared<notifications::ToastLocalNotifications>(PreferenceStore::instance());
    notifications::NotificationService::setProgramFacility(facility);
    auto& service = notifications::NotificationService::instance();
    CashReminderService::instance()->setNotifier(std::make_shared<notifications::NotificationCashReminderNotifier>(service));
    std::weak_ptr<ui::LanHostPort> host = lanHost;
    service.setLanActionHandler([host](QString action, QString clientId) {
        auto held = host.lock();
        lan::LocalNetService* net = held ? held->hostService() : nullptr;
        if (!net)
            return;
        ui::startDetached(
            [](QPointer<lan::LocalNetService> net, QString action, QString clientId) -> QCoro::Task<> {
                auto handled = net->handleNotificationAction(action, clientId);
                co_await std::move(handled);
                if (!net || (action != QLatin1String("approve") && action != QLatin1String("reject")))
                    co_return;
                // The client's connection request is answered: its notification goes, by the id of its first
                // six hexadecimal characters.
                bool ok = false;
                const int id = clientId.left(6).toInt(&ok, 16);
                if (!ok)
                    co_return;
                try {
                    auto cancel = notifications::NotificationService::instance().cancelNotification(id);
                    co_await std::move(cancel);
                } catch (const std::exception& e) {
                    net->addLog(QStringLiteral("✗ Erro ao processar ação: ") + QString::fromUtf8(e.what()));
                }
            }(QPointer<lan::LocalNetService>(net), action, clientId),
            "[DESKTOP] Ação da notificação:");
    });
    static auto* router = new notifications::ToastEventRouter({
        [facility](const QString& tag, const QString& launch, const QString& arguments) {
            facility->handleActivation(tag, launch, arguments);
        },
        [host](const QString& button) {
            auto held = host.lock();
            if (lan::LocalNetService* net = held ? held->hostService() : nullptr)
                ui::startDetached(net->handleNotificationButton(button), "[DESKTOP] Botão da notificação:");
        },
    });
    router->install(engine::applicationMessenger());
    // Arms the scheduled reminders again and shows one that fell due while the program was closed.
    ui::startDetached(service.initialize(false), "[DESKTOP] Notificações:");
}

// Before the shell has a scope there is no form to show. A named function: a coroutine lambda inside the
// entry's lambdas gets a symbol GCC 12 emits twice.
QCoro::Task<std::optional<DeliveryCourier>> noCourierForm() { co_return std::nullopt; }

} // namespace

// The application library's entry, called once on the UI thread with the engine's view.
extern "C" __attribute__((visibility("default"))) int mesavo_app_main(const MesavoAppContext* context)
{
    if (!context || context->abiVersion != MESAVO_APP_ABI_VERSION || !context->content)
        return 1;
    engine::setApplicationMessenger(context->messenger);

    ui::startDetached(registerToastIdentity(), "[DESKTOP]");

    if (!ui::DesktopFonts::load(ui::DesktopFonts::defaultFolder()))
        qWarning().noquote() << "[DESKTOP] Fonte de icones indisponivel em" << ui::DesktopFonts::defaultFolder();
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        ui::applyDesktopTheme(*app);
        // Hiding the window to the tray, or closing a dialog while it is hidden, must not end the program:
        // only the shell ends it, by closing the main window.
        app->setQuitOnLastWindowClosed(false);
    }

    cloud::UrlLauncher::setInstance(std::make_shared<ui::DesktopUrlLauncher>());

    QWidget* content = context->content;
    QWidget* window = content->window();
    auto* windowControl = new ui::DesktopWindowControl(window, window);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    // The cash closing corrects an order in the ticket, on the scope the root control makes.
    auto rootHolder = std::make_shared<QPointer<ui::DesktopApp>>();
    // The store and the services on it are opened by the root control inside its start-up guard, so a data
    // folder that cannot be used ends on the start-up error screen.
    auto* root = new ui::DesktopApp(
        [rootHolder] {
            AppStatePorts ports;
            // The one reminder service; without a notifier until the notification service binds one.
            ports.cashReminders = CashReminderService::instance();
            // The health check reads the print log the program's jobs write and the printer they go to.
            auto printingChecks = std::make_shared<PrintingDiagnostics>(&PrintDependencies::forProgram);
            ports.printLog = [printingChecks] { return printingChecks; };
            // The online orders' runtime, made by the state on first use; the LAN host is known further down.
            auto onlineLanHost = std::make_shared<std::weak_ptr<ui::LanHostPort>>();
            ui::bindProgramOnlineOrders(ports, [onlineLanHost]() -> lan::LocalNetService* {
                auto host = onlineLanHost->lock();
                return host ? host->hostService() : nullptr;
            });
            // The backup service over the program's store; the diagnostics read its status.
            auto quiesce = std::make_shared<backup::LanRestoreQuiesce>();
            // The restore also pauses the online intake of the state on screen.
            auto onlineQuiesce = std::make_shared<online::OnlineRestoreQuiesce>(quiesce);
            onlineQuiesce->setRuntime([rootHolder]() -> online::OnlineOrdersRuntime* {
                const ui::DesktopScope* scope = *rootHolder ? (*rootHolder)->scope() : nullptr;
                return scope && scope->state.hasOnlineOrders() ? online::onlineRuntimeOf(scope->state) : nullptr;
            });
            backup::BackupService::install(std::make_unique<backup::BackupService>(backup::BackupServiceDeps{
                &PreferenceStore::instance(), std::make_shared<ui::QtBackupFileDialogs>(),
                std::make_shared<ui::DesktopShareHandOff>(), onlineQuiesce, {}, {}, {}, {}, {}}));
            ports.backup = backup::BackupService::instance().statusPort();
            auto startup = ui::openProgramStartupWith(std::move(ports));
            // The restore holds the waiters' commands on the host made just now.
            *onlineLanHost = startup.services.lanHost;
            // The close rule hides the window while this desktop receives the store's online orders.
            startup.services.onlineReceiver = ui::programOnlineReceiver([rootHolder]() -> AppState* {
                const ui::DesktopScope* scope = *rootHolder ? (*rootHolder)->scope() : nullptr;
                return scope ? &scope->state : nullptr;
            });
            std::weak_ptr<ui::DesktopLanHost> lanHost = std::dynamic_pointer_cast<ui::DesktopLanHost>(startup.services.lanHost);
            quiesce->setBinding([lanHost]() -> lan::LocalNetHostBinding* {
                auto host = lanHost.lock();
                return host ? &host->binding() : nullptr;
            });
            // The running host keeps the waiters' trust period in memory: a restored one is read again.
            backup::BackupService::instance().setTrustPeriodRestoredHook([lanHost] {
                auto host = lanHost.lock();
                if (auto* service = host ? host->hostService() : nullptr)
                    ui::startDetached(service->restoreState(false), "[BACKUP] periodo de confianca");
            });
            startup.services.backup = std::make_shared<ui::DesktopBackupRestore>(backup::BackupService::instance());
            startup.services.cashDocuments = std::make_shared<ui::DesktopCashDocuments>(
                startup.services.share, PreferenceStore::instance(), startup.services.printing);
            startup.services.orderCorrection = std::make_shared<ui::TicketOrderCorrection>(
                [rootHolder]() -> const ui::DesktopScope* { return *rootHolder ? (*rootHolder)->scope() : nullptr; });
            // The settings' courier form, for the quick adds of the order forms and the waiter terminal.
            startup.services.courierForm = [rootHolder](QWidget* parent) {
                const ui::DesktopScope* scope = *rootHolder ? (*rootHolder)->scope() : nullptr;
                if (!scope)
                    return noCourierForm();
                return ui::showDeliveryCourierFormDialog(parent, *scope, std::nullopt);
            };
            // The program's one waiter-terminal client, on the program's store; its PIN in the keyring.
            startup.services.waiterClient = std::make_shared<lan::LocalNetClient>(
                PreferenceStore::instance(), std::make_shared<lan::WaiterPinStore>(cloud::KeychainSecretStore::instance()),
                std::make_shared<lan::SystemNetInterfaceSource>());
            startup.services.updates = std::make_shared<ui::DesktopUpdater>();
            // The support destination's state, over the program's cloud app, for the shell's life.
            startup.services.support = std::make_shared<ui::DesktopSupportService>();
            auto& alerts = notifications::DesktopOrderAlertService::instance();
            notifications::DesktopOrderAlertService::Dependencies alertParts;
            alertParts.makePlayer = [] { return std::make_unique<ui::QtAlertSoundPlayer>(); };
            alerts.setDependencies(std::move(alertParts));
            startup.services.orderAlerts = std::make_shared<ui::DesktopOrderAlertsBridge>(alerts);
            bindLocalNotifications(startup.services.lanHost);
            // Confirms an update that this start completes; nothing waits for its delivery.
            ui::startDetached(updates::DesktopDownloadTelemetry::instance().opened(updates::runningVersion()),
                              "[DESKTOP] Telemetria de download:");
            return startup;
        },
        *windowControl, content);
    *rootHolder = root;
    layout->addWidget(root);
    prepareMainWindow(window);
    return 0;
}
