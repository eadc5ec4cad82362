/*
 * Runs PrintService against fake printers and a fake Bluetooth client, with a real preference
 * store and print log in a temporary folder. A test stores settings and installs printers, runs a
 * job to its end with QCoro::waitFor(), then looks at the returned result, the pages sent and the
 * log rows. JobFixture provides that ground, and TicketFixture adds categories and sector printers
 * for production tickets. The last tests use PrintRuntimeService directly for the header and
 * footer around the receipt.
 */
#include "fake_printing.h"
#include "pdf_text.h"
#include "print_fixtures.h"
#include "receipt_golden_cases.h"
#include "receipt_goldens.h"
#include "printing/print_service.h"
#include "printing/receipt_pdf_renderer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <qcoro/qcorotask.h>

namespace mesavo::test {
namespace {

struct JobFixture {
    PrintLocale pin;
    // Comes before the store and the log because both keep their files in it: it must exist first
    // and go last.
    TempDataDir dir;
    PreferenceStore store{dir.filePath("prefs.db")};
    DatabaseService log{dir.filePath("mesavo.db")};
    std::shared_ptr<FakePrinterPlatform> printers = std::make_shared<FakePrinterPlatform>();
    std::shared_ptr<FakeBluetoothClient> bluetooth = std::make_shared<FakeBluetoothClient>();

    // The store and the log are lent by pointer, so a service must not outlive its fixture. The
    // last entry, the follower, stays null: jobs here end when the printer takes or refuses them.
    PrintDependencies deps(bool paired = false) { return {&store, &log, printers, bluetooth, paired, nullptr}; }
    PrintService service(bool paired = false) { return PrintService(deps(paired)); }

