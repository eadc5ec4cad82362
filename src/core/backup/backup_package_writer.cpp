/*
 * Turns a payload into a zip archive with QuaZip: the text is deflated as it arrives, then come a
 * manifest and the pictures. The constructor leaves the "backup.json" entry open, writePayload()
 * adds to it, and finish() comes once and last, since it releases that entry and closes the
 * archive. One list of assets, collected from the kept members, feeds both the manifest and the
 * copying loop, so their archive paths agree. Zip failures throw, while a picture that cannot be
 * read is logged and passed over.
 */
#include "backup/backup_package_writer.h"

#include "backup/backup_local_settings.h"
#include "backup/backup_log.h"
#include "models/clock.h"
#include "state/store/app_folders.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>
#include <stdexcept>

namespace mesavo::backup {

namespace {

// Looks for the last dot in the file name alone, so dots in folder names do not count:
// "/a.b/Photo.JPG" gives ".jpg", "/a.b/photo" gives ".bin".
QString assetExtension(const QString& sourcePath)
{
    const QString name = QFileInfo(sourcePath).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QStringLiteral(".bin") : name.mid(dot).toLower();
}

std::optional<QString> jsonTextOf(const Json& object, const char* key)
{
    return json::textForm(json::find(object, key));
}

// A zip being written has one open entry at a time, so the caller closes this one before opening
// the next. The entry keeps a pointer to `zip`, which must outlive it.
std::unique_ptr<QuaZipFile> openEntry(QuaZip& zip, const QString& name)
{
    QuaZipNewInfo info(name);
    info.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    auto file = std::make_unique<QuaZipFile>(&zip);
    if (!file->open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, Z_DEFAULT_COMPRESSION))
        throw std::runtime_error("zip: cannot add " + name.toStdString() + " (error " +
                                 std::to_string(file->getZipError()) + ")");
    return file;
}

// write() may take fewer bytes than offered, so the loop goes on from what was taken. Zero counts
// as a failure too, or the loop would not end.
void writeEntry(QuaZipFile& file, const QByteArray& bytes)
{
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            throw std::runtime_error("zip: cannot write " + file.getActualFileName().toStdString());
        written += n;
    }
}

// close() returns nothing; a failure to finish the entry shows only in getZipError().
void closeEntry(QuaZipFile& file)
{
    file.close();
    if (file.getZipError() != ZIP_OK)
        throw std::runtime_error("zip: cannot finish " + file.getActualFileName().toStdString());
}

void addEntry(QuaZip& zip, const QString& name, const QByteArray& bytes)
{
    const auto file = openEntry(zip, name);
    writeEntry(*file, bytes);
    closeEntry(*file);
}

} // namespace

Json BackupAssetRef::toJson() const
{
    Json j = Json::object();
    j["kind"] = json::utf8(kind);
    j["sourcePath"] = json::utf8(sourcePath);
    j["archivePath"] = json::utf8(archivePath);
    if (productId)
        j["productId"] = json::utf8(*productId);
    if (prefKey)
        j["prefKey"] = json::utf8(*prefKey);
    return j;
}

QList<BackupAssetRef> collectBackupAssets(const Json& payload)
{
    QList<BackupAssetRef> assets;
    QSet<QString> taken;
    auto add = [&](const QString& kind, const std::optional<QString>& path, std::optional<QString> productId,
                   std::optional<QString> prefKey) {
        // A missing path and a blank one both end up empty and are skipped. Duplicates are found
        // by trimmed path, so a photo shared by two products is carried once, with the first
        // product's id.
        const QString trimmed = path.value_or(QString()).trimmed();
        if (trimmed.isEmpty() || taken.contains(trimmed))
            return;
        taken.insert(trimmed);
        // The number is the position in the whole list, not within a kind: after a logo and one
        // photo, the cover "c.png" becomes "assets/cover-003.png".
        const int number = int(assets.size()) + 1;
        const QString stem = kind == QLatin1String("store_logo")   ? QStringLiteral("logo")
                             : kind == QLatin1String("menu_cover") ? QStringLiteral("cover")
                                                                   : QStringLiteral("product");
        const QString archivePath = QStringLiteral("assets/") + stem + QLatin1Char('-') +
                                    QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0')) + assetExtension(trimmed);
        assets.append(BackupAssetRef{kind, trimmed, archivePath, std::move(productId), std::move(prefKey)});
    };
    if (const Json* info = json::find(payload, "storeInfo"); info && info->is_object())
        add(QStringLiteral("store_logo"), jsonTextOf(*info, "logoPath"), std::nullopt, QStringLiteral("loja_logo_path"));
    if (const Json* catalog = json::find(payload, "catalog"); catalog && catalog->is_array()) {
        for (const Json& product : *catalog) {
            if (product.is_object())
                add(QStringLiteral("product_image"), jsonTextOf(product, "menuImagePath"), jsonTextOf(product, "id"),
                    std::nullopt);
        }
    }
    // get<std::string>() throws on any other type, so a null cover has to be ruled out first.
    if (const Json* cover = json::find(payload, localkeys::menuCoverPath); cover && cover->is_string())
        add(QStringLiteral("menu_cover"), json::fromUtf8(cover->get<std::string>()), std::nullopt,
            QStringLiteral("loja_cover_path"));
    return assets;
}

