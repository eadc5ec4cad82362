#include "printing/printer_platform.h"

#include <cups/cups.h>

#include <optional>

namespace mesavo {

namespace {

QString optionOf(const cups_dest_t& dest, const char* name)
{
    const char* value = cupsGetOption(name, dest.num_options, dest.options);
    return value ? QString::fromUtf8(value) : QString();
}

QString lastCupsError() { return QString::fromUtf8(cupsLastErrorString()); }

} // namespace

const SystemPrinter* choosePrinter(const QList<SystemPrinter>& printers, const std::optional<QString>& printerId)
{
    if (printers.isEmpty())
        return nullptr;
    if (printerId)
        for (const SystemPrinter& p : printers)
            if (p.id == *printerId)
                return &p;
    for (const SystemPrinter& p : printers)
        if (p.isDefault)
            return &p;
    return &printers.first();
}

QList<SystemPrinter> CupsPrinterPlatform::printers()
{
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    QList<SystemPrinter> list;
    for (int i = 0; i < count; ++i) {
        const cups_dest_t& d = dests[i];
        if (d.instance) // instances are option sets of a queue, not printers of their own
            continue;
        SystemPrinter p;
        p.id = QString::fromUtf8(d.name);
        p.displayName = optionOf(d, "printer-info");
        if (p.displayName.isEmpty())
            p.displayName = p.id;
        p.model = optionOf(d, "printer-make-and-model");
        p.location = optionOf(d, "printer-location");
        p.comment = optionOf(d, "printer-info");
        p.isDefault = d.is_default != 0;
        // IPP printer-state 5 is "stopped"; a queue that refuses jobs is not available either.
        p.isAvailable = optionOf(d, "printer-state") != u"5" && optionOf(d, "printer-is-accepting-jobs") != u"false";
        list.append(p);
    }
    cupsFreeDests(count, dests);
    return list;
}

PrintSubmission CupsPrinterPlatform::submitPdf(const QString& printerId, const QString& jobName, const QByteArray& pdf)
{
    const QByteArray name = printerId.toUtf8();
    const QByteArray title = jobName.toUtf8();
    const int jobId = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), title.constData(), 0, nullptr);
    if (jobId <= 0)
        return {false, 0, lastCupsError()};
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), jobId, title.constData(), CUPS_FORMAT_PDF, 1)
        != HTTP_STATUS_CONTINUE) {
        const QString error = lastCupsError();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), jobId, 0);
        return {false, jobId, error};
    }
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.constData(), size_t(pdf.size())) != HTTP_STATUS_CONTINUE) {
        const QString error = lastCupsError();
        cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), jobId, 0);
        return {false, jobId, error};
    }
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) != IPP_STATUS_OK)
        return {false, jobId, lastCupsError()};
    return {true, jobId, {}};
}

} // namespace mesavo
