/*
 * Keeps the backup status as separate preference keys and reads each value back from the store on
 * request, with no copy of its own. Single values are written straight away. The last issue and
 * the last remote check span several keys, so each goes through one PreferenceBatch and one
 * commit.
 */
#include "backup/backup_status_store.h"

#include "models/clock.h"
#include "state/store/preference_store.h"

namespace mesavo::backup {

using namespace statuskeys;

std::optional<qint64> BackupStatusStore::lastBackupMs() const { return m_store.getInt(lastBackup); }
std::optional<qint64> BackupStatusStore::lastRestoreMs() const { return m_store.getInt(lastRestore); }
std::optional<QString> BackupStatusStore::lastIssueMessage() const { return m_store.getString(issueMessage); }
std::optional<qint64> BackupStatusStore::lastIssueAtMs() const { return m_store.getInt(issueAt); }

RemoteCheckRecord BackupStatusStore::lastRemoteCheck() const
{
    return RemoteCheckRecord{m_store.getInt(remoteCheckAt), m_store.getBool(remoteCheckExists),
                             m_store.getString(remoteCheckMessage)};
}

// Reads the confirmed address, the key that setConfirmedEmail() writes; the similarly named
// authedEmail key is not consulted.
std::optional<QString> BackupStatusStore::authedEmail() const { return m_store.getString(confirmedEmail); }

void BackupStatusStore::setLastBackupTime(qint64 epochMs) { m_store.setInt(lastBackup, epochMs); }
void BackupStatusStore::setLastRestoreTime(qint64 epochMs) { m_store.setInt(lastRestore, epochMs); }

// Only fills the batch; the caller commits it, so the issue can go in together with other changes.
// " disk full " at 1000 stores "disk full" and 1000, while "   " removes both keys, so no time
// stays behind without its text.
void BackupStatusStore::addLastIssueToBatch(PreferenceBatch& batch, const std::optional<QString>& text, qint64 nowMs)
{
    const QString trimmed = text.value_or(QString()).trimmed();
    if (trimmed.isEmpty()) {
        batch.remove(issueMessage);
        batch.remove(issueAt);
    } else {
        batch.setString(issueMessage, trimmed);
        batch.setInt(issueAt, nowMs);
    }
}

void BackupStatusStore::setLastIssue(const std::optional<QString>& text)
{
    PreferenceBatch batch;
    addLastIssueToBatch(batch, text, Clock::currentEpochMilliseconds());
    m_store.commit(batch);
}

void BackupStatusStore::setLastRemoteCheck(bool exists, const QString& message)
{
    PreferenceBatch batch;
    batch.setInt(remoteCheckAt, Clock::currentEpochMilliseconds());
    batch.setBool(remoteCheckExists, exists);
    if (message.trimmed().isEmpty())
        batch.remove(remoteCheckMessage);
    else
        batch.setString(remoteCheckMessage, message.trimmed());
    m_store.commit(batch);
}

void BackupStatusStore::setConfirmedEmail(const QString& email) { m_store.setString(confirmedEmail, email); }

void BackupStatusStore::forgetEmails()
{
    // The qualifier is needed: inside the class, plain authedEmail means the method. The try sits
    // within the loop, so a failure on the first key still lets the second be removed.
    for (const char* key : {statuskeys::authedEmail, statuskeys::confirmedEmail}) {
        try {
            m_store.remove(key);
        } catch (const std::exception&) {
        }
    }
}

} // namespace mesavo::backup
