/*
 * Tests the sheet that closes a cash session: its reloads, the counted amount, the expected cash
 * formula, a refused closing, the printed reports and the preview. The fixture opens a session
 * with 100 and shows a host window; a test then sets the services it needs, calls openSheet(),
 * which waits for the first load, and drives the sheet by its buttons or its tasks. Results are
 * read from the snackbar on the host, from the fake documents port and from the print queues or
 * files. Services have to be in place before openSheet(), because the sheet is built from them.
 */
#include "cash_fixture.h"
#include "core/printing/cups_queues.h"
#include "core/printing/fake_printing.h"
#include "core/printing/pdf_text.h"

#include "cash/cash_preview_page.h"
#include "cash/close_cash_sheet.h"
#include "kit/page_navigator.h"
#include "kit/snackbar.h"
#include "printing/database_service.h"
#include "printing/production_printer_settings_repository.h"
#include "state/state_error.h"

#include <QBuffer>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QLineEdit>
#include <QComboBox>
#include <QFile>
#include <QPrinter>
#include <QPushButton>

namespace mesavo::ui::test {
namespace {

class FakeCashDocuments final : public CashDocumentsPort {
public:
    // What each report returns, whatever input it was asked with. A test may change it between two
    // calls to tell one report from the next.
    QByteArray pdf;
    QList<PdfCashReportInput> inputs;
    QCoro::Task<QByteArray> closingReportPdf(PdfCashReportInput input) override
    {
        inputs.append(input);
        co_return QByteArray(pdf); // a copy: the test reads it afterwards
    }
    QCoro::Task<DocumentOutcome> exportSessionsPdf(QWidget*, QList<std::shared_ptr<CashSession>>, QList<GenericOrderPtr>,
                                                   OrderItemsById) override
    {
        co_return DocumentOutcome::saved;
    }
    // The file names passed to sharePdf(), one for each call; the bytes are not kept.
    QStringList shared;
    QCoro::Task<DocumentOutcome> sharePdf(QWidget*, QByteArray, QString fileName) override
    {
        shared.append(fileName);
        co_return DocumentOutcome::saved;
    }
};

class CloseCashSheetTest : public CashFixture {
protected:
    // The session is opened here, so it exists before a test adds movements or orders and before a
    // sheet asks for its id.
    CloseCashSheetTest()
    {
        SnackbarHost::install(&host);
        host.resize(1100, 900);
        host.show();
        session = mesavo::test::waitOrThrow(state.openCashSession(std::nullopt, 100));
    }
    // open() returns at once, unlike exec(), so the test can go on driving the sheet. The sheet
    // deletes itself when it closes, and the returned pointer must not be used after that. Waiting
    // for a finished load gives the tests a settled count to start from.
    CloseCashSheet* openSheet()
    {
        CloseCashSheet::Args args;
        args.sessionId = session->id;
        auto* sheet = new CloseCashSheet(state, *l10n, scope.services, args, &host);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
        EXPECT_TRUE(waitUntil([sheet] { return sheet->loadCount() > 0 && !sheet->isBusy(); }));
        return sheet;
    }
    // Empty when there is no bar or it is not showing, so a message that has already been hidden
    // is not taken for a new one.
    QString snackbarText() const
    {
        auto* bar = SnackbarHost::find(const_cast<QWidget*>(&host));
        return bar && bar->isShowing() ? bar->message() : QString();
    }
    QWidget host;
    CashSessionPtr session;
};

// A burst of changes makes one load 120 ms after the last; a change while a print holds the sheet busy
// makes one more after it.
TEST_F(CloseCashSheetTest, ReloadsFoldBurstsAndCatchUp)
{
    scope.services.cashDocuments = std::make_shared<FakeCashDocuments>();
    auto* sheet = openSheet();
    const int loads = sheet->loadCount();
    // The five notices come without a return to the event loop, so no reload can run between them.
    // The wait is then 120 + 80 = 200 ms, past the delay.
    for (int i = 0; i < 5; ++i)
        state.notifyListeners();
    QTest::qWait(CloseCashSheet::kReloadDelayMs + 80);
    ASSERT_TRUE(waitUntil([sheet] { return !sheet->isBusy(); }));
    EXPECT_EQ(sheet->loadCount(), loads + 1);

    // The sheet calls the picker from within printPdf(), so both notices reach it while it is
    // busy. Returning nothing ends the print without a job.
    sheet->setPrinterPicker([this](QWidget*) -> QCoro::Task<std::optional<PdfPrintTarget>> {
        state.notifyListeners(); // while busy
        state.notifyListeners();
        co_return std::nullopt;
    });
    mesavo::test::waitOrThrow(sheet->printPdf());
    // Three delays, 360 ms, leave room for the postponed load and also for a wrong second one to
    // show up.
    QTest::qWait(CloseCashSheet::kReloadDelayMs * 3);
    ASSERT_TRUE(waitUntil([sheet] { return !sheet->isBusy(); }));
    // One load for the burst and one for the two notices during the print.
    EXPECT_EQ(sheet->loadCount(), loads + 2);
}

TEST_F(CloseCashSheetTest, TheCountIsFilledOnceAndUnusableCountsAreRefused)
{
    auto* sheet = openSheet();
    auto* counted = sheet->findChild<QLineEdit*>(QStringLiteral("close-cash-counted"));
    // The field starts with the expected cash, here the opening 100 with no sales or movements.
    EXPECT_EQ(counted->text(), QStringLiteral("100,00"));
    // A typed count must survive a reload; filling the field again would overwrite 99 with 100,00.
    counted->setText(QStringLiteral("99"));
    sheet->scheduleReload();
    QTest::qWait(CloseCashSheet::kReloadDelayMs + 80);
    ASSERT_TRUE(waitUntil([sheet] { return !sheet->isBusy(); }));
    EXPECT_EQ(counted->text(), QStringLiteral("99"));
    for (const char* text : {"", "inf", "nan", "-3"}) {
        SCOPED_TRACE(text);
        counted->setText(QString::fromUtf8(text));
        sheet->findChild<QPushButton*>(QStringLiteral("close-cash-confirm"))->click();
        settle();
        EXPECT_EQ(snackbarText(), QStringLiteral("Informe o dinheiro contado no caixa."));
        EXPECT_TRUE(session->isOpen());
    }
}

// The review's formula writes a withdrawal as a subtraction, not "+ -R$ 20,00".
TEST_F(CloseCashSheetTest, TheExpectedCashFormulaSubtractsWithdrawals)
{
    // Added before the sheet opens, so that its first load already has the withdrawal.
    mesavo::test::waitOrThrow(state.addCashMovement(session->id, std::nullopt, CashMovementType::withdrawal, 20));
    auto* sheet = openSheet();
    QStringList texts;
    // Compatibility normalization turns a no-break space between the currency sign and the amount
    // into a plain one, so the literals below can be written with ordinary spaces.
    for (auto* label : sheet->findChildren<QLabel*>())
        texts << label->text().normalized(QString::NormalizationForm_KC);
    // 100 opening, nothing received in cash, 20 taken out: 80 expected. The sign is the
    // typographic minus, not a hyphen.
    EXPECT_TRUE(texts.contains(QStringLiteral("R$ 100,00 + R$ 0,00 − R$ 20,00"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("= R$ 80,00")));
}

// The state refuses (an order still open, made after the sheet loaded): the sheet closes with false and the
// window shows the refusal.
TEST_F(CloseCashSheetTest, ARefusalClosesTheSheetAndShowsBadState)
{
    auto* sheet = openSheet();
    QPointer<CloseCashSheet> guard(sheet);
    // Made after openSheet() has loaded, so the sheet still believes that no order is open and
    // lets the closing go as far as the state.
    auto order = makeOrder(QStringLiteral("9"));
    order->cashSessionId = session->id;
    sheet->findChild<QLineEdit*>(QStringLiteral("close-cash-counted"))->setText(QStringLiteral("100"));
    // Rejected is 0 and Accepted is 1, so -1 stands for a dialog that has not finished yet. The
    // result is caught from the signal because the sheet deletes itself on closing.
    int result = -1;
    QObject::connect(sheet, &QDialog::finished, [&result](int r) { result = r; });
    // Pressed before the sheet's reload has seen the new order.
    mesavo::test::waitOrThrow(sheet->closeSession());
    ASSERT_TRUE(waitUntil([&result] { return result >= 0; }));
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(snackbarText().startsWith(QStringLiteral("Bad state: ")));
    EXPECT_TRUE(session->isOpen());
}

// The PDF print below the printer dialog: the queue the test picks gets the report's bytes; a cancelled
// dialog says nothing; a refusing queue says so.
TEST_F(CloseCashSheetTest, PdfPrintGoesToThePickedQueue)
{
    mesavo::test::requireCupsQueues({mesavo::test::kCaptureQueue, mesavo::test::kRejectQueue});
    // A skip or fatal failure inside the helper returns from the helper alone, so the test has to
    // look for it and leave by itself.
    if (IsSkipped() || HasFatalFailure())
        return;
    auto documents = std::make_shared<FakeCashDocuments>();
    // A one-page PDF written by Qt.
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.drawText(QPointF(100, 100), QStringLiteral("Relatorio de caixa"));
        // The PDF is complete only after end(), and the bytes are copied on the next line, while
        // the writer is still in scope.
        painter.end();
        documents->pdf = bytes;
    }
    auto cups = std::make_shared<mesavo::test::RecordingCups>();
    scope.services.cashDocuments = documents;
    scope.services.printing = [this, cups] { return PrintDependencies{&store, nullptr, cups, nullptr, false, nullptr}; };
    auto* sheet = openSheet();
    const struct {
        std::optional<QString> queue;
        const char* message;
    } cases[] = {
        {mesavo::test::kCaptureQueue, "sent"},
        {std::nullopt, ""},
        {mesavo::test::kRejectQueue, "failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Hides the message of the case before. The cancelled case expects no text, and a leftover
        // "sent" would spoil that.
        if (auto* bar = SnackbarHost::find(&host))
            bar->hideCurrent();
        sheet->setPrinterPicker([q = c.queue](QWidget*) -> QCoro::Task<std::optional<PdfPrintTarget>> {
            if (!q)
                co_return std::nullopt;
            // The second member, the output file, stays empty, so the target is a queue.
            co_return PdfPrintTarget{*q, {}};
        });
        mesavo::test::waitOrThrow(sheet->printPdf());
        const QString expected = QByteArray(c.message) == "sent"     ? l10n->uiImpressaoViaPDFEnviada()
                                 : QByteArray(c.message) == "failed" ? l10n->uiFalhaImprimirViaPDF()
                                                                     : QString();
        EXPECT_EQ(snackbarText(), expected);
        // Success, cancelling and failure must all release the sheet, or the next case could not
        // print.
        EXPECT_FALSE(sheet->isBusy());
    }
    // One report for each case: the cancelled print asks for one too.
    ASSERT_EQ(documents->inputs.size(), 3);
    EXPECT_EQ(documents->inputs[0].initialAmount, 100);
    // value(0) gives a default instead of reading out of range if no job was recorded for the
    // queue.
    const auto captured = mesavo::test::waitForCapture(cups->jobsOn(mesavo::test::kCaptureQueue).value(0));
    ASSERT_FALSE(captured.isEmpty());
    EXPECT_TRUE(mesavo::test::readPdfFile(captured).text.contains(QStringLiteral("Relatorio de caixa")));
}

// The thermal report to the capture queue, read back; the refusing queue gives the failure message.
TEST_F(CloseCashSheetTest, ThermalReportPrints)
{
    mesavo::test::requireCupsQueues({mesavo::test::kCaptureQueue, mesavo::test::kRejectQueue});
    if (IsSkipped() || HasFatalFailure())
        return;
    // Gives the session a settled sale before the sheet loads, so the report has an item whose
    // name can be looked for at the end.
    settleOrder(makeOrder(QStringLiteral("3")), 25);
    DatabaseService log(dataDir.filePath(QStringLiteral("log.db")));
    auto cups = std::make_shared<mesavo::test::RecordingCups>();
    scope.services.printing = [this, cups, &log] { return PrintDependencies{&store, &log, cups, nullptr, false, nullptr}; };
    auto* sheet = openSheet();
    // The bar is not hidden between these cases. Their messages differ, so one left over from the
    // first cannot pass for the second.
    const struct {
        QString queue;
        QString message;
    } cases[] = {
        {mesavo::test::kRejectQueue, QStringLiteral("Falha ao imprimir relatório")},
        {mesavo::test::kCaptureQueue, l10n->uiRelatorioImpressoDetalhado()},
    };
    // The report goes to the default printer, which PRINTER names for this process.
    const QByteArray oldPrinter = qgetenv("PRINTER");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queue.toStdString());
        qputenv("PRINTER", c.queue.toUtf8());
        mesavo::test::waitOrThrow(sheet->printThermal());
        EXPECT_EQ(snackbarText(), c.message);
    }
    // The variable belongs to the whole process, so later tests would otherwise print to the
    // capture queue. One that was empty before ends up unset.
    if (oldPrinter.isEmpty())
        qunsetenv("PRINTER");
    else
        qputenv("PRINTER", oldPrinter);
    const auto captured = mesavo::test::waitForCapture(cups->jobsOn(mesavo::test::kCaptureQueue).value(0));
    ASSERT_FALSE(captured.isEmpty());
    const auto text = mesavo::test::readPdfFile(captured).text;
    EXPECT_TRUE(text.contains(QStringLiteral("X-Burger"))) << text.toStdString();
}

// "Print to File" in the print dialog: the dialog's printer names a file and no queue, and the report's own
// bytes are written there; a file that cannot be written is a failure, and no queue is asked.
TEST_F(CloseCashSheetTest, PrintToFileWritesThePdf)
{
    // Naming a file that ends in .pdf also switches a QPrinter to PDF output.
    QPrinter toFile;
    toFile.setOutputFileName(dataDir.filePath(QStringLiteral("relatorio.pdf")));
    const PdfPrintTarget fileTarget = pdfPrintTargetOf(toFile);
    EXPECT_EQ(fileTarget.outputFile, dataDir.filePath(QStringLiteral("relatorio.pdf")));
    EXPECT_TRUE(fileTarget.printerId.isEmpty());
    QPrinter toQueue;
    // A queue that exists: Qt puts another printer in place of an unknown name.
    toQueue.setPrinterName(mesavo::test::kCaptureQueue);
    // Native format is what makes the printer a queue target; in PDF format it would write a file.
    toQueue.setOutputFormat(QPrinter::NativeFormat);
    EXPECT_EQ(pdfPrintTargetOf(toQueue).printerId, mesavo::test::kCaptureQueue);
    EXPECT_TRUE(pdfPrintTargetOf(toQueue).outputFile.isEmpty());

    auto documents = std::make_shared<FakeCashDocuments>();
    // These few bytes are enough, because the file is compared with them byte for byte and not
    // drawn.
    const QByteArray report = QByteArrayLiteral("%PDF-1.4 relatorio de caixa\n%%EOF\n");
    documents->pdf = report;
    scope.services.cashDocuments = documents;
    auto printers = std::make_shared<mesavo::test::FakePrinterPlatform>();
    scope.services.printing = [this, printers] { return PrintDependencies{&store, nullptr, printers, nullptr, false, nullptr}; };
    auto* sheet = openSheet();
    const struct {
        const char* name;
        QString file;
        // Opening a file for writing does not create the folders above it, so the second path
        // fails.
        QString message;
    } cases[] = {
        {"written", dataDir.filePath(QStringLiteral("relatorio.pdf")), l10n->uiImpressaoViaPDFEnviada()},
        {"a folder that does not exist", dataDir.filePath(QStringLiteral("nao/existe/relatorio.pdf")), l10n->uiFalhaImprimirViaPDF()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (auto* bar = SnackbarHost::find(&host))
            bar->hideCurrent();
        sheet->setPrinterPicker([file = c.file](QWidget*) -> QCoro::Task<std::optional<PdfPrintTarget>> {
            // An empty queue id together with a file name is the shape that pdfPrintTargetOf()
            // gave for the file printer above.
            co_return PdfPrintTarget{QString(), file};
        });
        mesavo::test::waitOrThrow(sheet->printPdf());
        EXPECT_EQ(snackbarText(), c.message);
    }
    QFile written(dataDir.filePath(QStringLiteral("relatorio.pdf")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), report);
    // Covers both cases: a file that fails must not fall back to a printer.
    EXPECT_TRUE(printers->sent().isEmpty());
}

// The preview offers A4 and Letter: a choice lays the report out again on that paper, and print and share
// then take those bytes.
TEST_F(CloseCashSheetTest, PreviewLaysTheReportOutOnThePaperChosen)
{
    auto documents = std::make_shared<FakeCashDocuments>();
    const auto pdfOf = [](QPageSize::PageSizeId size, const QString& text) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // Set before the painter starts, since a page size given later would not apply to the page
        // already begun.
        writer.setPageSize(QPageSize(size));
        QPainter painter(&writer);
        painter.drawText(QPointF(100, 100), text);
        painter.end();
        return bytes;
    };
    documents->pdf = pdfOf(QPageSize::A4, QStringLiteral("A4"));
    scope.services.cashDocuments = documents;
    auto* sheet = openSheet();
    // previewPdf() stays pending while the page is open, so waiting for it here would never reach
    // the steps below. The sheet is passed as a parameter because the coroutine frame keeps its
    // own copy of it, while captures would go with the temporary lambda.
    [](CloseCashSheet* s) -> QCoro::Task<> { co_await s->previewPdf(); }(sheet);
    ASSERT_TRUE(waitUntil([sheet] { return sheet->findChild<CashPreviewPage*>() != nullptr; }));
    auto* page = sheet->findChild<CashPreviewPage*>();
    auto* formats = page->findChild<QComboBox*>(QStringLiteral("cash-preview-page-format"));
    ASSERT_NE(formats, nullptr);
    ASSERT_EQ(formats->count(), 2);
    EXPECT_EQ(formats->itemText(0), l10n->pdfPageFormatA4());
    EXPECT_EQ(formats->itemText(1), l10n->pdfPageFormatLetter());
    ASSERT_EQ(documents->inputs.size(), 1);
    EXPECT_EQ(documents->inputs[0].pageFormat, PdfPageFormat::a4);

    const QByteArray letter = pdfOf(QPageSize::Letter, QStringLiteral("Letter"));
    // The fake ignores the page format it is asked for, so the Letter bytes are put in place
    // before the choice is made.
    documents->pdf = letter;
    formats->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the user, so
    // the test emits it.
    Q_EMIT formats->activated(1);
    ASSERT_TRUE(waitUntil([page] { return page->pageFormat() == PdfPageFormat::letter; }));
    ASSERT_EQ(documents->inputs.size(), 2);
    EXPECT_EQ(documents->inputs[1].pageFormat, PdfPageFormat::letter);
    EXPECT_EQ(page->pdf(), letter);
    EXPECT_EQ(page->pageCount(), 1);
    // Popping the page lets the pending previewPdf() come to its end before the test returns.
    PageNavigator::find(sheet)->pop();
    settle();
}

TEST_F(CloseCashSheetTest, PreviewIsAPushedPageWithShare)
{
    auto documents = std::make_shared<FakeCashDocuments>();
    QByteArray bytes;
    {
        // No end() is needed here: leaving the block destroys the painter, then the writer, then
        // the buffer, which completes the PDF before the bytes are copied below.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.drawText(QPointF(100, 100), QStringLiteral("Previa"));
    }
    documents->pdf = bytes;
    scope.services.cashDocuments = documents;
    auto* sheet = openSheet();
    bool closed = false;
    // Sets the flag once previewPdf() has returned, which makes the end of the preview visible to
    // the test.
    [](CloseCashSheet* s, bool* done) -> QCoro::Task<> {
        co_await s->previewPdf();
        *done = true;
    }(sheet, &closed);
    ASSERT_TRUE(waitUntil([sheet] { return sheet->findChild<CashPreviewPage*>() != nullptr; }));
    auto* page = sheet->findChild<CashPreviewPage*>();
    EXPECT_EQ(page->pageCount(), 1);
    auto* title = sheet->findChild<QLabel*>(QStringLiteral("page-navigator-title"));
    EXPECT_EQ(title->text(), QStringLiteral("Pré-visualizar - Detalhado"));
    page->findChild<QPushButton*>(QStringLiteral("cash-preview-share"))->click();
    ASSERT_TRUE(waitUntil([&] { return !documents->shared.isEmpty(); }));
    EXPECT_TRUE(documents->shared[0].startsWith(QStringLiteral("relatorio_caixa_")));
    EXPECT_TRUE(documents->shared[0].endsWith(QStringLiteral(".pdf")));
    // Sharing must leave the preview open; the flag turns true after the pop below.
    EXPECT_FALSE(closed);
    PageNavigator::find(sheet)->pop();
    // The coroutine writes to a local of this test, so it has to finish before the test returns.
    ASSERT_TRUE(waitUntil([&closed] { return closed; }));
}

} // namespace
} // namespace mesavo::ui::test