    // Oldest first.
    QList<PrintLogEntry> rows()
    {
        QList<PrintLogEntry> r = log.listarLogsFiltrado();
        std::reverse(r.begin(), r.end());
        return r;
    }
    // Read back at the pitch of the width the job printed at.
    QString printedText(int index = 0, int width = 30)
    {
        // The PDF reader needs the character width of the printed layout to put text back into
        // columns, so width must be the one the job used. The default of 30 serves tests that
        // store no cupom_largura.
        return readPdf(printers->sent().at(index).pdf, ReceiptPdfRenderer::layoutFor(width).characterWidthPoints).text;
    }
};

// The part of a log row that a test can foresee; id and time are left out of the comparison.
struct Row {
    QString tipo;
    std::optional<QString> referencia;
    bool sucesso;
    std::optional<QString> mensagem;
};

void expectRow(const PrintLogEntry& e, const Row& r, const char* name)
{
    EXPECT_EQ(e.tipo, r.tipo) << name;
    EXPECT_EQ(e.referencia, r.referencia) << name;
    EXPECT_EQ(e.sucesso, r.sucesso) << name;
    EXPECT_EQ(e.mensagem, r.mensagem) << name;
}

// Each job, printed and refused: exactly one row, with its type, reference and failure message.
TEST(PrintJobs, OneRowPerJob)
{
    struct Case {
        const char* name;
        // A function instead of a finished result, because each job runs twice on one service:
        // once accepted and once refused.
        std::function<QCoro::Task<bool>(PrintService&)> run;
        Row printed;
        // The message of the refused run. The test page and the legacy order have none: their
        // failed row is marked as failed and carries no text.
        std::optional<QString> failure;
    };
    const Case cases[] = {
        {"detailed receipt",
         [](PrintService& s) { return s.printGenericOrderDetailed(sampleItems(), *tableOrder(), sampleCatalog()); },
         {"pedido_detalhado", "ord-1", true, {}}, "Falha ao imprimir cupom detalhado."},
        {"detailed receipt with a reference",
         [](PrintService& s) {
             // The given reference replaces the order's own id in the log row, as the expected
             // "remote_ord-1" shows.
             return s.printGenericOrderDetailed(sampleItems(), *tableOrder(), sampleCatalog(), QStringLiteral("remote_ord-1"));
         },
         {"pedido_detalhado", "remote_ord-1", true, {}}, "Falha ao imprimir cupom detalhado."},
        {"delivery receipt", [](PrintService& s) { return s.printDeliveryReceipt(sampleDeliveryReceipt()); },
         {"delivery_receipt", "Ana", true, {}}, "Falha ao imprimir comprovante de entrega."},
        {"cash report", [](PrintService& s) { return s.imprimirRelatorioCaixa(sampleCashReport()); },
         {"relatorio_caixa", "cs-20250307", true, {}}, "Falha ao imprimir relatorio de caixa."},
        {"daily summary", [](PrintService& s) { return s.imprimirResumoDiarioGerencial(sampleDailySummary()); },
         {"resumo_diario_gerencial", "2025-03-07T00:00:00.000", true, {}}, "Falha ao imprimir resumo diario gerencial."},
        {"couriers", [](PrintService& s) { return s.imprimirRelatorioMotoboys(sampleCourierReport()); },
         {"entregas_motoboy", "2025-03-01T00:00:00.000", true, {}}, "Falha ao imprimir relatorio de motoboys."},
        {"test page", [](PrintService& s) { return s.imprimirTeste(); }, {"teste", "printer_test", true, {}}, std::nullopt},
        {"legacy order", [](PrintService& s) { return s.imprimirPedido(sampleLegacyOrder()); },
         {"pedido", "3", true, {}}, std::nullopt},
        {"legacy order without id",
         [](PrintService& s) {
             Pedido p = sampleLegacyOrder();
             // An order without an id still gets its row, with an absent reference instead of an
             // empty text.
             p.id.reset();
             return s.imprimirPedido(p);
         },
         {"pedido", std::nullopt, true, {}}, std::nullopt},
    };
    for (const Case& c : cases) {
        JobFixture f;
        PrintService service = f.service();
        EXPECT_TRUE(QCoro::waitFor(c.run(service))) << c.name;
        // Refusing begins after the first run, so both rows come from the same service and
        // settings and differ only in the printer's answer.
        f.printers->refuse("front");
        EXPECT_FALSE(QCoro::waitFor(c.run(service))) << c.name;
        const auto rows = f.rows();
        ASSERT_EQ(rows.size(), 2) << c.name;
        expectRow(rows[0], c.printed, c.name);
        // The failed row is derived from the printed one, so type and reference must be the same
        // in both outcomes.
        Row failed = c.printed;
        failed.sucesso = false;
        failed.mensagem = c.failure;
        expectRow(rows[1], failed, c.name);
        // The refused page counts as well: the job got as far as the printer and was turned down
        // there.
        ASSERT_EQ(f.printers->sent().size(), 2) << c.name;
        EXPECT_EQ(f.printers->sent()[0].jobName, "Comanda Mesavo");
    }
}

TEST(PrintJobs, WhatIsPrintedIsHeaderBodyAndFooter)
{
    JobFixture f;
    f.store.setString("loja_nome", "Cantina da Rosa");
    f.store.setInt("cupom_largura", 20);
    PrintService service = f.service();
    ASSERT_TRUE(QCoro::waitFor(service.printGenericOrderDetailed(sampleItems(), *tableOrder(), sampleCatalog())));
    // The expected header is the shop name in capitals, centered in 20 columns, and a rule of the
    // same width. No header settings beyond the name are stored, so these two lines are all that
    // stands above the order.
    QString expected = PrintFormatter::center("CANTINA DA ROSA", 20) + '\n' + PrintFormatter::rule(20)
        + QString::fromUtf8(golden::kOrder20);
    EXPECT_EQ(joined(withoutMargin(normalizedLines(f.printedText(0, 20)))), joined(normalizedLines(expected)));
}

// A job that names no printer prints on the receipt printer chosen in the settings while it is installed.
TEST(PrintJobs, PrinterChoice)
{
    // The first of the two closing flags marks the system default: bar has it, front has not.
    // Front comes first in the lists, so getting bar shows that the default wins over the order.
    const SystemPrinter front{"front", "Front", {}, {}, {}, false, true};
    const SystemPrinter bar{"bar", "Bar", {}, {}, {}, true, true};
    struct Case {
        const char* name;
        QList<SystemPrinter> installed;
        // The stored choice is tried first, then the system default, then the first printer
        // listed. A choice of "gone" or of blanks passes on to the default, so both end at bar.
        std::optional<QString> receiptPrinter;
        QStringList expected; // where the page went
    } cases[] = {
        {"the system default", {front, bar}, std::nullopt, {"bar"}},
        {"no default: the first listed", {front, SystemPrinter{"other", "", {}, {}, {}, false, true}}, std::nullopt, {"front"}},
        {"nothing installed", {}, std::nullopt, {}},
        {"the chosen receipt printer over the default", {front, bar}, "front", {"front"}},
        {"a chosen printer that is gone: the default", {front, bar}, "gone", {"bar"}},
        {"a blank choice is none", {front, bar}, "  ", {"bar"}},
    };
    for (const Case& c : cases) {
        JobFixture f;
        f.printers->setPrinters(c.installed);
        if (c.receiptPrinter)
            f.store.setString("desktop_windows_printer_url_v1", *c.receiptPrinter);
        PrintService service = f.service();
        const bool ok = QCoro::waitFor(service.imprimirTeste());
        EXPECT_EQ(ok, !c.expected.isEmpty()) << c.name;
        EXPECT_EQ(f.printers->sentTo(), c.expected) << c.name;
        // A row is written even when nothing is installed and no page was sent.
        ASSERT_EQ(f.rows().size(), 1) << c.name;
        EXPECT_EQ(f.rows()[0].sucesso, ok) << c.name;
    }
}

TEST(PrintJobs, APrintSystemErrorIsAFailedJob)
{
    JobFixture f;
    // Makes the search for a printer fail, before any page can be sent. The row then has the job's
    // usual failure message.
    f.printers->failListing();
    PrintService service = f.service();
    EXPECT_FALSE(QCoro::waitFor(service.imprimirRelatorioCaixa(sampleCashReport())));
    ASSERT_EQ(f.rows().size(), 1);
    EXPECT_EQ(f.rows()[0].mensagem, QString("Falha ao imprimir relatorio de caixa."));
}

TEST(PrintJobs, APrintedJobWhoseRowCannotBeWrittenStaysPrinted)
{
    JobFixture f;
    PrintService service = f.service();
    // The log file turns into a folder: every later write fails.
    QFile::remove(f.log.filePath());
    // SQLite may keep recent writes in these two side files, so they are removed along with the
    // database before a folder takes its place.
    QFile::remove(f.log.filePath() + "-wal");
    QFile::remove(f.log.filePath() + "-shm");
    ASSERT_TRUE(QDir().mkpath(f.log.filePath()));
    // The result tells whether the page was printed; losing the log row does not turn it into a
    // failure, which might lead to a second copy.
    EXPECT_TRUE(QCoro::waitFor(service.printGenericOrderDetailed(sampleItems(), *tableOrder(), sampleCatalog())));
    EXPECT_EQ(f.printers->sent().size(), 1);
    // A refused job whose row cannot be written is still reported as failed, without an exception.
    f.printers->refuse("front");
    EXPECT_FALSE(QCoro::waitFor(service.printGenericOrderDetailed(sampleItems(), *tableOrder(), sampleCatalog())));
}

// A job that cannot even be laid out fails with the error's text in its row, and nothing escapes to the caller.
TEST(PrintJobs, AnErrorBeforePrintingIsAFailedRowWithItsText)
{
    JobFixture f;
    f.store.setString("cupom_largura", "30"); // a width stored as text
    PrintService service = f.service();
    // Starts as true, so the false expected below can only have come from the call.
    bool printed = true;
    EXPECT_NO_THROW(printed = QCoro::waitFor(service.imprimirRelatorioCaixa(sampleCashReport())));
    EXPECT_FALSE(printed);
    EXPECT_TRUE(f.printers->sent().isEmpty());
    ASSERT_EQ(f.rows().size(), 1);
    EXPECT_FALSE(f.rows()[0].sucesso);
    ASSERT_TRUE(f.rows()[0].mensagem);
    // Here the row carries the error's own text, unlike a failure at the printer, which gets the
    // general message.
    EXPECT_NE(f.rows()[0].mensagem, QString("Falha ao imprimir relatorio de caixa."));
    EXPECT_FALSE(f.rows()[0].mensagem->isEmpty());
}

TEST(PrintJobs, DeliveryReceiptWithoutItems)
{
    JobFixture f;
    PrintService service = f.service();
    DeliveryReceiptInput input = sampleDeliveryReceipt();
    // Without items the job ends before a printer is involved, and its row gives the reason in
    // place of the usual failure message.
    input.items.clear();
    EXPECT_FALSE(QCoro::waitFor(service.printDeliveryReceipt(input)));
    EXPECT_TRUE(f.printers->sent().isEmpty());
    ASSERT_EQ(f.rows().size(), 1);
    expectRow(f.rows()[0], {"delivery_receipt", "Ana", false, "Nenhum item para imprimir."}, "no items");
}

TEST(PrintJobs, TestPageAndTheBluetoothCheck)
{
    {
        JobFixture f; // this desktop: no paired printer needed, none present
        PrintService service = f.service();
        EXPECT_FALSE(service.requiresPairedPrinter());
        EXPECT_TRUE(QCoro::waitFor(service.imprimirTeste()));
        // Where no paired printer is required, the test page prints without touching Bluetooth.
        EXPECT_TRUE(f.bluetooth->connectAttempts.isEmpty());
        EXPECT_TRUE(f.printedText().contains("TESTE DE IMPRESSAO"));
    }
    {
        JobFixture f; // where a paired printer is required and none is bonded
        // The flag demands a connection before printing. No device is listed, so the job fails
        // without sending a page and is logged with the connection message.
        PrintService service = f.service(true);
        EXPECT_FALSE(QCoro::waitFor(service.imprimirTeste()));
        EXPECT_TRUE(f.printers->sent().isEmpty());
        ASSERT_EQ(f.rows().size(), 1);
        expectRow(f.rows()[0], {"teste", "printer_test", false, "Nao foi possivel conectar a impressora."}, "paired");
    }
}

TEST(PrintJobs, BluetoothConnectsOnlyToTheSavedDevice)
{
    const BluetoothDevice a{"Impressora A", "AA:AA"};
    const BluetoothDevice b{"Impressora B", "BB:BB"};
    struct Case {
        const char* name;
        std::optional<QString> saved;
        bool connected;
        // Shows that the device was looked up by its saved address among the paired ones. An
        // address that is no longer paired, such as "CC:CC", leads to no attempt at all, and no
        // other device is tried instead.
        QList<BluetoothDevice> attempts;
    } cases[] = {
        {"nothing saved: no device is picked", std::nullopt, false, {}},
        {"the saved one", "BB:BB", true, {b}},
        {"saved but no longer paired", "CC:CC", false, {}},
    };
    for (const Case& c : cases) {
        JobFixture f;
        f.bluetooth->devices = {a, b};
        PrintFacade facade(f.deps(true));
        if (c.saved)
            facade.saveAddress(*c.saved);
        EXPECT_EQ(facade.runtime().ensureConnected(), c.connected) << c.name;
        EXPECT_EQ(f.bluetooth->connectAttempts, c.attempts) << c.name;
        EXPECT_EQ(facade.listarDispositivos(), (QList<BluetoothDevice>{a, b}));
    }
}

TEST(PrintJobs, WidthIsReadAtTheStartOfEachJob)
{
    JobFixture f;
    PrintService service = f.service();
    // Set after the service was made, and changed again between the two jobs: a width read once in
    // the constructor would make both receipts equally wide.
    f.store.setInt("cupom_largura", 20);
    ASSERT_TRUE(QCoro::waitFor(service.imprimirTeste()));
    f.store.setInt("cupom_largura", 48);
    ASSERT_TRUE(QCoro::waitFor(service.imprimirTeste()));
    EXPECT_TRUE(withoutMargin(normalizedLines(f.printedText(0, 20))).contains(QString(20, '-')));
    EXPECT_TRUE(withoutMargin(normalizedLines(f.printedText(1, 48))).contains(QString(48, '-')));
}

// ---- production tickets ----

struct TicketFixture : JobFixture {
    QList<Category> categories;
    TicketFixture()
    {
        Category drinks;
        drinks.id = "drinks";
        drinks.productionDestination = ProductionPrintDestination::beverages;
        Category food;
        food.id = "food";
        // Food names no destination, and the pizza's own category is not listed at all. The tests
        // expect both on the kitchen ticket, so only the drinks leave the kitchen.
        categories = {drinks, food};
        // The first flag makes front the system default, where a ticket ends up when no chosen
        // printer is installed.
        printers->setPrinters({{"front", "", {}, {}, {}, true, true},
                               {"kitchen-printer", "", {}, {}, {}, false, true},
                               {"bar-printer", "", {}, {}, {}, false, true}});
    }
    ProductionPrintRequest request(ProductionPrintMode mode, QList<GenericOrderItem> items = sampleItems())
    {
        ProductionPrintRequest r;
        r.categories = categories;
        r.items = std::move(items);
        r.mode = mode;
        // The order has the id "ord-1", which opens every reference expected below unless a
        // request brings its own.
        r.order = tableOrder();
        r.catalog = sampleCatalog();
        return r;
    }
    void sectorPrinters(std::optional<QString> defaultPrinter, OrderedMap<QString, QString> sectors)
    {
        // Saved through the repository that the service reads from, so the tests do not depend on
        // how sector printers are stored.
        ProductionPrinterSettingsRepository(store).save({std::move(defaultPrinter), std::move(sectors)});
    }
};

TEST(ProductionTickets, EachTicketIsAJobOnItsPrinter)
{
    struct Case {
        const char* name;
        ProductionPrintMode mode;
        std::optional<QString> defaultPrinter;
        // A sector missing from this map uses the production default. A sector whose printer is no
        // longer installed does not: with "gone-printer" for the kitchen and "bar-printer" as
        // default, the ticket goes to the receipt printer or, without one, to front.
        OrderedMap<QString, QString> sectorPrinters;
        QStringList sentTo;
        // Names the printer that was chosen, not the one that printed: the ticket sent to front is
        // still logged as "impressora=gone-printer".
        QStringList references;
        std::optional<QString> receiptPrinter = std::nullopt;
    } cases[] = {
        {"each sector on its own printer", ProductionPrintMode::separated, "front",
         {{"kitchen", "kitchen-printer"}, {"beverages", "bar-printer"}},
         {"kitchen-printer", "bar-printer"},
         {"ord-1|setor=Cozinha|impressora=kitchen-printer", "ord-1|setor=Bebidas|impressora=bar-printer"}},
        {"a sector without printer uses the production default", ProductionPrintMode::separated, "kitchen-printer",
         {{"beverages", "bar-printer"}},
         {"kitchen-printer", "bar-printer"},
         {"ord-1|setor=Cozinha|impressora=kitchen-printer", "ord-1|setor=Bebidas|impressora=bar-printer"}},
        {"a removed sector printer falls back to the system default", ProductionPrintMode::kitchen, "bar-printer",
         {{"kitchen", "gone-printer"}},
         {"front"},
         {"ord-1|setor=Cozinha|impressora=gone-printer"}},
        {"the complete ticket uses the default printer", ProductionPrintMode::complete, "bar-printer",
         {{"kitchen", "kitchen-printer"}},
         {"bar-printer"},
         {"ord-1|setor=Produção completa|impressora=bar-printer"}},
        {"a removed sector printer prints where receipts do", ProductionPrintMode::kitchen, "bar-printer",
         {{"kitchen", "gone-printer"}},
         {"kitchen-printer"},
         {"ord-1|setor=Cozinha|impressora=gone-printer"},
         "kitchen-printer"},
        {"no production default: the receipt printer is the default", ProductionPrintMode::complete, std::nullopt, {},
         {"bar-printer"},
         {"ord-1|setor=Produção completa|impressora=bar-printer"},
         "bar-printer"},
        {"a production default that is gone prints where receipts do", ProductionPrintMode::complete, "gone-printer", {},
         {"kitchen-printer"},
         {"ord-1|setor=Produção completa|impressora=gone-printer"},
         "kitchen-printer"},
    };
    for (const Case& c : cases) {
        TicketFixture f;
        f.sectorPrinters(c.defaultPrinter, c.sectorPrinters);
        if (c.receiptPrinter)
            f.store.setString("desktop_windows_printer_url_v1", *c.receiptPrinter);
        PrintService service = f.service();
        const auto result = QCoro::waitFor(service.printProductionOrderTickets(f.request(c.mode)));
        EXPECT_EQ(f.printers->sentTo(), c.sentTo) << c.name;
        QStringList references;
        // Rows are oldest first, so the references must come in the same order as the tickets:
        // kitchen before beverages.
        for (const auto& row : f.rows())
            references << row.referencia.value_or("");
        EXPECT_EQ(references, c.references) << c.name;
        EXPECT_EQ(result.ticketCount, c.sentTo.size()) << c.name;
        EXPECT_EQ(result.printedCount, c.sentTo.size()) << c.name;
    }
}

TEST(ProductionTickets, NoPrinterIdAnywhereIsLoggedAsTheStandardPrinter)
{
    TicketFixture f;
    // With no printer installed and none stored, there is no id to log, so the reference says
    // "padrao". The ticket still counts in ticketCount, but not in printedCount.
    f.printers->setPrinters({});
    PrintService service = f.service();
    const auto result = QCoro::waitFor(service.printProductionOrderTickets(f.request(ProductionPrintMode::kitchen)));
    EXPECT_EQ(result.ticketCount, 1);
    EXPECT_EQ(result.printedCount, 0);
    ASSERT_EQ(f.rows().size(), 1);
    expectRow(f.rows()[0],
              {"pedido_producao_kitchen", "ord-1|setor=Cozinha|impressora=padrao", false, "Falha ao imprimir via de Cozinha."},
              "nothing installed");
}

TEST(ProductionTickets, OnlyPrintedTicketsItemsAreMarkedSent)
{
    TicketFixture f;
    f.sectorPrinters("front", {{"kitchen", "kitchen-printer"}, {"beverages", "bar-printer"}});
    f.printers->refuse("bar-printer");
    auto sink = std::make_shared<RecordingSentSink>();
    ProductionPrintRequest request = f.request(ProductionPrintMode::separated);
    request.sentSink = sink;
    // Used only for the log rows. The sink is still told the order's own id, "ord-1", because it
    // marks items on that order.
    request.logReference = "remote_ord-1";
    PrintService service = f.service();
    const auto result = QCoro::waitFor(service.printProductionOrderTickets(request));
    EXPECT_EQ(result.ticketCount, 2);
    EXPECT_EQ(result.printedCount, 1);
    // One outcome per ticket in printing order, refused ones included, so a caller can name the
    // sector that failed.
    ASSERT_EQ(result.outcomes.size(), 2);
    EXPECT_TRUE(result.outcomes[0].printed);
    EXPECT_FALSE(result.outcomes[1].printed);
    EXPECT_EQ(result.outcomes[1].sectorName, "Bebidas");
    ASSERT_EQ(sink->calls, 1);
    EXPECT_EQ(sink->orderId, "ord-1");
    QStringList marked;
    for (const auto& i : sink->items)
        marked << i.productId;
    EXPECT_EQ(marked, QStringList({"pizza", "burger", "salad"})); // not the coke of the refused bar ticket
    const auto rows = f.rows();
    ASSERT_EQ(rows.size(), 2);
    expectRow(rows[1], {"pedido_producao_beverages", "remote_ord-1|setor=Bebidas|impressora=bar-printer", false,
                        "Falha ao imprimir via de Bebidas."}, "refused bar");
}

TEST(ProductionTickets, AReprintMarksNothingAndShowsItsHeading)
{
    TicketFixture f;
    auto sink = std::make_shared<RecordingSentSink>();
    // These items carry changes since they were last sent, which on a normal ticket would show the
    // update heading. The reprint must show its own heading in place of that one.
    ProductionPrintRequest request = f.request(ProductionPrintMode::kitchen, itemsWithUpdates());
    request.isReprint = true;
    request.pendingOnly = false;
    request.sentSink = sink;
    PrintService service = f.service();
    const auto result = QCoro::waitFor(service.printProductionOrderTickets(request));
    EXPECT_EQ(result.printedCount, 1);
    // A reprint repeats what the kitchen already has, so no item is marked as sent, even though
    // the ticket did print.
    EXPECT_EQ(sink->calls, 0);
    const QString text = f.printedText();
    EXPECT_TRUE(text.contains("REIMPRESSÃO"));
    EXPECT_FALSE(text.contains("ATUALIZAÇÃO"));
}

TEST(ProductionTickets, NothingPendingPrintsAndLogsNothing)
{
    TicketFixture f;
    QList<GenericOrderItem> sent = sampleItems();
    for (auto& i : sent)
        i.productionSentQuantity = i.effectiveQuantity();
    PrintService service = f.service();
    const auto result = QCoro::waitFor(service.printProductionOrderTickets(f.request(ProductionPrintMode::complete, sent)));
    EXPECT_EQ(result.ticketCount, 0);
    EXPECT_EQ(result.printedCount, 0);
    EXPECT_TRUE(result.outcomes.isEmpty());
    EXPECT_TRUE(f.rows().isEmpty());
    EXPECT_TRUE(f.printers->sent().isEmpty());
}

// Printing tickets chooses no printer for anyone: a stored default stays (it cannot be told from a user's
// choice), and none is written while the receipt printer stands in for it.
TEST(ProductionTickets, PrintingSavesNoDefaultPrinter)
{
    struct Case {
        const char* name;
        std::optional<QString> storedDefault;
        std::optional<QString> receiptPrinter;
        QStringList sentTo;
    } cases[] = {
        {"a default that is gone stays stored", "gone", std::nullopt, {"front"}},
        {"nothing stored, nothing chosen: the system default", std::nullopt, std::nullopt, {"front"}},
        {"nothing stored: the receipt printer", std::nullopt, "bar-printer", {"bar-printer"}},
    };
    for (const Case& c : cases) {
        TicketFixture f;
        if (c.storedDefault)
            f.store.setString("production_default_printer_v1", *c.storedDefault);
        if (c.receiptPrinter)
            f.store.setString("desktop_windows_printer_url_v1", *c.receiptPrinter);
        PrintService service = f.service();
        QCoro::waitFor(service.printProductionOrderTickets(f.request(ProductionPrintMode::complete)));
        // An unset default compares as absent, so this also fails if printing stored the printer
        // it had fallen back to.
        EXPECT_EQ(f.store.getString("production_default_printer_v1"), c.storedDefault) << c.name;
        EXPECT_EQ(f.printers->sentTo(), c.sentTo) << c.name;
    }
}

// The production default falls back to the receipt printer, then to the saved Bluetooth address.
TEST(ProductionTickets, DefaultPrinterFallbacks)
{
    struct Case {
        const char* name;
        QList<std::pair<QString, QString>> stored;
        std::optional<QString> expected;
    } cases[] = {
        {"nothing", {}, std::nullopt},
        {"its own", {{"production_default_printer_v1", "a"}, {"desktop_windows_printer_url_v1", "b"}}, "a"},
        {"blank own: the receipt printer", {{"production_default_printer_v1", " "}, {"desktop_windows_printer_url_v1", "b"}}, "b"},
        {"the Bluetooth address last", {{"printer_addr", "AA:BB"}}, "AA:BB"},
    };
    for (const Case& c : cases) {
        JobFixture f;
        // The keys are written directly, each fallback being a plain text setting of its own.
        for (const auto& [key, value] : c.stored)
            f.store.setString(key, value);
        // Loading does not look at the installed printers: "a" exists nowhere and is returned as
        // it is. Whether the printer is there is settled when printing.
        EXPECT_EQ(ProductionPrinterSettingsRepository(f.store).load().defaultPrinterId, c.expected) << c.name;
    }
}

// ---- header and footer ----

TEST(ReceiptFrame, Header)
{
    struct Case {
        const char* name;
        // A variant, because switches are stored as booleans and the rest as text, each through
        // its own setter.
        QList<std::pair<QString, QVariant>> settings;
        // Laid out for 20 columns, with an odd blank going to the right: CANTINA has 7 letters, so
        // 6 blanks before and 7 after. An unset name prints MESAVO, but an empty one prints no
        // line. The legal text needs its switch turned on, while the tax number shows unless its
        // switch is off.
        QString expected;
    } cases[] = {
        {"defaults", {}, "       MESAVO       \n--------------------\n"},
        {"disabled", {{"loja_header_enabled", false}}, ""},
        {"empty name prints no name line", {{"loja_nome", ""}}, "--------------------\n"},
        {"every line",
         {{"loja_nome", " Cantina "}, {"loja_end1", "Rua A, 1"}, {"loja_end2", " Centro "}, {"loja_fone", "1234-5678"},
          {"loja_cnpj", "12.345"}, {"loja_ie", "99"}, {"loja_legal_enabled", true}, {"loja_legal_text", "Sem valor fiscal"}},
         "      CANTINA       \n      Rua A, 1      \n       Centro       \n   Tel: 1234-5678   \n"
         "    CNPJ: 12.345    \n       IE: 99       \n  Sem valor fiscal  \n--------------------\n"},
        {"tax number hidden, phone kept",
         {{"loja_fone", "1234"}, {"loja_cnpj", "12.345"}, {"loja_cnpj_enabled", false}, {"loja_legal_text", "hidden"}},
         "       MESAVO       \n     Tel: 1234      \n--------------------\n"},
    };
    for (const Case& c : cases) {
        JobFixture f;
        for (const auto& [key, value] : c.settings)
            value.typeId() == QMetaType::Bool ? f.store.setBool(key, value.toBool()) : f.store.setString(key, value.toString());
        PrintRuntimeService runtime(f.store, f.printers, f.bluetooth);
        EXPECT_EQ(runtime.buildHeader(20), c.expected) << c.name;
    }
}

TEST(ReceiptFrame, FooterRotation)
{
    struct Case {
        const char* name;
        QStringList phrases; // footer1..3
        // Counts from 0 over the phrases that are not empty. With two phrases, 5 and -1 are out of
        // range and start again at 0.
        std::optional<qint64> storedIndex;
        bool rotate;
        QStringList printed;              // three receipts in a row
        // The index of the next phrase. Three phrases go 0, 1, 2 and are back at 0 after three
        // receipts; two phrases starting at 0 end at 1. With a single phrase nothing is stored,
        // and without rotation the stored index stays.
        std::optional<qint64> finalIndex; // none: never written
    } cases[] = {
        {"rotates", {"Um", "Dois", "Tres"}, std::nullopt, true, {"Um", "Dois", "Tres"}, 0},
        {"only the second phrase", {"", "Dois", ""}, std::nullopt, true, {"Dois", "Dois", "Dois"}, std::nullopt},
        {"index out of range starts over", {"Um", "Dois", ""}, 5, true, {"Um", "Dois", "Um"}, 1},
        {"negative index starts over", {"Um", "Dois", ""}, -1, true, {"Um", "Dois", "Um"}, 1},
        {"no rotation", {"Um", "Dois", ""}, 1, false, {"Dois", "Dois", "Dois"}, 1},
    };
    for (const Case& c : cases) {
        JobFixture f;
        f.store.setBool("loja_footer_enabled", true);
        f.store.setBool("loja_footer_rotate", c.rotate);
        for (int i = 0; i < 3; ++i)
            f.store.setString(QString("loja_footer%1").arg(i + 1), c.phrases[i]);
        if (c.storedIndex)
            f.store.setInt("loja_footer_idx", *c.storedIndex);
        // One runtime serves all three receipts, and each buildFooter() call moves the index on in
        // the store.
        PrintRuntimeService runtime(f.store, f.printers, f.bluetooth);
        QStringList printed;
        for (int i = 0; i < 3; ++i) {
            const QString footer = runtime.buildFooter(10);
            EXPECT_TRUE(footer.startsWith("----------\n")) << c.name;
            EXPECT_TRUE(footer.endsWith("\n\n")) << c.name;
            // The footer is a rule, the phrase and a blank line; section 1 picks the phrase, and
            // trimming removes the blanks that center it.
            printed << footer.section('\n', 1, 1).trimmed();
        }
        EXPECT_EQ(printed, c.printed) << c.name;
        // An index that was never needed must stay out of the store, which is a different result
        // from a stored 0.
        if (c.storedIndex || c.finalIndex)
            EXPECT_EQ(f.store.getInt("loja_footer_idx"), c.finalIndex) << c.name;
        else
            EXPECT_FALSE(f.store.contains("loja_footer_idx")) << c.name;
    }
}

TEST(ReceiptFrame, ComposedText)
{
    JobFixture f;
    PrintRuntimeService runtime(f.store, f.printers, f.bluetooth);
    // With the header off, what remains is the body, and the first two checks show that it ends in
    // exactly one line break whether or not it came with one.
    f.store.setBool("loja_header_enabled", false);
    EXPECT_EQ(runtime.composeReceipt("corpo", 10), "corpo\n");
    EXPECT_EQ(runtime.composeReceipt("corpo\n", 10), "corpo\n");
    f.store.setBool("loja_footer_enabled", true);
    f.store.setString("loja_footer1", "Volte sempre");
    // The phrase has 12 characters for a width of 10 and comes out whole, neither cut nor wrapped.
    EXPECT_EQ(runtime.composeReceipt("corpo\n", 10), "corpo\n----------\nVolte sempre\n\n");
}

TEST(ReceiptFrame, ARefusedPrintStillAdvancesTheFooter)
{
    JobFixture f;
    f.store.setBool("loja_footer_enabled", true);
    f.store.setString("loja_footer1", "Um");
    f.store.setString("loja_footer2", "Dois");
    f.printers->refuse("front");
    PrintService service = f.service();
    EXPECT_FALSE(QCoro::waitFor(service.imprimirTeste()));
    // The footer is built before the page is sent, so the refused receipt has used up "Um" and the
    // next one shows "Dois". Rotation is on here without being stored.
    EXPECT_EQ(f.store.getInt("loja_footer_idx"), 1);
}

} // namespace
} // namespace mesavo::test
