#pragma once

#include "backup/backup_file_dialogs.h"
#include "backup/backup_log.h"
#include "backup/backup_payload_builder.h"
#include "backup/backup_restorer.h"
#include "backup/backup_status_store.h"
#include "backup/restore_quiesce_port.h"
#include "backup/serial_gate.h"
#include "models/json_read.h"
#include "models/local_date_time.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mesavo {
class AppState;
class PreferenceStore;
class ShareHandOff;
}
namespace mesavo::cloud {
class SecretStore;
class UrlLauncher;
}
namespace mesavo::config {
struct GoogleDriveConfig;
}
namespace mesavo::backup::drive {
class DriveSession;
class DriveFilesClient;
}

namespace mesavo::backup {

// A backup chosen for restore, with what the confirmation shows.
struct BackupPickedFile {
    QString fileName;
    QByteArray bytes;
    // The payload as the pick decoded it, so that the restore does not parse it again (it takes it over when
    // no other copy of this pick holds it).
    std::shared_ptr<Json> payload;
    std::optional<LocalDateTime> createdAt;
    int productCount = 0;
    int orderCount = 0;
    int categoryCount = 0;
};

struct RemoteBackupState {
    bool exists = false;
    std::optional<QString> modifiedAt; // the drive's time text
    // False when this installation has no cloud-drive client: nothing was looked up, and nothing failed.
    bool configured = true;
};

enum class ShareOutcome { shared, cancelled };

struct BackupServiceDeps {
    PreferenceStore* store = nullptr;
    std::shared_ptr<BackupFileDialogs> dialogs;
    std::shared_ptr<ShareHandOff> share;
    std::shared_ptr<RestoreQuiescePort> quiesce;
    QString documentsFolder; // empty: applicationDocumentsFolder()
    // The cloud drive's client id over the drive's configuration; none: the configuration's own.
    std::optional<QString> driveClientId;
    // The drive's configuration; none: the configuration place's "googleDrive" section.
    std::shared_ptr<const config::GoogleDriveConfig> drive;
    std::shared_ptr<cloud::SecretStore> secrets;   // none: the keyring
    std::shared_ptr<cloud::UrlLauncher> launcher; // none: the program's
};

// The one service that makes and restores backups. Payload builds and restores run one at a time, in the
// order asked (status reads and the log do not wait): a build overlapping a restore's commit would read
// stored orders and memory from two data sets.
class BackupService {
public:
    explicit BackupService(BackupServiceDeps deps);
    ~BackupService();

    // The program's service; install() binds it at start (before that, one over the program's store with
    // no dialogs).
    static BackupService& instance();
    static void install(std::unique_ptr<BackupService> service);

    BackupLog& log() { return m_log; }
    BackupStatusStore& status() { return m_status; }
    std::shared_ptr<BackupStatusStore> statusPort() { return m_statusPort; }
    BackupRestorer& restorer() { return m_restorer; }
    // Called after a restore that carried the waiters' trust period (the program binds its LAN host here).
    void setTrustPeriodRestoredHook(std::function<void()> hook) { m_restorer.onTrustPeriodRestored = std::move(hook); }

    QStringList getRecentLogs() const { return m_log.recent(); }
    void clearLogs() { m_log.clear(); }
    std::optional<LocalDateTime> getLastBackupTime() const;
    std::optional<LocalDateTime> getLastRestoreTime() const;
    std::optional<QString> getLastIssueMessage() const;
    std::optional<QString> getAuthedEmail() const;

    // Local targets.
    QCoro::Task<std::optional<QString>> saveCompleteBackupAs(AppState& state);
    QCoro::Task<ShareOutcome> shareCompleteBackup(AppState& state);
    QCoro::Task<std::optional<QString>> chooseDesktopOneDriveBackupFolder();
    std::optional<QString> getDesktopOneDriveBackupFolder() const;
    QCoro::Task<QString> saveCompleteBackupToDesktopOneDrive(AppState& state);
    // Restore of a chosen file.
    QCoro::Task<std::optional<BackupPickedFile>> pickBackupFileForRestore();
    // Says how many records of the backup did not read and were left out.
    QCoro::Task<RestoreOutcome> restorePickedBackup(AppState& state, BackupPickedFile file);
    static BackupPickedFile describePickedFile(QString fileName, QByteArray bytes); // throws

    // The cloud-drive copy. Without a configured client, creating and downloading throw
    // "drive_not_configured", linking ends with none and the remote check looks nothing up; none of them is
    // recorded as a backup problem.
    bool driveConfigured();
    QCoro::Task<bool> createBackup(AppState& state);
    QCoro::Task<RemoteBackupState> checkRemoteBackup();
    QCoro::Task<Json> downloadBackup();
    QCoro::Task<RestoreOutcome> restoreBackup(AppState& state);
    QCoro::Task<std::optional<QString>> linkAccountInteractive();
    QCoro::Task<> signOut();

    // The payload and the package bytes (tests, the benchmark).
    QCoro::Task<Json> buildBackupPayload(AppState& state);
    QCoro::Task<BackupPayloadBuilder::Text> buildBackupPayloadText(AppState& state);
    QCoro::Task<QByteArray> buildCompleteBackupPackage(AppState& state);

private:
    QCoro::Task<int> writePackage(AppState& state, QIODevice& target);
    QCoro::Task<> writePackageTo(AppState& state, QString path);
    QCoro::Task<std::optional<QString>> ensureAccount(bool interactive, bool withDriveScope);
    QCoro::Task<std::unique_ptr<drive::DriveFilesClient>> driveApi();
    drive::DriveSession& driveSession();
    // Throws "drive_not_configured" (logged under the operation's name) when there is no drive client.
    void requireDrive(const QString& operation);
    void recordBackup();

    BackupServiceDeps m_deps;
    PreferenceStore& m_store;
    BackupLog m_log;
    BackupStatusStore m_status;
    std::shared_ptr<BackupStatusStore> m_statusPort;
    BackupRestorer m_restorer;
    SerialGate m_gate;
    std::optional<QString> m_lastSignInError;
    std::unique_ptr<drive::DriveSession> m_drive;
};

} // namespace mesavo::backup
