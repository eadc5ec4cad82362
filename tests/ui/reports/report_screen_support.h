/*
 * Test helpers that let an export run to its end without a user: a share hand-off that answers its
 * own dialogs, and a reader for the bytes left on disk.
 */
#pragma once

#include "share/desktop_share_hand_off.h"

#include <QDir>
#include <QFile>
#include <memory>

namespace mesavo::ui::test {

// The program's share hand-off saving every export at one chosen path, opening nothing.
inline std::shared_ptr<DesktopShareHandOff> shareSavingAt(const QString& path)
{
    auto share = std::make_shared<DesktopShareHandOff>();
    share->setPathChooser([path](DesktopShareHandOff::SaveDialogSpec) -> QCoro::Task<std::optional<QString>> {
        co_return path;
    });
    share->setOpener([](const QUrl&) { return true; });
    share->setReplaceConfirm([](QStringList) -> QCoro::Task<bool> { co_return true; });
    return share;
}

// A file that can't be opened gives an empty array, just as an empty file does.
inline QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace mesavo::ui::test
