/*
 * Makes a factory whose calls each build a new export service; the share hand-off is co-owned, the
 * preference store only pointed to.
 */
#include "reports/export/report_exports_factory.h"

#include "reports/export/export_service.h"
#include "shell/desktop_scope.h"

namespace mesavo::ui {

ReportExportsFactory reportExportsFactory(const DesktopScope& scope)
{
    std::shared_ptr<ShareHandOff> share = scope.services.share;
    const PreferenceStore* store = &scope.store;
    return [share, store]() -> std::unique_ptr<reports::ReportExports> {
        return std::make_unique<reports::ExportService>(*share, *store);
    };
}

} // namespace mesavo::ui
