/*
 * Adapts the backup service to the port that the first-run gate uses. pick turns the service's
 * archive object into the port's own struct and carries the original along in its payload; restore
 * takes that object out again and hands it to the service. Failures of the service are rethrown as
 * runtime errors with text for the user.
 */
#include "backup/desktop_backup_restore.h"

#include "backup/backup_section.h"
#include "backup/backup_service.h"
#include "models/catalogue_access.h"

#include <stdexcept>

namespace mesavo::ui {

namespace {

// The gate shows what it is thrown: the catalogue's text, in the interface language; the detail is in the
// backup log.
[[noreturn]] void rethrowForPeople(const std::exception_ptr& error)
{
    throw std::runtime_error(backupFailureText(*catalogue::interfaceLanguage(), error).toStdString());
}

} // namespace

QCoro::Task<std::optional<BackupPickedFile>> DesktopBackupRestore::pick(QWidget*)
{
    std::optional<backup::BackupPickedFile> picked;
    try {
        auto task = m_service.pickBackupFileForRestore();
        picked = co_await std::move(task);
    } catch (...) {
        rethrowForPeople(std::current_exception());
    }
    if (!picked)
        co_return std::nullopt;
    BackupPickedFile file;
    file.fileName = picked->fileName;
    file.products = picked->productCount;
    file.orders = picked->orderCount;
    file.categories = picked->categoryCount;
    // This moves the picked object away, so the name and the counts must be copied before it.
    file.payload = std::make_shared<backup::BackupPickedFile>(std::move(*picked));
    co_return file;
}

QCoro::Task<void> DesktopBackupRestore::restore(AppState& state, BackupPickedFile file)
{
    // The cast checks no type: the payload must be the one pick stored, or empty.
    auto picked = std::static_pointer_cast<backup::BackupPickedFile>(file.payload);
    if (!picked)
        throw std::runtime_error("no picked backup");
    try {
        auto task = m_service.restorePickedBackup(state, *picked);
        co_await std::move(task);
    } catch (...) {
        rethrowForPeople(std::current_exception());
    }
}

} // namespace mesavo::ui
