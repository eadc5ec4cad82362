/*
 * Stores exported menu bytes as new files in one temporary folder, created by the first write that
 * succeeds in making it. Later writes reuse that folder, and its lifetime is tied to the
 * MenuShareFiles object, which forProgram keeps in a static.
 */
#include "catalog/menu_share/menu_share_files.h"

#include "models/catalogue_access.h"
#include "models/clock.h"
#include "share/share_hand_off.h"

#include <QDir>
#include <QFile>

namespace mesavo::catalog {

MenuShareFiles::MenuShareFiles(QString parentFolder) : m_parent(std::move(parentFolder))
{
    if (m_parent.isEmpty())
        m_parent = QDir::tempPath();
}

std::shared_ptr<MenuShareFiles> MenuShareFiles::forProgram()
{
    static const auto files = std::make_shared<MenuShareFiles>();
    return files;
}

// Empty until a write has created the folder.
QString MenuShareFiles::folder() const
{
    return m_dir ? m_dir->path() : QString();
}

QString MenuShareFiles::write(const QByteArray& bytes, const QString& suffix)
{
    if (!m_dir || !m_dir->isValid()) {
        auto dir = std::make_unique<QTemporaryDir>(QDir(m_parent).filePath(QStringLiteral("mesavo-cardapio-XXXXXX")));
        if (!dir->isValid())
            throw ShareError(catalogue::interfaceLanguage()->menuShareFolderFailed(dir->errorString()).toStdString());
        // Assigned after the validity check, so a failed creation leaves m_dir as it was and the
        // next write tries again.
        m_dir = std::move(dir);
    }
    qint64 ms = Clock::currentEpochMilliseconds();
    for (int attempt = 0; attempt < 1000; ++attempt, ++ms) {
        const QString path = m_dir->filePath(QStringLiteral("cardapio_") + QString::number(ms) + suffix);
        QFile file(path);
        // NewOnly refuses an existing file, so nothing is overwritten; the exists check then tells
        // a taken name from a real error.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFile::exists(path))
                continue;
            throw ShareError(catalogue::interfaceLanguage()->menuShareWriteFailed(file.errorString()).toStdString());
        }
        // Flushing brings out late errors such as a full disk before the path is returned. The
        // reason is read first because close and remove can reset it.
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            const QString reason = file.errorString();
            file.close();
            file.remove();
            throw ShareError(catalogue::interfaceLanguage()->menuShareWriteFailed(reason).toStdString());
        }
        file.close();
        return path;
    }
    throw ShareError(catalogue::interfaceLanguage()->menuShareWriteFailed(m_dir->path()).toStdString());
}

} // namespace mesavo::catalog
