/*
 * Runs one export to its end and turns the outcome into a snackbar; errors are kept as text until
 * it is known whether the screen still exists.
 */
#include "reports/common/report_export_runner.h"

#include "kit/detached_task.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"

#include <optional>

namespace mesavo::ui {

QCoro::Task<> runReportExport(QPointer<QWidget> screen, const AppLocalizations* l10n, ReportExportsFactory factory,
                              std::function<QCoro::Task<void>(reports::ReportExports&)> run)
{
    std::optional<QString> error;
    bool saved = false;
    try {
        // Held in the coroutine's frame, because the task works on it by reference across the
        // wait.
        auto exports = factory();
        auto task = run(*exports);
        co_await std::move(task);
        saved = exports->savedFile();
    } catch (const std::exception& e) {
        error = userErrorText(e);
    } catch (...) {
        // Read even when the screen is gone, so l10n must outlive the export.
        error = l10n->unknownError();
    }
    if (!screen)
        co_return;
    if (error)
        showSnackbar(screen, SnackbarRequest(l10n->exportError() + QStringLiteral(": ") + *error, std::nullopt, {}, 4000)
                                 .withTone(SnackbarTone::red));
    else if (saved)
        showSnackbar(screen, SnackbarRequest(l10n->exportSuccess(), std::nullopt, {}, 4000).withTone(SnackbarTone::green));
}

} // namespace mesavo::ui
