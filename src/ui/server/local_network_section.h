#pragma once

#include "lan/admin/local_server_diagnostics.h"
#include "models/change_notifier.h"
#include "server/lan_admin_context.h"
#include "state/app_mode_manager.h"

#include <QFrame>
#include <QPointer>
#include <QPlainTextEdit>
#include <memory>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace mesavo {
class LanHostPort;
namespace lan {
class GarcomHostBridge;
class LocalNetPinStore;
class LocalNetService;
} // namespace lan
} // namespace mesavo

namespace mesavo::ui {

struct DesktopScope;

// The settings' local-network destination. In the desktop shell: a team monitor (status, counts, waiting
// waiters, trusted devices), starting being the server page's. Opened on its own: the device's mode, the
// server card with start and stop, the PIN, the lists and the advanced diagnostics.
class LocalNetworkSection : public QFrame {
    Q_OBJECT
public:
    LocalNetworkSection(const DesktopScope& scope, LanAdminContext context, bool desktopMode, QWidget* parent = nullptr);
    ~LocalNetworkSection() override;

    bool hasHostBridge() const;
    // The latest reading; none while it failed.
    const std::optional<lan::LocalServerDiagnostics>& diagnostics() const { return m_diagnostics; }
    QString pinText() const { return m_pin; }

private:
    QCoro::Task<> loadSavedValues();
    void refreshDiagnostics();
    QCoro::Task<> switchMode(AppMode mode, QString label);
    QCoro::Task<> start();
    QCoro::Task<> stop();
    QCoro::Task<> showServerConfig();
    QCoro::Task<> approve(QString clientId, QString name);
    void reject(const QString& clientId, const QString& name);
    void disconnectClient(const QString& clientId, const QString& name);
    QCoro::Task<> confirmRemoveDevice(QString deviceId, QString name);
    QCoro::Task<> confirmClearAll();
    QCoro::Task<> changeTrustPeriod();
    void copyText(const QString& text, const QString& message);
    void rebuild();
    void scheduleRebuild();

    QWidget* buildDesktopMonitor(QWidget* parent);
    QWidget* buildModeCard(QWidget* parent);
    QWidget* buildServerCard(QWidget* parent);
    QWidget* buildLists(QWidget* parent, bool withClients);
    QWidget* buildDiagnostics(QWidget* parent, bool running);
    QWidget* buildLogsBox(QWidget* parent);

    const DesktopScope& m_scope;
    LanAdminContext m_context;
    bool m_desktopMode;
    lan::LocalNetService* m_service;
    mesavo::LanHostPort* m_broadcasts;
    std::shared_ptr<lan::LocalNetPinStore> m_pins;
    QString m_pin;
    std::unique_ptr<lan::GarcomHostBridge> m_bridge;
    std::optional<lan::LocalServerDiagnostics> m_diagnostics;
    bool m_diagnosticsRequested = false;
    bool m_diagnosticsOpen = false;
    bool m_rebuildQueued = false;
    ChangeNotifier::ListenerId m_listener = 0;
    QVBoxLayout* m_root;
    QWidget* m_content = nullptr;
    QPointer<QPlainTextEdit> m_logsView;
};

} // namespace mesavo::ui
