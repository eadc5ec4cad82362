#include "cash/cash_pdf_print.h"

#include "printing/printer_platform.h"
#include "state/state_trace.h"

namespace mesavo {

bool sendCashReportPdf(PrinterPlatform& printers, const QString& printerId, const QByteArray& pdf)
{
    try {
        const auto submission = printers.submitPdf(printerId, QStringLiteral("Document"), pdf);
        if (!submission.accepted)
            appTrace(QStringLiteral("[CloseCashSheet] Falha ao imprimir via PDF em %1: %2").arg(printerId, submission.error));
        return submission.accepted;
    } catch (const std::exception& e) {
        appTrace(QStringLiteral("[CloseCashSheet] Falha ao imprimir via PDF: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace mesavo
