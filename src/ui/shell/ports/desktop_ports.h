#pragma once

#include "models/cash_session.h"
#include "notifications/desktop_order_alert_service.h"
#include "models/delivery_courier.h"
#include "models/garcom_client_info.h"
#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "printing/print_facade.h"
#include "printing/print_report_records.h"
#include "share/share_hand_off.h"
#include "analytics/app_analytics_port.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace mesavo {
class AppLocalizations;
class AppState;
class LanHostPort;
}
namespace mesavo::lan {
class LocalNetClient;
class LocalNetService;
class LocalNetPinStore;
}

namespace mesavo::ui {

// What the shell and the gates need of services that are built elsewhere. Each has a null implementation
// that behaves like "service not available here", so the shell runs before they exist; tests use doubles.

enum class LanServerStatus { stopped, starting, running };

// What a LAN host announces to the screens that show it; the null port never announces.
class LanHostEvents : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void statusChanged();
    void clientsChanged();
};

// The LAN host that waiter terminals connect to.
class LanHostPort {
public:
    virtual ~LanHostPort() = default;
    // The host's own service, for screens that follow its status and clients; none in the null port.
    virtual lan::LocalNetService* hostService() { return nullptr; }
    // The host's broadcasts to the waiters (the state's port, what a host bridge sends through) and the
    // protected store of its PIN ("garcom_server_pin"); none in the null port.
    virtual mesavo::LanHostPort* hostBroadcasts() { return nullptr; }
    virtual std::shared_ptr<lan::LocalNetPinStore> hostPinStore() { return nullptr; }
    virtual LanServerStatus status() const = 0;
    virtual int connectedClientCount() const = 0;
    // Closes the server and records it as not running, so the next start does not bring it back.
    virtual QCoro::Task<void> stop() = 0;
    // Binds the state's order, menu and customer changes to the broadcasts to the waiters. May throw.
    virtual void attach(AppState& state) = 0;
    // Loads the trusted waiter devices; with restartHost also restarts a server saved as running.
    virtual QCoro::Task<void> restoreState(bool restartHost) = 0;
    // The terminals the host knows, in its order; none where there is no host.
    virtual QList<GarcomClientInfo> clients() const { return {}; }
    // Status and client changes, as they happen.
    LanHostEvents& events() { return m_events; }

private:
    LanHostEvents m_events;
};

// This desktop as the receiver of the online ordering service's orders.
class OnlineReceiverPort {
public:
    virtual ~OnlineReceiverPort() = default;
    // True when the service's last heartbeat named this device as the receiver.
    virtual bool isResponsibleReceiver() const = 0;
};

// One new online order to announce.
using DesktopOrderAlert = notifications::DesktopOrderAlert;

class OrderAlertsPort : public QObject {
    Q_OBJECT
public:
    // Plays the new-order sound and shows its notification once, as a check of both.
    virtual void testAlert() {}
Q_SIGNALS:
    void alert(const mesavo::notifications::DesktopOrderAlert& alert);
};

// The support tickets' state as the shell shows it.
class SupportPort : public QObject {
    Q_OBJECT
public:
    virtual void start() {}
    virtual void reload() {}
    // Tickets with a support reply the user has not read.
    virtual int unread() const { return 0; }
    // Whether the open ticket conversation, if any, may be left.
    virtual QCoro::Task<bool> confirmLeave() { co_return true; }
Q_SIGNALS:
    void changed();
};

// The self-updater: the last check and its dialog.
struct DesktopUpdateNotice {
    bool hasUpdate = false;
    QString version;
};

class UpdatePort {
public:
    struct InstallHooks {
        std::function<QCoro::Task<void>()> beforeInstall; // save everything, stop the LAN server
        std::function<void()> installReady;               // end the program; may throw
    };
    virtual ~UpdatePort() = default;
    // Never fails: without a reachable manifest the cached one, or none.
    virtual QCoro::Task<DesktopUpdateNotice> check() = 0;
    // Shows the update dialog over the parent, in the parent's language; completes when it closes.
    virtual QCoro::Task<void> showDialog(QWidget* parent, const AppLocalizations& l10n, InstallHooks hooks) = 0;
};