Json buildManifest(const QString& createdAt, const QList<BackupAssetRef>& assets)
{
    Json list = Json::array();
    for (const auto& a : assets)
        list.push_back(a.toJson());
    Json manifest = Json::object();
    manifest["format"] = kManifestFormat;
    manifest["formatVersion"] = 1;
    manifest["createdAt"] = json::utf8(createdAt);
    manifest["assets"] = std::move(list);
    return manifest;
}

QString backupPackageFileName()
{
    return QStringLiteral("mesavo_backup_") + Clock::now().toString(u"yyyyMMdd_HHmm") + QStringLiteral(".zip");
}

BackupPackageWriter::BackupPackageWriter(QIODevice& target, BackupLog& log)
    : m_log(log), m_zip(std::make_unique<QuaZip>(&target))
{
    m_zip->setUtf8Enabled(true);
    // Otherwise QuaZip would close the caller's device together with the archive.
    m_zip->setAutoClose(false);
    if (!m_zip->open(QuaZip::mdCreate))
        throw std::runtime_error("zip: cannot create the archive (error " + std::to_string(m_zip->getZipError()) + ")");
    m_payload = openEntry(*m_zip, QStringLiteral("backup.json"));
}

// Defined here because the header only declares QuaZip and QuaZipFile, and unique_ptr needs the
// full types to destroy them. Members go in reverse order, so an entry left open by an exception
// is destroyed before its archive.
BackupPackageWriter::~BackupPackageWriter() = default;

void BackupPackageWriter::writePayload(const QByteArray& piece) { writeEntry(*m_payload, piece); }

int BackupPackageWriter::finish(const Json& kept)
{
    // The manifest needs the payload entry closed first. No piece may follow, because
    // writePayload() dereferences the pointer reset here.
    closeEntry(*m_payload);
    m_payload.reset();
    const QList<BackupAssetRef> assets = collectBackupAssets(kept);
    const Json manifest = buildManifest(json::textFormOr(kept, "createdAt"), assets);
    // Written before the files are looked at, so the manifest can name a picture that is then
    // skipped; the count returned includes it as well.
    addEntry(*m_zip, QStringLiteral("manifest.json"), QByteArray::fromStdString(json::compact(manifest)));
    for (const auto& asset : assets) {
        const QFileInfo info(asset.sourcePath);
        if (!info.exists()) {
            m_log.log(QStringLiteral("Asset ignorado porque nao existe: ") + asset.sourcePath);
            continue;
        }
        // Only the program's own pictures: a payload naming any other file must not copy it out.
        if (!isAppAssetFile(asset.sourcePath)) {
            m_log.log(QStringLiteral("Asset ignorado fora das pastas do app: ") + asset.sourcePath);
            continue;
        }
        QFile file(asset.sourcePath);
        if (!file.open(QIODevice::ReadOnly)) {
            m_log.log(QStringLiteral("Asset ignorado por erro de leitura: ") + asset.sourcePath + QStringLiteral(" - ") +
                      file.errorString());
            continue;
        }
        const QByteArray bytes = file.readAll();
        // readAll() returns whatever it got before a failure, so the error is checked before the
        // entry is opened and no partial picture is packed.
        if (file.error() != QFileDevice::NoError) {
            m_log.log(QStringLiteral("Asset ignorado por erro de leitura: ") + asset.sourcePath + QStringLiteral(" - ") +
                      file.errorString());
            continue;
        }
        addEntry(*m_zip, asset.archivePath, bytes);
    }
    // Closing writes the zip's central directory, which readers need to find the entries, so a
    // failure here fails the package.
    m_zip->close();
    if (m_zip->getZipError() != ZIP_OK)
        throw std::runtime_error("zip: cannot finish the archive (error " + std::to_string(m_zip->getZipError()) + ")");
    return int(assets.size());
}

} // namespace mesavo::backup
