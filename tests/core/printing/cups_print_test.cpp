/*
 * Prints receipts, reports and production tickets through the real print system and reads back
 * what the queues received. A service submits through the recording platform, which notes each
 * job's id; the test waits for the captured file of that id and compares its text or bytes with
 * the expected layout. The log is checked beside it for what was accepted or refused. Both
 * fixtures set PRINTER for the process, one to the capture queue and the other to the second
 * queue, so that a chosen printer can be told from the default. No follower is given, so a job's
 * outcome here is the one known at submission.
 */
#include "cups_queues.h"
#include "pdf_text.h"
#include "print_fixtures.h"
#include "receipt_golden_cases.h"
#include "receipt_goldens.h"
#include "printing/print_service.h"
#include "printing/receipt_pdf_renderer.h"
#include "printing/receipt_raw_text.h"
#include "printing/printing_diagnostics.h"
#include "l10n/app_localizations_lookup.h"
#include "state/diagnostics_manager.h"

#include <QDir>

#include <gtest/gtest.h>

// These tests print through the real print system, to the queues that scripts/cups_test_setup.sh makes: one
// whose backend keeps each job's file, and one that refuses every job.
namespace mesavo::test {
namespace {

class CupsPrinting : public ::testing::Test {
protected:
    void SetUp() override
    {
        bool found = false;
        for (const SystemPrinter& p : CupsPrinterPlatform().printers())
            found = found || p.id == kCaptureQueue;
        if (!found) {
            // A run that sets this variable fails on a missing queue, so it cannot pass by
            // skipping. Both macros leave SetUp at once, before PRINTER is changed.
            if (qEnvironmentVariable("MESAVO_REQUIRE_CUPS") == "1")
                FAIL() << "The print system has no queue " << kCaptureQueue.toStdString()
                       << ": run scripts/cups_test_setup.sh";
            GTEST_SKIP() << "No capture queue in the print system (scripts/cups_test_setup.sh makes it)";
        }
        // The capture queue is this process's default printer.
        m_oldPrinter = qgetenv("PRINTER");
        // The service member already exists at this point, so the tests count on the default
        // printer being looked up when a job is printed.
        qputenv("PRINTER", kCaptureQueue.toUtf8());
    }
    void TearDown() override
    {
        if (m_oldPrinter.isEmpty())
            qunsetenv("PRINTER");
        else
            qputenv("PRINTER", m_oldPrinter);
    }