// Usage telemetry and the cloud backend behind it.
class UsageTelemetryPort {
public:
    virtual ~UsageTelemetryPort() = default;
    virtual QCoro::Task<void> initializeCloudBackend() = 0; // may throw
    virtual QCoro::Task<void> initialize() = 0;             // may throw
    virtual QCoro::Task<void> logHeartbeat(bool isWaiter, QString trigger) = 0;
    virtual QCoro::Task<void> logModeChange(bool isWaiter) = 0;
    // The desktop installation id, handed over right after initialize as the usage installation id.
    virtual void setUsageInstallationId(QString id) {}
};

// Restoring a backup on the first run.
struct BackupPickedFile {
    QString fileName;
    int products = 0;
    int orders = 0;
    int categories = 0;
    std::shared_ptr<void> payload; // what the restore needs; opaque to the gate
};

class BackupRestorePort {
public:
    virtual ~BackupRestorePort() = default;
    // Lets the user pick a backup; none when cancelled. Throws when the file cannot be read.
    virtual QCoro::Task<std::optional<BackupPickedFile>> pick(QWidget* parent) = 0;
    // Replaces all local data with the backup's. Throws on failure.
    virtual QCoro::Task<void> restore(AppState& state, BackupPickedFile file) = 0;
};

// The ticket of one order, opened to correct it (from the cash closing). Completes when the ticket closes.
class OrderCorrectionPort {
public:
    using ItemsProvider = std::function<QList<GenericOrderItem>()>;
    virtual ~OrderCorrectionPort() = default;
    // itemsProvider gives the order's current items each time it is asked; changed is called after each edit.
    virtual QCoro::Task<void> open(QWidget* parent, GenericOrderPtr order, ItemsProvider itemsProvider,
                                   std::function<void()> changed) = 0;
};

enum class DocumentOutcome { saved, dismissed };

// The cash screens' documents: the PDF closing report, the sessions report and a PDF handed to the user.
class CashDocumentsPort {
public:
    virtual ~CashDocumentsPort() = default;
    // The closing report's PDF bytes. Throws when it cannot be made.
    virtual QCoro::Task<QByteArray> closingReportPdf(PdfCashReportInput input) = 0;
    // The sessions report of these sessions, saved where the user picks. Throws on failure.
    virtual QCoro::Task<DocumentOutcome> exportSessionsPdf(QWidget* parent, QList<std::shared_ptr<CashSession>> sessions,
                                                           QList<GenericOrderPtr> orders, OrderItemsById items) = 0;
    virtual QCoro::Task<DocumentOutcome> sharePdf(QWidget* parent, QByteArray bytes, QString fileName) = 0;
};

// The services the application entry hands to the root control; every member is set (null services by
// default).
struct DesktopServices {
    std::shared_ptr<LanHostPort> lanHost;
    std::shared_ptr<OnlineReceiverPort> onlineReceiver;
    std::shared_ptr<OrderAlertsPort> orderAlerts;
    std::shared_ptr<SupportPort> support;
    std::shared_ptr<UpdatePort> updates;
    std::shared_ptr<UsageTelemetryPort> telemetry;
    std::shared_ptr<BackupRestorePort> backup;
    // Files saved where the user picks, opened, texts copied or sent by the chat link.
    std::shared_ptr<ShareHandOff> share;
    // What the shell's own prints go through, and whose failed jobs it shows. Empty: the program's printers,
    // whose follow-up every print of the program shares.
    std::function<PrintDependencies()> printing;
    std::shared_ptr<OrderCorrectionPort> orderCorrection;
    std::shared_ptr<CashDocumentsPort> cashDocuments;

    // The settings' courier form in its desktop layout: a new courier (for the quick adds of the order
    // forms), or none when it is closed. It stores nothing. Empty: no quick add is offered.
    std::function<QCoro::Task<std::optional<DeliveryCourier>>(QWidget* parent)> courierForm;
    // Events and usage counters of the screens (menu sharing, the waiters' team sheet).
    std::shared_ptr<AppAnalyticsPort> analytics;
    // The program's one waiter-terminal client; empty: the waiter path shows its placeholder.
    std::shared_ptr<lan::LocalNetClient> waiterClient;

    static DesktopServices nulls();
};

} // namespace mesavo::ui
