/*
 * Sends print jobs through the real print system to two queues, one whose printer never answers
 * and one that captures its jobs, and checks what happens after the system has accepted them.
 * Services made on demand submit through one recording platform and hand the jobs to one shared
 * follower. Acceptance is logged first; when the follower's limit passes, it emits jobFailed and a
 * second, failed row appears in the log. The tests compare signals, log rows and queue contents,
 * so the spy on the follower has to exist before the first job is sent.
 */
#include "cups_queues.h"
#include "print_fixtures.h"
#include "printing/print_service.h"
#include "support/test_timing.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

// Jobs that the print system takes and then follows: a queue whose printer never answers, next to the
// capture queue, with the follow-up's limit shortened.
namespace mesavo::test {
namespace {

using namespace std::chrono_literals;

class CupsFollowUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        requireCupsQueues({kCaptureQueue, kDeadQueue});
        // The skip and fail macros return only from the helper they are used in, so SetUp has to
        // stop itself here; otherwise PRINTER would name a queue that is not installed.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The dead queue is this process's default printer: detailed receipts go there.
        printerEnv.emplace("PRINTER", kDeadQueue);
    }

    // Each call builds a new service around the same store, log, platform and follower, so jobs
    // from separate calls are followed together and logged in one place.
    PrintService service() { return PrintService(PrintDependencies{&store, &log, cups, nullptr, false, follower}); }
    QList<PrintLogEntry> rowsOf(const QString& type)
    {
        // The log lists its newest row first. Walking it backwards puts the oldest first, so for a
        // job that fails later, row 0 is the acceptance and row 1 the failure.
        QList<PrintLogEntry> rows;
        const auto all = log.listarLogsFiltrado();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->tipo == type)
                rows.append(*it);
        return rows;
    }
    ProductionPrintRequest kitchenAndBar(std::shared_ptr<GenericOrder> order)
    {
        ProductionPrintRequest request;
        request.items = {item("burger", 1, 24), item("coke", 1, 6.5)};
        // Only the coke is given a destination here; the burger ends up on the kitchen ticket. In
        // separated mode the two items therefore make two tickets.
        request.items[1].productionDestination = ProductionPrintDestination::beverages;
        request.mode = ProductionPrintMode::separated;
        request.order = std::move(order);
        request.catalog = sampleCatalog();
        return request;
    }

    // Optional, because PRINTER may change only after the queue check in SetUp. As the first
    // member it is destroyed last, so the old value returns once the follower and the platform are
    // gone.
    std::optional<ScopedEnv> printerEnv;
    PrintLocale pin;
    TempDataDir dir;
    PreferenceStore store{dir.filePath("prefs.db")};
    DatabaseService log{dir.filePath("mesavo.db")};
    std::shared_ptr<RecordingCups> cups = std::make_shared<RecordingCups>();
    // Its thread stops before the log goes; the dead queue's jobs are cancelled just before.
    std::shared_ptr<PrintJobFollower> follower = std::make_shared<PrintJobFollower>(PrintJobFollower::Settings{scaled(2s), scaled(100ms)});
    CancelJobsAtEnd cleanup{cups};
};