    PrintLocale pin;
    // Declared before the store and the log, whose files lie in it: they are destroyed first and
    // the folder after them.
    TempDataDir dir;
    PreferenceStore store{dir.filePath("prefs.db")};
    DatabaseService log{dir.filePath("mesavo.db")};
    std::shared_ptr<RecordingCups> cups = std::make_shared<RecordingCups>();
    // Holds plain pointers to the store and the log, so it has to stay below them and be destroyed
    // before them.
    PrintService service{PrintDependencies{&store, &log, cups, std::make_shared<NullBluetoothPrinterClient>(), false, nullptr}};

private:
    QByteArray m_oldPrinter;
};

TEST_F(CupsPrinting, QueuesAsTheSystemListsThem)
{
    const QList<SystemPrinter> printers = CupsPrinterPlatform().printers();
    const SystemPrinter* capture = choosePrinter(printers, kCaptureQueue);
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->id, kCaptureQueue);
    EXPECT_TRUE(capture->isDefault); // from PRINTER
    EXPECT_TRUE(capture->isAvailable);
    // A name the system does not list falls back to the default printer instead of giving null.
    EXPECT_EQ(choosePrinter(printers, QStringLiteral("no-such-queue"))->id, kCaptureQueue);
    const SystemPrinter* reject = choosePrinter(printers, kRejectQueue);
    // Because of that fallback a non-null result proves nothing by itself; the id shows that the
    // queue was really found.
    ASSERT_TRUE(reject && reject->id == kRejectQueue);
    // A queue that refuses jobs is still listed, only marked as not available.
    EXPECT_FALSE(reject->isAvailable);
}

TEST_F(CupsPrinting, AReceiptLandsInTheQueueAndReadsBack)
{
    store.setString("loja_nome", "Cantina da Rosa");
    store.setString("loja_fone", "(11) 3333-4444");
    store.setBool("loja_footer_enabled", true);
    store.setString("loja_footer1", "Obrigado!");
    ASSERT_TRUE(QCoro::waitFor(service.printGenericOrderDetailed(sampleItems(), *tableOrder(), sampleCatalog())));

    ASSERT_EQ(cups->jobs().size(), 1);
    const auto job = cups->jobs().first();
    EXPECT_EQ(job.queue, kCaptureQueue);
    const QString file = waitForCapture(job.id);
    ASSERT_FALSE(file.isEmpty()) << "job " << job.id << " not captured in " << captureDir().toStdString();
    // No width is stored in this test, so the receipt has the default 30 columns. The file is read
    // with the character width of that same layout, and the expected text is built for 30 as well.
    const auto back = readPdfFile(file, ReceiptPdfRenderer::layoutFor(30).characterWidthPoints);
    // The header's parts come out changed: the shop name in capitals, the phone behind "Tel: ".
    // The golden text covers only the order between the two rules, so header and footer are added
    // here.
    const QString expected = PrintFormatter::center("CANTINA DA ROSA", 30) + "\n" + PrintFormatter::center("Tel: (11) 3333-4444", 30)
        + "\n" + PrintFormatter::rule(30) + QString::fromUtf8(golden::kOrder30) + PrintFormatter::rule(30)
        + PrintFormatter::center("Obrigado!", 30) + "\n\n";
    // The page margin exists only in the PDF, so it is removed from that side alone; both sides
    // then go through the same line normalization.
    EXPECT_EQ(joined(withoutMargin(normalizedLines(back.text))), joined(normalizedLines(expected)));
    EXPECT_EQ(back.pages, 1);
    // pdfinfo prints the document's metadata, so this checks the PDF's own information and not the
    // text on the page.
    EXPECT_TRUE(runTool("pdfinfo", {file}).contains("Comanda Mesavo"));

    const auto rows = log.listarLogsFiltrado();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].tipo, "pedido_detalhado");
    EXPECT_EQ(rows[0].referencia, QString("ord-1"));
    EXPECT_TRUE(rows[0].sucesso);
    // An accepted job leaves the message unset, which is not the same as an empty text.
    EXPECT_EQ(rows[0].mensagem, std::nullopt);
}

TEST_F(CupsPrinting, ALongReceiptSpansPages)
{
    // The reader below must use the layout for 48 too, since character width depends on the number
    // of columns.
    store.setInt("cupom_largura", 48);
    CashReportInput report = sampleCashReport();
    // The sample's own items go, so the list holds exactly the 160 numbered products.
    report.soldItems.clear();
    for (int i = 1; i <= 160; ++i)
        report.soldItems.append(QVariantMap{{"name", QStringLiteral("Produto %1").arg(i)}, {"quantity", 1}, {"total", double(i)}});
    ASSERT_TRUE(QCoro::waitFor(service.imprimirRelatorioCaixa(report)));
    ASSERT_EQ(cups->jobs().size(), 1);
    const QString file = waitForCapture(cups->jobs().first().id);
    ASSERT_FALSE(file.isEmpty());
    const auto back = readPdfFile(file, ReceiptPdfRenderer::layoutFor(48).characterWidthPoints);
    // A lower bound, so small changes in line height or margins do not break the test.
    EXPECT_GE(back.pages, 2);
    const QString text = back.text;
    EXPECT_TRUE(text.contains("RELATÓRIO DE CAIXA - DETALHADO"));
    // The space after the 1 matters: "Produto 10 - 1" does not contain this text, so only the
    // first product can match.
    EXPECT_TRUE(text.contains("Produto 1 - 1"));
    EXPECT_TRUE(text.contains("Produto 160 - 1")); // the end of the receipt is on paper too
    // One row for each job, however many pages it takes.
    EXPECT_EQ(log.listarLogsFiltrado().size(), 1);
}

