#pragma once

#include "models/diagnostics.h"
#include "state/ports/backup_status_port.h"
#include "state/ports/desktop_environment_port.h"
#include "state/ports/lan_host_port.h"
#include "state/ports/print_log_port.h"
#include "state/ports/protected_pin_query.h"
#include "state/store/preference_store.h"

#include <QList>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace mesavo {

class AppLocalizations;

// The store's health checks. They read preferences, the backup service, the LAN host, the print log and the
// desktop session; the one write is a small file made and removed again to see that the data folder takes
// writes. Texts come from the catalogue of the chosen interface language (the system's when none is chosen).
class DiagnosticsManager {
public:
    using LanHostProvider = std::function<std::shared_ptr<LanHostPort>()>;
    using PrintLogProvider = std::function<std::shared_ptr<PrintLogPort>()>;

    // desktop: none asks nothing of the session (its pieces then read as unknown).
    DiagnosticsManager(PreferenceStore& store, std::shared_ptr<BackupStatusPort> backup, LanHostProvider lanHost,
                       PrintLogProvider printLog, std::shared_ptr<ProtectedPinQuery> hostPin,
                       std::shared_ptr<DesktopEnvironmentPort> desktop = {});

    // Printer, waiters' network, last backup, this computer ("permissions"): one after the other, in this order.
    QCoro::Task<QList<DiagnosticResult>> runAllChecks();
    // An unknown id gives the "unknown" result. A failing backup service or store fails the check.
    QCoro::Task<DiagnosticResult> runCheck(QString checkId);

    QCoro::Task<DiagnosticResult> checkPrinter();
    QCoro::Task<DiagnosticResult> checkWaiterNetwork();
    QCoro::Task<DiagnosticResult> checkLastBackup();
    QCoro::Task<DiagnosticResult> checkCloudAccount();
    // The desktop's own needs, under the check id "permissions": the data folder takes writes and has room,
    // and the session's notification service, keyring and tray answer.
    QCoro::Task<DiagnosticResult> checkComputer();
    DiagnosticResult computerResult(const DataFolderState& folder, const DesktopEnvironmentReport& desktop) const;
    DiagnosticResult unavailableResult() const;

    // "dd/MM/yyyy HH:mm", local time.
    static QString formatDate(const LocalDateTime& time);
    // Blank entries dropped, the rest joined with " | ".
    static QString joinDetails(const QStringList& parts);

private:
    std::unique_ptr<AppLocalizations> texts() const;

    PreferenceStore& m_store;
    std::shared_ptr<BackupStatusPort> m_backup;
    LanHostProvider m_lanHost;
    PrintLogProvider m_printLog;
    std::shared_ptr<ProtectedPinQuery> m_hostPin;
    std::shared_ptr<DesktopEnvironmentPort> m_desktop;
};

} // namespace mesavo
