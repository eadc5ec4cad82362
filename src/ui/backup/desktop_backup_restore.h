#pragma once

#include "shell/ports/desktop_ports.h"

namespace mesavo::backup {
class BackupService;
}

namespace mesavo::ui {

// The first-run gate's restore over the backup service: pick (the counts shown in the confirmation), then
// the replace-all restore of the picked file.
class DesktopBackupRestore final : public BackupRestorePort {
public:
    explicit DesktopBackupRestore(backup::BackupService& service) : m_service(service) {}
    QCoro::Task<std::optional<BackupPickedFile>> pick(QWidget* parent) override;
    QCoro::Task<void> restore(AppState& state, BackupPickedFile file) override;

private:
    backup::BackupService& m_service;
};

} // namespace mesavo::ui