TEST_F(CupsPrinting, ARefusingQueueGivesAFailedLoggedTicket)
{
    // Only the kitchen has a printer of its own, the refusing one; the bar ticket uses the
    // production default, the capture queue.
    ProductionPrinterSettingsRepository(store).save({kCaptureQueue, {{"kitchen", kRejectQueue}}});
    ProductionPrintRequest request;
    request.items = {item("burger", 1, 24), item("coke", 1, 6.5)};
    request.items[1].productionDestination = ProductionPrintDestination::beverages;
    request.mode = ProductionPrintMode::separated;
    request.order = tableOrder();
    request.catalog = sampleCatalog();
    const auto result = QCoro::waitFor(service.printProductionOrderTickets(request));
    // ticketCount includes the refused ticket and printedCount does not. The kitchen comes first,
    // so its refusal must not stop the bar ticket after it.
    EXPECT_EQ(result.ticketCount, 2);
    EXPECT_EQ(result.printedCount, 1);
    ASSERT_EQ(result.outcomes.size(), 2);
    EXPECT_FALSE(result.outcomes[0].printed);
    EXPECT_TRUE(result.outcomes[1].printed);

    auto rows = log.listarLogsFiltrado();
    // The log gives the newest row first; reversed, the rows stand in the order of the tickets.
    std::reverse(rows.begin(), rows.end());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].tipo, "pedido_producao_kitchen");
    EXPECT_EQ(rows[0].referencia, QString("ord-1|setor=Cozinha|impressora=mesavo-reject"));
    EXPECT_FALSE(rows[0].sucesso);
    // A refusal at submission is logged with this sentence alone, without any words from the
    // printer.
    EXPECT_EQ(rows[0].mensagem, QString("Falha ao imprimir via de Cozinha."));
    EXPECT_EQ(rows[1].referencia, "ord-1|setor=Bebidas|impressora=" + kCaptureQueue);
    EXPECT_TRUE(rows[1].sucesso);

    const auto jobs = cups->jobs();
    ASSERT_EQ(jobs.size(), 2);
    // The platform records refused jobs as well. jobsOn would leave this one out, so the full list
    // is used.
    EXPECT_FALSE(jobs[0].accepted);
    const QString file = waitForCapture(jobs[1].id);
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(readPdfFile(file).text.contains("VIA BEBIDAS"));
}

// The receipt printer chosen in the settings against the system's default queue: every job that names no
// printer of its own lands on the chosen one, and the default queue receives nothing.
class CupsReceiptPrinter : public ::testing::Test {
protected:
    void SetUp() override
    {
        requireCupsQueues({kCaptureQueue, kSecondQueue, kRawQueue, kRejectQueue});
        if (IsSkipped() || HasFatalFailure())
            return;
        m_oldPrinter = qgetenv("PRINTER");
        qputenv("PRINTER", kSecondQueue.toUtf8()); // the system default of this process
        // The capture folder keeps files from earlier runs, so the test compares against this list
        // and does not expect an empty folder.
        m_secondBefore = capturedFiles(kSecondQueue);
    }
    void TearDown() override
    {
        if (m_oldPrinter.isEmpty())
            qunsetenv("PRINTER");
        else
            qputenv("PRINTER", m_oldPrinter);
    }
    static QStringList capturedFiles(const QString& queue)
    {
        // entryList sorts by name, so two listings of an unchanged folder compare equal; a folder
        // that does not exist gives an empty list.
        return QDir(captureDirOf(queue)).entryList({QStringLiteral("job-*.pdf")}, QDir::Files);
    }

    PrintLocale pin;
    TempDataDir dir;
    PreferenceStore store{dir.filePath("prefs.db")};
    DatabaseService log{dir.filePath("mesavo.db")};
    std::shared_ptr<RecordingCups> cups = std::make_shared<RecordingCups>();
    // Kept as a member of its own so that the health check can be built on the same store, log and
    // platform as the service.
    PrintDependencies deps{&store, &log, cups, std::make_shared<NullBluetoothPrinterClient>(), false, nullptr};
    PrintService service{deps};
    QStringList m_secondBefore;

private:
    QByteArray m_oldPrinter;
};

