#include "backup/desktop_backup_restore.h"

#include "backup/backup_service.h"

namespace mesavo::ui {

QCoro::Task<std::optional<BackupPickedFile>> DesktopBackupRestore::pick(QWidget*)
{
    auto task = m_service.pickBackupFileForRestore();
    auto picked = co_await std::move(task);
    if (!picked)
        co_return std::nullopt;
    BackupPickedFile file;
    file.fileName = picked->fileName;
    file.products = picked->productCount;
    file.orders = picked->orderCount;
    file.categories = picked->categoryCount;
    file.payload = std::make_shared<backup::BackupPickedFile>(std::move(*picked));
    co_return file;
}

QCoro::Task<void> DesktopBackupRestore::restore(AppState& state, BackupPickedFile file)
{
    auto picked = std::static_pointer_cast<backup::BackupPickedFile>(file.payload);
    if (!picked)
        throw std::runtime_error("no picked backup");
    auto task = m_service.restorePickedBackup(state, *picked);
    co_await std::move(task);
}

} // namespace mesavo::ui
