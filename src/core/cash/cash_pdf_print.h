#pragma once

#include <QByteArray>
#include <QString>

namespace mesavo {

class PrinterPlatform;

// Sends the closing report's PDF bytes to the picked queue as the job "Document"; true once the queue took
// all of it. Never throws.
bool sendCashReportPdf(PrinterPlatform& printers, const QString& printerId, const QByteArray& pdf);

} // namespace mesavo