TEST_F(CupsReceiptPrinter, TheChosenPrinterGetsTheJobsAndTheDefaultNothing)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    store.setString("desktop_windows_printer_url_v1", kCaptureQueue);
    ASSERT_TRUE(QCoro::waitFor(service.printGenericOrderDetailed(sampleItems(), *tableOrder(), sampleCatalog())));
    ASSERT_TRUE(QCoro::waitFor(service.imprimirRelatorioCaixa(sampleCashReport())));
    ASSERT_TRUE(QCoro::waitFor(service.imprimirTeste()));
    // A ticket with no printer of its own, and no production default stored, follows the receipts.
    ProductionPrintRequest request;
    request.items = {item("burger", 1, 24)};
    request.mode = ProductionPrintMode::kitchen;
    request.order = tableOrder();
    request.catalog = sampleCatalog();
    const auto tickets = QCoro::waitFor(service.printProductionOrderTickets(request));
    ASSERT_EQ(tickets.printedCount, 1);
    // Shows that the ticket really took the fallback, and that printing it did not store a
    // production default along the way.
    EXPECT_FALSE(store.contains("production_default_printer_v1"));

    const QList<int> jobs = cups->jobsOn(kCaptureQueue);
    ASSERT_EQ(jobs.size(), 4);
    // The total counts refused jobs and other queues too, so four here means nothing was sent
    // anywhere else.
    EXPECT_EQ(cups->jobs().size(), 4);
    // In the order of the calls above; jobsOn returns the oldest job first, so each title is
    // matched to its job by index.
    const QStringList expected{"PEDIDO #007", "RELATÓRIO DE CAIXA", "TESTE DE IMPRESSAO", "VIA COZINHA"};
    for (int i = 0; i < jobs.size(); ++i) {
        const QString file = waitForCapture(jobs[i]);
        ASSERT_FALSE(file.isEmpty()) << "job " << jobs[i];
        EXPECT_TRUE(readPdfFile(file).text.contains(expected[i])) << expected[i].toStdString();
    }
    EXPECT_TRUE(cups->jobsOn(kSecondQueue).isEmpty());
    // The platform's record covers only jobs sent through it; the folder shows what really reached
    // the default queue.
    EXPECT_EQ(capturedFiles(kSecondQueue), m_secondBefore);

    // The chosen queue gone: the system default again.
    store.setString("desktop_windows_printer_url_v1", QStringLiteral("mesavo-removed"));
    // The stored name matches no installed queue, so the job goes to PRINTER's queue, as with an
    // unknown name in choosePrinter.
    ASSERT_TRUE(QCoro::waitFor(service.imprimirTeste()));
    ASSERT_EQ(cups->jobsOn(kSecondQueue).size(), 1);
    // The queue has to be passed because its files lie in a subfolder of their own; the timeout is
    // written out only to reach that argument.
    EXPECT_FALSE(waitForCapture(cups->jobsOn(kSecondQueue).first(), 20000, kSecondQueue).isEmpty());
}

