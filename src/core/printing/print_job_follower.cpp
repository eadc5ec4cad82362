/*
 * Watches print jobs a queue has accepted and reports the ones that do not come out. follow() adds
 * an entry to a shared list and starts the worker thread on first use. That thread, in run(),
 * takes the whole list once per poll interval; lookAt() asks the platforms and judge() turns their
 * answers into verdicts. Jobs still pending go back on the list, while failures are logged on the
 * worker and announced through the event loop of the follower's thread. m_mutex guards the list,
 * the round count and the stop flag, and is released while platforms are asked.
 */
#include "printing/print_job_follower.h"

#include "l10n/app_localizations.h"
#include "printing/database_service.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QMetaObject>
#include <algorithm>
#include <cmath>

namespace mesavo {

namespace {

// Reasons a printer gives when it cannot print at all; keywords may carry a severity suffix.
bool offlineReason(const QString& reason)
{
    // A reason with error severity counts whatever its keyword: "media-empty-error" matches here,
    // "media-empty-warning" not at all. The keywords below match as prefixes, so "paused-warning"
    // counts too.
    if (reason.endsWith(QLatin1String("-error")))
        return true;
    static const char* const offline[] = {"offline", "connecting-to-device", "timed-out", "shutdown", "paused", "stopped"};
    for (const char* keyword : offline)
        if (reason.startsWith(QLatin1String(keyword)))
            return true;
    return false;
}

// Rounds up because the snapshot's times are compared in whole seconds: 1500 ms becomes 2, so
// rounding never shortens the limit.
qint64 wholeSeconds(std::chrono::milliseconds limit) { return qint64(std::ceil(double(limit.count()) / 1000.0)); }

// What the printer said, else what its reasons or the job's state say.
QString printerReason(const PrintQueueSnapshot& queue, const QString& fallback)
{
    if (!queue.message.isEmpty())
        return queue.message;
    if (!queue.reasons.isEmpty())
        return queue.reasons.join(QStringLiteral(", "));
    // judge() passes an empty fallback, which lets failed() keep the cause's own words when the
    // printer said nothing.
    return fallback;
}

// The log's words for a cause, kept as the print log has always written them.
QString loggedCause(PrintJobFailureCause cause)
{
    switch (cause) {
    case PrintJobFailureCause::stoppedInQueue: return QStringLiteral("o trabalho parou na fila");
    case PrintJobFailureCause::printerNotResponding: return QStringLiteral("a impressora não respondeu");
    case PrintJobFailureCause::canceled: return QStringLiteral("o trabalho foi cancelado");
    case PrintJobFailureCause::aborted: return QStringLiteral("o sistema de impressão abortou o trabalho");
    case PrintJobFailureCause::unnamed: break;
    }
    return {};
}

// The catalogue's counterpart of loggedCause(); a new cause needs a case in both, since each
// returns an empty text for one it does not list.
QString shownCause(const AppLocalizations& l10n, PrintJobFailureCause cause)
{
    switch (cause) {
    case PrintJobFailureCause::stoppedInQueue: return l10n.printFailureReasonStopped();
    case PrintJobFailureCause::printerNotResponding: return l10n.printFailureReasonNotResponding();
    case PrintJobFailureCause::canceled: return l10n.printFailureReasonCanceled();
    case PrintJobFailureCause::aborted: return l10n.printFailureReasonAborted();
    case PrintJobFailureCause::unnamed: break;
    }
    return {};
}

// A job still in its queue: what the printer said, else the cause. A finished one: the cause with the
// states the print system gave.
bool saidReplacesCause(PrintJobFailureCause cause)
{
    return cause == PrintJobFailureCause::stoppedInQueue || cause == PrintJobFailureCause::printerNotResponding;
}

// Builds the verdict with the log's reason already composed. Canceled with "x" gives "o trabalho
// foi cancelado (x)", while stoppedInQueue with "x" gives just "x". The raw words also travel on
// in said, so that failureNotice() can pair them with a translated cause.
PrintJobVerdict failed(PrintJobFailureCause cause, QString said, bool stillQueued)
{
    QString reason = loggedCause(cause);
    if (!said.isEmpty())
        reason = saidReplacesCause(cause) ? said : reason + QStringLiteral(" (") + said + u')';
    return {PrintJobVerdict::Kind::failed, std::move(reason), stillQueued, cause, std::move(said)};
}

// The notice's first sentence: which print did not come out.
QString shownJob(const AppLocalizations& l10n, const FollowedPrintJob& job)
{
    if (job.subject.kind == PrintJobSubject::Kind::detailedReceipt || job.type == QLatin1String("pedido_detalhado"))
        return l10n.printFailureNoticeDetailedReceipt();
    // A production ticket without a sector name falls through to the checks on the job type, and
    // ends at the generic sentence if none matches.
    if (job.subject.kind == PrintJobSubject::Kind::productionTicket && !job.subject.sectorName.isEmpty())
        return l10n.printFailureNoticeProductionTicket(job.subject.sectorName);
    if (job.type == QLatin1String("delivery_receipt"))
        return l10n.printFailureNoticeDeliveryReceipt();
    if (job.type == QLatin1String("relatorio_caixa"))
        return l10n.printFailureNoticeCashReport();
    if (job.type == QLatin1String("resumo_diario_gerencial"))
        return l10n.printFailureNoticeDailySummary();
    if (job.type == QLatin1String("entregas_motoboy"))
        return l10n.printFailureNoticeCourierReport();
    return l10n.printFailureNoticeGeneric();
}

// Callers add their own full stop, so "Sem papel..." becomes "Sem papel". A text of dots alone
// becomes empty and counts as nothing said.
QString withoutClosingDots(QString text)
{
    text = text.trimmed();
    while (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

} // namespace

PrintJobFollower::PrintJobFollower(Settings settings, QObject* parent) : QObject(parent), m_settings(settings) {}

PrintJobFollower::~PrintJobFollower()
{
    {
        // The flag changes under the mutex so that the worker cannot miss the wake-up between
        // testing it and going to sleep. The join comes after the lock is released, because the
        // worker needs the mutex to finish its round; destruction therefore waits for a round in
        // progress.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

std::shared_ptr<PrintJobFollower> PrintJobFollower::program()
{
    // Never destroyed: its thread may be asking the print system while the process ends.
    static auto* follower = [] {
        auto* made = new PrintJobFollower();
        // Failures are announced on the UI thread, whichever thread asked first.
        if (QCoreApplication* app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        // The empty deleter keeps the last shared_ptr from deleting the follower, whose destructor
        // would join the thread.
        return new std::shared_ptr<PrintJobFollower>(made, [](PrintJobFollower*) {});
    }();
    return *follower;
}

void PrintJobFollower::follow(FollowedPrintJob job, std::shared_ptr<PrinterPlatform> platform, DatabaseService* log)
{
    // Without a platform to ask or a positive job id there is nothing to look up, so the job is
    // dropped silently.
    if (!platform || job.jobId <= 0)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        // The follow-up time starts here, not at the first look. The thread is started under the
        // same lock, so two simultaneous callers cannot both start one.
        m_entries.append({std::move(job), std::move(platform), log, std::chrono::steady_clock::now()});
        if (!m_worker.joinable())
            m_worker = std::thread([this] { run(); });
    }
    m_wake.notify_all();
}

int PrintJobFollower::followedCount() const
{
    std::lock_guard lock(m_mutex);
    // Entries taken by a round are not in m_entries; without m_inRound the count would drop to
    // zero during each look.
    return int(m_entries.size()) + m_inRound;
}

bool PrintJobFollower::printerUnavailable(const PrintQueueSnapshot& queue, std::chrono::milliseconds limit)
{
    if (queue.stopped)
        return true;
    // One matching reason is enough. Failing that, the check below covers every unfinished job:
    // with a 30000 ms limit, one processing since second 1000 makes the printer unavailable at
    // 1030 but not at 1029. A time of zero on either side skips that check.
    for (const QString& reason : queue.reasons)
        if (offlineReason(reason))
            return true;
    // A printer that has not finished the job in front of it within the limit is not taking jobs.
    if (queue.now > 0)
        for (const PrintQueueSnapshot::Job& job : queue.unfinished)
            if (job.state == PrintJobState::processing && job.processingSince > 0
                && queue.now - job.processingSince >= wholeSeconds(limit))
                return true;
    return false;
}

PrintJobVerdict PrintJobFollower::judge(int jobId, const PrintQueueSnapshot& queue, const FinishedPrintJob& finished,
                                        std::chrono::milliseconds followedFor, std::chrono::milliseconds limit)
{
    // Silence from the print system proves nothing about the job, so the default verdict,
    // following, stands however long it lasts.
    if (!queue.answered)
        return {};
    for (const PrintQueueSnapshot::Job& job : queue.unfinished) {
        if (job.id != jobId)
            continue;
        // A stopped job resumes when its printer does; it waits in the queue meanwhile.
        if (job.state == PrintJobState::stopped)
            return failed(PrintJobFailureCause::stoppedInQueue, printerReason(queue, {}), true);
        // Both conditions must hold: a job 10 seconds old survives an offline printer under a 30
        // second limit, and an old job behind a working printer is simply waiting its turn. A
        // stopped job, above, fails without this delay.
        if (followedFor >= limit && printerUnavailable(queue, limit))
            return failed(PrintJobFailureCause::printerNotResponding, printerReason(queue, {}), true);
        return {};
    }
    // Reached only when an answering queue no longer lists the job, so its own final state decides
    // and the printer's condition no longer matters.
    const QString states = finished.reasons.join(QStringLiteral(", "));
    switch (finished.state) {
    case PrintJobState::completed: return {PrintJobVerdict::Kind::printed, {}, false};
    case PrintJobState::canceled: return failed(PrintJobFailureCause::canceled, states, false);
    case PrintJobState::aborted: return failed(PrintJobFailureCause::aborted, states, false);
    case PrintJobState::unknown: return {PrintJobVerdict::Kind::lost, {}, false};
    default: return {}; // not asked, or seen between two states: look again
    }
}

QString PrintJobFollower::failureText(const FollowedPrintJob& job, const QString& reason, bool stillQueued)
{
    // An empty failure message, no order title, printer "Cozinha" and reason "offline" for a job
    // that left the queue give "Falha ao imprimir. Impressora Cozinha: offline. O trabalho saiu da
    // fila sem imprimir."
    QString text = job.failureMessage.trimmed().isEmpty() ? QStringLiteral("Falha ao imprimir.") : job.failureMessage.trimmed();
    if (!text.endsWith(u'.'))
        text += u'.';
    if (job.subject.orderTitle.isEmpty())
        text += QStringLiteral(" Impressora ") + job.printerId;
    else
        text += u' ' + job.subject.orderTitle + QStringLiteral(", impressora ") + job.printerId;
    const QString said = withoutClosingDots(reason);
    if (!said.isEmpty())
        text += QStringLiteral(": ") + said;
    text += QStringLiteral(". ");
    text += stillQueued ? QStringLiteral("O trabalho continua na fila da impressora e sai sozinho quando ela voltar: "
                                         "reimprima só se não puder esperar.")
                        : QStringLiteral("O trabalho saiu da fila sem imprimir.");
    return text;
}

QString PrintJobFollower::failureNotice(const AppLocalizations& l10n, const PrintJobFailure& failure)
{
    const FollowedPrintJob& job = failure.job;
    QString where = job.subject.orderTitle.isEmpty() ? l10n.printFailureNoticePrinter(job.printerId)
                                                     : l10n.printFailureNoticeOrderPrinter(job.subject.orderTitle, job.printerId);
    QString why = withoutClosingDots(failure.said);
    // An unnamed cause has no catalogue text, so the logged reason is shown. For a job still in
    // its queue the printer's words stand alone; for a canceled or aborted one they are added to
    // the translated cause. With nothing said, the translated cause stands alone.
    if (failure.cause == PrintJobFailureCause::unnamed)
        why = withoutClosingDots(failure.reason);
    else if (why.isEmpty() || !saidReplacesCause(failure.cause))
        why = why.isEmpty() ? shownCause(l10n, failure.cause) : l10n.printFailureReasonWithStates(shownCause(l10n, failure.cause), why);
    if (!why.isEmpty())
        where = l10n.printFailureNoticeReason(where, why);
    return shownJob(l10n, job) + u' ' + where + QStringLiteral(". ")
        + (failure.stillQueued ? l10n.printFailureNoticeStillQueued() : l10n.printFailureNoticeLeftQueue());
}

void PrintJobFollower::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Sleeps without polling while nothing is followed. The timed wait after it delays the
        // first look at a new job by one interval, and ends early only for a stop.
        m_wake.wait(lock, [this] { return m_stopping || !m_entries.isEmpty(); });
        if (m_stopping)
            return;
        if (m_wake.wait_for(lock, m_settings.pollInterval, [this] { return m_stopping; }))
            return;
        QList<Entry> round;
        // Swapping leaves an empty list behind, so follow() can add jobs without waiting for the
        // print system.
        round.swap(m_entries);
        m_inRound = int(round.size());
        lock.unlock();
        const QList<PrintJobFailure> failures = lookAt(round);
        lock.lock();
        // Jobs still followed go back in front of those added during the round, and the count is
        // cleared under the same lock so that followedCount() does not count them twice.
        m_entries = round + m_entries;
        m_inRound = 0;
        // Only posts the call, with its own copy of the failures. The slots run later without
        // m_mutex held, so they may call follow() again.
        if (!failures.isEmpty())
            QMetaObject::invokeMethod(
                this,
                [this, failures] {
                    for (const PrintJobFailure& failure : failures)
                        Q_EMIT jobFailed(failure);
                },
                Qt::QueuedConnection);
    }
}

QList<PrintJobFailure> PrintJobFollower::lookAt(QList<Entry>& entries)
{
    // One look per queue and round, however many of our jobs wait in it.
    QHash<QPair<PrinterPlatform*, QString>, PrintQueueSnapshot> queues;
    QList<PrintJobFailure> failures;
    QList<Entry> still;
    const auto now = std::chrono::steady_clock::now();
    for (Entry& entry : entries) {
        // The platform is part of the key because two platforms may use the same printer name.
        const auto key = qMakePair(entry.platform.get(), entry.job.printerId);
        auto found = queues.find(key);
        if (found == queues.end()) {
            PrintQueueSnapshot snapshot;
            // An exception leaving the worker thread would end the process, so a failed query
            // costs only this look.
            try {
                snapshot = entry.platform->queueSnapshot(entry.job.printerId);
            } catch (const std::exception& e) {
                snapshot.error = QString::fromUtf8(e.what());
            }
            if (!snapshot.answered)
                qDebug().noquote() << "[PrintJobFollower] Fila" << entry.job.printerId << "sem resposta:" << snapshot.error;
            // A queue that did not answer is remembered too, so its other jobs do not ask again in
            // this round.
            found = queues.insert(key, snapshot);
        }
        const PrintQueueSnapshot& queue = *found;
        FinishedPrintJob finished;
        const bool listed = std::any_of(queue.unfinished.begin(), queue.unfinished.end(),
                                        [&](const PrintQueueSnapshot::Job& j) { return j.id == entry.job.jobId; });
        // An unanswered snapshot may list no jobs, which must not be taken as the job having
        // finished.
        if (queue.answered && !listed) {
            try {
                finished = entry.platform->finishedJob(entry.job.printerId, entry.job.jobId);
            } catch (const std::exception&) {
                finished = {};
            }
        }
        const auto followedFor = std::chrono::duration_cast<std::chrono::milliseconds>(now - entry.since);
        const PrintJobVerdict verdict = judge(entry.job.jobId, queue, finished, followedFor, m_settings.limit);
        switch (verdict.kind) {
        case PrintJobVerdict::Kind::following:
            // Only this case keeps the entry; every other verdict ends the follow-up, even for a
            // failed job that still waits in its queue.
            still.append(std::move(entry));
            break;
        case PrintJobVerdict::Kind::printed:
            break;
        case PrintJobVerdict::Kind::lost:
            qDebug().noquote() << "[PrintJobFollower] O sistema de impressão não conhece mais o trabalho"
                               << entry.job.jobId << "de" << entry.job.printerId << "; fica como registrado";
            break;
        case PrintJobVerdict::Kind::failed: {
            PrintJobFailure failure{entry.job, verdict.reason, verdict.stillQueued,
                                    failureText(entry.job, verdict.reason, verdict.stillQueued), verdict.cause, verdict.said};
            qWarning().noquote() << "[PrintJobFollower] Trabalho" << entry.job.jobId << "não impresso:" << failure.message;
            // The log is optional, and a row that cannot be written does not stop the failure from
            // being announced.
            if (entry.log) {
                try {
                    entry.log->registrarLogImpressao(entry.job.type, entry.job.reference, false, failure.message);
                } catch (const std::exception& e) {
                    qWarning() << "Print log row not written for a failed job" << entry.job.type << ":" << e.what();
                }
            }
            failures.append(std::move(failure));
            break;
        }
        }
    }
    entries = std::move(still);
    return failures;
}

} // namespace mesavo
