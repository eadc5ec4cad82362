#pragma once

// The shell's self-updater: one check per shell, its result kept for the notice and the dialog.

#include "shell/ports/desktop_ports.h"
#include "shell/updates/desktop_update_dialog.h"
#include "updates/desktop_update_manifest.h"

#include <functional>
#include <memory>
#include <optional>

namespace mesavo {
class PreferenceStore;
}
namespace mesavo::updates {
class DesktopUpdateService;
}

namespace mesavo::ui {

class DesktopUpdater final : public UpdatePort {
public:
    struct Options {
        DesktopUpdateDialog::Dependencies dialog;
        PreferenceStore* store = nullptr;        // none: the program's
        std::function<QString()> runningVersion; // none: the program's
    };

    DesktopUpdater();
    explicit DesktopUpdater(Options options);
    ~DesktopUpdater() override;

    QCoro::Task<DesktopUpdateNotice> check() override;
    QCoro::Task<void> showDialog(QWidget* parent, const AppLocalizations& l10n, InstallHooks hooks) override;

    const std::optional<updates::DesktopUpdateCheckResult>& lastResult() const { return m_last; }

private:
    Options m_options;
    std::unique_ptr<updates::DesktopUpdateService> m_service;
    std::optional<updates::DesktopUpdateCheckResult> m_last;
};

} // namespace mesavo::ui