// A raw receipt queue gets the receipt's text layout itself, header and footer included, as the device
// reads it: plain ASCII for the universal model, the model's code page and ESC/POS framing for the others.
TEST_F(CupsReceiptPrinter, ARawQueueGetsTheTextLayout)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    store.setString("desktop_windows_printer_url_v1", kRawQueue);
    store.setString("loja_nome", "Cantina São João");
    store.setBool("loja_footer_enabled", true);
    store.setString("loja_footer1", "Volte sempre!");
    // Built once with its accents for both models; turning it into plain ASCII or a code page is
    // left to rawReceiptBytes.
    const QString expectedText = PrintFormatter::center("CANTINA SÃO JOÃO", 30) + "\n" + PrintFormatter::rule(30)
        + QString::fromUtf8(golden::kOrder30) + PrintFormatter::rule(30) + PrintFormatter::center("Volte sempre!", 30) + "\n\n";
    // The three settings select the printer model, while the name is only a label and picks the
    // check at the end. The same values go to the store and to printerModelFor, so both describe
    // one device.
    struct Case {
        const char* model;
        int codePage;
        int set;
        bool normalize;
    } cases[] = {{"universal", -1, 12, true}, {"elgin", 3, 2, false}};
    for (const Case& c : cases) {
        store.setInt("printer_codepage_n", c.codePage);
        store.setInt("printer_international_set", c.set);
        store.setBool("printer_normalize_accents", c.normalize);
        // Both rounds print to the same queue, so the new job is found by counting: from 0 to 1 in
        // the first round, from 1 to 2 in the second.
        const qsizetype before = cups->jobsOn(kRawQueue).size();
        ASSERT_TRUE(QCoro::waitFor(service.printGenericOrderDetailed(sampleItems(), *tableOrder(), sampleCatalog()))) << c.model;
        const QList<int> jobs = cups->jobsOn(kRawQueue);
        ASSERT_EQ(jobs.size(), before + 1) << c.model;
        // The raw queue's files are also named job-N.pdf although they hold plain bytes, so the
        // same helper finds them in the raw folder.
        const QString file = waitForCapture(jobs.last(), 20000, kRawQueue);
        ASSERT_FALSE(file.isEmpty()) << c.model;
        QFile captured(file);
        ASSERT_TRUE(captured.open(QIODevice::ReadOnly));
        const QByteArray bytes = captured.readAll();
        EXPECT_EQ(bytes, rawReceiptBytes(expectedText, printerModelFor(c.codePage, c.set, c.normalize))) << c.model;
        EXPECT_FALSE(bytes.startsWith("%PDF")) << c.model;
        // The comparison above uses the program's own conversion, so the start is also checked
        // against fixed bytes. The universal model begins with the text itself, "São João" as "SAO
        // JOAO". The other begins with ESC @, which resets the printer, and ESC t 3, which selects
        // code page 3, the value stored for that case: five bytes together.
        if (QByteArray(c.model) == "universal")
            EXPECT_TRUE(bytes.startsWith(QByteArray(PrintFormatter::center("CANTINA SAO JOAO", 30).toLatin1() + '\n')));
        else
            EXPECT_TRUE(bytes.startsWith(QByteArray("\x1b@\x1bt\x03", 5)));
    }
    EXPECT_TRUE(cups->jobsOn(kSecondQueue).isEmpty());
}

// The printer health check on the real print log and print system: a job the queue refused reads as a
// failed print, a job it took afterwards as a printer ready.
TEST_F(CupsReceiptPrinter, TheHealthCheckReadsRealPrints)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The dependencies are handed over through a function that returns a copy, whose pointers
    // still lead to this fixture's store and log.
    auto checks = std::make_shared<PrintingDiagnostics>([this] { return deps; });
    // The manager gets the same checks object that the test asks directly, so both look at one
    // state.
    DiagnosticsManager diagnostics(store, nullptr, {}, [checks] { return checks; }, nullptr);
    const auto pt = lookupAppLocalizations(AppLocale{QStringLiteral("pt"), QStringLiteral("BR")});

    EXPECT_EQ(QCoro::waitFor(checks->printerInUse()), kSecondQueue); // nothing chosen: the default
    store.setString("desktop_windows_printer_url_v1", kRejectQueue);
    EXPECT_EQ(QCoro::waitFor(checks->printerInUse()), kRejectQueue);
    // The refused test print is what leaves the failed row in the log; the health check after it
    // reads that row and prints nothing itself.
    EXPECT_FALSE(QCoro::waitFor(service.imprimirTeste()));
    const DiagnosticResult failed = QCoro::waitFor(diagnostics.checkPrinter());
    EXPECT_EQ(failed.status, DiagnosticStatus::error);
    EXPECT_EQ(failed.summary, pt->uiDiagUltimaImpressaoFalhou());

    // A moment later, so the success is the newer row.
    pin.clock.clock().advance(std::chrono::minutes(1));
    // The failed row stays in the log, so the good result below depends on the newest print
    // deciding, not on a log free of failures.
    store.setString("desktop_windows_printer_url_v1", kCaptureQueue);
    ASSERT_TRUE(QCoro::waitFor(service.imprimirTeste()));
    const DiagnosticResult ready = QCoro::waitFor(diagnostics.checkPrinter());
    EXPECT_EQ(ready.status, DiagnosticStatus::ok);
    EXPECT_EQ(ready.summary, pt->uiDiagImpressoraPronta());
    EXPECT_FALSE(waitForCapture(cups->jobsOn(kCaptureQueue).first()).isEmpty());
}

} // namespace
} // namespace mesavo::test
