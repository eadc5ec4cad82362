/*
 * Runs the update check and opens the dialog on what it found. check() builds the service on its
 * first call, keeps it for later ones and stores the result in m_last. showDialog() reads only
 * m_last, so it does nothing until a check has found an update with a manifest.
 */
#include "shell/updates/desktop_updater.h"

#include "kit/dialog_result.h"
#include "state/store/preference_store.h"
#include "updates/desktop_download_telemetry.h"
#include "updates/desktop_update_service.h"

#include <QDebug>
#include <QPointer>

namespace mesavo::ui {

namespace {

DesktopUpdater::Options programUpdaterOptions()
{
    DesktopUpdater::Options options;
    options.dialog.endpoints = updates::UpdateEndpoints::fromProcessConfig();
    return options;
}

} // namespace

DesktopUpdater::DesktopUpdater() : DesktopUpdater(programUpdaterOptions()) {}

DesktopUpdater::DesktopUpdater(Options options) : m_options(std::move(options)) {}

DesktopUpdater::~DesktopUpdater()
{
    if (m_service)
        m_service->dispose();
}

QCoro::Task<DesktopUpdateNotice> DesktopUpdater::check()
{
    try {
        if (!m_service) {
            updates::DesktopUpdateService::Options options;
            options.network = m_options.dialog.network;
            options.telemetry = m_options.dialog.telemetry;
            options.runningVersion = m_options.runningVersion;
            PreferenceStore& store = m_options.store ? *m_options.store : PreferenceStore::instance();
            m_service = std::make_unique<updates::DesktopUpdateService>(m_options.dialog.endpoints, store, options);
        }
        auto checkTask = m_service->check();
        updates::DesktopUpdateCheckResult result = co_await std::move(checkTask);
        m_last = result;
        co_return DesktopUpdateNotice{result.hasUpdate(), result.manifest() ? result.manifest()->version() : QString()};
    } catch (const std::exception& e) {
        qWarning().noquote() << "[UPDATE] Verificação de atualização falhou:" << e.what();
    }
    // Reached only after a failure. The earlier result is dropped too, so showDialog() cannot open
    // on a version that the latest check did not confirm.
    m_last.reset();
    co_return DesktopUpdateNotice{};
}

QCoro::Task<void> DesktopUpdater::showDialog(QWidget* parent, const AppLocalizations& l10n, InstallHooks hooks)
{
    if (!m_last || !m_last->hasUpdate() || !m_last->manifest())
        co_return;
    // The dialog takes its own copy of the manifest, so a later check() may replace m_last while
    // it is open. It deletes itself on close, hence the QPointer.
    QPointer<DesktopUpdateDialog> dialog = new DesktopUpdateDialog(l10n, *m_last->manifest(), std::move(hooks), m_options.dialog, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    DialogFinished finished{dialog.data()};
    co_await finished;
}

} // namespace mesavo::ui
