#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mesavo::ui {

// The print system's own administration page.
inline const QString kPrintSystemPage = QStringLiteral("http://localhost:631/printers/");

// What opens the desktop's printer settings: the desktop's printer tool when installed
// (system-config-printer), else the print system's page through the desktop's URL opener (xdg-open); none
// when neither is installed. findExecutable answers a program's path, empty when it is not installed.
struct PrinterSettingsLaunch {
    QString program;
    QStringList arguments;
    bool waitsForAnswer = false; // the URL opener's exit status tells whether a browser took the page
};
std::optional<PrinterSettingsLaunch> printerSettingsLaunch(const std::function<QString(const QString&)>& findExecutable);

// Runs that launch; false when nothing could be opened (no tool, no opener, or an opener that found no
// browser). An opener still running after a few seconds counts as opened.
QCoro::Task<bool> openSystemPrinterSettings();

} // namespace mesavo::ui
