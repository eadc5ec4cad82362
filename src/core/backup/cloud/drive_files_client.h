#pragma once

// The Drive files interface (version 3) in the application-data space: list, create with a multipart
// upload, delete and download. Lists come newest first, so a copy left by a failed delete is never the one
// taken. The bearer token goes in the header only.

#include "backup/cloud/drive_http.h"
#include "config/remote_services_config.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace mesavo::backup::drive {

inline constexpr const char* kDriveBackupFileName = "mesavo_backup.json";

struct DriveFile {
    QString id;
    QString name;
    std::optional<QDateTime> modifiedTime; // UTC; none when absent or unreadable
    std::optional<qint64> size;            // none when absent or unreadable
};

// The time as the backup texts write it: "yyyy-MM-dd HH:mm:ss.zzzZ", in UTC.
QString driveTimeText(const QDateTime& time);

class DriveFilesClient {
public:
    DriveFilesClient(DriveHttp& http, const config::GoogleDriveConfig& config, QString accessToken);

    // Throws DriveError for an HTTP failure or an answer that is not a file list.
    QCoro::Task<QList<DriveFile>> list(QString query, QString fields, int pageSize);
    QCoro::Task<DriveFile> create(QString name, QByteArray content);
    QCoro::Task<> remove(QString id);
    // Every byte of the file's content, up to maxBytes.
    QCoro::Task<QByteArray> download(QString id, qint64 maxBytes);

private:
    DriveRequest authorized(QByteArray method, QUrl url) const;
    static void requireSuccess(const DriveResponse& response, const char* what);

    DriveHttp& m_http;
    QString m_driveBase;
    QString m_uploadBase;
    QByteArray m_bearer;
};

} // namespace mesavo::backup::drive
