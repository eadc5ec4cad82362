/*
 * Names the preference keys of the backup status and declares the store that reads and writes
 * them. The plain getters answer at once, and the port's overrides wrap those same getters in
 * tasks, so both routes give the same values. The object holds only a reference to the preference
 * store.
 */
#pragma once

#include "state/ports/backup_status_port.h"

#include <QString>
#include <optional>

namespace mesavo {
class PreferenceStore;
class PreferenceBatch;
}

namespace mesavo::backup {

namespace statuskeys {
// These texts identify values already saved on installations; changing one makes the earlier value
// unreadable under the new name.
inline constexpr const char* lastBackup = "last_backup_epoch_ms";
inline constexpr const char* lastRestore = "last_restore_epoch_ms";
inline constexpr const char* issueMessage = "backup_last_issue_message_v1";
inline constexpr const char* issueAt = "backup_last_issue_at_v1";
inline constexpr const char* remoteCheckAt = "backup_last_remote_check_at_v1";
inline constexpr const char* remoteCheckExists = "backup_last_remote_check_exists_v1";
inline constexpr const char* remoteCheckMessage = "backup_last_remote_check_message_v1";
inline constexpr const char* confirmedEmail = "gdrive_confirmed_email_v1";
inline constexpr const char* authedEmail = "gdrive_authed_email_v1";
inline constexpr const char* syncedFolder = "desktop_onedrive_backup_folder_v1";
} // namespace statuskeys

// Each field is optional by itself: a check recorded with a blank message has a time and a result
// but no message.
struct RemoteCheckRecord {
    std::optional<qint64> checkedAtMs;
    std::optional<bool> exists;
    std::optional<QString> message;
};

// The backup status in the preference store. Times are epoch milliseconds. Also what the diagnostics read.
class BackupStatusStore final : public BackupStatusPort {
public:
    explicit BackupStatusStore(PreferenceStore& store) : m_store(store) {}

    std::optional<qint64> lastBackupMs() const;
    std::optional<qint64> lastRestoreMs() const;
    std::optional<QString> lastIssueMessage() const;
    std::optional<qint64> lastIssueAtMs() const;
    RemoteCheckRecord lastRemoteCheck() const;
    std::optional<QString> authedEmail() const;

    void setLastBackupTime(qint64 epochMs);
    void setLastRestoreTime(qint64 epochMs);
    // A blank text (or none) removes both issue keys.
    void setLastIssue(const std::optional<QString>& text);
    // Static and given the time by the caller, so it needs no store object and an issue can share
    // the moment of the other values in the batch.
    static void addLastIssueToBatch(PreferenceBatch& batch, const std::optional<QString>& text, qint64 nowMs);
    void setLastRemoteCheck(bool exists, const QString& message);
    void setConfirmedEmail(const QString& email);
    // Ignores failures.
    void forgetEmails();

    // The overrides contain no co_await, so their bodies run through without suspending.
    QCoro::Task<std::optional<qint64>> getLastBackupTime() override { co_return lastBackupMs(); }
    QCoro::Task<std::optional<QString>> getLastIssueMessage() override { co_return lastIssueMessage(); }
    QCoro::Task<std::optional<qint64>> getLastIssueAt() override { co_return lastIssueAtMs(); }
    // Passes on only the time of the check; the result and the message are read through
    // lastRemoteCheck().
    QCoro::Task<RemoteBackupCheck> getLastRemoteCheck() override { co_return RemoteBackupCheck{lastRemoteCheck().checkedAtMs}; }
    QCoro::Task<std::optional<QString>> getAuthedEmail() override { co_return authedEmail(); }

private:
    // Not owned; the preference store must outlive this object.
    PreferenceStore& m_store;
};

} // namespace mesavo::backup
