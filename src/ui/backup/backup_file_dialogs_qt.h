/*
 * Declares the Qt version of the backup file dialogs, which can be given their parent window at
 * construction or later through setParent().
 */
#pragma once

#include "backup/backup_file_dialogs.h"

#include <QPointer>
#include <QWidget>

namespace mesavo::ui {

// The service's dialogs as QFileDialog forms over the program's window.
class QtBackupFileDialogs final : public backup::BackupFileDialogs {
public:
    explicit QtBackupFileDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }
    QCoro::Task<std::optional<QString>> savePath(QString title, QString suggestedName, QString filter) override;
    QCoro::Task<std::optional<QString>> chooseFolder(QString title) override;
    QCoro::Task<std::optional<QString>> openFile(QString title, QString filter) override;

private:
    // Turns null when the widget is destroyed; the dialogs then use the active window.
    QPointer<QWidget> m_parent;
};

} // namespace mesavo::ui
