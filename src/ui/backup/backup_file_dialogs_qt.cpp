/*
 * Asks the user for backup paths with Qt's static file dialogs, each starting from the home
 * folder. Those dialogs return an empty string when the user cancels, and chosen() turns that into
 * nullopt for the caller.
 */
#include "backup/backup_file_dialogs_qt.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

namespace mesavo::ui {

namespace {
QWidget* parentOr(QWidget* parent) { return parent ? parent : QApplication::activeWindow(); }
std::optional<QString> chosen(const QString& path)
{
    return path.isEmpty() ? std::nullopt : std::optional(path);
}
} // namespace

QCoro::Task<std::optional<QString>> QtBackupFileDialogs::savePath(QString title, QString suggestedName, QString filter)
{
    QString path = QFileDialog::getSaveFileName(parentOr(m_parent), title, QDir::home().filePath(suggestedName), filter);
    // A cancelled dialog must stay empty, so only a real path gets the suffix: "copy" becomes
    // "copy.zip", while "copy.ZIP" is kept.
    if (!path.isEmpty() && !path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        path += QStringLiteral(".zip");
    co_return chosen(path);
}

QCoro::Task<std::optional<QString>> QtBackupFileDialogs::chooseFolder(QString title)
{
    co_return chosen(QFileDialog::getExistingDirectory(parentOr(m_parent), title, QDir::homePath()));
}

QCoro::Task<std::optional<QString>> QtBackupFileDialogs::openFile(QString title, QString filter)
{
    co_return chosen(QFileDialog::getOpenFileName(parentOr(m_parent), title, QDir::homePath(), filter));
}

} // namespace mesavo::ui
