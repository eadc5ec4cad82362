/*
 * Resolves the data folder, which a process-wide override can replace, and decides whether a path
 * names one of the program's own pictures in it. Both sides are compared as canonical paths, so a
 * symlink or ".." in the given path is resolved before the location is judged.
 */
#include "state/store/app_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace mesavo {

namespace {
QString& folderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

QString applicationDocumentsFolder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void setApplicationDocumentsFolder(const QString& folder) { folderOverride() = folder; }

bool isAppAssetFile(const QString& path)
{
    if (path.trimmed().isEmpty())
        return false;
    const QFileInfo file(path);
    if (!file.exists())
        return false;
    const QString canonical = file.canonicalFilePath();
    const QFileInfo resolved(canonical);
    if (canonical.isEmpty() || !resolved.isFile())
        return false;
    const QString root = QFileInfo(applicationDocumentsFolder()).canonicalFilePath();
    // An empty root would turn the prefix built below into "/restored_backup_assets/", a folder at
    // the top of the file system.
    if (root.isEmpty())
        return false;
    const QString parent = resolved.absolutePath();
    if (parent == root) {
        const QString name = resolved.fileName();
        return name.startsWith(QLatin1String("produto_cardapio_")) || name.startsWith(QLatin1String("loja_logo_")) ||
               name.startsWith(QLatin1String("loja_cover_"));
    }
    // The closing slash keeps a sibling such as "restored_backup_assets_old" from matching.
    const QString restored = root + QLatin1Char('/') + QLatin1String(kRestoredBackupAssetsFolder) + QLatin1Char('/');
    return canonical.startsWith(restored);
}

} // namespace mesavo
