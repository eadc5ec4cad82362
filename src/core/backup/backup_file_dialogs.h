#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mesavo::backup {

// The dialogs the service opens. Each returns a path, or none when the user cancelled; the service reads and
// writes every file itself.
class BackupFileDialogs {
public:
    virtual ~BackupFileDialogs() = default;
    virtual QCoro::Task<std::optional<QString>> savePath(QString title, QString suggestedName, QString filter) = 0;
    virtual QCoro::Task<std::optional<QString>> chooseFolder(QString title) = 0;
    virtual QCoro::Task<std::optional<QString>> openFile(QString title, QString filter) = 0;
};

// No dialog here: every choice is a cancel.
class NullBackupFileDialogs final : public BackupFileDialogs {
public:
    QCoro::Task<std::optional<QString>> savePath(QString, QString, QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> chooseFolder(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> openFile(QString, QString) override { co_return std::nullopt; }
};

} // namespace mesavo::backup
