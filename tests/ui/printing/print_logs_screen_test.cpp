/*
 * Drives the print log screen against a real log store and checks what the user sees: paging,
 * filters, date range, export, clearing, error text and reprinting. A test writes rows through
 * deps.log, opens the screen with a set of injected functions, waits for its pager to go idle,
 * then clicks or calls the screen and reads widgets, snackbar and store. Fixtures build on each
 * other: the base one has a fake printer, others add an order state with a replayer, and the CUPS
 * ones swap in real queues. Rows, printers and settings have to be in place before the step that
 * reads them, since the screen loads on opening.
 */
#include "printing_ui_support.h"

#include "core/printing/cups_queues.h"
#include "core/printing/pdf_text.h"
#include "core/state/orders/order_engine_fixture.h"
#include "kit/chip.h"
#include "kit/snackbar.h"
#include "models/clock.h"
#include "printing/print_log_replayer.h"
#include "printing/print_logs_screen.h"
#include "printing/print_service.h"
#include "state/app_state.h"
#include "state/signal_wait.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace mesavo::ui::test {
namespace {

// Holds the clock, the log store, the printer, the share recorder and the host window for one
// test. A test has to call open() before it uses a helper that reads screen, because the pointer
// is null until then.
class PrintLogsScreenTest : public ShellFixture {
protected:
    // The snackbar host goes on the window that later becomes the screen's parent, so
    // SnackbarHost::find(screen) can reach it. The fixed height of 520 keeps a 50-row page taller
    // than the viewport, which scrollToEnd() needs to have something to scroll.
    PrintLogsScreenTest()
    {
        SnackbarHost::install(&host);
        host.resize(700, 520);
    }
    // Runs before the members are destroyed, so the screen goes while the log it points to is
    // still alive. Deleting a child widget also takes it off its parent, so host does not delete
    // it again. A test that never opens the screen deletes null, which does nothing.
    ~PrintLogsScreenTest() override { delete screen; }

    // One row a second from 09:00 on the 7th, alternating printed and failed, newest last.
    void fill(int count)
    {
        // Even numbers are printed and odd ones failed, so fill(120) gives 60 of each and row 119,
        // the newest, is a failed one. The clock moves before each write because the row takes its
        // time from it.
        for (int i = 0; i < count; ++i) {
            clock.clock().setNow(LocalDateTime::fromParts(2025, 3, 7, 9, 0) + std::chrono::seconds(i));
            deps.log.registrarLogImpressao("pedido", QString::number(i), i % 2 == 0,
                                           i % 2 == 0 ? std::nullopt : std::optional<QString>("sem papel"));
        }
    }
    // The default wiring: real log, fixture printer, recorded share. It sets no listPage,
    // pickRange or replay; a test that needs one assigns it on the returned copy. Tests that
    // replace deps.printers do so before calling this.
    PrintLogsScreenDeps screenDeps()
    {
        PrintLogsScreenDeps d;
        d.log = &deps.log;
        d.printing = deps.factory();
        d.share = share;
        return d;
    }
    // The deps are taken by value and moved into the screen, so a test that customised them passes
    // them with std::move. The screen gets the host's size by hand, as no layout in the fixture
    // does it.
    void open(PrintLogsScreenDeps d)
    {
        screen = new PrintLogsScreen(*l10n, std::move(d), &host);
        screen->resize(host.size());
        host.show();
        screen->show();
    }
    // Waits for the pager alone. A filter or menu action that must first start a load is better
    // awaited by its result, such as the row count, together with this flag.
    bool settled() { return mesavo::test::printingWaitFor([this] { return !screen->pager().loading(); }); }
    // A missing widget counts as not shown. isVisibleTo(screen) asks about visibility relative to
    // the screen, so the answer does not depend on the window really being on display.
    bool shown(const char* name) const
    {
        const QWidget* w = find(screen, QString::fromLatin1(name));
        return w && w->isVisibleTo(screen);
    }
    QList<QWidget*> rows() const { return screen->findChildren<QWidget*>("print-logs-row"); }
    // Once the list has laid its rows out.
    void scrollToEnd()
    {
        // Setting the bar before the new rows are laid out would stop at the old maximum, short of
        // the true end, and might load nothing. The height test asks for more than 30 pixels a
        // row: with 50 rows the body must pass 1500, with 100 rows 3000.
        const qsizetype shown = rows().size();
        // ASSERT leaves only this helper when it fails; the calling test carries on with its next
        // statement.
        ASSERT_TRUE(mesavo::test::printingWaitFor(
            [&] { return scrollBar()->maximum() > 0 && find(screen, "print-logs-body")->height() > 60 * shown / 2; }));
        settle();
        scrollBar()->setValue(scrollBar()->maximum());
    }
    QScrollBar* scrollBar() const { return find<QScrollArea>(screen, "print-logs-list")->verticalScrollBar(); }

