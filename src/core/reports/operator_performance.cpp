#include "reports/operator_performance.h"

#include "l10n/app_localizations.h"

namespace mesavo::reports {

QString operatorShownName(const QString& recordedName, const AppLocalizations& l10n)
{
    // The creator the desktop records for its own orders (GenericOrder::createdBy's default).
    if (recordedName == u"Servidor")
        return l10n.operatorDesktopHost();
    return recordedName;
}

} // namespace mesavo::reports