TEST_F(CupsFollowUp, AReceiptAndAKitchenTicketThatNeverPrintFailOnceAndWaitInTheQueue)
{
    // The capture queue is the default for production tickets and the kitchen is sent to the dead
    // one. With the receipt going to PRINTER, two jobs reach the dead queue and one the capture
    // queue.
    ProductionPrinterSettingsRepository(store).save({kCaptureQueue, {{"kitchen", kDeadQueue}}});
    QSignalSpy failed(follower.get(), &PrintJobFollower::jobFailed);

    QElapsedTimer took;
    took.start();
    ASSERT_TRUE(QCoro::waitFor(service().printGenericOrderDetailed(sampleItems(), *tableOrder(), sampleCatalog())));
    const auto tickets = QCoro::waitFor(service().printProductionOrderTickets(kitchenAndBar(tableOrder())));
    // The bound equals the follower's 2 s limit, so submitting may not include waiting for the
    // follow-up to give up.
    EXPECT_LT(took.elapsed(), scaled(2000)); // accepted is answered at once, as before
    EXPECT_EQ(tickets.printedCount, 2);
    // The receipt, the kitchen ticket and the bar ticket: a job on a working queue is followed as
    // well.
    EXPECT_EQ(follower->followedCount(), 3);

    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.size() >= 2; }, scaled(20000))) << failed.size();
    // 1000 ms is ten times the 100 ms given to the follower, which leaves room for a repeated
    // signal to show up.
    QTest::qWait(scaled(1000)); // later looks must not announce them again
    ASSERT_EQ(failed.size(), 2);
    EXPECT_GE(took.elapsed(), scaled(2000));
    QList<PrintJobFailure> failures;
    for (const auto& args : failed)
        failures.append(args.first().value<PrintJobFailure>());
    // The two failures may arrive in either order; the checks by index below depend on this sort.
    std::sort(failures.begin(), failures.end(),
              [](const auto& a, const auto& b) { return a.job.type < b.job.type; }); // receipt, then ticket

    const auto receipt = rowsOf("pedido_detalhado");
    ASSERT_EQ(receipt.size(), 2);
    EXPECT_TRUE(receipt[0].sucesso);
    EXPECT_FALSE(receipt[1].sucesso);
    EXPECT_EQ(receipt[1].referencia, QString("ord-1"));
    // The log row and the signal must carry the same text, so the user reads one explanation in
    // both places.
    EXPECT_EQ(receipt[1].mensagem, failures[0].message);
    EXPECT_EQ(failures[0].job.subject.kind, PrintJobSubject::Kind::detailedReceipt);

    const auto kitchen = rowsOf("pedido_producao_kitchen");
    ASSERT_EQ(kitchen.size(), 2);
    EXPECT_TRUE(kitchen[0].sucesso);
    EXPECT_FALSE(kitchen[1].sucesso);
    EXPECT_EQ(kitchen[1].referencia, QString("ord-1|setor=Cozinha|impressora=mesavo-dead"));
    EXPECT_EQ(failures[1].job.subject.sectorId, QStringLiteral("kitchen"));
    for (const PrintJobFailure& f : failures) {
        SCOPED_TRACE(f.message.toStdString());
        EXPECT_TRUE(f.stillQueued);
        EXPECT_TRUE(f.message.contains(QStringLiteral("Pedido #007 (Mesa 5), impressora mesavo-dead: ")));
        EXPECT_FALSE(f.reason.isEmpty()); // the printer's own words
        // A full stop at the end of the printer's text need not survive inside the longer message,
        // so a reason such as "No answer." is looked for as "No answer".
        EXPECT_TRUE(f.message.contains(f.reason.chopped(f.reason.endsWith('.') ? 1 : 0)));
        EXPECT_TRUE(f.message.contains(QStringLiteral("continua na fila da impressora")));
    }
    EXPECT_TRUE(failures[1].message.startsWith(QStringLiteral("Falha ao imprimir via de Cozinha. ")));

    // The bar's ticket printed and stays as logged; both dead jobs still wait in their queue.
    const auto bar = rowsOf("pedido_producao_beverages");
    // A followed job that prints adds no second row; only a failure does.
    ASSERT_EQ(bar.size(), 1);
    EXPECT_TRUE(bar[0].sucesso);
    // value(0) gives 0 for an empty list, so a missing job ends as a failed check after the
    // timeout, not as an access out of range.
    EXPECT_FALSE(waitForCapture(cups->jobsOn(kCaptureQueue).value(0)).isEmpty());
    // Giving up on a job ends the following but does not cancel it, which is why the queue is read
    // next.
    EXPECT_EQ(follower->followedCount(), 0);
    const auto dead = CupsPrinterPlatform().queueSnapshot(kDeadQueue);
    for (int id : cups->jobsOn(kDeadQueue))
        EXPECT_TRUE(std::any_of(dead.unfinished.begin(), dead.unfinished.end(), [&](const auto& j) { return j.id == id; }))
            << "job " << id << " left the queue";
}

TEST_F(CupsFollowUp, ABurstToTheDeadQueueNeverHoldsUpTheCaptureQueue)
{
    QSignalSpy failed(follower.get(), &PrintJobFollower::jobFailed);
    constexpr int kBurst = 12;
    // The tasks are kept and not awaited yet, so the bar ticket is submitted before the test has
    // collected any result of the burst.
    std::vector<QCoro::Task<bool>> burst;
    for (int i = 0; i < kBurst; ++i)
        burst.push_back(service().printGenericOrderDetailed(sampleItems(), *tableOrder(), sampleCatalog(),
                                                         QStringLiteral("burst-%1").arg(i)));
    // While those are being taken and followed, a receipt for the capture queue.
    ProductionPrinterSettingsRepository(store).save({kCaptureQueue, {}});
    ProductionPrintRequest bar = kitchenAndBar(tableOrder());
    // The request still holds both items, but this mode prints the coke's ticket alone, hence a
    // printedCount of 1.
    bar.mode = ProductionPrintMode::beverages;
    QElapsedTimer took;
    took.start();
    const auto result = QCoro::waitFor(service().printProductionOrderTickets(bar));
    // Taken before waiting for the file, so a slow submission can be told from a slow printout.
    // The first may take 1500 ms, the second 2000 ms, which is the dead queue's limit.
    const qint64 submitted = took.elapsed();
    ASSERT_EQ(result.printedCount, 1);
    const int captureJob = cups->jobsOn(kCaptureQueue).value(0);
    const QString file = waitForCapture(captureJob);
    const qint64 printedAfter = took.elapsed();
    ASSERT_FALSE(file.isEmpty());
    EXPECT_LT(submitted, scaled(1500)) << "the capture job waited for the dead queue";
    EXPECT_LT(printedAfter, scaled(2000)) << "the capture job came out only after the dead queue's limit";
    // A task can only be moved, so waitFor takes each one over. All twelve must report acceptance,
    // although none of them will print.
    for (auto& task : burst)
        EXPECT_TRUE(QCoro::waitFor(std::move(task)));

    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.size() == kBurst; }, scaled(30000))) << failed.size();
    QTest::qWait(scaled(500));
    EXPECT_EQ(failed.size(), kBurst);
    // Twelve accepted rows and twelve failed ones, 24 in all; a failure announced twice would show
    // here too.
    EXPECT_EQ(rowsOf("pedido_detalhado").size(), 2 * kBurst);
    const auto barRows = rowsOf("pedido_producao_beverages");
    ASSERT_EQ(barRows.size(), 1);
    EXPECT_TRUE(barRows[0].sucesso);
}

} // namespace
} // namespace mesavo::test
