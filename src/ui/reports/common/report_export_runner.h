#pragma once

#include "reports/export/report_exports_factory.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

// One export on a new service. When the screen is still shown afterwards: exportError, ": " and the
// error's text on a failure, exportSuccess when a file was saved, nothing when the dialog was dismissed.
// No failure leaves the task.
QCoro::Task<> runReportExport(QPointer<QWidget> screen, const AppLocalizations* l10n, ReportExportsFactory factory,
                              std::function<QCoro::Task<void>(reports::ReportExports&)> run);

} // namespace mesavo::ui
