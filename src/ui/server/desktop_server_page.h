#pragma once

#include "lan/admin/desktop_firewall_service.h"
#include "lan/admin/desktop_server_diagnostic.h"
#include "server/lan_admin_context.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QScrollArea;

namespace mesavo {
class AppLocalizations;
class AppState;
class LanHostPort;
namespace lan {
class GarcomHostBridge;
class LocalNetPinStore;
class LocalNetService;
} // namespace lan
} // namespace mesavo

namespace mesavo::ui {

struct DesktopScope;

// The shell's "Servidor local" page: starts and stops the waiters' host after preparing the firewall,
// shows its status, address, port, PIN and firewall, approves or refuses phones and lists the latest
// events. Built with the shell and kept while it lives; its host bridge is attached exactly while the host
// runs, whoever started it.
class DesktopServerPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 760;

    DesktopServerPage(const DesktopScope& scope, LanAdminContext context, QWidget* parent = nullptr);
    ~DesktopServerPage() override;

    bool isCompactLayout() const { return m_compact; }
    bool hasHostBridge() const;
    QString pinFieldText() const { return m_pin; }
    const lan::DesktopFirewallStatus& firewallStatus() const { return m_firewall; }
    std::optional<QString> hostAddress() const { return m_address; }
    bool addressLoading() const { return m_addressLoading; }
    const QList<lan::DesktopLogEvent>& events() const { return m_events; }
    // Whether the first PIN read, address lookup and firewall check have ended.
    bool initialized() const { return m_initialized; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> initialize();
    void syncHostBridge();
    void loadHostAddress();
    void takeEvents(const QStringList& lines);
    QCoro::Task<> toggleServer();
    QCoro::Task<bool> prepareFirewall();
    QCoro::Task<> showStartFailure(std::optional<QString> error);
    QCoro::Task<> testAvailability();
    QCoro::Task<> editPin();
    void copyAddress();
    void openAssistant();
    QCoro::Task<> approve(QString clientId);
    void reject(const QString& clientId);
    void rebuild();

    QWidget* buildHeader(QWidget* parent);
    QWidget* buildSummary(QWidget* parent);
    QWidget* buildClients(QWidget* parent);
    QWidget* buildEvents(QWidget* parent);

    AppState& m_state;
    const AppLocalizations& m_l10n;
    lan::LocalNetService* m_service;
    mesavo::LanHostPort* m_broadcasts;
    std::shared_ptr<lan::LocalNetPinStore> m_pins;
    LanAdminContext m_context;
    QScrollArea* m_scroll;
    QString m_pin;
    std::unique_ptr<lan::GarcomHostBridge> m_bridge;
    std::optional<QString> m_address;
    bool m_addressLoading = true;
    lan::DesktopFirewallStatus m_firewall;
    QList<lan::DesktopLogEvent> m_events;
    bool m_compact = true;
    bool m_initialized = false;
};

} // namespace mesavo::ui
