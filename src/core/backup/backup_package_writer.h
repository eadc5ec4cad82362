#pragma once

#include "models/json_read.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class QIODevice;
class QuaZip;
class QuaZipFile;

namespace mesavo::backup {

class BackupLog;

// One picture the package carries.
struct BackupAssetRef {
    QString kind;        // "store_logo", "product_image" or "menu_cover"
    QString sourcePath;  // trimmed
    QString archivePath; // "assets/logo-001.png", "assets/product-002.jpg", "assets/cover-003.jpg"
    std::optional<QString> productId;
    std::optional<QString> prefKey;

    Json toJson() const;
};

inline constexpr const char* kManifestFormat = "mesavo_complete_backup";

// The logo, then every product photo, then the menu cover, each file once (the first reference wins),
// numbered in that order: the cover comes last so that the logo's and the photos' numbers stay as they were.
QList<BackupAssetRef> collectBackupAssets(const Json& payload);
Json buildManifest(const QString& createdAt, const QList<BackupAssetRef>& assets);
// "mesavo_backup_YYYYMMDD_HHMM.zip" for the clock's local time.
QString backupPackageFileName();

// Writes the archive as the payload comes: "backup.json" in pieces, then "manifest.json" and each asset that is
// one of the program's own files and can be read. Entries are Deflate, mode 0644, UTF-8 names, no folders. A
// skipped asset is logged and never fails the package. Throws std::runtime_error when the target cannot be
// written.
class BackupPackageWriter {
public:
    // Opens the archive and its "backup.json".
    BackupPackageWriter(QIODevice& target, BackupLog& log);
    ~BackupPackageWriter();
    BackupPackageWriter(const BackupPackageWriter&) = delete;
    BackupPackageWriter& operator=(const BackupPackageWriter&) = delete;

    void writePayload(const QByteArray& piece);
    // Closes "backup.json" and adds the manifest and pictures of what the payload's kept members name
    // ("createdAt", "catalog", "storeInfo", "menuCoverPath"); answers how many pictures the manifest lists.
    int finish(const Json& kept);

private:
    BackupLog& m_log;
    std::unique_ptr<QuaZip> m_zip;
    std::unique_ptr<QuaZipFile> m_payload;
};

} // namespace mesavo::backup
