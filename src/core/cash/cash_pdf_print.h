#pragma once

#include <QByteArray>
#include <QString>

namespace mesavo {

class PrinterPlatform;

// Where the system's print dialog sends a PDF: a queue, or a file when "Print to File" was picked.
struct PdfPrintTarget {
    QString printerId;
    QString outputFile; // set: the PDF is written there and no queue is asked
};

// Sends the closing report's PDF bytes to the picked queue as the job "Document", or writes them to the
// picked file; true once the queue took all of it or the file is in place. Never throws.
bool sendCashReportPdf(PrinterPlatform& printers, const PdfPrintTarget& target, const QByteArray& pdf);

} // namespace mesavo
