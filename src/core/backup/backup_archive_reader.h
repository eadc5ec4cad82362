#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QBuffer;
class QuaZip;

namespace mesavo::backup {

// Limits on what a backup archive may make us read, whatever its headers declare.
namespace caps {
inline constexpr qint64 kFile = qint64(2) << 30;          // the whole file, 2 GiB
inline constexpr qint64 kPayload = qint64(1) << 30;       // "backup.json", 1 GiB
inline constexpr qint64 kManifest = qint64(8) << 20;      // "manifest.json", 8 MiB
inline constexpr qint64 kAsset = qint64(50) << 20;        // one picture, 50 MiB
inline constexpr qint64 kAllAssets = qint64(2) << 30;     // every picture together, 2 GiB
inline constexpr int kListedAssets = 100000;
inline constexpr qint64 kRatioCheckedAbove = qint64(16) << 20; // entries larger than this...
inline constexpr qint64 kMaxRatio = 200;                       // ...may not be compressed more than 200:1
} // namespace caps

// True for at least four bytes starting with the ZIP local file header signature.
bool isZipBytes(const QByteArray& bytes);

// A backup archive opened from its bytes. Only regular file entries are seen: directory and symlink entries
// are skipped. Reading refuses encrypted entries, entries over their cap and bombs, with invalid_format.
class BackupArchiveReader {
public:
    // Throws BackupException invalid_format when the bytes are over the file cap or no ZIP archive.
    explicit BackupArchiveReader(const QByteArray& bytes);
    ~BackupArchiveReader();
    BackupArchiveReader(const BackupArchiveReader&) = delete;
    BackupArchiveReader& operator=(const BackupArchiveReader&) = delete;

    // The first file entry of that exact name, read to at most cap bytes; none when there is none.
    std::optional<QByteArray> readFile(const QString& name, qint64 cap);
    // One walk over the entries: each first file entry whose name is in names goes to sink, in archive
    // order. Each is read to at most capEach, all together to at most capTotal.
    void readEach(const QSet<QString>& names, qint64 capEach, qint64 capTotal,
                  const std::function<void(const QString& name, const QByteArray& bytes)>& sink);

private:
    QByteArray m_bytes;
    std::unique_ptr<QBuffer> m_buffer;
    std::unique_ptr<QuaZip> m_zip;
};

// The last component of an archive path when it can name a file of ours: not empty, "." or "..", without
// "/", "\\", NUL or control characters, at most 255 bytes of UTF-8. None otherwise.
std::optional<QString> safeAssetFileName(const QString& archivePath);

} // namespace mesavo::backup
