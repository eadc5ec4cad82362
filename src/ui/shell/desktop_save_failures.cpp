/*
 * Puts up one red snackbar when the state reports a failed save, and asks the window's snackbar
 * host whether that notice is still up instead of keeping a flag.
 */
#include "shell/desktop_save_failures.h"

#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"

namespace mesavo::ui {

DesktopSaveFailures::DesktopSaveFailures(const DesktopScope& scope, QWidget* window)
    : QObject(window), m_scope(scope), m_window(window)
{
    connect(&m_scope.state.saveFailures(), &SaveFailures::failed, this, &DesktopSaveFailures::show);
}

bool DesktopSaveFailures::showing() const
{
    // Compares the message text, so another snackbar on the same host does not count as this
    // notice.
    const auto* host = m_window ? SnackbarHost::find(m_window) : nullptr;
    return host && host->isShowing() && host->message() == m_scope.l10n.changesNotSaved();
}

void DesktopSaveFailures::show()
{
    if (!m_window || showing())
        return;
    ++m_shown;
    showSnackbar(m_window, SnackbarRequest(m_scope.l10n.changesNotSaved(), std::nullopt, {}, kNoticeMs)
                               .withTone(SnackbarTone::red));
}

} // namespace mesavo::ui
