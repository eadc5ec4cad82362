#pragma once

#include "models/json_read.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

class QIODevice;

namespace mesavo::backup {

class BackupLog;

// One picture the package carries.
struct BackupAssetRef {
    QString kind;        // "store_logo" or "product_image"
    QString sourcePath;  // trimmed
    QString archivePath; // "assets/logo-001.png", "assets/product-002.jpg"
    std::optional<QString> productId;
    std::optional<QString> prefKey;

    Json toJson() const;
};

inline constexpr const char* kManifestFormat = "mesavo_complete_backup";

// The logo, then every product photo, each file once (the first reference wins), numbered in that order.
QList<BackupAssetRef> collectBackupAssets(const Json& payload);
Json buildManifest(const QString& createdAt, const QList<BackupAssetRef>& assets);
// "mesavo_backup_YYYYMMDD_HHMM.zip" for the clock's local time.
QString backupPackageFileName();

// Writes the archive: "backup.json", "manifest.json", then each asset that is one of the program's own files
// and can be read. Entries are Deflate, mode 0644, UTF-8 names, no folders. A skipped asset is logged and
// never fails the package. Throws std::runtime_error when the target cannot be written.
void writeBackupPackage(QIODevice& target, const QByteArray& payloadText, const QByteArray& manifestText,
                        const QList<BackupAssetRef>& assets, BackupLog& log);

} // namespace mesavo::backup
