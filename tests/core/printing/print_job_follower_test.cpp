/*
 * Checks what becomes of a print job after the print queue has accepted it. The verdict tests call
 * judge(), failureText() and failureNotice() of PrintJobFollower directly with hand-made queue
 * snapshots, so they need no printer and no waiting. The FollowedPrinting tests send jobs through
 * PrintService to scripted printers, then change a queue or a job's state and wait for the
 * follower's jobFailed signal and the extra row in the print log. Those run in real time against a
 * short limit, so the order matters: spy first, then print, then change the queue.
 */
#include "fake_printing.h"
#include "print_fixtures.h"
#include "receipt_golden_cases.h"
#include "l10n/app_localizations_lookup.h"
#include "printing/print_job_follower.h"
#include "printing/print_service.h"
#include "support/test_timing.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

namespace mesavo::test {
namespace {

using namespace std::chrono_literals;

// Builds the snapshot of a queue that answered. Start times of jobs are read against now, in
// seconds: with now at 1000, a job that began at 960 has been printing for 40 s. A snapshot not
// built here lacks the answered mark.
PrintQueueSnapshot queueSaying(QList<PrintQueueSnapshot::Job> unfinished, bool stopped = false, QStringList reasons = {},
                         QString message = {}, qint64 now = 1000)
{
    PrintQueueSnapshot q;
    q.answered = true;
    q.stopped = stopped;
    q.reasons = std::move(reasons);
    q.message = std::move(message);
    q.now = now;
    q.unfinished = std::move(unfinished);
    return q;
}

const QString kUnreachableMessage = QStringLiteral("The printer may not exist or is unavailable at this time.");

TEST(PrintJobVerdicts, WhatTheQueueSaysOfAFollowedJob)
{
    using S = PrintJobState;
    using V = PrintJobVerdict::Kind;
    struct Case {
        // Shown through SCOPED_TRACE when a row fails, as all rows share the same expectations.
        const char* name;
        PrintQueueSnapshot queue;
        // Matters once the job has left the unfinished list, when its end state tells printed,
        // cancelled, aborted or forgotten apart. It stays empty in rows where the job is still
        // queued or the queue did not answer.
        FinishedPrintJob finished;
        // Passed in as a number, so a row can stand at 29 s or 30 s exactly. Those two rows fix
        // the limit as inclusive: behind the same stuck job, 29 s is still following and 30 s is
        // failed.
        std::chrono::milliseconds followedFor;
        V expected;
        // Tells a job that may still come out by itself from one that is gone. It is compared for
        // failed verdicts only, so the false in following rows says nothing, even where the job is
        // in the queue.
        bool stillQueued;
        QString reason;
    };
    // The three values are job id, state and start of printing; a pending job has not started,
    // hence the 0. The id must be the 7 that is passed to judge() below.
    const PrintQueueSnapshot::Job ours{7, S::pending, 0};
    const PrintQueueSnapshot::Job oursPrinting{7, S::processing, 990};
    const PrintQueueSnapshot::Job stuckAhead{3, S::processing, 960}; // 40 s on the job in front
    const PrintQueueSnapshot::Job busyAhead{3, S::processing, 995};  // 5 s on it
    // Stands for a print system that gave no answer. The row using it expects following even at 60
    // s, because silence is no proof of failure.
    const PrintQueueSnapshot unanswered;
    // Passing the limit is not enough to fail: something must also be holding the job up, such as
    // a stopped queue, an offline or out-of-paper reason, or a job that has itself been printing
    // for too long. A job at work for 10 s is left alone even after 45 s of following, and a toner
    // warning does not count. A stopped, cancelled or aborted job fails at once. For the reason,
    // the printer's message wins over its keyword: "Sem papel" rather than "media-empty-error".
    const QList<Case> cases = {
        {"printed", queueSaying({}), {S::completed, {}}, 1s, V::printed, false, {}},
        {"still pending before the limit, printer stuck", queueSaying({stuckAhead, ours}, false, {}, kUnreachableMessage), {}, 29s,
         V::following, false, {}},
        {"pending past the limit behind a stuck job", queueSaying({stuckAhead, ours}, false, {}, kUnreachableMessage), {}, 30s,
         V::failed, true, kUnreachableMessage},
        {"processing past the limit on a printer that does not answer", queueSaying({{7, S::processing, 960}}, false, {}, kUnreachableMessage),
         {}, 40s, V::failed, true, kUnreachableMessage},
        {"pending past the limit behind a job that is moving", queueSaying({busyAhead, ours}), {}, 31s, V::following, false, {}},
        {"printing for a short while past the limit", queueSaying({oursPrinting}), {}, 45s, V::following, false, {}},
        {"stopped queue past the limit", queueSaying({ours}, true, {QStringLiteral("paused")}), {}, 30s, V::failed, true,
         QStringLiteral("paused")},
        {"stopped queue before the limit", queueSaying({ours}, true), {}, 2s, V::following, false, {}},
        {"offline printer past the limit", queueSaying({ours}, false, {QStringLiteral("offline-report")}), {}, 30s, V::failed,
         true, QStringLiteral("offline-report")},
        {"out of paper past the limit", queueSaying({ours}, false, {QStringLiteral("media-empty-error")}, QStringLiteral("Sem papel")),
         {}, 30s, V::failed, true, QStringLiteral("Sem papel")},
        {"a warning that does not stop printing", queueSaying({ours}, false, {QStringLiteral("toner-low-warning")}), {}, 30s,
         V::following, false, {}},
        {"stopped job, at once", queueSaying({{7, S::stopped, 0}}, false, {}, QStringLiteral("Filter failed")), {}, 1s, V::failed,
         true, QStringLiteral("Filter failed")},
        {"cancelled", queueSaying({}), {S::canceled, {QStringLiteral("job-canceled-by-user")}}, 1s, V::failed, false,
         QStringLiteral("o trabalho foi cancelado (job-canceled-by-user)")},
        {"aborted", queueSaying({}), {S::aborted, {}}, 1s, V::failed, false, QStringLiteral("o sistema de impressão abortou o trabalho")},
        {"forgotten by the print system", queueSaying({}), {S::unknown, {}}, 1s, V::lost, false, {}},
        {"print system silent", unanswered, {}, 60s, V::following, false, {}},
        {"job question unanswered", queueSaying({}), {S::unanswered, {}}, 60s, V::following, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PrintJobVerdict v = PrintJobFollower::judge(7, c.queue, c.finished, c.followedFor, 30s);
        EXPECT_EQ(v.kind, c.expected);
        // Only a failure is told to anyone, so reason and stillQueued are checked for that verdict
        // alone.
        if (c.expected == V::failed) {
            EXPECT_EQ(v.stillQueued, c.stillQueued);
            EXPECT_EQ(v.reason, c.reason);
        }
    }
}

TEST(PrintJobVerdicts, TheFailureNamesTheOrderThePrinterAndTheQueue)
{
    FollowedPrintJob job;
    job.printerId = QStringLiteral("cozinha");
    job.failureMessage = QStringLiteral("Falha ao imprimir via de Cozinha.");
    job.subject.orderTitle = QStringLiteral("Pedido #007 (Mesa 5)");
    // The text is put together as failure message, order title, printer, reason and a closing
    // sentence chosen by the last argument. The reason already ends with a full stop and gets no
    // second one, while the unpunctuated reason further down gains one.
    EXPECT_EQ(PrintJobFollower::failureText(job, kUnreachableMessage, true),
              QStringLiteral("Falha ao imprimir via de Cozinha. Pedido #007 (Mesa 5), impressora cozinha: The printer may "
                             "not exist or is unavailable at this time. O trabalho continua na fila da impressora e sai "
                             "sozinho quando ela voltar: reimprima só se não puder esperar."));
    // With neither a failure message nor an order title, the text opens with the general "Falha ao
    // imprimir." and the printer's name starts a sentence, so "Impressora" takes a capital.
    FollowedPrintJob test;
    test.printerId = QStringLiteral("caixa");
    EXPECT_EQ(PrintJobFollower::failureText(test, QStringLiteral("o trabalho foi cancelado"), false),
              QStringLiteral("Falha ao imprimir. Impressora caixa: o trabalho foi cancelado. O trabalho saiu da fila sem imprimir."));
}

// The operator reads the failure in the chosen language; the logged text stays the print log's.
TEST(PrintJobVerdicts, TheNoticeSaysTheFailureInTheChosenLanguage)
{
    const auto en = lookupAppLocalizations(AppLocale{QStringLiteral("en"), {}});
    const auto fr = lookupAppLocalizations(AppLocale{QStringLiteral("fr"), {}});
    const auto br = lookupAppLocalizations(AppLocale{QStringLiteral("pt"), QStringLiteral("BR")});
    // Puts the failure together from a verdict. The message is the Portuguese log text, while
    // cause and said keep what judge() found apart from its wording, so that failureNotice() can
    // say it again in another language.
    const auto failureOf = [](FollowedPrintJob job, const PrintJobVerdict& verdict) {
        return PrintJobFailure{job, verdict.reason, verdict.stillQueued,
                               PrintJobFollower::failureText(job, verdict.reason, verdict.stillQueued), verdict.cause, verdict.said};
    };
    FollowedPrintJob kitchen;
    kitchen.printerId = QStringLiteral("cozinha");
    kitchen.type = QStringLiteral("pedido_producao_kitchen");
    kitchen.failureMessage = QStringLiteral("Falha ao imprimir via de Cozinha.");
    kitchen.subject = {PrintJobSubject::Kind::productionTicket, QStringLiteral("o1"), QStringLiteral("Pedido #007 (Mesa 5)"),
                       QStringLiteral("kitchen"), QStringLiteral("Cozinha")};
    // The subject stays empty, so the notice goes by the type to name the report and leaves out an
    // order title.
    FollowedPrintJob report;
    report.printerId = QStringLiteral("caixa");
    report.type = QStringLiteral("relatorio_caixa");
    report.failureMessage = QStringLiteral("Falha ao imprimir relatorio de caixa.");
    // A stopped job fails without waiting for the limit, which lets these rows get a failed
    // verdict after 1 s of following.
    const PrintQueueSnapshot::Job stopped{7, PrintJobState::stopped, 0};
    struct Case {
        const char* name;
        FollowedPrintJob job;
        PrintJobVerdict verdict;
        // Borrowed from en, fr and br above, which must outlive the table.
        const AppLocalizations* l10n;
        QString expected;
    };
    // Words of the printer ("Filter failed") and state keywords in brackets stay untranslated; the
    // sentences around them change with the language. When the printer said nothing, the cause
    // itself is put into words, as in the French row.
    const QList<Case> cases = {
        {"what the printer said, in English", kitchen,
         PrintJobFollower::judge(7, queueSaying({stopped}, false, {}, QStringLiteral("Filter failed")), {}, 1s, 30s), en.get(),
         QStringLiteral("The Cozinha ticket did not print. Pedido #007 (Mesa 5), printer cozinha: Filter failed. The job is still "
                        "in the printer's queue and prints by itself when the printer is back: print again only if you cannot wait.")},
        {"a printer that said nothing, in French", kitchen, PrintJobFollower::judge(7, queueSaying({stopped}), {}, 1s, 30s), fr.get(),
         QStringLiteral("Le bon de Cozinha n'a pas été imprimé. Pedido #007 (Mesa 5), imprimante cozinha : la tâche s'est arrêtée "
                        "dans la file. La tâche reste dans la file de l'imprimante et sortira d'elle-même à son retour : "
                        "réimprimez seulement si vous ne pouvez pas attendre.")},
        {"a cancelled report with its states, in English", report,
         PrintJobFollower::judge(7, queueSaying({}), {PrintJobState::canceled, {QStringLiteral("job-canceled-by-user")}}, 1s, 30s),
         en.get(),
         QStringLiteral("The cash register report did not print. Printer caixa: the job was cancelled (job-canceled-by-user). "
                        "The job left the queue without printing.")},
        {"in Brazilian Portuguese, with the accents the log lacks", report,
         PrintJobFollower::judge(7, queueSaying({}), {PrintJobState::aborted, {}}, 1s, 30s), br.get(),
         QStringLiteral("Falha ao imprimir relatório de caixa. Impressora caixa: o sistema de impressão abortou o trabalho. "
                        "O trabalho saiu da fila sem imprimir.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.verdict.kind, PrintJobVerdict::Kind::failed);
        const PrintJobFailure failure = failureOf(c.job, c.verdict);
        EXPECT_EQ(PrintJobFollower::failureNotice(*c.l10n, failure), c.expected);
        // Whatever language the notice has, the logged message still opens with the job's
        // Portuguese text, here without the accent that the notice puts in "relatório".
        EXPECT_TRUE(failure.message.startsWith(c.job.failureMessage)) << failure.message.toStdString();
    }
}

// Jobs through the print service on printers whose queues the test scripts.
class FollowedPrinting : public ::testing::Test {
protected:
    FollowedPrinting()
    {
        // The queue answers and holds no other job. The unreachable message alone fails nothing
        // before the limit, so a test has time to change the queue or the job's state.
        printers->setQueue(QStringLiteral("front"), queueSaying({}, false, {}, kUnreachableMessage));
    }

    // Each call makes a new service over the same store, log, printers and follower. The service
    // may be a temporary: it lasts until waitFor() returns, and the follow-up then belongs to the
    // follower. No Bluetooth client is given and no paired printer is required.
    PrintService service() { return PrintService(PrintDependencies{&store, &log, printers, nullptr, false, follower}); }
    QList<PrintLogEntry> rowsOldestFirst()
    {
        // The log lists its newest row first; turning it round lets the tests index rows in the
        // order they were written.
        auto rows = log.listarLogsFiltrado();
        std::reverse(rows.begin(), rows.end());
        return rows;
    }

    PrintLocale pin;
    // Declared before the store and the log, so the folder is still there when their files are
    // closed.
    TempDataDir dir;
    PreferenceStore store{dir.filePath("prefs.db")};
    DatabaseService log{dir.filePath("mesavo.db")};
    std::shared_ptr<FollowedFakePrinters> printers = std::make_shared<FollowedFakePrinters>();
    // Declared last: its thread stops before the log and the printers go.
    std::shared_ptr<PrintJobFollower> follower =
        std::make_shared<PrintJobFollower>(PrintJobFollower::Settings{scaled(300ms), scaled(20ms)});
};

TEST_F(FollowedPrinting, AJobThatNeverPrintsIsLoggedAsFailedOnceAndLeftInItsQueue)
{
    // Set up before the job is sent, so that no announcement can come before the spy listens.
    QSignalSpy failed(follower.get(), &PrintJobFollower::jobFailed);
    QElapsedTimer took;
    took.start();
    ASSERT_TRUE(QCoro::waitFor(service().printGenericOrderDetailed(sampleItems(), *tableOrder(), sampleCatalog())));
    // The call does not wait for the follow-up: the job is still followed and has no verdict yet (a wall-clock
    // budget here failed on a busy machine when printing itself took 300 ms).
    EXPECT_EQ(failed.size(), 0);
    EXPECT_EQ(follower->followedCount(), 1);
    // The printer says it cannot be reached, and the job in front of ours has been at it for 100 s.
    auto stuck = queueSaying({{99, PrintJobState::processing, 900}}, false, {}, kUnreachableMessage, 1000);
    printers->setQueue(QStringLiteral("front"), stuck);
    // The wait is ten times the 300 ms limit to leave room for a slow machine; it returns as soon
    // as the signal comes.
    ASSERT_TRUE(failed.wait(scaled(3000)));
    QTest::qWait(scaled(200)); // more looks would be more announcements
    ASSERT_EQ(failed.size(), 1);
    // The timer started before printing did, so the elapsed time can only be longer than the time
    // followed. A smaller value means the verdict came before the limit.
    EXPECT_GE(took.elapsed(), scaled(300));
    const auto failure = failed.first().first().value<PrintJobFailure>();
    EXPECT_EQ(failure.job.subject.kind, PrintJobSubject::Kind::detailedReceipt);
    EXPECT_EQ(failure.job.subject.orderId, QStringLiteral("ord-1"));
    EXPECT_TRUE(failure.stillQueued);
    // A verdict ends the following, which is why the same job is not announced again at the next
    // look.
    EXPECT_EQ(follower->followedCount(), 0);

    const auto rows = rowsOldestFirst();
    // One row for the acceptance and one for the failure: the follower adds a row and leaves the
    // first as it was.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].sucesso); // what the queue's acceptance logged stays
    EXPECT_EQ(rows[1].tipo, QStringLiteral("pedido_detalhado"));
    EXPECT_EQ(rows[1].referencia, QString("ord-1"));
    EXPECT_FALSE(rows[1].sucesso);
    EXPECT_EQ(rows[1].mensagem, failure.message);
    EXPECT_TRUE(failure.message.startsWith(QStringLiteral("Falha ao imprimir cupom detalhado. Pedido #007 (Mesa 5), impressora front: ")));
}

TEST_F(FollowedPrinting, AJobThatPrintsStaysAsLogged)
{
    QSignalSpy failed(follower.get(), &PrintJobFollower::jobFailed);
    ASSERT_TRUE(QCoro::waitFor(service().printGenericOrderDetailed(sampleItems(), *tableOrder(), sampleCatalog())));
    // The first job sent has number 1.
    printers->setJobState(1, PrintJobState::completed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return follower->followedCount() == 0; }, 2000));
    // Watches a while longer after the job was let go, so a late failure would still reach the
    // spy.
    QTest::qWait(400);
    EXPECT_EQ(failed.size(), 0);
    const auto rows = rowsOldestFirst();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].sucesso);
}

TEST_F(FollowedPrinting, ACancelledProductionTicketFailsAtOnceWithItsSector)
{
    QSignalSpy failed(follower.get(), &PrintJobFollower::jobFailed);
    ProductionPrintRequest request;
    request.items = {item("burger", 1, 24), item("coke", 1, 6.5)};
    // The destination set on the item itself sends the coke to the beverages sector, so this
    // request gives two tickets: job 1 for the kitchen and job 2 for beverages.
    request.items[1].productionDestination = ProductionPrintDestination::beverages;
    request.order = tableOrder();
    request.catalog = sampleCatalog();
    const auto result = QCoro::waitFor(service().printProductionOrderTickets(request));
    ASSERT_EQ(result.printedCount, 2);
    printers->setJobState(1, PrintJobState::canceled, {QStringLiteral("job-canceled-at-device")});
    printers->setJobState(2, PrintJobState::completed);
    // Shorter than the follower's 300 ms limit, so a signal within this wait shows that a
    // cancelled job does not wait for the limit.
    ASSERT_TRUE(failed.wait(scaled(250))); // well before the limit
    const auto failure = failed.first().first().value<PrintJobFailure>();
    EXPECT_EQ(failure.job.subject.kind, PrintJobSubject::Kind::productionTicket);
    EXPECT_EQ(failure.job.subject.sectorId, QStringLiteral("kitchen"));
    EXPECT_EQ(failure.job.subject.sectorName, QStringLiteral("Cozinha"));
    EXPECT_FALSE(failure.stillQueued);
    EXPECT_EQ(failure.message,
              QStringLiteral("Falha ao imprimir via de Cozinha. Pedido #007 (Mesa 5), impressora front: o trabalho foi "
                             "cancelado (job-canceled-at-device). O trabalho saiu da fila sem imprimir."));
    const auto rows = rowsOldestFirst();
    // Two accepted tickets and one failure. The failure row repeats the type and reference of the
    // kitchen ticket, which ties it to the right one of the two.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2].tipo, QStringLiteral("pedido_producao_kitchen"));
    // No printer of its own and no production default: the reference names the standard printer, which the
    // job went to ("front", the only one).
    EXPECT_EQ(rows[2].referencia, QString("ord-1|setor=Cozinha|impressora=padrao"));
    EXPECT_FALSE(rows[2].sucesso);
}

TEST_F(FollowedPrinting, ASilentPrintSystemNeverFailsAJob)
{
    QSignalSpy failed(follower.get(), &PrintJobFollower::jobFailed);
    printers->setSilent(true);
    ASSERT_TRUE(QCoro::waitFor(service().imprimirRelatorioCaixa(sampleCashReport())));
    // More than twice the unscaled 300 ms limit. The job is still followed afterwards, since no
    // answer settles neither success nor failure.
    QTest::qWait(700);
    EXPECT_EQ(failed.size(), 0);
    EXPECT_EQ(follower->followedCount(), 1);
}

TEST_F(FollowedPrinting, PrintersThatCannotBeFollowedAreNotFollowed)
{
    // This platform cannot report on its queue. The service is given the follower all the same and
    // must print without handing it the job.
    auto plain = std::make_shared<FakePrinterPlatform>();
    PrintService plainService(PrintDependencies{&store, &log, plain, nullptr, false, follower});
    ASSERT_TRUE(QCoro::waitFor(plainService.printGenericOrderDetailed(sampleItems(), *tableOrder(), sampleCatalog())));
    EXPECT_EQ(follower->followedCount(), 0);
}

} // namespace
} // namespace mesavo::test
