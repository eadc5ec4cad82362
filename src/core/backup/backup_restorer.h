#pragma once

#include "backup/backup_local_settings.h"
#include "models/customer.h"
#include "models/delivery_courier.h"
#include "models/json_read.h"
#include "state/restored_state_data.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mesavo {
class AppState;
class PreferenceStore;
class PreferenceBatch;
}

namespace mesavo::backup {

class BackupLog;
class RestoreQuiescePort;

// A backup file decoded for restore: the payload with its picture paths pointing where the package's
// pictures will land, and the folder they wait in until the commit.
struct DecodedBackup {
    Json payload;
    QString stagingFolder; // empty when the package carried no pictures
    QString finalFolder;   // restored_backup_assets/<ms>
    QSet<QString> packageFiles; // final paths of the pictures written
    QStringList logLines;
};

// Decodes a ".json" payload or a package (reads "backup.json", "manifest.json" and the listed pictures only,
// within the caps; pictures go to a fresh 0700 staging folder with exclusive creation). Any thread. Throws
// BackupException invalid_format and the decoder's errors; a failure leaves no staging folder behind.
// A payload already decoded from these bytes is used instead of parsing "backup.json" again: taken over when
// nothing else holds it, else copied.
DecodedBackup decodeBackupForRestore(const QByteArray& bytes, const QString& documentsFolder, qint64 nowMs,
                                     std::shared_ptr<Json> decoded = {});
// The payload object of a JSON text; invalid_format "Formato invalido do backup." for another JSON value.
Json decodeJsonBackupBytes(const QByteArray& bytes);
// The payload without touching the disk (picking).
Json decodeBackupData(const QByteArray& bytes);
// Throws BackupContentError when a key the writer fills is present, not null and of another JSON type than
// the writer's (a list, an object, a text for the cover): such a package is refused, not read as empty.
void checkPayloadShape(const Json& payload);

// Everything the restore will write and what memory then takes, read and checked before anything changes.
struct BackupRestorePlan {
    RestoredStateData data;
    bool paymentMethodsGiven = false;
    QStringList paymentMethods;
    std::optional<QList<Customer>> customers;
    std::optional<QList<DeliveryCourier>> couriers;
    bool priceHistoryGiven = false;
    QList<std::pair<QString, QString>> storeTexts; // key, value
    std::optional<bool> cnpjEnabled;
    std::optional<qint64> termsAcceptedAtMs;
    LocalSettingsPlan local;
    // Records left out because they do not read (not objects, without id, failing their reader), and line
    // lists of orders the backup does not restore; by list, in reading order.
    QList<std::pair<QString, int>> skipped;
    int skippedTotal() const;
};

// What a restore that went through reports.
struct RestoreOutcome {
    int skippedRecords = 0;
};

enum class RestoreStage { decoded, planned, batchBuilt, assetsMoved };

// The replace-all restore, all or nothing: stage (decode and read every value), commit (the pictures moved
// into place and one batch of every key), swap (memory takes the plan in one turn, one notification).
// The writers are held from the start to the end of the swap. Failures of the reading rules and of the
// commit are restore_failed (cause invalid_content or write_failed); nothing is changed then.
class BackupRestorer {
public:
    BackupRestorer(PreferenceStore& store, BackupLog& log, RestoreQuiescePort& quiesce, QString documentsFolder)
        : m_store(store), m_log(log), m_quiesce(quiesce), m_documentsFolder(std::move(documentsFolder))
    {
    }

    // A picked file's bytes (package or payload).
    QCoro::Task<RestoreOutcome> restoreFile(AppState& state, QByteArray bytes, std::shared_ptr<Json> decoded = {});
    // A payload without pictures (the cloud copy).
    QCoro::Task<RestoreOutcome> restorePayload(AppState& state, Json payload);

    // Tests: called at each stage; a throw there fails the restore as a failure of that stage would.
    std::function<void(RestoreStage)> stageHook;
    // Called after a restore that carried the waiters' trust period, once storage and memory hold it: the
    // running host keeps that period in memory and must read it again.
    std::function<void()> onTrustPeriodRestored;

    // The reading rules over a payload; throws on content that fails the restore.
    static BackupRestorePlan readPlan(const Json& payload, const AppState& state, PreferenceStore& store,
                                      const QSet<QString>& packageFiles, BackupLog& log);

private:
    QCoro::Task<RestoreOutcome> run(AppState& state, DecodedBackup decoded);
    void stage(RestoreStage s)
    {
        if (stageHook)
            stageHook(s);
    }

    PreferenceStore& m_store;
    BackupLog& m_log;
    RestoreQuiescePort& m_quiesce;
    QString m_documentsFolder;
};

} // namespace mesavo::backup
