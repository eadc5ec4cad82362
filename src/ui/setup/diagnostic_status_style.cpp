/*
 * Maps a health-check status to its colour, icon, label and rank, so that the views agree on how a
 * status looks. of() gathers the parts from the two lookups, the shared ranking and the
 * translations.
 */
#include "setup/diagnostic_status_style.h"

#include "l10n/app_localizations.h"
#include "setup/diagnostics_order.h"

namespace mesavo::ui {

QColor DiagnosticStatusStyle::colorOf(DiagnosticStatus status)
{
    switch (status) {
    case DiagnosticStatus::error:
        return diagcolors::red;
    case DiagnosticStatus::warning:
        return diagcolors::orange;
    case DiagnosticStatus::unknown:
        return diagcolors::blueGrey;
    case DiagnosticStatus::ok:
        return diagcolors::green;
    }
    // Reached for a value outside the enumeration, which is shown like unknown.
    return diagcolors::blueGrey;
}

MaterialIcon DiagnosticStatusStyle::iconOf(DiagnosticStatus status)
{
    switch (status) {
    case DiagnosticStatus::error:
        return MaterialIcon::errorOutline;
    case DiagnosticStatus::warning:
        return MaterialIcon::warningAmber;
    case DiagnosticStatus::unknown:
        return MaterialIcon::helpOutline;
    case DiagnosticStatus::ok:
        return MaterialIcon::checkCircleOutline;
    }
    return MaterialIcon::helpOutline;
}

DiagnosticStatusStyle DiagnosticStatusStyle::of(DiagnosticStatus status, const AppLocalizations& l10n)
{
    DiagnosticStatusStyle style;
    style.color = colorOf(status);
    style.icon = iconOf(status);
    style.rank = setup::attentionRank(status);
    // There is no fallback here: a value outside the enumeration keeps an empty label.
    switch (status) {
    case DiagnosticStatus::error:
        style.label = l10n.diagnosticStatusError();
        break;
    case DiagnosticStatus::warning:
        style.label = l10n.diagnosticStatusWarning();
        break;
    case DiagnosticStatus::unknown:
        style.label = l10n.diagnosticStatusUnknown();
        break;
    case DiagnosticStatus::ok:
        style.label = l10n.diagnosticStatusOk();
        break;
    }
    return style;
}

QString diagnosticsRgba(const QColor& color, double alpha)
{
    // The alpha gets three decimals and a dot whatever the system locale: red at 0.12 gives
    // rgba(229,57,53,0.120).
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(alpha, 0, 'f', 3);
}

} // namespace mesavo::ui
