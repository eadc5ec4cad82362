#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mesavo {

// The last silent check of the cloud drive; no time when none was recorded.
struct RemoteBackupCheck {
    std::optional<qint64> checkedAtEpochMs;
};

// What the diagnostics read of the backup service. Times are epoch milliseconds. Any of these may fail.
class BackupStatusPort {
public:
    virtual ~BackupStatusPort() = default;
    virtual QCoro::Task<std::optional<qint64>> getLastBackupTime() = 0;
    virtual QCoro::Task<std::optional<QString>> getLastIssueMessage() = 0;
    virtual QCoro::Task<std::optional<qint64>> getLastIssueAt() = 0;
    virtual QCoro::Task<RemoteBackupCheck> getLastRemoteCheck() = 0;
    virtual QCoro::Task<std::optional<QString>> getAuthedEmail() = 0;
};

} // namespace mesavo