    // Declared ahead of deps, so the manual time is already in force when the log store is built,
    // and it is released after the store is gone.
    ScopedManualClock clock{LocalDateTime::fromParts(2025, 3, 7, 9, 0)};
    // Shares the store of the shell fixture, so a setting written there by a test reaches the
    // printing code. The printer starts as a fake that records jobs in sent(); the CUPS tests
    // replace it through deps.printers.
    mesavo::test::PrintingUiDeps deps{store, dataDir.filePath("mesavo.db"),
                                      std::make_shared<mesavo::test::FakePrinterPlatform>()};
    std::shared_ptr<mesavo::test::PrintingRecordingShare> share = std::make_shared<mesavo::test::PrintingRecordingShare>();
    QWidget host;
    // Child of host once open() has run, but deleted by the fixture's destructor.
    PrintLogsScreen* screen = nullptr;
};

// 120 rows: 50 with a progress entry, scrolling near the end loads 50 more, then the last 20 and no progress.
TEST_F(PrintLogsScreenTest, ScrollingPagesFiftyAtATime)
{
    fill(120);
    open(screenDeps());
    ASSERT_TRUE(settled());
    EXPECT_EQ(rows().size(), 50);
    EXPECT_TRUE(shown("print-logs-progress"));
    // Each pass scrolls once and expects one page: 50 to 100, then 100 to 120. The wait checks the
    // count and the loading flag together, since either one alone can hold while the page is still
    // on its way.
    for (int expected : {100, 120}) {
        scrollToEnd();
        ASSERT_TRUE(mesavo::test::printingWaitFor([&] { return rows().size() == expected && !screen->pager().loading(); }))
            << rows().size() << " max " << scrollBar()->maximum() << " value " << scrollBar()->value() << " pager "
            << screen->pager().rows().size() << screen->pager().hasMore() << screen->pager().loading();
    }
    EXPECT_FALSE(shown("print-logs-progress"));
    EXPECT_FALSE(screen->pager().hasMore());
    // Newest first; a failed row shows its message.
    EXPECT_EQ(find<QLabel>(rows().first(), "print-logs-row-title")->text(), "PEDIDO • Ref: 119");
    EXPECT_EQ(find<QLabel>(rows().first(), "print-logs-row-message")->text(), "sem papel");
}

TEST_F(PrintLogsScreenTest, AnEmptyLogSaysSo)
{
    open(screenDeps());
    ASSERT_TRUE(settled());
    ASSERT_TRUE(shown("print-logs-empty"));
    EXPECT_EQ(find<QLabel>(screen, "print-logs-empty")->text(), "Nenhum log.");
}

// "Falha" tapped while the first page is held in the store: that page is dropped when it arrives, and only
// failed rows show (the old rule skipped the restart and kept the unfiltered page beside the new chip).
TEST_F(PrintLogsScreenTest, AFilterTappedWhileAPageLoadsWins)
{
    fill(120);
    mesavo::test::PrintingGate gate;
    // Counts listPage calls. The lambda holds it and the gate by reference, so both have to stay
    // in scope until the held call has been released and has finished.
    int calls = 0;
    PrintLogsScreenDeps d = screenDeps();
    DatabaseService* log = &deps.log;
    d.listPage = [&gate, &calls, log](PrintLogFilter filter) -> QCoro::Task<QList<PrintLogEntry>> {
        // Decided before the first co_await, so only the opening load is held even though later
        // calls raise the counter while it waits. The rows are read before the gate, which makes
        // the held page an unfiltered one that is already complete.
        const bool held = calls++ == 0;
        auto read = log->listarLogsFiltradoAsync(filter);
        QList<PrintLogEntry> rows = co_await std::move(read);
        if (held) {
            co_await awaitSignal(&gate, &mesavo::test::PrintingGate::released);
        }
        co_return rows;
    };
    open(std::move(d));
    // The click must come after the first load has begun; otherwise the filter would simply apply
    // to the first page and nothing would compete with it.
    ASSERT_TRUE(mesavo::test::printingWaitFor([&] { return calls == 1; }));
    QTest::mouseClick(find<Chip>(screen, "print-logs-chip-failed"), Qt::LeftButton);
    // Passes while the first call is still held, so the pager has to count only the newest request
    // as loading.
    ASSERT_TRUE(settled());
    gate.release();
    // A dropped page gives no event to wait for, so the test leaves it 100 ms in which it could
    // wrongly appear before counting rows.
    QTest::qWait(100);
    // Of the 120 rows 60 failed, so the filtered first page is full at 50 and the loop below
    // brings in the other 10. Only failed rows have a message label, which is how a stray printed
    // row would be found.
    ASSERT_EQ(rows().size(), 50);
    for (QWidget* row : rows())
        EXPECT_NE(find<QLabel>(row, "print-logs-row-message"), nullptr) << "a printed row is shown";
    EXPECT_TRUE(find<Chip>(screen, "print-logs-chip-failed")->isChecked());
    EXPECT_FALSE(find<Chip>(screen, "print-logs-chip-all")->isChecked());
    while (screen->pager().hasMore()) {
        scrollToEnd();
        ASSERT_TRUE(mesavo::test::printingWaitFor([&] { return !screen->pager().loading(); }));
    }
    EXPECT_EQ(rows().size(), 60);
}

// A range from the 3rd to the 5th holds the whole 5th; the bar shows the range.
TEST_F(PrintLogsScreenTest, DateRangeIncludesItsLastDay)
{
    // Four moments around the edges of the range: the last minute before it, its first instant,
    // the last second of the 5th and the first instant of the 6th. The middle two must stay. An
    // end taken as midnight on the 5th would lose the 23:59:59 row.
    for (const auto& at : {LocalDateTime::fromParts(2025, 3, 2, 23, 59), LocalDateTime::fromParts(2025, 3, 3, 0, 0),
                           LocalDateTime::fromParts(2025, 3, 5, 23, 59, 59), LocalDateTime::fromParts(2025, 3, 6, 0, 0)}) {
        clock.clock().setNow(at);
        deps.log.registrarLogImpressao("pedido", at.toIsoString(), true, std::nullopt);
    }
    PrintLogsScreenDeps d = screenDeps();
    // Stands in for the date dialog and answers at once, whatever range the screen passes in as
    // the current one.
    d.pickRange = [](QWidget*, std::optional<PrintLogRange>) -> QCoro::Task<std::optional<PrintLogRange>> {
        co_return PrintLogRange{QDate(2025, 3, 3), QDate(2025, 3, 5)};
    };
    open(std::move(d));
    ASSERT_TRUE(settled());
    EXPECT_EQ(rows().size(), 4);
    screen->choose("range");
    ASSERT_TRUE(mesavo::test::printingWaitFor([&] { return rows().size() == 2 && !screen->pager().loading(); }));
    EXPECT_EQ(find<QLabel>(screen, "print-logs-range-label")->text(), "03/03-05/03");
    // Removing the range must bring back all four rows and hide the label, not just empty it.
    screen->choose("range_clear");
    ASSERT_TRUE(mesavo::test::printingWaitFor([&] { return rows().size() == 4 && !screen->pager().loading(); }));
    EXPECT_TRUE(find<QLabel>(screen, "print-logs-range-label")->isHidden());
    // Both ends are the first of January, of the year before and the year after the given day.
    const auto [first, last] = PrintLogsScreen::allowedRange(QDate(2025, 3, 7));
    EXPECT_EQ(first, QDate(2024, 1, 1));
    EXPECT_EQ(last, QDate(2026, 1, 1));
}

// The CSV goes to the clipboard through the share layer, then the dialog shows it.
TEST_F(PrintLogsScreenTest, ExportCopiesThenShowsTheText)
{
    fill(3);
    // One row carries each awkward case: a reference that a spreadsheet would run as a formula,
    // and a message with both the separator and a line break. In the CSV the first gains a leading
    // apostrophe, the break becomes a space, and the semicolon survives because the field is
    // quoted.
    deps.log.registrarLogImpressao("pedido", QStringLiteral("=1+1"), false, QStringLiteral("a;b\nc"));
    open(screenDeps());
    ASSERT_TRUE(settled());
    screen->choose("csv");
    ASSERT_TRUE(mesavo::test::printingWaitFor([] { return mesavo::test::printingDialog("print-logs-export-dialog"); }));
    ASSERT_EQ(share->copied.size(), 1);
    const QString csv = share->copied.first();
    EXPECT_TRUE(csv.startsWith("id;tipo;referencia;sucesso;mensagem;data\n"));
    // One header and four rows, each ending in a newline. The message's own line break would make
    // it 6 if it were kept.
    EXPECT_EQ(csv.count(u'\n'), 5);
    EXPECT_TRUE(csv.contains(";'=1+1;0;\"a;b c\";"));
    auto* dialog = mesavo::test::printingDialog("print-logs-export-dialog");
    EXPECT_EQ(dialog->findChild<QPlainTextEdit*>("print-logs-export-text")->toPlainText(), csv);
    // The dialog is closed and awaited so that it does not stay open past the end of the test.
    QTest::mouseClick(dialog->findChild<QPushButton*>("print-logs-export-close"), Qt::LeftButton);
    ASSERT_TRUE(mesavo::test::printingWaitFor([] { return !mesavo::test::printingDialog("print-logs-export-dialog"); }));
}

// Clearing deletes every row whatever the filter, after the question.
TEST_F(PrintLogsScreenTest, ClearingDeletesEveryRow)
{
    fill(10);
    open(screenDeps());
    ASSERT_TRUE(settled());
    // With this filter on, the screen lists 5 of the 10 rows, so a clear that followed the filter
    // would leave the 5 failed ones behind.
    QTest::mouseClick(find<Chip>(screen, "print-logs-chip-success"), Qt::LeftButton);
    ASSERT_TRUE(settled());
    screen->choose("clear");
    ASSERT_TRUE(mesavo::test::printingWaitFor([] { return mesavo::test::printingDialog("confirm-dialog"); }));
    QTest::mouseClick(mesavo::test::printingDialog("confirm-dialog")->findChild<QPushButton*>("confirm-dialog-confirm"),
                      Qt::LeftButton);
    // Asks the store without a filter first, then the screen. The filtered view alone could look
    // empty while failed rows remained.
    ASSERT_TRUE(mesavo::test::printingWaitFor([&] { return deps.log.listarLogsFiltrado().isEmpty(); }));
    ASSERT_TRUE(mesavo::test::printingWaitFor([&] { return shown("print-logs-empty"); }));
    EXPECT_EQ(SnackbarHost::find(screen)->message(), "Logs limpos.");
}

// A store that fails while listing shows its text and leaves nothing loading.
TEST_F(PrintLogsScreenTest, AStoreFailureShowsItsText)
{
    PrintLogsScreenDeps d = screenDeps();
    // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
    // exception is therefore kept in the task and comes out where the screen awaits it, not at the
    // call itself.
    d.listPage = [](PrintLogFilter) -> QCoro::Task<QList<PrintLogEntry>> {
        throw PrintLogError("banco de dados bloqueado");
        co_return {};
    };
    open(std::move(d));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(screen->pager().loading());
    EXPECT_EQ(SnackbarHost::find(screen)->message(), "banco de dados bloqueado");
}

// Tapping a printed row or a failed detailed receipt does nothing; a table row is not reprinted; an order no
// longer stored says so.
TEST_F(PrintLogsScreenTest, RetryRules)
{
    open(screenDeps());
    ASSERT_TRUE(settled());
    // Valid because this fixture still has the FakePrinterPlatform it was built with.
    auto* fake = static_cast<mesavo::test::FakePrinterPlatform*>(deps.printers.get());
    struct Case {
        PrintLogEntry row;
        QString snackbar;
    };
    // The entries are made by hand and go straight to retry(), so they need no row in the log or
    // on the screen. An empty snackbar text means that none may be showing. The detailed receipt
    // is ignored here because no replayer is set.
    const Case cases[] = {
        {{1, "pedido", QStringLiteral("5"), true, std::nullopt, "2025-03-07T09:00:00.000000"}, {}},
        {{2, "pedido_detalhado", QStringLiteral("ord-1"), false, QStringLiteral("x"), "2025-03-07T09:00:00.000000"}, {}},
        {{3, "mesa", QStringLiteral("4"), false, QStringLiteral("x"), "2025-03-07T09:00:00.000000"},
         "Reimpressão de mesa não suportada."},
        {{4, "pedido", QStringLiteral("99"), false, QStringLiteral("x"), "2025-03-07T09:00:00.000000"}, "Pedido não encontrado."},
    };
    for (const Case& c : cases) {
        // Clears the message of the previous case, which would otherwise be read as the answer to
        // this one.
        SnackbarHost::find(screen)->hideCurrent();
        mesavo::test::waitOrThrow(screen->retry(c.row));
        const auto* bar = SnackbarHost::find(screen);
        EXPECT_EQ(bar->isShowing() ? bar->message() : QString(), c.snackbar) << c.row.tipo.toStdString();
    }
    EXPECT_TRUE(fake->sent().isEmpty());
}

// The real print system with only the capture queue listed, so receipts (which name no printer) land there.
class PrintingCaptureOnlyCups final : public mesavo::test::RecordingCups {
public:
    // Filters the inherited list by id, so it is empty when the capture queue is not installed.
    QList<SystemPrinter> printers() override
    {
        QList<SystemPrinter> out;
        for (const SystemPrinter& p : RecordingCups::printers())
            if (p.id == mesavo::test::kCaptureQueue)
                out.append(p);
        return out;
    }
};

// A failed legacy order reprints into the capture queue and writes its own row, which then shows.
class PrintLogsCupsTest : public PrintLogsScreenTest {
protected:
    void SetUp() override { mesavo::test::requireCupsQueues({mesavo::test::kCaptureQueue}); }
};

TEST_F(PrintLogsCupsTest, ALegacyOrderReprintsIntoTheCaptureQueue)
{
    // Ends the test before it touches a real queue if the check in SetUp() skipped or failed.
    if (IsSkipped() || HasFatalFailure())
        return;
    auto cups = std::make_shared<PrintingCaptureOnlyCups>();
    // Has to come before screenDeps(), which takes the printer factory from deps.
    deps.printers = cups;
    Pedido pedido;
    pedido.id = 5;
    pedido.customer = QStringLiteral("Joana Reimpressa");
    pedido.date = LocalDateTime::fromParts(2025, 3, 6, 20, 15);
    pedido.items = {{QStringLiteral("Pastel de queijo"), 2, 7.5}};
    // The log row below refers to this order by its id as text, "5"; without the stored order the
    // tap would only report that it was not found.
    deps.log.storeLegacyPedido(pedido);
    deps.log.registrarLogImpressao("pedido", QStringLiteral("5"), false, QStringLiteral("sem papel"));
    open(screenDeps());
    ASSERT_TRUE(settled());
    ASSERT_EQ(rows().size(), 1);
    QTest::mouseClick(rows().first(), Qt::LeftButton);
    // A real queue is slower than the fake, hence the 30 second limit. The failed row stays in the
    // log, so a reprint takes the count from 1 to 2.
    ASSERT_TRUE(mesavo::test::printingWaitFor([&] { return rows().size() == 2 && !screen->pager().loading(); }, 30000));
    EXPECT_EQ(SnackbarHost::find(screen)->message(), "Reimpresso.");
    const QList<PrintLogEntry> logged = deps.log.listarLogsFiltrado();
    ASSERT_EQ(logged.size(), 2);
    // The test does not move the clock between the two writes, so the later row has to be listed
    // first even when the times are equal.
    EXPECT_EQ(logged.first().tipo, "pedido");
    EXPECT_EQ(logged.first().referencia, "5");
    EXPECT_TRUE(logged.first().sucesso);
    const QList<int> jobs = cups->jobsOn(mesavo::test::kCaptureQueue);
    ASSERT_EQ(jobs.size(), 1);
    const QString captured = mesavo::test::waitForCapture(jobs.first());
    ASSERT_FALSE(captured.isEmpty());
    EXPECT_TRUE(mesavo::test::readPdfFile(captured).text.contains("Joana Reimpressa"));
}

// The jobs a row can be printed again from, over a state holding an order (with its online source
// reference) and a cash session.
class PrintLogsReplayTest : public PrintLogsScreenTest {
protected:
    // The store is seeded before initialize(), which loads the catalog and the cash session from
    // it. The source reference is set on the order object the state returned, so a lookup by
    // "online:abc" leads to the same order as its id.
    PrintLogsReplayTest()
    {
        mesavo::test::seedEngineStore(store); // the catalog and the open cash session "cash_1"
        QCoro::waitFor(state.initialize());
        OrdersStateFacade::CreateOrderArgs args;
        args.type = GenericOrderType::mesa;
        args.label = QStringLiteral("5");
        order = state.createGenericOrderFromGarcom(args);
        order->sourceReference = QStringLiteral("online:abc");
        OrdersStateFacade::AddItemArgs burger;
        burger.orderId = order->id;
        burger.productId = QStringLiteral("burger");
        QCoro::waitFor(state.addItemToGenericOrderFromGarcom(burger));
        settle();
    }
    // Same as screenDeps() plus a replayer that rebuilds jobs from this fixture's state.
    PrintLogsScreenDeps replayDeps()
    {
        PrintLogsScreenDeps d = screenDeps();
        d.replay = std::make_shared<StatePrintLogReplayer>(state, *l10n, deps.factory());
        return d;
    }
    // Finds the widget by the log id stored on it, which does not depend on the list order. Null
    // if that row has not been loaded.
    QWidget* rowOf(qint64 id) const
    {
        for (QWidget* row : rows())
            if (row->property("logId").toLongLong() == id)
                return row;
        return nullptr;
    }
    // False both for a row without the mark and for a row that is not in the list, so the row has
    // to be on a loaded page for the answer to mean anything.
    bool marked(qint64 id) const
    {
        const QWidget* row = rowOf(id);
        return row && row->findChild<QWidget*>(QStringLiteral("print-logs-row-replay")) != nullptr;
    }
    GenericOrderPtr order;
};

// A failed row shows the replay mark only when it names a job that can be built now.
TEST_F(PrintLogsReplayTest, TheReplayMarkFollowsWhatTheRowNames)
{
    struct Case {
        const char* tipo;
        QString referencia;
        bool printed;
        bool marked;
    };
    // A receipt's order is found by id, by "remote_" plus the id, or by source reference; a
    // production ticket's by the id before the first "|". The last case repeats the first as a
    // printed row, and so loses the mark. The legacy "pedido" is marked although the test stores
    // no order 7, as a missing one is reported only on tapping.
    const Case cases[] = {
        {"pedido_detalhado", order->id, false, true},
        {"pedido_detalhado", "remote_" + order->id, false, true},
        {"pedido_detalhado", QStringLiteral("online:abc"), false, true},
        {"pedido_detalhado", QStringLiteral("ord-apagado"), false, false},
        {"pedido_producao_kitchen", order->id + QStringLiteral("|setor=Cozinha|impressora=padrao"), false, true},
        {"pedido_producao_kitchen", QStringLiteral("ord-apagado|setor=Cozinha|impressora=padrao"), false, false},
        {"relatorio_caixa", QStringLiteral("cash_1"), false, true},
        {"relatorio_caixa", QStringLiteral("cash_apagado"), false, false},
        {"resumo_diario_gerencial", QStringLiteral("2026-03-07T00:00:00.000"), false, true},
        {"entregas_motoboy", QStringLiteral("2026-03-01T00:00:00.000"), false, false},
        {"delivery_receipt", QStringLiteral("5"), false, false},
        {"teste", QStringLiteral("printer_test"), false, true},
        {"pedido", QStringLiteral("7"), false, true},
        {"mesa", QStringLiteral("5"), false, false},
        {"pedido_detalhado", order->id, true, false},
    };
    // Kept in the same order as cases, so one index pairs a row with what is expected of it. The
    // 15 rows fit on the first page of 50, so no scrolling is needed.
    QList<qint64> ids;
    for (const Case& c : cases)
        ids << deps.log.registrarLogImpressao(c.tipo, c.referencia, c.printed, std::nullopt).id;
    open(replayDeps());
    ASSERT_TRUE(settled());
    settle();
    for (qsizetype i = 0; i < ids.size(); ++i)
        EXPECT_EQ(marked(ids[i]), cases[i].marked) << cases[i].tipo << " " << cases[i].referencia.toStdString();
}

// An order closed weeks ago, which memory need not hold, is found by each of the row's references.
class PrintLogsOldOrderTest : public PrintLogsScreenTest {
protected:
    // Written straight to the repository before initialize(), so the state meets it as existing
    // data. It closed on 20 January, 46 days before the fixture's clock, under a cash session
    // other than the open one.
    PrintLogsOldOrderTest()
    {
        mesavo::test::seedEngineStore(store);
        auto old = std::make_shared<GenericOrder>(QStringLiteral("old_1"), QStringLiteral("Mesa 9"), GenericOrderType::mesa,
                                                  GenericOrderStatus::closed, std::nullopt, LocalDateTime::fromParts(2025, 1, 20, 12));
        old->closedAt = old->createdAt + std::chrono::hours(1);
        old->cashSessionId = QStringLiteral("s_old");
        old->sourceReference = QStringLiteral("online:old");
        GenericOrderItem line;
        line.productId = QStringLiteral("burger");
        line.quantity = 1;
        line.unitPrice = 25;
        OrdersRepository(store).saveNow({old}, {{old->id, {line}}});
        QCoro::waitFor(state.initialize());
        settle();
    }
};

TEST_F(PrintLogsOldOrderTest, AnOrderClosedLongAgoCanBePrintedAgain)
{
    // Asked directly, without a screen, so the pointer stays null. The reference "old_2" was never
    // stored and shows that a failed lookup gives false.
    StatePrintLogReplayer replayer(state, *l10n, deps.factory());
    const struct {
        const char* tipo;
        QString referencia;
        bool replayable;
    } cases[] = {
        {"pedido_detalhado", QStringLiteral("old_1"), true},
        {"pedido_detalhado", QStringLiteral("remote_old_1"), true},
        {"pedido_detalhado", QStringLiteral("online:old"), true},
        {"pedido_producao_kitchen", QStringLiteral("old_1|setor=Cozinha|impressora=padrao"), true},
        {"pedido_detalhado", QStringLiteral("old_2"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(replayer.canReplay(deps.log.registrarLogImpressao(c.tipo, c.referencia, false, std::nullopt)), c.replayable)
            << c.referencia.toStdString();
}

// Without a way to rebuild jobs, only legacy orders are offered.
TEST_F(PrintLogsReplayTest, WithoutAReplayerOnlyLegacyOrdersAreMarked)
{
    const qint64 receipt = deps.log.registrarLogImpressao("pedido_detalhado", order->id, false, std::nullopt).id;
    const qint64 legacy = deps.log.registrarLogImpressao("pedido", QStringLiteral("7"), false, std::nullopt).id;
    // screenDeps() leaves replay unset. The same receipt reference does get the mark when a
    // replayer is present.
    open(screenDeps());
    ASSERT_TRUE(settled());
    settle();
    EXPECT_FALSE(marked(receipt));
    EXPECT_TRUE(marked(legacy));
}

// A failed production ticket prints its sector's pending items and marks them sent; once nothing is
// pending it prints them as a reprint; once everything is served there is nothing to print.
TEST_F(PrintLogsReplayTest, AFailedTicketReprintsItsSector)
{
    auto* fake = static_cast<mesavo::test::FakePrinterPlatform*>(deps.printers.get());
    // The same entry is retried three times below; only the state of the order's items changes
    // between the tries, and that decides the outcome.
    const PrintLogEntry row =
        deps.log.registrarLogImpressao("pedido_producao_kitchen", order->id + QStringLiteral("|setor=Cozinha|impressora=padrao"),
                                       false, QStringLiteral("Falha ao imprimir via de Cozinha."));
    open(replayDeps());
    ASSERT_TRUE(settled());
    mesavo::test::waitOrThrow(screen->retry(row));
    EXPECT_EQ(SnackbarHost::find(screen)->message(), "Reimpresso.");
    ASSERT_EQ(fake->sent().size(), 1);
    EXPECT_FALSE(mesavo::test::readPdf(fake->sent()[0].pdf).text.contains("REIMPRESSÃO"));
    // Checked because the next retry depends on it: with no item pending, the second ticket has to
    // carry the reprint heading that the first must not have.
    EXPECT_FALSE(state.genericOrderItems().value(order->id).first().hasPendingProduction());
    const PrintLogEntry again = deps.log.listarLogsFiltrado().first();
    EXPECT_EQ(again.tipo, "pedido_producao_kitchen");
    EXPECT_EQ(again.referencia, order->id + QStringLiteral("|setor=Cozinha|impressora=padrao"));
    EXPECT_TRUE(again.sucesso);

    mesavo::test::waitOrThrow(screen->retry(row));
    ASSERT_EQ(fake->sent().size(), 2);
    EXPECT_TRUE(mesavo::test::readPdf(fake->sent()[1].pdf).text.contains("REIMPRESSÃO"));

    // Marks every line of the order as served, which leaves the sector with nothing to print, not
    // even as a reprint.
    for (qsizetype i = 0; i < state.genericOrderItems().value(order->id).size(); ++i) {
        OrdersStateFacade::ServedArgs served;
        served.orderId = order->id;
        served.itemIndex = int(i);
        served.served = true;
        mesavo::test::waitOrThrow(state.updateGenericOrderItemServed(served));
    }
    settle();
    // Hides the earlier message so that the text read below belongs to the third try. The number
    // of sent jobs must also stay at 2.
    SnackbarHost::find(screen)->hideCurrent();
    mesavo::test::waitOrThrow(screen->retry(row));
    EXPECT_EQ(SnackbarHost::find(screen)->message(), l10n->printLogNothingToReprint());
    EXPECT_EQ(fake->sent().size(), 2);
}

// With the test queues: a receipt refused by its queue is reprinted from its row once the receipt printer
// takes jobs again, and the reprint's own row, of the same type and reference, then shows.
class PrintLogsReplayCupsTest : public PrintLogsReplayTest {
protected:
    void SetUp() override { mesavo::test::requireCupsQueues({mesavo::test::kCaptureQueue, mesavo::test::kRejectQueue}); }
};

TEST_F(PrintLogsReplayCupsTest, AFailedReceiptReprintsFromTheLog)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    auto cups = std::make_shared<mesavo::test::RecordingCups>();
    deps.printers = cups;
    // Points the receipt printer at the queue that refuses jobs, so the failure comes from a real
    // print attempt and the service writes the failed row itself.
    store.setString("desktop_windows_printer_url_v1", mesavo::test::kRejectQueue);
    {
        PrintService service(deps.factory()());
        ASSERT_FALSE(QCoro::waitFor(service.printGenericOrderDetailed(state.genericOrderItems().value(order->id), *order,
                                                                     state.products())));
    }
    open(replayDeps());
    ASSERT_TRUE(settled());
    settle();
    ASSERT_EQ(rows().size(), 1);
    const qint64 failedId = deps.log.listarLogsFiltrado().first().id;
    EXPECT_TRUE(marked(failedId));

    // Changed while the screen is open: the reprint has to read the printer setting when it runs,
    // not keep the one from when the screen was made.
    store.setString("desktop_windows_printer_url_v1", mesavo::test::kCaptureQueue);
    QTest::mouseClick(rowOf(failedId), Qt::LeftButton);
    ASSERT_TRUE(mesavo::test::printingWaitFor([&] { return rows().size() == 2 && !screen->pager().loading(); }, 30000));
    EXPECT_EQ(SnackbarHost::find(screen)->message(), "Reimpresso.");
    // The newest row is the reprint's. It keeps the type and reference of the failed one, so it
    // too can be traced to the order.
    const PrintLogEntry reprint = deps.log.listarLogsFiltrado().first();
    EXPECT_EQ(reprint.tipo, "pedido_detalhado");
    EXPECT_EQ(reprint.referencia, order->id);
    EXPECT_TRUE(reprint.sucesso);
    const QList<int> jobs = cups->jobsOn(mesavo::test::kCaptureQueue);
    ASSERT_EQ(jobs.size(), 1);
    const QString captured = mesavo::test::waitForCapture(jobs.first());
    ASSERT_FALSE(captured.isEmpty());
    const QString text = mesavo::test::readPdfFile(captured).text;
    // The product name comes from the catalog through the added item, and "Mesa 5" from the
    // order's type and its label "5", so the paper shows the rebuilt order and not just the log
    // row.
    EXPECT_TRUE(text.contains("X-Burger")) << text.toStdString();
    EXPECT_TRUE(text.contains("Mesa 5")) << text.toStdString();
}

} // namespace
} // namespace mesavo::ui::test
