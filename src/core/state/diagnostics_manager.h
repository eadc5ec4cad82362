#pragma once

#include "models/diagnostics.h"
#include "state/ports/backup_status_port.h"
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

// The store's health checks. They only read: preferences, the backup service, the LAN host and the print
// log. Texts come from the catalogue of the chosen interface language (the system's when none is chosen).
class DiagnosticsManager {
public:
    using LanHostProvider = std::function<std::shared_ptr<LanHostPort>()>;
    using PrintLogProvider = std::function<std::shared_ptr<PrintLogPort>()>;

    DiagnosticsManager(PreferenceStore& store, std::shared_ptr<BackupStatusPort> backup, LanHostProvider lanHost,
                       PrintLogProvider printLog, std::shared_ptr<ProtectedPinQuery> hostPin);

    // Printer, waiters' network, last backup, permissions: one after the other, in this order.
    QCoro::Task<QList<DiagnosticResult>> runAllChecks();
    // An unknown id gives the "unknown" result. A failing backup service or store fails the check.
    QCoro::Task<DiagnosticResult> runCheck(QString checkId);

    QCoro::Task<DiagnosticResult> checkPrinter();
    QCoro::Task<DiagnosticResult> checkWaiterNetwork();
    QCoro::Task<DiagnosticResult> checkLastBackup();
    QCoro::Task<DiagnosticResult> checkCloudAccount();
    DiagnosticResult checkPermissions() const;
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
};

} // namespace mesavo
