/*
 * Delivers a finished PDF to a file or to a print queue; the file wins when both are set. A failed
 * write, a missing or refusing queue and a std::exception from the submission each end as a trace
 * line and false.
 */
#include "cash/cash_pdf_print.h"

#include "printing/printer_platform.h"
#include "state/state_trace.h"

#include <QSaveFile>

namespace mesavo {

bool sendCashReportPdf(PrinterPlatform& printers, const PdfPrintTarget& target, const QByteArray& pdf)
{
    if (!target.outputFile.isEmpty()) {
        // QSaveFile writes beside the target and replaces it at commit(), so a failed or short
        // write leaves an earlier file as it was.
        QSaveFile file(target.outputFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit()) {
            appTrace(QStringLiteral("[CloseCashSheet] Falha ao gravar o PDF em %1: %2").arg(target.outputFile, file.errorString()));
            return false;
        }
        return true;
    }
    if (target.printerId.isEmpty()) {
        appTrace(QStringLiteral("[CloseCashSheet] Falha ao imprimir via PDF: nenhuma impressora escolhida"));
        return false;
    }
    try {
        const auto submission = printers.submitPdf(target.printerId, QStringLiteral("Document"), pdf);
        if (!submission.accepted)
            appTrace(QStringLiteral("[CloseCashSheet] Falha ao imprimir via PDF em %1: %2").arg(target.printerId, submission.error));
        return submission.accepted;
    } catch (const std::exception& e) {
        appTrace(QStringLiteral("[CloseCashSheet] Falha ao imprimir via PDF: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace mesavo
