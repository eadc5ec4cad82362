#include "cups_queues.h"
#include "pdf_text.h"
#include "print_fixtures.h"
#include "receipt_golden_cases.h"
#include "receipt_goldens.h"
#include "printing/print_service.h"
#include "printing/receipt_pdf_renderer.h"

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
            if (qEnvironmentVariable("MESAVO_REQUIRE_CUPS") == "1")
                FAIL() << "The print system has no queue " << kCaptureQueue.toStdString()
                       << ": run scripts/cups_test_setup.sh";
            GTEST_SKIP() << "No capture queue in the print system (scripts/cups_test_setup.sh makes it)";
        }
        // The capture queue is this process's default printer.
        m_oldPrinter = qgetenv("PRINTER");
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
    TempDataDir dir;
    PreferenceStore store{dir.filePath("prefs.db")};
    DatabaseService log{dir.filePath("mesavo.db")};
    std::shared_ptr<RecordingCups> cups = std::make_shared<RecordingCups>();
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
    EXPECT_EQ(choosePrinter(printers, QStringLiteral("no-such-queue"))->id, kCaptureQueue);
    const SystemPrinter* reject = choosePrinter(printers, kRejectQueue);
    ASSERT_TRUE(reject && reject->id == kRejectQueue);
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
    const auto back = readPdfFile(file, ReceiptPdfRenderer::layoutFor(30).characterWidthPoints);
    const QString expected = PrintFormatter::center("CANTINA DA ROSA", 30) + "\n" + PrintFormatter::center("Tel: (11) 3333-4444", 30)
        + "\n" + PrintFormatter::rule(30) + QString::fromUtf8(golden::kOrder30) + PrintFormatter::rule(30)
        + PrintFormatter::center("Obrigado!", 30) + "\n\n";
    EXPECT_EQ(joined(withoutMargin(normalizedLines(back.text))), joined(normalizedLines(expected)));
    EXPECT_EQ(back.pages, 1);
    EXPECT_TRUE(runTool("pdfinfo", {file}).contains("Comanda Mesavo"));

    const auto rows = log.listarLogsFiltrado();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].tipo, "pedido_detalhado");
    EXPECT_EQ(rows[0].referencia, QString("ord-1"));
    EXPECT_TRUE(rows[0].sucesso);
    EXPECT_EQ(rows[0].mensagem, std::nullopt);
}

TEST_F(CupsPrinting, ALongReceiptSpansPages)
{
    store.setInt("cupom_largura", 48);
    CashReportInput report = sampleCashReport();
    report.soldItems.clear();
    for (int i = 1; i <= 160; ++i)
        report.soldItems.append(QVariantMap{{"name", QStringLiteral("Produto %1").arg(i)}, {"quantity", 1}, {"total", double(i)}});
    ASSERT_TRUE(QCoro::waitFor(service.imprimirRelatorioCaixa(report)));
    ASSERT_EQ(cups->jobs().size(), 1);
    const QString file = waitForCapture(cups->jobs().first().id);
    ASSERT_FALSE(file.isEmpty());
    const auto back = readPdfFile(file, ReceiptPdfRenderer::layoutFor(48).characterWidthPoints);
    EXPECT_GE(back.pages, 2);
    const QString text = back.text;
    EXPECT_TRUE(text.contains("RELATÓRIO DE CAIXA - DETALHADO"));
    EXPECT_TRUE(text.contains("Produto 1 - 1"));
    EXPECT_TRUE(text.contains("Produto 160 - 1")); // the end of the receipt is on paper too
    EXPECT_EQ(log.listarLogsFiltrado().size(), 1);
}

TEST_F(CupsPrinting, ARefusingQueueGivesAFailedLoggedTicket)
{
    ProductionPrinterSettingsRepository(store).save({kCaptureQueue, {{"kitchen", kRejectQueue}}});
    ProductionPrintRequest request;
    request.items = {item("burger", 1, 24), item("coke", 1, 6.5)};
    request.items[1].productionDestination = ProductionPrintDestination::beverages;
    request.mode = ProductionPrintMode::separated;
    request.order = tableOrder();
    request.catalog = sampleCatalog();
    const auto result = QCoro::waitFor(service.printProductionOrderTickets(request));
    EXPECT_EQ(result.ticketCount, 2);
    EXPECT_EQ(result.printedCount, 1);
    ASSERT_EQ(result.outcomes.size(), 2);
    EXPECT_FALSE(result.outcomes[0].printed);
    EXPECT_TRUE(result.outcomes[1].printed);

    auto rows = log.listarLogsFiltrado();
    std::reverse(rows.begin(), rows.end());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].tipo, "pedido_producao_kitchen");
    EXPECT_EQ(rows[0].referencia, QString("ord-1|setor=Cozinha|impressora=mesavo-reject"));
    EXPECT_FALSE(rows[0].sucesso);
    EXPECT_EQ(rows[0].mensagem, QString("Falha ao imprimir via de Cozinha."));
    EXPECT_EQ(rows[1].referencia, QString("ord-1|setor=Bebidas|impressora=mesavo-capture"));
    EXPECT_TRUE(rows[1].sucesso);

    const auto jobs = cups->jobs();
    ASSERT_EQ(jobs.size(), 2);
    EXPECT_FALSE(jobs[0].accepted);
    const QString file = waitForCapture(jobs[1].id);
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(readPdfFile(file).text.contains("VIA BEBIDAS"));
}

} // namespace
} // namespace mesavo::test
