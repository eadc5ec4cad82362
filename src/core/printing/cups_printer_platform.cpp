/*
 * Lists the print queues of CUPS, picks one, submits documents to it and reports how queues and
 * jobs are doing. A submission yields a job id; queueSnapshot() lists that id while the job is
 * unfinished, and finishedJob() asks for it alone. The requests share the library's default
 * connection, and errors are read from the library's last error, which the next request may
 * replace. The base class answers here serve platforms that do not override them.
 */
#include "printing/printer_platform.h"

#include <cups/cups.h>

#include <iterator>
#include <optional>

namespace mesavo {

namespace {

// A missing option and an empty one both come back as an empty string. Comparisons with a fixed
// value therefore treat a missing option as not matching.
QString optionOf(const cups_dest_t& dest, const char* name)
{
    const char* value = cupsGetOption(name, dest.num_options, dest.options);
    return value ? QString::fromUtf8(value) : QString();
}

QString lastCupsError() { return QString::fromUtf8(cupsLastErrorString()); }

// A state attribute missing from a response is read as 0, which matches no case and ends as
// unknown.
PrintJobState jobStateOf(int state)
{
    switch (state) {
    case IPP_JSTATE_PENDING: return PrintJobState::pending;
    case IPP_JSTATE_HELD: return PrintJobState::held;
    case IPP_JSTATE_PROCESSING: return PrintJobState::processing;
    case IPP_JSTATE_STOPPED: return PrintJobState::stopped;
    case IPP_JSTATE_CANCELED: return PrintJobState::canceled;
    case IPP_JSTATE_ABORTED: return PrintJobState::aborted;
    case IPP_JSTATE_COMPLETED: return PrintJobState::completed;
    default: return PrintJobState::unknown;
    }
}

// IPP writes the keyword "none" when there is no reason to report. It is dropped, so an empty list
// means nothing was reported, as it does when the attribute is missing.
QStringList keywordsOf(ipp_t* response, const char* name)
{
    QStringList values;
    if (ipp_attribute_t* attr = ippFindAttribute(response, name, IPP_TAG_KEYWORD))
        for (int i = 0; i < ippGetCount(attr); ++i)
            if (const char* value = ippGetString(attr, i, nullptr); value && qstrcmp(value, "none") != 0)
                values << QString::fromUtf8(value);
    return values;
}

// Owns one IPP response.
struct IppResponse {
    ipp_t* response;
    explicit IppResponse(ipp_t* r) : response(r) {}
    // ippDelete accepts null, so a request that got no response needs no special case.
    ~IppResponse() { ippDelete(response); }
    // A copy would free the same response twice.
    IppResponse(const IppResponse&) = delete;
    IppResponse& operator=(const IppResponse&) = delete;
    // IPP numbers its success codes lowest, so this accepts plain success and the variants such as
    // "ok, but attributes were ignored".
    bool ok() const { return response && ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE; }
};

} // namespace

// Every default answers "not asked", so a platform that cannot follow jobs never fails one.
PrintQueueSnapshot PrinterPlatform::queueSnapshot(const QString&) { return {}; }

FinishedPrintJob PrinterPlatform::finishedJob(const QString&, int) { return {}; }

PrintSubmission PrinterPlatform::submitRaw(const QString&, const QString&, const QByteArray&)
{
    return {false, 0, QStringLiteral("raw jobs are not supported here")};
}

const SystemPrinter* choosePrinter(const QList<SystemPrinter>& printers, const std::optional<QString>& printerId)
{
    return choosePrinter(printers, QList<std::optional<QString>>{printerId});
}

// Tries the wanted ids in their order, then the default printer, then the first one. Wanting none,
// "bar" and "kitchen" with only "front" and "kitchen" installed gives "kitchen". The result points
// into the caller's list, which must outlive it and stay unchanged; it is null only when that list
// is empty.
const SystemPrinter* choosePrinter(const QList<SystemPrinter>& printers, const QList<std::optional<QString>>& wanted)
{
    if (printers.isEmpty())
        return nullptr;
    for (const std::optional<QString>& printerId : wanted) {
        if (!printerId || printerId->isEmpty())
            continue;
        for (const SystemPrinter& p : printers)
            if (p.id == *printerId)
                return &p;
    }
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
        // The same option as the display name, but left empty when missing instead of replaced by
        // the id.
        p.comment = optionOf(d, "printer-info");
        p.isDefault = d.is_default != 0;
        // What the scheduler names a queue made without a driver.
        p.raw = p.model == u"Local Raw Printer";
        // IPP printer-state 5 is "stopped"; a queue that refuses jobs is not available either.
        p.isAvailable = optionOf(d, "printer-state") != u"5" && optionOf(d, "printer-is-accepting-jobs") != u"false";
        list.append(p);
    }
    // The strings were copied into the list, so the destinations can be freed before it is
    // returned.
    cupsFreeDests(count, dests);
    return list;
}

PrintSubmission CupsPrinterPlatform::submitPdf(const QString& printerId, const QString& jobName, const QByteArray& pdf)
{
    // The PDF type lets the queue's filters convert the document for the printer.
    return submitDocument(printerId, jobName, pdf, CUPS_FORMAT_PDF);
}

PrintSubmission CupsPrinterPlatform::submitRaw(const QString& printerId, const QString& jobName, const QByteArray& data)
{
    // The raw type passes the bytes on unfiltered, so they must already be in the printer's own
    // language.
    return submitDocument(printerId, jobName, data, CUPS_FORMAT_RAW);
}

