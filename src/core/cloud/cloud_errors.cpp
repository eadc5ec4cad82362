/*
 * Picks a localized sentence by the error's dynamic type; the two specific types are tested first,
 * since both are CloudErrors and would otherwise get the general service text.
 */
#include "cloud/cloud_errors.h"

#include "l10n/app_localizations.h"

namespace mesavo::cloud {

QString cloudFailureText(const AppLocalizations& l10n, const std::exception& error)
{
    if (dynamic_cast<const CloudNotConfiguredError*>(&error))
        return l10n.cloudErrorNotConfigured();
    if (dynamic_cast<const CloudNetworkError*>(&error))
        return l10n.cloudErrorNoConnection();
    if (const auto* cloud = dynamic_cast<const CloudError*>(&error)) {
        // The status name wins over the number: "ABORTED" with 409 passes "ABORTED".
        if (!cloud->status().isEmpty())
            return l10n.cloudErrorService(cloud->status());
        if (cloud->httpStatus() != 0)
            return l10n.cloudErrorService(QString::number(cloud->httpStatus()));
        return l10n.cloudErrorService(l10n.unknownError());
    }
    return QString::fromUtf8(error.what());
}

} // namespace mesavo::cloud