PrintSubmission CupsPrinterPlatform::submitDocument(const QString& printerId, const QString& jobName,
                                                    const QByteArray& data, const char* format)
{
    // Named variables keep the UTF-8 bytes alive for all the calls below, which take bare
    // pointers.
    const QByteArray name = printerId.toUtf8();
    const QByteArray title = jobName.toUtf8();
    // Creates the job without a document. An id of 0 means there is no job, so nothing has to be
    // cancelled.
    const int jobId = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), title.constData(), 0, nullptr);
    if (jobId <= 0)
        return {false, 0, lastCupsError()};
    // The final 1 marks this as the job's last document, so the scheduler does not wait for
    // another.
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), jobId, title.constData(), format, 1)
        != HTTP_STATUS_CONTINUE) {
        // The text is taken before cancelling, since the cancel request sets the last error anew.
        const QString error = lastCupsError();
        // Without this, a job with no document would stay behind in the queue. The final 0 cancels
        // without purging the job's record.
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), jobId, 0);
        return {false, jobId, error};
    }
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, data.constData(), size_t(data.size())) != HTTP_STATUS_CONTINUE) {
        const QString error = lastCupsError();
        // The document request is still open after a failed write; it is ended before the cancel
        // uses the same connection.
        cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), jobId, 0);
        return {false, jobId, error};
    }
    // The scheduler's verdict on the document arrives only here, so having written all bytes is
    // not yet success.
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) != IPP_STATUS_OK)
        return {false, jobId, lastCupsError()};
    // Success means the scheduler took the job, not that it was printed.
    return {true, jobId, {}};
}

// Makes two requests, one for the printer's attributes and one for its unfinished jobs. Apart from
// a deleted queue, the snapshot counts as answered only when both succeed.
PrintQueueSnapshot CupsPrinterPlatform::queueSnapshot(const QString& printerId)
{
    const QByteArray name = printerId.toUtf8();
    char uri[HTTP_MAX_URI];
    // Building the URI this way escapes characters a queue name may hold, such as a space.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s", name.constData());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char* const wanted[] = {"printer-state", "printer-state-reasons", "printer-state-message", "printer-up-time"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(wanted)), nullptr, wanted);
    // cupsDoRequest frees the request itself, so only the response needs an owner.
    const IppResponse printer(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
    PrintQueueSnapshot snapshot;
    if (!printer.ok()) {
        snapshot.error = lastCupsError();
        // A deleted queue takes its jobs with it: each is then asked for on its own.
        snapshot.answered = printer.response && ippGetStatusCode(printer.response) == IPP_STATUS_ERROR_NOT_FOUND;
        snapshot.stopped = snapshot.answered;
        return snapshot;
    }
    // A missing state reads as 0, which is not the stopped value.
    snapshot.stopped = ippGetInteger(ippFindAttribute(printer.response, "printer-state", IPP_TAG_ENUM), 0) == IPP_PSTATE_STOPPED;
    snapshot.reasons = keywordsOf(printer.response, "printer-state-reasons");
    if (ipp_attribute_t* message = ippFindAttribute(printer.response, "printer-state-message", IPP_TAG_TEXT))
        snapshot.message = QString::fromUtf8(ippGetString(message, 0, nullptr)).trimmed();
    // IPP gives job times on the same clock as this value, so a job's processing time is the
    // difference: a start of 1000 and a now of 1090 make 90 seconds.
    snapshot.now = ippGetInteger(ippFindAttribute(printer.response, "printer-up-time", IPP_TAG_INTEGER), 0);

    cups_job_t* jobs = nullptr;
    // The 0 asks for the jobs of all users, not just our own. Active covers held and stopped jobs
    // as well as pending and processing ones.
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.constData(), 0, CUPS_WHICHJOBS_ACTIVE);
    // A negative count is a failure, while 0 is a queue with no unfinished jobs. The printer's
    // state and reasons read above stay in the snapshot either way.
    if (count < 0) {
        snapshot.error = lastCupsError();
        return snapshot;
    }
    for (int i = 0; i < count; ++i)
        snapshot.unfinished.append({jobs[i].id, jobStateOf(jobs[i].state),
                                    jobs[i].state == IPP_JSTATE_PROCESSING ? qint64(jobs[i].processing_time) : 0});
    cupsFreeJobs(count, jobs);
    snapshot.answered = true;
    return snapshot;
}

// The printer id is not used: CUPS numbers jobs across all its queues, so the job id alone makes
// the URI.
FinishedPrintJob CupsPrinterPlatform::finishedJob(const QString&, int jobId)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", jobId);
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    static const char* const wanted[] = {"job-state", "job-state-reasons"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(wanted)), nullptr, wanted);
    const IppResponse job(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
    if (!job.ok()) {
        // A purged history forgets the job; anything else means the print system did not answer.
        const bool forgotten = job.response && ippGetStatusCode(job.response) == IPP_STATUS_ERROR_NOT_FOUND;
        return {forgotten ? PrintJobState::unknown : PrintJobState::unanswered, {}};
    }
    // A response without a job state gives unknown, the same answer as for a forgotten job.
    return {jobStateOf(ippGetInteger(ippFindAttribute(job.response, "job-state", IPP_TAG_ENUM), 0)),
            keywordsOf(job.response, "job-state-reasons")};
}

} // namespace mesavo
